// Runs on generated trees of the later BBS releases, Y2Ka2 and 1.x, whose
// files are written with the fixtures' own offsets
// (fixtures/later_release_files.h).  Each case is run on both releases
// where both have the behaviour, and its bulletin, log, standard error or
// user records are compared whole with what the BBS's stored forms mean.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "fixtures/later_release_files.h"
#include "fixtures/record_writers.h"
#include "settings/bonus_settings.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/e2e/later_bulletins.h"
#include "tests/testing/same_bytes.h"

namespace vestran::e2e {
namespace {

using namespace later;
using std::chrono::year;
using vestran::testing::SameBytes;

constexpr char kBbsDir[] = "C:\\RG\\";
constexpr char kConfig[] = "C:\\RG\\RENEGADE.DAT";
constexpr char kUsers[] = "C:\\RG\\DATA\\USERS.DAT";
constexpr char kHistory[] = "C:\\RG\\DATA\\HISTORY.DAT";
constexpr char kCallers[] = "C:\\RG\\DATA\\LASTON.DAT";
constexpr char kBulletin[] = "C:\\RG\\TEXT\\BULL1.ASC";
constexpr char kLog[] = "C:\\RG\\LOGS\\SYSOP.LOG";
constexpr char kBbsName[] = "Vestran Test BBS";

enum class Release { kY2Ka2, k1x };
constexpr Release kReleases[] = {Release::kY2Ka2, Release::k1x};

std::string Name(Release r) { return r == Release::k1x ? "1.x" : "Y2Ka2"; }
void PrintTo(Release r, std::ostream* os) { *os << Name(r); }

LaterConfig Config() {
  LaterConfig c;
  c.data_path = "C:\\RG\\DATA\\";
  c.misc_path = "C:\\RG\\TEXT\\";
  c.logs_path = "C:\\RG\\LOGS\\";
  c.msg_path = "C:\\RG\\MSGS\\";
  c.mult_path = "C:\\RG\\STRING\\";
  c.bbs_name = kBbsName;
  c.version = "1.25/DOS";
  c.last_date = "10-25-2021";
  return c;
}

std::string ConfigFile(Release r, const LaterConfig& c) {
  return r == Release::k1x ? Encode1xConfig(c) : EncodeY2Ka2Config(c);
}
std::string UsersFile(Release r, const std::vector<LaterUser>& users) {
  return r == Release::k1x ? Encode1xUsers(users) : EncodeY2Ka2Users(users);
}
std::string HistoryFile(Release r, const std::vector<LaterHistoryDay>& days) {
  return r == Release::k1x ? Encode1xHistory(days) : EncodeY2Ka2History(days);
}

LaterUser User(const std::string& name, int32_t credit = 0, int32_t time_bank = 0,
               uint16_t status_flags = 0) {
  LaterUser user;
  user.name = name;
  user.credit = credit;
  user.time_bank = time_bank;
  user.status_flags = status_flags;
  return user;
}

// A user born at that local moment.
LaterUser Born(const std::string& name, int32_t birth_date, uint16_t status_flags = 0) {
  LaterUser user = User(name, 0, 0, status_flags);
  user.birth_date = birth_date;
  return user;
}

LaterHistoryDay Day(std::chrono::year_month_day date) {
  LaterHistoryDay day;
  day.date = date;
  return day;
}

// A call that has ended, ten minutes after its logon.
LaterLastCall Call(const std::string& name, int32_t user_id, int32_t logon) {
  LaterLastCall call;
  call.user_name = name;
  call.user_id = user_id;
  call.logon_time = logon;
  call.logoff_time = logon + 600;
  return call;
}

// A BBS of the release: its general record, one history day (10-25-2021),
// an empty sysop log, the text folder, the tool's files and the bonus
// amounts (10 credits, 15 minutes).  The users and callers are the test's.
struct LaterTree : Tree {
  explicit LaterTree(Release r) : release(r) {
    Write(kConfig, ConfigFile(r, Config()));
    Write(kHistory, HistoryFile(r, {Day(year(2021) / 10 / 25)}));
    Write(kLog, "");
    MakeDir("C:\\RG\\TEXT");
    WriteToolFiles(*this);
    Write("RandUset.Dat", EncodeBonusSettings({10, 15}));
  }
  void WriteUsers(const std::vector<LaterUser>& users) { Write(kUsers, UsersFile(release, users)); }
  void WriteCallers(const std::vector<LaterLastCall>& calls) {
    Write(kCallers, EncodeLaterLastCallers(calls));
  }
  const Release release;
};

// The ranking table: six rows of message amounts, levels and SLs, the
// user file, Max SL 250 and Min SL 20.
std::string RankTable() {
  return "10\r\nValidated\r\n100\r\n50\r\nMember\r\n120\r\n100\r\nRegular\r\n140\r\n"
         "5000\r\nVeteran\r\n160\r\n20000\r\nElite\r\n180\r\n65535\r\nLegend\r\n200\r\n" +
         std::string(kUsers) + "\r\n250\r\n20\r\n";
}

class LaterReleaseE2eTest : public ::testing::TestWithParam<Release> {};

INSTANTIATE_TEST_SUITE_P(BothReleases, LaterReleaseE2eTest, ::testing::ValuesIn(kReleases),
                         [](const auto& info) {
                           return info.param == Release::k1x ? "v1x" : "Y2Ka2";
                         });

// ------------------------------------------------------------ last callers

// Twelve calls of 10-25-2021, oldest first, and how the BBS shows each:
// "Local" for a speed of 0, the logon time on the 12-hour clock.
struct CallAndText {
  const char* name;
  const char* location;
  int32_t speed;
  int hour, minute;
  bool new_user;
  const char* speed_text;
  const char* time_text;
};
constexpr CallAndText kTwelveCalls[] = {
    {"Ann Arbor", "Ann Arbor, MI", 2400, 0, 5, false, "2400", "12:05a"},
    {"Bob Smith", "Boston, MA", 0, 1, 15, false, "Local", "1:15a"},
    {"Cy Young", "Paris", 115200, 9, 30, false, "115200", "9:30a"},
    {"Dee Dee", "Dallas, TX", 14400, 11, 59, false, "14400", "11:59a"},
    {"Ed Wood", "Eugene, OR", 28800, 12, 0, false, "28800", "12:00p"},
    {"Flo Jo", "Fresno, CA", 33600, 12, 40, true, "33600", "12:40p"},
    {"Gus Grissom", "Gary, IN", 57600, 13, 5, false, "57600", "1:05p"},
    {"Hal Holbrook", "Hilo, HI", 9600, 15, 5, false, "9600", "3:05p"},
    {"Ida Lupino", "Idaho Falls, ID", 0, 18, 45, false, "Local", "6:45p"},
    {"Jo March", "Juneau, AK", 19200, 20, 0, true, "19200", "8:00p"},
    {"Kit Carson", "Kansas City, MO", 38400, 22, 10, false, "38400", "10:10p"},
    {"Lu Hsun", "Lhasa", 2400, 23, 59, false, "2400", "11:59p"},
};

TEST_P(LaterReleaseE2eTest, LastCallersAreTheNewestVisibleCallsNewestLast) {
  struct Case {
    const char* what;
    size_t records;
    std::vector<size_t> invisible;
    std::vector<size_t> shown;  // slot order: the oldest shown first, the newest last
  };
  const Case cases[] = {
      {"no call", 0, {}, {}},
      {"three calls", 3, {}, {0, 1, 2}},
      {"eight calls", 8, {}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"twelve calls", 12, {}, {4, 5, 6, 7, 8, 9, 10, 11}},
      {"twelve, one of the newest eight invisible", 12, {9}, {3, 4, 5, 6, 7, 8, 10, 11}},
      {"three, the newest invisible", 3, {2}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaterTree tree(GetParam());
    std::vector<LaterLastCall> calls;
    for (size_t i = 0; i < c.records; ++i) {
      const CallAndText& t = kTwelveCalls[i];
      LaterLastCall& call =
          calls.emplace_back(Call(t.name, static_cast<int32_t>(i + 1),
                                  PackLocalDateTime(2021, 10, 25, t.hour, t.minute, 0)));
      call.location = t.location;
      call.caller_number = static_cast<int32_t>(1001 + i);
      call.speed = t.speed;
      call.new_user = t.new_user;
    }
    for (size_t i : c.invisible) calls[i].invisible = true;
    tree.WriteCallers(calls);

    RunResult run = tree.RunVestran({"-L", "BULL1", kBbsDir});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Slot> slots;
    for (size_t i : c.shown) {
      const CallAndText& t = kTwelveCalls[i];
      slots.push_back(
          {std::to_string(1001 + i), t.name, t.location, t.time_text, t.speed_text, t.new_user});
    }
    EXPECT_EQ(tree.Read(kBulletin), LastCallersBulletin(kBbsName, slots));
  }
}

// -------------------------------------------------------------- time zones

// Whether `zone`, set as TZ, puts local time away from UTC: false when the
// zone file is missing, which the C library takes for UTC.
bool ZoneDiffersFromUtc(const char* zone) {
  const char* old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TZ", zone, 1);
  ::tzset();
  const time_t instant = 1633046400;  // 2021-10-01 00:00:00 UTC
  struct tm local = {};
  ::localtime_r(&instant, &local);
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  return local.tm_hour != 0 || local.tm_mday != 1;
}

// Packed dates are local wall-clock seconds: the second before and the
// second of a midnight are those days wherever the program runs, even
// fourteen hours east of UTC (Kiritimati) or eleven west (Pago Pago), where
// taking them apart in the host's zone would move each across the midnight.
TEST_P(LaterReleaseE2eTest, DatesAroundMidnightInZonesFarFromUtc) {
  const Release release = GetParam();
  const int32_t before = PackLocalDateTime(2021, 9, 30, 23, 59, 59);
  const int32_t midnight = PackLocalDateTime(2021, 10, 1, 0, 0, 0);
  struct Case {
    const char* what;
    std::chrono::year_month_day day;  // the last history day
    int32_t packed;                   // 1.x's packed date of it
    const char* logged_date;          // the start line's
    const char* birthday;             // the one user born in that month
  };
  const Case cases[] = {
      {"the last day starts at midnight", year(2021) / 10 / 1, midnight, "10/01/21", "OCT EARLY"},
      {"the last day ends a second before it", year(2021) / 9 / 30, before, "09/30/21", "SEP LATE"},
  };
  const char* const zones[] = {"Pacific/Kiritimati", "Pacific/Pago_Pago"};
  for (const char* zone : zones) {
    if (!ZoneDiffersFromUtc(zone)) {
      GTEST_SKIP() << "the time zone " << zone
                   << " is not installed: install the tzdata package to run this test";
    }
  }
  for (const char* zone : zones) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(zone) + ": " + c.what);
      LaterTree tree(release);
      std::string history = HistoryFile(release, {Day(c.day)});
      if (release == Release::k1x) PutI32(history, 0, c.packed);  // 1.x's Date, at 0
      tree.Write(kHistory, history);
      tree.WriteUsers({{},
                       Born("SEP LATE", PackLocalDateTime(1980, 9, 30, 23, 59, 59)),
                       Born("OCT EARLY", PackLocalDateTime(1980, 10, 1, 0, 0, 0))});
      tree.WriteCallers({Call("Late Caller", 1, before), Call("Early Caller", 2, midnight)});

      RunResult run = tree.RunVestran({"-L", "-B", "BULL1", kBbsDir}, {{"TZ", zone}});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(tree.Read(kBulletin),
                LastCallersBulletin(kBbsName, {{"0", "Late Caller", "", "11:59p", "Local"},
                                               {"0", "Early Caller", "", "12:00a", "Local"}}) +
                    BirthdaysBulletin(kBbsName, {c.birthday}, bytes::Credit("|07", "|08", "|09")));
      EXPECT_EQ(LogWithTimePinned(tree.Read(kLog)),
                StartLine(c.logged_date) + kLastCallersLog + kCompletionLine);
    }
  }
}

// --------------------------------------------------------------- birthdays

// A deleted user is never listed, one locked out is.  1.x stores "ask the
// user" as 01-01-1902 00:00:01 and "none" as 12-31-1901 00:00:01: neither
// is a birthday in January or December.
TEST_P(LaterReleaseE2eTest, BirthdaysLeaveOutDeletedUsersAndUnsetDates) {
  const Release release = GetParam();
  auto born = [](const char* name, int y, int m, int d, uint16_t flags = 0) {
    return Born(name, PackLocalDateTime(y, m, d, 0, 0, 1), flags);
  };
  std::vector<LaterUser> users = {Born("", k1xBirthDateAsk), born("JAN ONE", 1975, 1, 15),
                                  born("DEC ONE", 1975, 12, 20),
                                  born("DELETED JAN", 1980, 1, 2, LaterUser::kDeleted),
                                  born("LOCKED JAN", 1981, 1, 3, LaterUser::kLockedOut)};
  if (release == Release::k1x) {
    users.push_back(Born("ASK DATE", -2145916799));
    users.push_back(Born("NO DATE", -2146003199));
  }
  struct Case {
    std::chrono::year_month_day today;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {year(2022) / 1 / 10, {"JAN ONE", "LOCKED JAN"}},
      {year(2021) / 12 / 10, {"DEC ONE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.today.month()));
    LaterTree tree(release);
    tree.Write(kHistory, HistoryFile(release, {Day(c.today)}));
    tree.WriteUsers(users);
    RunResult run = tree.RunVestran({"-B", "BULL1", kBbsDir});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tree.Read(kBulletin), BirthdaysBulletin(kBbsName, c.listed, bytes::Credit()));
  }
}

// -------------------------------------------------------------- statistics

// The history counters are signed 32-bit: shown whole, negative or above
// 65535; the bar is (minutes div 50) + 1 blocks, at most 255, none for a
// negative count; the percentage is of the whole count.  The totals come
// from the release's own offsets.
TEST_P(LaterReleaseE2eTest, StatisticsShowThirtyTwoBitCounters) {
  const Release release = GetParam();
  struct Case {
    const char* what;
    LaterHistoryDay day;
    DayFigures shown;
  };
  const Case cases[] = {
      {"negative minutes and large counters",
       {.date = year(2021) / 10 / 25,
        .active_minutes = -60,
        .callers = 70000,
        .new_users = -1,
        .posts = 2147483647,
        .email = -2147483647 - 1,
        .feedback = 3,
        .uploads = 65536,
        .downloads = 100000,
        .upload_kbytes = -5,
        .download_kbytes = 123456},
       {.calls = 70000,
        .new_users = -1,
        .posts = 2147483647,
        .email = -2147483647LL - 1,
        .feedback = 3,
        .downloads = 100000,
        .download_kbytes = 123456,
        .uploads = 65536,
        .upload_kbytes = -5,
        .bar = "",
        .percent = " -4.2"}},
      {"more minutes than 16 bits hold",
       {.date = year(2021) / 10 / 25, .active_minutes = 100000},
       {.bar = std::string(255, '\xFE'), .percent = "6944.4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaterTree tree(release);
    LaterConfig config = Config();
    config.days_online = 65535;
    config.total_calls = 70000;
    config.total_posts = -1;
    config.total_downloads = 2147483647;
    config.total_uploads = 123;
    tree.Write(kConfig, ConfigFile(release, config));
    tree.Write(kHistory, HistoryFile(release, {Day(year(2021) / 10 / 24), c.day}));
    RunResult run = tree.RunVestran({"-S", "BULL1", kBbsDir});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        tree.Read(kBulletin),
        StatisticsBulletin(
            kBbsName, c.shown,
            {.days = 65535, .calls = 70000, .posts = -1, .downloads = 2147483647, .uploads = 123}));
  }
}

// ------------------------------------------------------------------- bonus

// The drawn name is that of a deleted user and of a live one: the BBS keeps
// the deleted user's record, and its name, until the slot is reused.  Only
// the live user is rewarded.
TEST_P(LaterReleaseE2eTest, BonusPassesOverADeletedUserOfTheDrawnName) {
  LaterTree tree(GetParam());
  const std::vector<LaterUser> users = {{},
                                        User("JOHN DOE", 5, 7, LaterUser::kDeleted),
                                        User("JOHN DOE", 5, 7),
                                        User("JANE DOE", 5, 7)};
  tree.WriteUsers(users);
  tree.WriteCallers({Call("John Doe", 2, PackLocalDateTime(2021, 10, 25, 21, 0, 0))});
  RunResult run = tree.RunVestran({"-R", "BULL1", kBbsDir});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<LaterUser> expected = users;
  expected[2].credit = 15;
  expected[2].time_bank = 22;
  EXPECT_TRUE(SameBytes(tree.Read(kUsers), UsersFile(GetParam(), expected),
                        GetParam() == Release::k1x ? k1xUserSize : kY2Ka2UserSize));
  EXPECT_EQ(tree.Read("Test.Dat"), "JOHN DOE\r\n");
  EXPECT_EQ(LogWithTimePinned(tree.Read(kLog)),
            StartLine("10/25/21") + kBonusLog + kCompletionLine);
}

// The bonus stops at a field's bounds instead of wrapping round: the
// credits are 32 bits in both releases, the time bank 32 bits signed in 1.x
// and 16 bits unsigned in Y2Ka2.
TEST(LaterBonusE2eTest, AwardsStopAtTheFieldsBounds) {
  constexpr int32_t kMax = 2147483647;
  constexpr int32_t kMin = -kMax - 1;
  struct Case {
    Release release;
    int32_t credit, bank;
    BonusSettings award;
    int32_t credit_after, bank_after;
  };
  const Case cases[] = {
      {Release::k1x, kMax - 5, kMax, {10, 15}, kMax, kMax},
      {Release::k1x, kMin + 5, kMin + 10, {-10, -20}, kMin, kMin},
      {Release::kY2Ka2, kMax - 5, 65535, {10, 15}, kMax, 65535},
      {Release::kY2Ka2, kMin + 5, 5, {-10, -20}, kMin, 0},
      {Release::kY2Ka2, 0, 65530, {0, 15}, 0, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.release) + ", time bank " + std::to_string(c.bank));
    LaterTree tree(c.release);
    tree.Write("RandUset.Dat", EncodeBonusSettings(c.award));
    tree.WriteUsers({{}, User("JOHN DOE", c.credit, c.bank)});
    tree.WriteCallers({Call("John Doe", 1, PackLocalDateTime(2021, 10, 25, 21, 0, 0))});
    RunResult run = tree.RunVestran({"-R", "BULL1", kBbsDir});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        SameBytes(tree.Read(kUsers),
                  UsersFile(c.release, {{}, User("JOHN DOE", c.credit_after, c.bank_after)})));
  }
}

// When Laston.dat holds no ended call of a visible caller, nobody is
// drawn: one line on standard error, no log line, no bonus screen, no
// scratch file, no user changed, the job ticked done and the run a
// success.  1.x deletes the file at its day change, so there the file may
// be empty or missing; the line then says when to run the bonus.
TEST(LaterBonusE2eTest, NoCallToDrawRewardsNobody) {
  const int32_t nine_pm = PackLocalDateTime(2021, 10, 25, 21, 0, 0);
  LaterLastCall on_line_1x = Call("John Doe", 1, nine_pm);
  on_line_1x.logoff_time = 0;
  LaterLastCall on_line_y2ka2 = Call("John Doe", 1, nine_pm);
  on_line_y2ka2.logoff_time = nine_pm;
  LaterLastCall invisible = Call("John Doe", 1, nine_pm);
  invisible.invisible = true;
  const Slot shown = {"0", "John Doe", "", "9:00p", "Local"};
  struct Case {
    const char* what;
    Release release;
    std::optional<std::vector<LaterLastCall>> calls;  // none: no file
    std::vector<Slot> slots;
  };
  const Case cases[] = {
      {"1.x, an empty file", Release::k1x, std::vector<LaterLastCall>{}, {}},
      {"1.x, no file", Release::k1x, std::nullopt, {}},
      {"1.x, a caller still on line", Release::k1x, std::vector{on_line_1x}, {shown}},
      {"Y2Ka2, a caller still on line", Release::kY2Ka2, std::vector{on_line_y2ka2}, {shown}},
      {"Y2Ka2, an invisible caller", Release::kY2Ka2, std::vector{invisible}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaterTree tree(c.release);
    tree.WriteUsers({{}, User("JOHN DOE", 5, 7)});
    const std::string users = tree.Read(kUsers);
    if (c.calls) tree.WriteCallers(*c.calls);
    RunResult run = tree.RunVestran({"-R", "-L", "BULL1", kBbsDir});
    EXPECT_EQ(run.status, 0);
    const std::string callers =
        c.calls ? tree.Path(kCallers) : tree.Path("C:\\RG\\DATA\\Laston.dat");
    EXPECT_EQ(run.err,
              "vestran: random bonus: " + callers +
                  ": it holds no ended call of a visible caller, so no one was rewarded" +
                  (c.release == Release::k1x
                       ? "; the BBS empties it at its day change, so run the bonus late in the "
                         "BBS's day, before midnight"
                       : "") +
                  "\n");
    EXPECT_EQ(LogWithTimePinned(tree.Read(kLog)),
              StartLine("10/25/21") + kLastCallersLog + kCompletionLine);
    EXPECT_EQ(tree.Read(kBulletin), LastCallersBulletin(kBbsName, c.slots));
    EXPECT_TRUE(SameBytes(tree.Read(kUsers), users));
    EXPECT_FALSE(tree.Exists("StoreNam.Dat"));
    EXPECT_FALSE(tree.Exists("Test.Dat"));
    ASSERT_EQ(run.dump.size(), 4002u);
    EXPECT_EQ(run.CharAt(11, 14), 0xFE);
    EXPECT_EQ(run.AttributeAt(11, 14), 0x8A);
  }
}

// ----------------------------------------------------------------- ranking

// The table's amounts are 16 bits and 1.x counts messages in 32: a count
// above 65535 is ranked as 65535, by the row of amount 65535, not by its
// low 16 bits (70000 would be 4464, the Veteran row's).  A negative count
// and a deleted user are not ranked.
TEST(LaterRankingE2eTest, MessageCountsOfThirtyTwoBits) {
  struct Case {
    Release release;
    int32_t messages;
    uint16_t flags;
    const char* level;  // null: not ranked
    uint8_t sl;
  };
  const Case cases[] = {
      {Release::k1x, 70000, 0, "Legend", 200},
      {Release::k1x, 2147483647, 0, "Legend", 200},
      {Release::k1x, 65535, 0, "Legend", 200},
      {Release::kY2Ka2, 65535, 0, "Legend", 200},
      {Release::k1x, 4464, 0, "Veteran", 160},
      {Release::kY2Ka2, 4464, 0, "Veteran", 160},
      {Release::k1x, -1, 0, nullptr, 50},
      {Release::k1x, 5, LaterUser::kDeleted, nullptr, 50},
      {Release::kY2Ka2, 5, LaterUser::kDeleted, nullptr, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.release) + ", " + std::to_string(c.messages) + " messages" +
                 (c.flags != 0 ? ", deleted" : ""));
    LaterTree tree(c.release);
    tree.Write("Plevorin.Cfg", RankTable());
    LaterUser user = User("A", 0, 0, c.flags);
    user.city_state = "New";
    user.security_level = 50;
    user.message_count = c.messages;
    tree.WriteUsers({{}, user});
    const std::string before = tree.Read(kUsers);
    RunResult run = tree.RunVestran({"-M", "BULL1", kBbsDir});
    ASSERT_EQ(run.status, 0) << run.err;
    LaterUser ranked = user;
    if (c.level != nullptr) ranked.city_state = c.level;
    ranked.security_level = c.sl;
    EXPECT_TRUE(SameBytes(tree.Read(kUsers), UsersFile(c.release, {{}, ranked})));
    EXPECT_TRUE(SameBytes(tree.Read("Users.Bak"), before));
  }
}

// ------------------------------------------------------- Renegade.dat sizes

// Every size of Renegade.dat, each on a tree of its release with a caller
// to draw: the sizes read, the sizes read and never rewritten, the sizes
// refused, and the listed sizes whose content is not of that release.
TEST(LaterReleaseSizesE2eTest, EverySizeWithBulletinAndBonus) {
  enum class Kind { kMid1990s, kY2Ka2, k1x };
  struct Case {
    const char* what;
    Kind tree;
    std::string (*renegade_dat)();  // null: the tree's own
    std::string refusal;            // the first line of -L and -R, or ""
    std::string bonus_refusal;      // of -R, where the user file is read and never rewritten
  };
  const std::string read = "vestran: will not read the BBS's files: $PATH: Renegade.dat is ";
  const std::string reads =
      "; this program reads the mid-1990s release, Y2Ka2 and 1.x (1.20 to 1.40)";
  const Case cases[] = {
      {"9471, the mid-1990s release", Kind::kMid1990s, nullptr, "", ""},
      {"9473, Y2Ka2", Kind::kY2Ka2, nullptr, "", ""},
      {"11392, 1.x", Kind::k1x, nullptr, "", ""},
      {"11394, 1.x", Kind::k1x, [] { return Encode1xConfig(Config(), 11394); }, "", ""},
      {"11422, 1.x", Kind::k1x, [] { return Encode1xConfig(Config(), 11422); }, "", ""},
      {"11471, 1.x", Kind::k1x, [] { return Encode1xConfig(Config(), 11471); }, "", ""},
      {"11473, 1.x", Kind::k1x, [] { return Encode1xConfig(Config(), 11473); }, "", ""},
      {"11500, a 1.x of no known size", Kind::k1x, [] { return Encode1xConfig(Config(), 11500); },
       "",
       "vestran: will not rewrite the user file: $PATH: Renegade.dat is 11500 bytes, a 1.x "
       "layout of no known size; its user file is read, never rewritten"},
      {"11323, 1.10", Kind::k1x, [] { return Encode1xConfig(Config()).substr(0, 11323); },
       read + "11323 bytes, the size of 1.10, whose user file has another layout" + reads, ""},
      {"11401", Kind::k1x, [] { return Encode1xConfig(Config(), 11401); },
       read +
           "11401 bytes, the size of a 2017 development layout, whose user record size cannot "
           "be told from Renegade.dat" +
           reads,
       ""},
      {"11404", Kind::k1x, [] { return Encode1xConfig(Config(), 11404); },
       read +
           "11404 bytes, the size of a 2017 development layout, whose user record size cannot "
           "be told from Renegade.dat" +
           reads,
       ""},
      {"11407", Kind::k1x, [] { return Encode1xConfig(Config(), 11407); },
       read +
           "11407 bytes, the size of a 2017 development layout, whose user record size cannot "
           "be told from Renegade.dat" +
           reads,
       ""},
      {"12597", Kind::k1x, [] { return Encode1xConfig(Config(), 12597); },
       read + "12597 bytes, the size of the 2007/08 development layout" + reads, ""},
      {"9473 without a Y2Ka2 date", Kind::kY2Ka2,
       [] {
         LaterConfig c = Config();
         c.last_date = "10/25/21";
         return EncodeY2Ka2Config(c);
       },
       read + "9473 bytes, the size of Y2Ka2, but lastdate at offset 5891 is no date of the form "
              "NN-NN-NNNN: not a file of that release",
       ""},
      {"11392 whose DataPath has no closing backslash", Kind::k1x,
       [] {
         LaterConfig c = Config();
         c.data_path = "C:\\RG\\DATA";
         return Encode1xConfig(c);
       },
       read + "11392 bytes, the size of 1.x, but DataPath at offset 275 is no directory of 1 to "
              "40 characters ending in a backslash: not a file of that release",
       ""},
      {"11473 without a 1.x date", Kind::k1x,
       [] {
         LaterConfig c = Config();
         c.last_date = "";
         return Encode1xConfig(c, 11473);
       },
       read + "11473 bytes, the size of 1.x, but LastDate at offset 914 is no date of the form "
              "MM-DD-YYYY: not a file of that release",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<LaterTree> later;
    Tree mid;
    const Tree* tree = &mid;
    std::string config_name = kConfig;
    // The caller as the bulletin shows it: the mid-1990s release stores the
    // speed and time as texts, here empty.
    Slot caller_shown = {"0", "John Doe", "", "9:00p", "Local"};
    if (c.tree == Kind::kMid1990s) {
      WriteStandardBbs(mid);
      WriteToolFiles(mid);
      UserRecord user;
      user.SetName("JOHN DOE");
      mid.Write("C:\\RG\\DATA\\Users.dat", EncodeUserFile({UserRecord(), user}));
      LastCallerRecord caller;
      caller.name = "John Doe";
      mid.Write("C:\\RG\\DATA\\Laston.dat", EncodeLastCallerFile({caller}));
      mid.Write("RandUset.Dat", EncodeBonusSettings({10, 15}));
      config_name = "C:\\RG\\Renegade.dat";
      caller_shown.time = caller_shown.speed = "";
    } else {
      later.emplace(c.tree == Kind::k1x ? Release::k1x : Release::kY2Ka2);
      later->WriteUsers({{}, User("JOHN DOE")});
      later->WriteCallers({Call("John Doe", 1, PackLocalDateTime(2021, 10, 25, 21, 0, 0))});
      if (c.renegade_dat != nullptr) later->Write(kConfig, c.renegade_dat());
      tree = &*later;
    }
    auto line = [&](std::string text) {
      const size_t at = text.find("$PATH");
      if (at != std::string::npos) text.replace(at, 5, tree->Path(config_name));
      return text.empty() ? "" : text + "\n";
    };
    struct Run {
      const char* job;
      std::string refusal;
    };
    for (const Run& r :
         {Run{"-L", c.refusal}, Run{"-R", c.refusal.empty() ? c.bonus_refusal : c.refusal}}) {
      SCOPED_TRACE(r.job);
      RunResult run = tree->RunVestran({r.job, "BULL1", kBbsDir});
      EXPECT_EQ(run.status, r.refusal.empty() ? 0 : 65);
      EXPECT_EQ(run.err, line(r.refusal));
      if (!r.refusal.empty()) continue;
      // Read in the release's layout: the caller is shown, and drawn.
      if (std::string(r.job) == "-L") {
        EXPECT_EQ(tree->Read(kBulletin), LastCallersBulletin(kBbsName, {caller_shown}));
      } else {
        EXPECT_EQ(tree->Read("Test.Dat"), "JOHN DOE\r\n");
      }
    }
  }
}

// A user file that is no whole number of the release's records is of
// another layout: here a 1.x file on a Y2Ka2 board.  Neither job that
// rewrites it touches it.
TEST(LaterReleaseSizesE2eTest, UserFileOfAnotherReleaseIsNotRewritten) {
  for (const char* job : {"-R", "-M"}) {
    SCOPED_TRACE(job);
    LaterTree tree(Release::kY2Ka2);
    tree.Write(kUsers, Encode1xUsers({{}, User("JOHN DOE")}));
    tree.WriteCallers({Call("John Doe", 1, PackLocalDateTime(2021, 10, 25, 21, 0, 0))});
    tree.Write("Plevorin.Cfg", RankTable());
    const std::string users = tree.Read(kUsers);
    RunResult run = tree.RunVestran({job, "BULL1", kBbsDir});
    EXPECT_EQ(run.status, 65);
    EXPECT_EQ(run.err, "vestran: will not rewrite the user file: " + tree.Path(kUsers) +
                           ": 1124 bytes, not a whole number of Y2Ka2 user records of 512 bytes: "
                           "a layout of another release\n");
    EXPECT_EQ(tree.Read(kUsers), users);
    EXPECT_EQ(tree.Read(kLog), "");
  }
}

}  // namespace
}  // namespace vestran::e2e
