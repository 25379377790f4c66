// The jobs that stop the run when a file of their own is missing: the quote
// and FrontDoor bulletins and the bonus and ranking jobs, in one table.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "bulletins/front_door.h"
#include "bulletins/quote.h"
#include "console/status_screen.h"
#include "jobs/bonus.h"
#include "jobs/ranking.h"
#include "system/error.h"
#include "tests/testing/fake_bbs.h"
#include "tests/testing/status_screen_pictures.h"

namespace vestran {
namespace {

using testing::BoxPicture;
using testing::FakeBbs;
using testing::kDataDir;
using testing::kTextDir;

const std::string kUsers = std::string(kDataDir) + "Users.dat";
const std::string kBulletin = std::string(kTextDir) + "BULL1.ASC";

std::string UserFile() {
  UserRecord nobody;
  UserRecord john;
  john.SetName("JOHN DOE");
  return EncodeUserFile({nobody, john});
}

// What each job reads besides the settings file, as a working run has it.
void QuoteFiles(FakeBbs& bbs) {
  bbs.fs.AddFile(kBulletin, "");
  bbs.fs.AddFile("VESTRAN.QTS", "~Tag one~Tag two~");
}

void FrontDoorFiles(FakeBbs& bbs) {
  bbs.fs.AddFile(kBulletin, "");
  bbs.fs.AddFile("COLOR.DAT", "|01\r\n|02\r\n|03\r\n");
}

void BonusFiles(FakeBbs& bbs) {
  bbs.fs.AddFile(kBulletin, "");
  LastCallerRecord caller;
  caller.name = "John Doe";
  bbs.fs.AddFile(std::string(kDataDir) + "Laston.dat", EncodeLastCallerFile({caller}));
  bbs.fs.AddFile(kUsers, UserFile());
}

void RankingFiles(FakeBbs& bbs) { bbs.fs.AddFile(kUsers, UserFile()); }

// Whether an "open NAME" line of the fake names `name` anywhere in it,
// without regard to case, as DOS names match.
bool Mentions(std::string open, std::string name) {
  for (std::string* s : {&open, &name}) {
    for (char& ch : *s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return open.find(name) != std::string::npos;
}

TEST(MissingSettingsTest, EachJobLogsShowsItsBoxAndTouchesNothingElse) {
  struct Case {
    const char* job_name;
    void (*job)(RunContext&);
    void (*other_files)(FakeBbs&);
    const char* missing;
    std::string log;
    const BoxPicture& box;
    int exit_status;
    std::vector<ToneStep> sound;
    // The line for the sysop that follows the final screen.
    std::string detail;
    // Every change the job made to a file, and names it must not open.
    std::vector<std::string> changes;
    std::vector<std::string> unopened;
  };
  const std::vector<ToneStep> beep = {{600, 75}};
  const std::string log_change = "append " + std::string(testing::kSysopLog);
  const Case cases[] = {
      {"quote",
       RunQuoteJob,
       QuoteFiles,
       "Vestran.Dat",
       "[VESTRAN 1.8\xE1   ] Started on 08/15/94 @ >> Error << - Vestran.dat not found\r\n"
       "09:05:03\r\n",
       testing::QuoteFileBox(),
       78,
       beep,
       "vestran: cannot read Vestran.dat: Vestran.dat: cannot be opened for reading; see man "
       "vestran",
       {log_change},
       {"Vestran.qts", "BULL1"}},
      // The bulletin is opened before the check, and stays empty.
      {"FrontDoor",
       RunFrontDoorJob,
       FrontDoorFiles,
       "Fdnet.dat",
       "[VESTRAN 1.8\xE1   ] Started on 08/15/94 @ >> Error << - FDset.dat not found\r\n"
       "Run Setup.exe to correct this error.\r\n"
       "09:05:03\r\n",
       testing::FrontDoorSettingsBox(),
       78,
       beep,
       "vestran: cannot read Fdnet.dat: Fdnet.dat: cannot be opened for reading; see man vestran",
       {"append " + kBulletin, log_change},
       {"Color.dat"}},
      {"bonus",
       RunBonusJob,
       BonusFiles,
       "RandUset.dat",
       "[VESTRAN 1.8\xE1   ] Started on 08/15/94 @ >> Error << - RandUSet.Dat not found\r\n"
       "Run the setup.exe program to correct this error\r\n"
       "Random User Bonus - Module\r\n"
       "09:05:03\r\n",
       testing::BonusSettingsBox(),
       78,
       beep,
       "vestran: cannot read RandUset.Dat: RandUset.Dat: cannot be opened for reading; see man "
       "vestran",
       {log_change},
       {"Laston.dat", "Users.dat", "StoreNam", "Test.Dat", "BULL1"}},
      // No log entry, and the box stands over the job list.
      {"ranking",
       RunRankingJob,
       RankingFiles,
       "Plevorin.cfg",
       "",
       testing::RankingSettingsBox(),
       78,
       beep,
       "vestran: cannot read Plevorin.Cfg: Plevorin.Cfg: cannot be opened for reading; see man "
       "vestran",
       {},
       {"Users.dat", "Users.Bak", "KEB.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.job_name) + " without " + c.missing);
    FakeBbs bbs;
    c.other_files(bbs);
    ASSERT_FALSE(bbs.fs.Exists(c.missing));
    RunContext ctx = bbs.LoadedContext();
    bbs.console.ShowScreen(StatusScreen());
    MarkJobDone(bbs.console, kRowLastCallers);  // an earlier job's tick
    // The entry carries the date of the history as it is now, not as
    // start-up read it.
    std::vector<HistoryRecord> days(1);
    days[0].date = "08/15/94";
    bbs.fs.AddFile(std::string(kDataDir) + "History.Dat", EncodeHistoryFile(days));
    const size_t opens_before = bbs.fs.opens().size();

    int status = -1;
    std::string detail;
    try {
      c.job(ctx);
    } catch (const ProgramExit& exit) {
      status = exit.status();
      detail = exit.detail();
    }
    EXPECT_EQ(status, c.exit_status);
    EXPECT_EQ(detail, c.detail);
    EXPECT_EQ(bbs.Log(), c.log);
    // The fresh status screen, without the earlier tick, and the box.
    const Screen& screen = bbs.console.screen();
    EXPECT_TRUE(testing::ScreenShows(screen, c.box.screen));
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(bbs.streams.error, c.box.mail);  // no terminal: cron's mail shows the box
    ASSERT_EQ(bbs.tones.played.size(), 1u);
    ASSERT_EQ(bbs.tones.played[0].size(), c.sound.size());
    for (size_t i = 0; i < c.sound.size(); ++i) {
      EXPECT_EQ(bbs.tones.played[0][i].hertz, c.sound[i].hertz);
      EXPECT_EQ(bbs.tones.played[0][i].milliseconds, c.sound[i].milliseconds);
    }

    // Nothing else is written, read or started.
    EXPECT_EQ(bbs.fs.changes(), c.changes);
    EXPECT_EQ(bbs.fs.Contents(kBulletin), "");
    for (size_t i = opens_before; i < bbs.fs.opens().size(); ++i) {
      for (const std::string& name : c.unopened) {
        EXPECT_FALSE(Mentions(bbs.fs.opens()[i], name)) << bbs.fs.opens()[i];
      }
    }
    EXPECT_TRUE(bbs.processes.runs.empty());
  }
}

}  // namespace
}  // namespace vestran
