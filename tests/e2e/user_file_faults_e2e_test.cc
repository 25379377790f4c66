// What the rewrite of the user file writes (only the records that changed,
// seen through strace) and what it leaves when a run stops in the middle: a
// write that fails (a file-size limit) and a kill at a random moment.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include "fixtures/record_writers.h"
#include "settings/bonus_settings.h"
#include "tests/e2e/e2e_harness.h"
#include "tests/testing/same_bytes.h"

namespace vestran::e2e {
namespace {

const std::string kUsers = "C:\\RG\\DATA\\Users.dat";
constexpr size_t kSize = UserRecord::kSize;
constexpr size_t kBlockRecords = 42;  // the records of one read and at most one write

// Users whose levels and message counts spread over the ranking table, so
// that most records change.
std::string ManyUsers(size_t count, const std::string& name = "") {
  std::vector<UserRecord> users(count);
  for (size_t i = 0; i < count; ++i) {
    UserRecord& user = users[i];
    user.SetName(name.empty() ? "USER " + std::to_string(i) : name);
    user.SetSecurityLevel(static_cast<uint8_t>(21 + i % 180));
    user.SetMessageCount(static_cast<uint16_t>((i * 37) % 900));
    user.SetLevelName("New User " + std::to_string(i % 7));
    user.SetCredits(static_cast<int32_t>(i));
    for (size_t b = 800; b < 820; ++b) user.mutable_bytes()[b] = static_cast<uint8_t>(i + b);
  }
  return EncodeUserFile(users);
}

std::string RankTable() {
  return "10\r\nValidated\r\n100\r\n50\r\nMember\r\n120\r\n100\r\nRegular\r\n140\r\n"
         "200\r\nVeteran\r\n160\r\n400\r\nElite\r\n180\r\n800\r\nLegend\r\n200\r\n" +
         kUsers + "\r\n200\r\n20\r\n";
}

// The records of `now` that are neither as in `before` nor as in `after`.
std::vector<size_t> MixedRecords(const std::string& now, const std::string& before,
                                 const std::string& after) {
  std::vector<size_t> mixed;
  for (size_t i = 0; i * kSize < now.size(); ++i) {
    std::string_view record(now.data() + i * kSize, std::min(kSize, now.size() - i * kSize));
    if (record != std::string_view(before).substr(i * kSize, record.size()) &&
        record != std::string_view(after).substr(i * kSize, record.size())) {
      mixed.push_back(i);
    }
  }
  return mixed;
}

TEST(UserFileFaultE2eTest, FileSizeLimitDuringBonusPass) {
  Tree tree;
  WriteStandardBbs(tree);
  LastCallerRecord caller;
  caller.name = "Lucky";
  tree.Write("C:\\RG\\DATA\\Laston.dat", EncodeLastCallerFile({caller}));
  tree.Write("RandUset.dat", EncodeBonusSettings({1000, 60}));
  const std::string before = ManyUsers(400, "LUCKY");
  std::string after = before;  // the credits pass: every user gains 1000
  for (size_t i = 1; i < 400; ++i) {
    UserRecord user(reinterpret_cast<const uint8_t*>(before.data()) + i * kSize);
    user.SetCredits(user.Credits() + 1000);
    after.replace(i * kSize, kSize, reinterpret_cast<const char*>(user.bytes().data()), kSize);
  }
  tree.Write(kUsers, before);

  for (rlim_t limit : {kSize * 100 + 700, kSize * 43, kSize * 300 + 1}) {
    tree.Write(kUsers, before);
    RunResult run;
    {
      FileSizeLimit fsize(limit);
      run = tree.RunVestran({"-R", "BULL1", "C:\\RG\\"});
    }
    EXPECT_EQ(run.status, 101) << limit;
    EXPECT_EQ(run.err, tree.Expand("Runtime error 101 at write C:\\RG\\DATA\\Users.dat.\n"
                                   "vestran: cannot write C:\\RG\\DATA\\Users.dat: "
                                   "$C/RG/DATA/Users.dat: the file has reached the file-size "
                                   "limit (ulimit -f) of ") +
                           std::to_string(limit) + " bytes\n" + UnfinishedBulletinLine(tree));
    const std::string now = tree.Read(kUsers);
    ASSERT_EQ(now.size(), before.size());
    EXPECT_EQ(MixedRecords(now, before, after), std::vector<size_t>{}) << limit;
    // Every record before the one the limit falls in keeps its award, also
    // those written with the failing write; that record and the rest are as
    // they were.  Record 0 is never written.
    const size_t failing = limit / kSize;
    EXPECT_EQ(now.substr(0, kSize), before.substr(0, kSize));
    EXPECT_TRUE(testing::SameBytes(now.substr(kSize, (failing - 1) * kSize),
                                   after.substr(kSize, (failing - 1) * kSize)))
        << limit;
    EXPECT_TRUE(testing::SameBytes(now.substr(failing * kSize), before.substr(failing * kSize)))
        << limit;
  }
}

TEST(UserFileFaultE2eTest, FileSizeLimitDuringRankingPassAndCopy) {
  Tree tree;
  WriteStandardBbs(tree);
  tree.Write("Plevorin.Cfg", RankTable());
  const std::string before = ManyUsers(300);
  tree.Write(kUsers, before);
  // The result of a whole pass, for comparison.
  RunResult run = tree.RunVestran({"-M", "BULL1", "C:\\RG\\"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string after = tree.Read(kUsers);
  ASSERT_NE(after, before);

  // The pass, with COMSPEC doing no copy.
  tree.Write(kUsers, before);
  {
    FileSizeLimit fsize(kSize * 150 + 900);
    run = tree.RunVestran({"-M", "BULL1", "C:\\RG\\"}, {{"COMSPEC", "/bin/true"}});
  }
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err, tree.Expand("Runtime error 101 at write C:\\RG\\DATA\\Users.dat.\n"
                                 "vestran: cannot write C:\\RG\\DATA\\Users.dat: "
                                 "$C/RG/DATA/Users.dat: the file has reached the file-size limit "
                                 "(ulimit -f) of ") +
                         std::to_string(kSize * 150 + 900) + " bytes\n");
  std::string now = tree.Read(kUsers);
  ASSERT_EQ(now.size(), before.size());
  EXPECT_EQ(MixedRecords(now, before, after), std::vector<size_t>{});
  // Records 1 to 149 ranked, record 150 (where the limit falls) and the rest
  // as they were.
  EXPECT_TRUE(testing::SameBytes(now.substr(0, 150 * kSize), after.substr(0, 150 * kSize)));
  EXPECT_TRUE(testing::SameBytes(now.substr(150 * kSize), before.substr(150 * kSize)));

  // The built-in copy fails first: the user file is not touched, the older
  // Users.Bak stays, no temporary file is left.
  tree.Write(kUsers, before);
  tree.Write("Users.Bak", "older copy");
  {
    FileSizeLimit fsize(kSize * 100);
    run = tree.RunVestran({"-M", "BULL1", "C:\\RG\\"});
  }
  EXPECT_EQ(run.status, 101);
  // The copy is made unnamed: its size is not to be seen, the limit is.
  EXPECT_EQ(run.err, tree.Expand("Runtime error 101 at write Users.Bak.\n"
                                 "vestran: cannot write Users.Bak: $WORK/Users.Bak: disk write "
                                 "error; a file-size limit (ulimit -f) of ") +
                         std::to_string(kSize * 100) + " bytes is set\n");
  EXPECT_TRUE(testing::SameBytes(tree.Read(kUsers), before));
  EXPECT_EQ(tree.Read("Users.Bak"), "older copy");
  for (const auto& entry : std::filesystem::directory_iterator(tree.work())) {
    EXPECT_EQ(entry.path().filename().string().find(".vestran-tmp"), std::string::npos);
  }
}

// One write to the user file, as the system call saw it.
struct UserWrite {
  uint64_t pos;
  uint64_t size;
  bool operator==(const UserWrite&) const = default;
};
void PrintTo(const UserWrite& w, std::ostream* os) {
  *os << "{record " << w.pos / kSize << " +" << w.pos % kSize << ", " << w.size / kSize
      << " records +" << w.size % kSize << "}";
}

// The writes that write back what changed from `before` to `after`: each
// run of consecutive changed records of a block of 42 (from record 1 on) is
// one write.
std::vector<UserWrite> RunsOfChanges(const std::string& before, const std::string& after) {
  std::vector<UserWrite> writes;
  const size_t count = before.size() / kSize;
  auto changed = [&](size_t i) {
    return before.compare(i * kSize, kSize, after, i * kSize, kSize) != 0;
  };
  for (size_t block = 1; block < count; block += kBlockRecords) {
    const size_t end = std::min(count, block + kBlockRecords);
    for (size_t i = block; i < end;) {
      if (!changed(i)) {
        ++i;
        continue;
      }
      size_t run_end = i + 1;
      while (run_end < end && changed(run_end)) ++run_end;
      writes.push_back({i * kSize, (run_end - i) * kSize});
      i = run_end;
    }
  }
  return writes;
}

// Runs vestran under strace and returns the writes it made to the user file
// (pwrite64 with its offset; a plain write would show as an offset of ~0).
std::vector<UserWrite> TracedUserWrites(const Tree& tree, const std::vector<std::string>& args,
                                        RunResult& run) {
  const std::string trace = tree.root() + "/strace.out";
  std::vector<std::string> strace_args = {"-f", "-y",  "-e",       "trace=pwrite64,write",
                                          "-o", trace, VESTRAN_BIN};
  strace_args.insert(strace_args.end(), args.begin(), args.end());
  // LeakSanitizer cannot work under ptrace: a sanitizer build checks for
  // leaks in the other runs.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options = std::string(asan ? asan : "") + ":detect_leaks=0";
  run = tree.Run("/usr/bin/strace", strace_args, {{"ASAN_OPTIONS", asan_options}});
  std::ifstream in(trace);
  EXPECT_TRUE(in.good()) << "strace (scripts/install-deps --tests installs it): " << run.err;
  // 1234 pwrite64(3</tmp/.../DATA/Users.dat>, "\4USER"..., 3134, 1567) = 3134
  const std::regex pwrite(R"(pwrite64\(\d+<[^>]*/DATA/Users\.dat>, .*, (\d+), (\d+)\) += (\d+))");
  const std::regex write(R"(\bwrite\(\d+<[^>]*/DATA/Users\.dat>)");
  std::vector<UserWrite> writes;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, pwrite)) {
      writes.push_back({std::stoull(m[2]), std::stoull(m[1])});
      EXPECT_EQ(m[1], m[3]) << line;
    } else if (std::regex_search(line, write)) {
      writes.push_back({~uint64_t{0}, 0});
    }
  }
  return writes;
}

// The BBS may rewrite a caller's record while the caller is online: the
// write-back of the bonus and of the ranking touches only the records whose
// bytes changed, one write for each run of them, never one in between.
TEST(UserFileFaultE2eTest, WriteBackTouchesOnlyChangedRecords) {
  Tree tree;
  WriteStandardBbs(tree);
  LastCallerRecord caller;
  caller.name = "Lucky";
  tree.Write("C:\\RG\\DATA\\Laston.dat", EncodeLastCallerFile({caller}));
  tree.Write("RandUset.dat", EncodeBonusSettings({1000, 60}));
  std::vector<UserRecord> users(120);
  for (size_t i = 0; i < users.size(); ++i) users[i].SetName("USER " + std::to_string(i));
  // Runs of winners, one across the boundary of the blocks 1-42 and 43-84.
  for (size_t i : {3, 4, 5, 9, 41, 42, 43, 44, 100}) users[i].SetName("LUCKY");
  users[0].SetName("LUCKY");  // no user: never written
  const std::string before = EncodeUserFile(users);
  tree.Write(kUsers, before);

  RunResult run;
  std::vector<UserWrite> writes = TracedUserWrites(tree, {"-R", "BULL1", "C:\\RG\\"}, run);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string after = tree.Read(kUsers);
  const std::vector<UserWrite> pass = {
      {3 * kSize, 3 * kSize},  {9 * kSize, 1 * kSize},   {41 * kSize, 2 * kSize},
      {43 * kSize, 2 * kSize}, {100 * kSize, 1 * kSize},
  };
  ASSERT_EQ(RunsOfChanges(before, after), pass);
  std::vector<UserWrite> both = pass;  // the credits pass, then the minutes pass
  both.insert(both.end(), pass.begin(), pass.end());
  EXPECT_EQ(writes, both);

  // The ranking: users outside the window, or with more messages than any
  // row, keep their records, and those are never written.
  tree.Write("Plevorin.Cfg", RankTable());
  const std::string ranked_before = ManyUsers(300);
  tree.Write(kUsers, ranked_before);
  writes = TracedUserWrites(tree, {"-M", "BULL1", "C:\\RG\\"}, run);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string ranked = tree.Read(kUsers);
  const std::vector<UserWrite> expected = RunsOfChanges(ranked_before, ranked);
  ASSERT_GT(expected.size(), 300 / kBlockRecords + 1);  // unchanged records between the writes
  EXPECT_EQ(writes, expected);
}

// Starts vestran in the tree's work folder and returns its process id.
pid_t StartVestran(const Tree& tree, const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(tree.work().c_str()) != 0) ::_exit(127);
    ::setenv("VESTRAN_DRIVE_C", tree.drive_c().c_str(), 1);
    ::unsetenv("COMSPEC");
    if (::freopen("/dev/null", "w", stdout) == nullptr ||
        ::freopen("/dev/null", "w", stderr) == nullptr) {
      ::_exit(127);
    }
    std::vector<char*> argv{const_cast<char*>(VESTRAN_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VESTRAN_BIN, argv.data());
    ::_exit(127);
  }
  return pid;
}

// A bounded number of runs of the ranking on a large user file, each killed
// at a random moment: the file keeps its size, Users.Bak is the older copy or
// a whole new one, and every record that is neither as it was nor as the
// pass makes it lies within one block, the one write the kill cut short.
TEST(UserFileFaultE2eTest, KilledRankingPass) {
  Tree tree;
  WriteStandardBbs(tree);
  tree.Write("Plevorin.Cfg", RankTable());
  const std::string before = ManyUsers(30000) + "partial record";
  tree.Write(kUsers, before);

  // One whole run, timed from its start and from the moment its copy is in
  // place (the pass begins there), gives the result and the moments to aim at.
  using Clock = std::chrono::steady_clock;
  const std::string backup_path = tree.Path("Users.Bak");
  auto copied = [&] {
    struct stat st;
    return ::stat(backup_path.c_str(), &st) == 0 &&
           static_cast<size_t>(st.st_size) == before.size();
  };
  auto run_killed = [&](long whole_us, long pass_us, std::mt19937& random, bool in_pass) {
    pid_t pid = StartVestran(tree, {"-M", "BULL1", "C:\\RG\\"});
    long delay = 0;
    if (in_pass) {
      while (!copied() && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      }
      delay = std::uniform_int_distribution<long>(0, pass_us)(random);
    } else {
      delay = std::uniform_int_distribution<long>(0, whole_us)(random);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return delay;
  };
  tree.Remove("Users.Bak");
  const auto start = Clock::now();
  pid_t pid = StartVestran(tree, {"-M", "BULL1", "C:\\RG\\"});
  while (!copied()) {
  }
  const auto pass_start = Clock::now();
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto end = Clock::now();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string after = tree.Read(kUsers);
  ASSERT_NE(after, before);
  const long whole_us = std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
  const long pass_us =
      std::chrono::duration_cast<std::chrono::microseconds>(end - pass_start).count();

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  int cut_in_pass = 0;
  const int kTrials = 12;
  for (int trial = 0; trial < kTrials; ++trial) {
    tree.Write(kUsers, before);
    tree.Write("Users.Bak", "older copy");
    // Every other kill aims at the pass, the others at any moment of the run.
    const long delay = run_killed(whole_us, pass_us, random, trial % 2 == 1);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", trial " + std::to_string(trial) +
                 ", killed after " + std::to_string(delay) + " us");

    const std::string now = tree.Read(kUsers);
    ASSERT_EQ(now.size(), before.size());
    const std::string backup = tree.Read("Users.Bak");
    EXPECT_TRUE(backup == "older copy" || backup == before) << "Users.Bak of " << backup.size();
    std::vector<size_t> mixed = MixedRecords(now, before, after);
    if (!mixed.empty()) {
      EXPECT_EQ((mixed.front() - 1) / kBlockRecords, (mixed.back() - 1) / kBlockRecords);
    }
    if (now != before && now != after) ++cut_in_pass;
  }
  std::cout << "[ info ] run " << whole_us << " us, pass " << pass_us << " us; " << cut_in_pass
            << " of " << kTrials << " kills cut the pass short\n";
}

}  // namespace
}  // namespace vestran::e2e
