#include "filesystem/run_lock.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <string>

#include "system/error.h"
#include "tests/testing/fake_run_locks.h"
#include "tests/testing/fakes.h"
#include "tests/testing/scratch_dir.h"

namespace vestran {
namespace {

std::string NameOf(long pid) { return pid == 4242 ? "vestran" : ""; }

TEST(FlockHolderTest, FindsTheHolderOfTheFileInProcLocks) {
  const std::string locks =
      "1: POSIX  ADVISORY  WRITE 999 fd:01:1311 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 77 fd:01:9999 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 4242 fd:01:1311 0 EOF\n"
      "3: -> FLOCK  ADVISORY  WRITE 5000 fd:01:1311 0 EOF\n";
  struct Case {
    unsigned long major, minor, ino;
    long self;
    std::string holder;
  };
  const Case cases[] = {
      {0xfd, 1, 1311, 1, "pid 4242, vestran"},
      {0xfd, 1, 9999, 1, "pid 77"},  // no name to be had
      {0xfd, 2, 1311, 1, ""},        // another device
      {0xfd, 1, 1312, 1, ""},        // another file
      {0xfd, 1, 1311, 4242, ""},     // this process's own lock, and a waiter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlockHolder(locks, c.major, c.minor, c.ino, c.self, NameOf), c.holder)
        << c.major << ":" << c.minor << ":" << c.ino;
  }
  EXPECT_EQ(FlockHolder("garbage\n3: FLOCK\n4: FLOCK A B x y\n", 0, 0, 0, 1, NameOf), "");
}

// A path the kernel would not take is refused (78) before a lock is tried,
// never passed over; one byte shorter is locked.
TEST(LockForRunTest, APathTooLongForTheKernelIsRefused) {
  for (size_t size : {size_t{PATH_MAX - 1}, size_t{PATH_MAX}, size_t{5000}}) {
    SCOPED_TRACE(size);
    const std::string path = "/" + std::string(size - 1, 'd');
    testing::FakeRunLocks locks;
    testing::FakeFileSystem fs;
    std::vector<std::string> notes;
    try {
      LockForRun(locks, fs, "vestran", "the working directory", path, notes);
      EXPECT_LT(size, size_t{PATH_MAX});
      EXPECT_EQ(locks.tried, std::vector<std::string>{path});
    } catch (const Refusal& e) {
      EXPECT_GE(size, size_t{PATH_MAX});
      EXPECT_EQ(e.status(), kExitConfig);
      EXPECT_EQ(e.line(), "vestran: cannot lock the working directory: " + path + ": a path of " +
                              std::to_string(size) +
                              " bytes, longer than the 4095 bytes Linux takes (PATH_MAX); give "
                              "it a shorter path");
      EXPECT_TRUE(locks.tried.empty());
    }
    EXPECT_TRUE(notes.empty());
  }
}

// Names are taken by a PosixFileSystem: Linux paths as names without a
// drive, or names on drive C, the scratch folder's "bbs".
class RunLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir_.Path("bbs").c_str(), 0755), 0);
    env_.Set("VESTRAN_DRIVE_C", dir_.Path("bbs"));
  }

  ScratchDir dir_{"run-lock"};
  MapEnvironment env_;
  PosixFileSystem fs_{env_};
};

TEST_F(RunLockTest, SecondLockOnTheSameDirectoryOrFileIsHeld) {
  const std::string file = dir_.Path("Renegade.dat");
  dir_.Write("Renegade.dat", "");
  for (const std::string& path : {dir_.path(), file}) {
    PosixRunLocks first(fs_);
    EXPECT_EQ(first.Lock(path).outcome, LockAttempt::kLocked) << path;
    PosixRunLocks second(fs_);
    LockAttempt attempt = second.Lock(path);
    EXPECT_EQ(attempt.outcome, LockAttempt::kHeld) << path;
    EXPECT_EQ(attempt.path, path);
  }
  // Dropped with the object that held it.
  PosixRunLocks again(fs_);
  EXPECT_EQ(again.Lock(dir_.path()).outcome, LockAttempt::kLocked);
}

// A FIFO planted where Renegade.dat belongs must not hang the run in open.
TEST_F(RunLockTest, OnlyFilesAndDirectoriesAreLocked) {
  const std::string fifo = dir_.Path("Renegade.dat");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  PosixRunLocks locks(fs_);
  EXPECT_EQ(locks.Lock(fifo).outcome, LockAttempt::kUnavailable);
  EXPECT_EQ(locks.Lock(dir_.Path("missing")).outcome, LockAttempt::kUnavailable);
}

// The lock is on the Renegade.dat of the drive's folder as the run first
// found it: a folder swapped in at the drive's path since is not locked.
TEST_F(RunLockTest, LockIsOnTheDrivesFolderTheRunHolds) {
  dir_.Write("bbs/Renegade.dat", "the run's");
  ASSERT_TRUE(fs_.CanOpenForReading("C:\\Renegade.dat"));
  ASSERT_EQ(::rename(dir_.Path("bbs").c_str(), dir_.Path("moved").c_str()), 0);
  ASSERT_EQ(::mkdir(dir_.Path("bbs").c_str(), 0755), 0);
  dir_.Write("bbs/Renegade.dat", "another");

  PosixRunLocks locks(fs_);
  LockAttempt attempt = locks.Lock("C:\\Renegade.dat");
  EXPECT_EQ(attempt.outcome, LockAttempt::kLocked);
  EXPECT_EQ(attempt.path, dir_.Path("bbs/Renegade.dat"));  // named as the messages name it
  MapEnvironment plain;
  PosixFileSystem other_fs(plain);
  PosixRunLocks other(other_fs);
  EXPECT_EQ(other.Lock(dir_.Path("moved/Renegade.dat")).outcome, LockAttempt::kHeld);
  EXPECT_EQ(other.Lock(dir_.Path("bbs/Renegade.dat")).outcome, LockAttempt::kLocked);
}

// Holder looks without locking: the lock of another process is named, and
// the directory stays free for that process to hold.
TEST(PosixRunLocksTest, HolderNamesAnotherProcessAndTakesNoLock) {
  const ScratchDir scratch("holder");
  const std::string dir = scratch.path();
  MapEnvironment env;
  PosixFileSystem fs(env);
  PosixRunLocks locks(fs);
  EXPECT_EQ(locks.Holder(dir), "");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixRunLocks own(fs);
    const bool locked = own.Lock(dir).outcome == LockAttempt::kLocked;
    char byte = locked ? 'y' : 'n';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  const std::string holder = locks.Holder(dir);
  EXPECT_TRUE(holder.starts_with("pid " + std::to_string(child))) << holder;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(locks.Holder(dir), "");
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace vestran
