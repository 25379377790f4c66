// What the rewrite of the user file leaves when a run stops in the middle:
// a write that fails (a file-size limit) and a kill at a random moment.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "bbsdata/record_writers.h"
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

// Sets the file-size limit of this process and of the programs it starts.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_;
};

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
    EXPECT_EQ(run.err, "Runtime error 101 at write C:\\RG\\DATA\\Users.dat.\n");
    const std::string now = tree.Read(kUsers);
    ASSERT_EQ(now.size(), before.size());
    EXPECT_EQ(MixedRecords(now, before, after), std::vector<size_t>{}) << limit;
    EXPECT_EQ(now.substr(0, kSize), before.substr(0, kSize));
    // What was written whole before the failing write stays given.
    EXPECT_NE(now.substr(kSize, kSize), before.substr(kSize, kSize)) << limit;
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
  std::string now = tree.Read(kUsers);
  ASSERT_EQ(now.size(), before.size());
  EXPECT_EQ(MixedRecords(now, before, after), std::vector<size_t>{});
  EXPECT_NE(now, before);

  // The built-in copy fails first: the user file is not touched, the older
  // Users.Bak stays, no temporary file is left.
  tree.Write(kUsers, before);
  tree.Write("Users.Bak", "older copy");
  {
    FileSizeLimit fsize(kSize * 100);
    run = tree.RunVestran({"-M", "BULL1", "C:\\RG\\"});
  }
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err, "Runtime error 101 at write Users.Bak.\n");
  EXPECT_TRUE(testing::SameBytes(tree.Read(kUsers), before));
  EXPECT_EQ(tree.Read("Users.Bak"), "older copy");
  for (const auto& entry : std::filesystem::directory_iterator(tree.work())) {
    EXPECT_EQ(entry.path().filename().string().find(".vestran-tmp"), std::string::npos);
  }
}

// Starts vestran in the tree's work folder and returns its process id.
pid_t StartVestran(const Tree& tree, const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(tree.work().c_str()) != 0) ::_exit(127);
    ::setenv("VESTRAN_DRIVE_C", tree.drive_c().c_str(), 1);
    ::unsetenv("COMSPEC");
    ::freopen("/dev/null", "w", stdout);
    ::freopen("/dev/null", "w", stderr);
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
