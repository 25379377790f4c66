#include "bulletins/quote.h"

#include <memory>

#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/failure_lines.h"
#include "core/sysop_log.h"
#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/file_io.h"

namespace vestran {
namespace {

constexpr char kEntrySeparator = '~';

// Entries are short: a small first block keeps the read of one entry from a
// large file as cheap as from a small one.
constexpr size_t kEntryBlockSize = 4096;

// "|10 ■ |15 " and the rest of a title.
std::string Title(const char* rest) { return std::string("|10 ") + cp437::kBlock + " |15 " + rest; }

// An entry file opened at its drawn position.
struct EntryFile {
  std::unique_ptr<File> file;
  uint64_t position = 0;
};

EntryFile OpenAtRandomPosition(RunContext& ctx, const char* name, uint64_t margin) {
  EntryFile entry;
  entry.file = ctx.fs().Open(name, OpenMode::kRead);
  entry.position = DrawEntryPosition(ctx.platform.random, *entry.file, margin);
  return entry;
}

// "|15", the entry, one blank, the line end.  The entry goes to the
// bulletin as it is read; when the file ends inside it, what was copied is
// there already.
void WriteEntryLine(Bulletin& bulletin, EntryFile& entry) {
  bulletin.Write("|15");
  PickEntry(*entry.file, entry.position, [&](const std::string& piece) { bulletin.Write(piece); });
  bulletin.WriteLine(" ");
}

}  // namespace

uint64_t DrawEntryPosition(RandomSource& random, File& file, uint64_t margin) {
  uint64_t length = file.Size();
  if (length < margin) throw RunError(kDiskReadError, Where("read", file.name()));
  if (length == margin) return 0;
  return random.Draw(length - margin);
}

void PickEntry(File& file, uint64_t position,
               const std::function<void(const std::string&)>& write) {
  ByteReader bytes(file, position, kEntryBlockSize);
  while (bytes.NextOrFail() != kEntrySeparator) {
  }
  std::string piece;
  for (uint8_t byte;;) {
    if (!bytes.Next(byte)) {
      if (!piece.empty()) write(piece);
      throw RunError(kDiskReadError, Where("read", file.name()));
    }
    if (byte == kEntrySeparator) break;
    piece += static_cast<char>(byte);
    if (piece.size() == kEntryBlockSize) {
      write(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) write(piece);
}

void PickEntry(File& file, uint64_t position, std::string& out) {
  PickEntry(file, position, [&](const std::string& piece) { out += piece; });
}

void RunQuoteJob(RunContext& ctx) {
  Console& console = ctx.console();
  MarkJobStarted(console, kRowQuote);
  // The check names the file "Vestran.dat", the read "Vestran.Dat": names
  // are matched without regard to case.
  if (!ctx.fs().CanOpenForReading("Vestran.dat")) {
    LogErrorEntryWithFreshDate(ctx, {">> Error << - Vestran.dat not found"});
    ShowErrorBox(console, boxes::kQuoteFile, LineAfterUnreadableFile(ctx, "Vestran.dat"));
  }
  Bulletin bulletin(ctx);
  SysopLog(ctx).WriteLines({std::string(1, cp437::kBlock) + " Random Quote Generated!"});

  EntryFile thought = OpenAtRandomPosition(ctx, "Vestran.Dat", kThoughtMargin);
  bulletin.WriteLine("%CL");
  EntryFile tagline = OpenAtRandomPosition(ctx, "Vestran.qts", kTaglineMargin);

  bulletin.BannerLine();
  bulletin.RuleLine();
  bulletin.TitleLine(Title("The Random thought for : "));
  bulletin.RuleLine();
  WriteEntryLine(bulletin, thought);
  bulletin.RuleLine();
  bulletin.TitleLine(Title("The Random Tagline for : "));
  bulletin.RuleLine();
  WriteEntryLine(bulletin, tagline);
  bulletin.Footer();
  bulletin.Close();
  thought.file->Close();
  tagline.file->Close();

  MarkJobDone(console, kRowQuote);
}

}  // namespace vestran
