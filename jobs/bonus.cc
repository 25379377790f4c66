#include "jobs/bonus.h"

#include <memory>

#include "bbsdata/last_caller_file.h"
#include "bbsdata/last_caller_record.h"
#include "bbsdata/user_file.h"
#include "bbsdata/user_rewrite.h"
#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/failure_lines.h"
#include "core/sysop_log.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/file_io.h"
#include "settings/bonus_settings.h"

namespace vestran {
namespace {

constexpr char kStoreNameFile[] = "StoreNam.Dat";
constexpr char kTestFile[] = "Test.Dat";
constexpr size_t kMaxLine = 255;

std::string Tri(const std::string& text) { return Tricolour(text, "|04", "|12", "|15"); }

// The first line of a text file in the current directory, cut to 255; the
// rest of the file is never read.
std::string FirstLine(FileSystem& fs, const std::string& name) {
  std::unique_ptr<File> file = fs.Open(name, OpenMode::kRead);
  LineReader lines(*file, kMaxLine);
  std::string line;
  if (!lines.Next(line)) line.clear();
  file->Close();
  return line;
}

void WriteAndClose(File& file, const std::string& bytes) {
  file.WriteAt(0, bytes.data(), bytes.size());
  file.Close();
}

// Draws a caller from Laston.dat and writes its name to StoreNam.Dat.  A file
// without a whole record is a read past the end (100) and leaves StoreNam.Dat
// empty.
void DrawCaller(RunContext& ctx) {
  FileSystem& fs = ctx.fs();
  std::unique_ptr<File> store = fs.Open(kStoreNameFile, OpenMode::kCreate);
  std::unique_ptr<File> callers =
      fs.Open(ctx.config.DataPath() + kLastCallerFileName, OpenMode::kRead);
  const uint64_t count = callers->Size() / LastCallerRecord::kSize;
  const uint64_t drawn = count > 0 ? ctx.platform.random.Draw(count) : 0;
  uint8_t bytes[LastCallerRecord::kSize];
  ReadRecord(*callers, drawn, LastCallerRecord::kSize, bytes);
  callers->Close();
  WriteAndClose(*store, LastCallerRecord::Decode(bytes).name);
}

// The drawn name in capitals, through Test.Dat.
std::string NormaliseName(FileSystem& fs) {
  std::unique_ptr<File> test = fs.Open(kTestFile, OpenMode::kCreate);
  WriteAndClose(*test, LuckyName(FirstLine(fs, kStoreNameFile)) + "\r\n");
  return FirstLine(fs, kTestFile);
}

}  // namespace

std::string LuckyName(const std::string& name) { return AsciiUpper(name); }

void AwardCredits(UserRecord& user, int16_t award) {
  const uint32_t sum =
      static_cast<uint32_t>(user.Credits()) + static_cast<uint32_t>(int32_t{award});
  user.SetCredits(static_cast<int32_t>(sum));
}

void AwardMinutes(UserRecord& user, int16_t award) {
  user.SetExtraMinutes(static_cast<uint16_t>(user.ExtraMinutes() + static_cast<uint16_t>(award)));
}

std::string AwardLine(const std::string& lucky_name, int16_t credit_award, int16_t minutes_award) {
  return "|15" + Tri(lucky_name + " ") + Tri("Has been awarded ") + std::to_string(credit_award) +
         " " + Tri("credits & ") + std::to_string(minutes_award) + " ";
}

void RunBonusJob(RunContext& ctx) {
  Console& console = ctx.console();
  FileSystem& fs = ctx.fs();
  MarkJobStarted(console, kRowBonus);
  if (!fs.CanOpenForReading(kBonusSettingsCheckName)) {
    LogErrorEntryWithFreshDate(
        ctx, {">> Error << - RandUSet.Dat not found",
              "Run the setup.exe program to correct this error", "Random User Bonus - Module"});
    ShowErrorBox(console, boxes::kBonusSettings,
                 LineAfterUnreadableFile(ctx, kBonusSettingsCheckName, kRunSetupHint));
  }
  SysopLog(ctx).WriteLines({std::string(1, cp437::kBlock) + " Random User Bonus Generated!"});

  DrawCaller(ctx);
  const std::string lucky = NormaliseName(fs);
  const BonusSettings award = ReadBonusSettings(fs);

  // Two passes, each reopening the file, as the BBS's tool made them: a run
  // that stops between them leaves the credits given and the minutes not.
  const std::string users = ctx.config.DataPath() + kUserFileName;
  RewriteUsers(fs, users, UserLoop::kReadThenTest, [&](UserRecord& user) {
    if (user.Name() == lucky) AwardCredits(user, award.credit_award);
  });
  RewriteUsers(fs, users, UserLoop::kReadThenTest, [&](UserRecord& user) {
    if (user.Name() == lucky) AwardMinutes(user, award.minutes_award);
  });

  Bulletin bulletin(ctx);
  bulletin.Header(std::string("|10 ") + cp437::kBlock + " |15 Random User Bonus for : ",
                  FrameStyle{.clear_ends_line = true, .rule_before_title = false});
  bulletin.WriteLine(AwardLine(lucky, award.credit_award, award.minutes_award));
  bulletin.WriteTricolourLine("additional minutes to his account congratulations!", "|04", "|12",
                              "|15");
  bulletin.WriteLine(" ");
  bulletin.Footer();
  bulletin.Close();
  MarkJobDone(console, kRowBonus);
}

}  // namespace vestran
