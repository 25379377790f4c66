#include "bulletins/quote.h"

#include <memory>

#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/failure_lines.h"
#include "core/sysop_log.h"
#include "filesystem/file_io.h"
#include "system/cp437.h"
#include "system/error.h"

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

// The file's margin is the least it must hold (QuoteFiles).
EntryFile OpenAtRandomPosition(RunContext& ctx, const JobFile& name) {
  EntryFile entry;
  entry.file = ctx.fs().Open(name.dos_name, OpenMode::kRead);
  entry.position = DrawEntryPosition(ctx.platform.random, *entry.file, name.min_size);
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

JobFiles QuoteFiles::All() const {
  JobFiles files = {thoughts, thoughts_found, taglines};
  AddTo(files, sysop_log);
  return files;
}

QuoteFiles QuoteFilesOf(const JobFileSource& run) {
  QuoteFiles files;
  files.thoughts = TextFile("Vestran.Dat", LineUse::kCopied);
  files.thoughts_found = ReadFile("Vestran.dat");
  files.taglines = TextFile("Vestran.qts", LineUse::kCopied);
  files.sysop_log = SysopLogFile(run);
  files.thoughts.min_size = kThoughtMargin;
  files.taglines.min_size = kTaglineMargin;
  return files;
}

void RunQuoteJob(RunContext& ctx) {
  const QuoteFiles files = QuoteFilesOf(SourceOf(ctx));
  Console& console = ctx.console();
  MarkJobStarted(console, kRowQuote);
  const std::string& found = files.thoughts_found.dos_name;
  if (!ctx.fs().CanOpenForReading(found)) {
    LogErrorEntryWithFreshDate(ctx, {">> Error << - Vestran.dat not found"});
    ShowErrorBox(console, boxes::kQuoteFile, LineAfterUnreadableFile(ctx, found));
  }
  Bulletin bulletin(ctx);
  SysopLog(ctx).WriteLines({std::string(1, cp437::kBlock) + " Random Quote Generated!"});

  EntryFile thought = OpenAtRandomPosition(ctx, files.thoughts);
  bulletin.WriteLine("%CL");
  EntryFile tagline = OpenAtRandomPosition(ctx, files.taglines);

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
