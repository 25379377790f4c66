#include "jobs/bonus.h"

#include <memory>
#include <vector>

#include "bbsdata/last_caller_file.h"
#include "bbsdata/last_caller_record.h"
#include "bbsdata/user_file.h"
#include "bbsdata/user_rewrite.h"
#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/failure_lines.h"
#include "core/sysop_log.h"
#include "dosnames/dos_path.h"
#include "filesystem/file_io.h"
#include "settings/bonus_settings.h"
#include "system/cp437.h"
#include "system/error.h"

namespace vestran {
namespace {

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

uint64_t CountCallsThatMayBeDrawn(RunContext& ctx, const std::string& file_name) {
  uint64_t count = 0;
  ForEachLastCaller(ctx.fs(), file_name, ctx.bbs().last_callers,
                    [&](const LastCallerRecord& call) { count += MayBeDrawn(call) ? 1 : 0; });
  return count;
}

// Draws a caller from Laston.dat and writes its name to StoreNam.Dat.  Where
// every record may be drawn, a file without a whole record is a read past
// the end (100) and leaves StoreNam.Dat empty; elsewhere `drawable` is the
// number of calls that may be drawn, counted by the job, at least one.
void DrawCaller(RunContext& ctx, const BonusFiles& files, uint64_t drawable) {
  FileSystem& fs = ctx.fs();
  const LastCallerLayout& layout = ctx.bbs().last_callers;
  const std::string& file_name = files.callers->dos_name;
  std::unique_ptr<File> store = fs.Open(files.store_name.dos_name, OpenMode::kCreate);
  std::string name;
  if (EveryCallMayBeDrawn(layout)) {
    std::unique_ptr<File> callers = fs.Open(file_name, OpenMode::kRead);
    const uint64_t count = callers->Size() / layout.record.size;
    const uint64_t drawn = count > 0 ? ctx.platform.random.Draw(count) : 0;
    std::vector<uint8_t> bytes(layout.record.size);
    ReadRecord(*callers, drawn, bytes.size(), bytes.data());
    callers->Close();
    name = LastCallerRecord::Decode(bytes.data(), layout).name;
  } else {
    const uint64_t drawn = ctx.platform.random.Draw(drawable);
    uint64_t seen = 0;
    ForEachLastCaller(fs, file_name, layout, [&](const LastCallerRecord& call) {
      if (MayBeDrawn(call) && seen++ == drawn) name = call.name;
    });
  }
  WriteAndClose(*store, name);
}

// The line for the sysop when Laston.dat holds no call that may be drawn,
// where the BBS leaves the file so at its day change: no caller, no award.
std::string NoCallerLine(RunContext& ctx, const std::string& file_name) {
  std::string cause = "it holds no ended call of a visible caller, so no one was rewarded";
  if (ctx.bbs().last_callers.missing_is_empty) {
    cause +=
        "; the BBS empties it at its day change, so run the bonus late in the BBS's day, "
        "before midnight";
  }
  return DiagnosticLine("vestran", "random bonus", ctx.fs().LinuxPath(file_name), cause);
}

// The drawn name in capitals, through Test.Dat.
std::string NormaliseName(FileSystem& fs, const BonusFiles& files) {
  std::unique_ptr<File> test = fs.Open(files.test.dos_name, OpenMode::kCreate);
  WriteAndClose(*test, LuckyName(FirstLine(fs, files.store_name.dos_name)) + "\r\n");
  return FirstLine(fs, files.test.dos_name);
}

}  // namespace

JobFiles BonusFiles::All() const {
  JobFiles files = {settings.found, settings.read};
  AddTo(files, callers);
  files.push_back(store_name);
  files.push_back(test);
  AddTo(files, users);
  AddTo(files, sysop_log);
  return files;
}

BonusFiles BonusFilesOf(const JobFileSource& run) {
  BonusFiles files;
  files.settings = SettingsFileOf(kBonusSettingsCheckName, kBonusSettingsFileName);
  files.store_name = ScratchFile("StoreNam.Dat");
  files.test = ScratchFile("Test.Dat");
  files.sysop_log = SysopLogFile(run);
  if (run.config != nullptr) {
    files.callers =
        LastCallerFile(*run.bbs, *run.config, EveryCallMayBeDrawn(run.bbs->last_callers) ? 1 : 0);
    files.users = RewrittenUserFile(run.bbs, run.config->DataPath() + kUserFileName, 2);
  }
  return files;
}

bool EveryCallMayBeDrawn(const LastCallerLayout& layout) {
  return layout.on_line == OnLineMark::kNone && layout.record.Find("Invisible") == nullptr;
}

// The BBS writes an on-line caller's whole record back when the call ends,
// over whatever a run changed in it, so an award to that caller would
// vanish; and no caller who chose to be unseen appears in a bulletin.
bool MayBeDrawn(const LastCallerRecord& call) { return !call.invisible && !call.on_line; }

std::string LuckyName(const std::string& name) { return AsciiUpper(name); }

void AwardCredits(UserRecord& user, int16_t award) { user.AddCredits(award); }

void AwardMinutes(UserRecord& user, int16_t award) { user.AddBonusMinutes(award); }

std::string AwardLine(const std::string& lucky_name, int16_t credit_award, int16_t minutes_award) {
  return "|15" + Tri(lucky_name + " ") + Tri("Has been awarded ") + std::to_string(credit_award) +
         " " + Tri("credits & ") + std::to_string(minutes_award) + " ";
}

void RunBonusJob(RunContext& ctx) {
  const BonusFiles files = BonusFilesOf(SourceOf(ctx));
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
  // Where the BBS's day change may leave no call to draw, a night without
  // one is no failure: nothing is drawn, given, logged or written.
  uint64_t drawable = 0;
  if (!EveryCallMayBeDrawn(ctx.bbs().last_callers)) {
    const std::string& callers = files.callers->dos_name;
    drawable = CountCallsThatMayBeDrawn(ctx, callers);
    if (drawable == 0) {
      AddNote(ctx, NoCallerLine(ctx, callers));
      MarkJobDone(console, kRowBonus);
      return;
    }
  }
  SysopLog(ctx).WriteLines({std::string(1, cp437::kBlock) + " Random User Bonus Generated!"});

  DrawCaller(ctx, files, drawable);
  const std::string lucky = NormaliseName(fs, files);
  const BonusSettings award = ReadBonusSettings(fs);

  // Two passes, each reopening the file, as the BBS's tool made them: a run
  // that stops between them leaves the credits given and the minutes not.
  // A user the BBS marks deleted is no user: the award passes it by.
  const std::string& users = files.users->dos_name;
  const UserLayout& layout = ctx.bbs().user;
  RewriteUsers(fs, users, layout, UserLoop::kReadThenTest, [&](UserRecord& user) {
    if (!user.Deleted() && user.Name() == lucky) AwardCredits(user, award.credit_award);
  });
  RewriteUsers(fs, users, layout, UserLoop::kReadThenTest, [&](UserRecord& user) {
    if (!user.Deleted() && user.Name() == lucky) AwardMinutes(user, award.minutes_award);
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
