// Paths longer than the kernel takes: a working directory deeper than
// PATH_MAX, a drive folder that long.  The run cannot lock them, and so
// refuses to start (78) rather than run beside another; the check run
// fails them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

namespace fs = std::filesystem;

// A directory at least `length` bytes deep below `base`, made and removed
// one name at a time, since no path to it is short enough for the kernel.
class DeepDirectory {
 public:
  DeepDirectory(const std::string& base, size_t length)
      : base_(fs::canonical(base).string()), path_(base_) {
    fds_.push_back(::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (path_.size() < length) {
      if (::mkdirat(fds_.back(), kName.c_str(), 0755) != 0) throw std::runtime_error("mkdirat");
      fds_.push_back(::openat(fds_.back(), kName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (fds_.back() < 0) throw std::runtime_error("openat");
      path_ += "/" + kName;
    }
  }
  ~DeepDirectory() {
    for (const std::string& name : Entries()) ::unlinkat(fds_.back(), name.c_str(), 0);
    while (fds_.size() > 1) {
      ::close(fds_.back());
      fds_.pop_back();
      ::unlinkat(fds_.back(), kName.c_str(), AT_REMOVEDIR);
    }
    ::close(fds_.back());
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  const std::string& path() const { return path_; }

  // A shell command that goes there, one name at a time.
  std::string ChangeInto() const {
    std::string command = "cd -P '" + base_ + "'";
    for (size_t i = 1; i < fds_.size(); ++i) command += " && cd -P " + kName;
    return command;
  }

  void Write(const std::string& name, const std::string& bytes) {
    int fd = ::openat(fds_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write");
    }
    ::close(fd);
  }

  // The names at the bottom with their bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : Entries()) {
      std::string bytes;
      int fd = ::openat(fds_.back(), name.c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[4096];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
      if (fd >= 0) ::close(fd);
      files[name] = bytes;
    }
    return files;
  }

 private:
  inline static const std::string kName = std::string(200, 'd');

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* dir = ::fdopendir(::dup(fds_.back()));
    if (dir == nullptr) return names;
    ::rewinddir(dir);  // the duplicate shares the offset of the last listing
    while (struct dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
  }

  std::string base_;
  std::string path_;
  std::vector<int> fds_;  // the base and each directory below it
};

// Every file of the drive and the work folder with its bytes.
std::map<std::string, std::string> Snapshot(const Tree& tree) {
  std::map<std::string, std::string> files;
  for (const std::string& top : {tree.drive_c(), tree.work()}) {
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return files;
}

std::string TooLong(const std::string& path) {
  return "a path of " + std::to_string(path.size()) + " bytes, longer than the " +
         std::to_string(PATH_MAX - 1) + " bytes Linux takes (PATH_MAX)";
}

// A working directory of some 5000 bytes, and a drive folder spelled that
// long: the run and setup refuse with 78 and their one line, and write
// nothing (no bulletin, log line, settings file or dump); the check run
// fails the line of what cannot be locked.
TEST(LongPathsE2eTest, WhatCannotBeLockedIsRefused) {
  enum class Where { kDeepWorkFolder, kLongDrive };
  struct Case {
    const char* what;
    Where where;
    std::string program;
    std::vector<std::string> args;
    std::string input;
  };
  const Case cases[] = {
      {"run in a deep work folder",
       Where::kDeepWorkFolder,
       VESTRAN_BIN,
       {"-S", "BULL1", "C:\\RG\\"},
       ""},
      {"check in a deep work folder",
       Where::kDeepWorkFolder,
       VESTRAN_BIN,
       {"--check", "-S", "BULL1", "C:\\RG\\"},
       ""},
      {"setup in a deep work folder", Where::kDeepWorkFolder, VESTRAN_SETUP_BIN, {}, "b\n5\n6\n"},
      {"run on a long drive folder",
       Where::kLongDrive,
       VESTRAN_BIN,
       {"-S", "BULL1", "C:\\RG\\"},
       ""},
      {"check on a long drive folder",
       Where::kLongDrive,
       VESTRAN_BIN,
       {"--check", "-S", "BULL1", "C:\\RG\\"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
    DeepDirectory deep(tree.root(), 5000);
    deep.Write("Vestran.tpl", tree.Read("VESTRAN.TPL"));
    deep.Write("RandUset.dat", "1\r\n2\r\n");
    const auto deep_before = deep.Files();
    const auto before = Snapshot(tree);
    const bool check = !c.args.empty() && c.args[0] == "--check";
    const bool setup = c.program == VESTRAN_SETUP_BIN;

    RunResult run;
    std::string path;  // what cannot be locked
    std::string what;  // its words in the refusal
    std::string name;  // its name in the check's lines
    if (c.where == Where::kDeepWorkFolder) {
      std::vector<std::string> args = {"-c", deep.ChangeInto() + " && exec \"$0\" \"$@\"",
                                       c.program};
      args.insert(args.end(), c.args.begin(), c.args.end());
      run = tree.Run("/bin/sh", args, {}, c.input);
      path = deep.path();
      what = "the working directory";
      name = ".";
    } else {
      std::string drive = tree.drive_c();
      while (drive.size() < 5000) drive += "/.";
      run = tree.Run(c.program, c.args, {{"VESTRAN_DRIVE_C", drive}});
      path = drive + "/RG/Renegade.dat";
      what = "Renegade.dat";
      name = "C:\\RG\\Renegade.dat";
    }

    EXPECT_EQ(run.status, 78) << run.err;
    if (check) {
      EXPECT_EQ(run.err, "");
      std::string line;
      std::istringstream lines(run.out);
      for (std::string l; std::getline(lines, l);) {
        if (l.starts_with("FAIL  " + name + " ")) line = l;
      }
      EXPECT_NE(line.find("  " + path + "  " + TooLong(path) +
                          ": the run cannot lock it and will not start (exit 78)"),
                std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(run.err, std::string(setup ? "vestran-setup" : "vestran") + ": cannot lock " +
                             what + ": " + path + ": " + TooLong(path) +
                             "; give it a shorter path\n");
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.dump, "");
    EXPECT_EQ(Snapshot(tree), before);
    EXPECT_EQ(deep.Files(), deep_before);
  }
}

}  // namespace
}  // namespace vestran::e2e
