// Fakes of the platform for unit tests: an in-memory file system with DOS
// names and chosen failures, a set clock, tone and stream recorders.
#ifndef VESTRAN_TESTS_TESTING_FAKES_H_
#define VESTRAN_TESTS_TESTING_FAKES_H_

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "console/console.h"
#include "filesystem/file_system.h"
#include "system/clock.h"
#include "system/environment.h"
#include "system/error.h"
#include "system/keyboard.h"
#include "system/process.h"
#include "system/random.h"
#include "system/streams.h"
#include "system/tones.h"

namespace vestran::testing {

// Files by DOS name, compared without regard to case and separator.  A
// file's directory exists when it was added, or holds a file; "" (the
// current directory) always exists.
class FakeFileSystem : public FileSystem {
 public:
  enum class Op { kOpen, kRead, kWrite, kRemove, kReplace };

  void AddDirectory(const std::string& dos_dir);
  void AddFile(const std::string& dos_name, const std::string& bytes);
  bool Exists(const std::string& dos_name) const;
  // The bytes of a file; empty when it does not exist.
  std::string Contents(const std::string& dos_name) const;
  void RemoveFile(const std::string& dos_name);

  // The next operation `op` on `dos_name` fails with `code` (and every one
  // after it, when `sticky`).
  void FailOn(const std::string& dos_name, Op op, int code, bool sticky = false);
  // Writes to `dos_name` fail with 101 once the file would grow past `limit`
  // bytes; what fits is written first, as a full disk does.
  void LimitSize(const std::string& dos_name, uint64_t limit);

  // "open NAME" lines of every Open (and AppendText), in order, as the
  // program spelled the name.
  const std::vector<std::string>& opens() const { return opens_; }
  // "VERB NAME" lines of every operation that may change a file (an Open
  // for writing, AppendText, Remove, ReplaceWhole, ReplaceHostFile), in
  // order, whether it then failed or not.
  const std::vector<std::string>& changes() const { return changes_; }
  // Every name the program handed the file system, as it spelled it, in
  // order: opened (CopyWhole and BeginWhole open too), tested for reading,
  // looked at, removed, replaced, appended to, or the folder of which it
  // asked for (OpenNightFolder).  What a job uses, to hold it to what the
  // check run lists for it.
  const std::vector<std::string>& names_used() const { return names_used_; }
  void ForgetNamesUsed() { names_used_.clear(); }

  // What Look tells of a file or directory that exists: readable and
  // writable unless a test says otherwise.  A missing name can be created
  // where its directory is writable.
  void SetAccess(const std::string& dos_name, bool readable, bool writable);
  int read_calls() const { return read_calls_; }

  // One write asked of a file: where it began and how many bytes it was to
  // write, whether it then failed or not.
  struct WriteCall {
    uint64_t pos;
    uint64_t size;
    bool operator==(const WriteCall&) const = default;
  };
  // The writes to `dos_name` (WriteAt, Append and the write of AppendText),
  // in order.
  std::vector<WriteCall> Writes(const std::string& dos_name) const;

  std::unique_ptr<File> Open(const std::string& dos_name, OpenMode mode) override;
  // Read into memory and put in place with ReplaceWhole.
  void CopyWhole(const std::string& from, const std::string& to) override;
  bool CanOpenForReading(const std::string& dos_name) override;
  FileLook Look(const std::string& dos_name) override;
  void Remove(const std::string& dos_name) override;
  void ReplaceWhole(const std::string& dos_name, const std::string& bytes) override;
  // As the real one (file_system.h): the write honours LimitSize and FailOn
  // kWrite, the look at the end honours FailOn kRead, and a failure leaves
  // the file exactly as it was.
  void AppendText(const std::string& dos_name, const std::string& lines,
                  bool create_if_missing) override;

  // Kept among the other files, under the path as a name (a test names the
  // dump "screen.dmp" and reads it back with Contents).
  void ReplaceHostFile(const std::string& host_path, const std::string& bytes) override;

  // No folder: nothing is kept (the name is recorded).
  std::unique_ptr<NightFolder> OpenNightFolder(const std::string& dos_name) override;

 private:
  friend class FakeFile;
  struct Failure {
    Op op;
    int code;
    bool sticky;
  };
  static std::string Key(const std::string& dos_name);
  static std::string ParentKey(const std::string& key);
  bool DirectoryExists(const std::string& key) const;
  // Throws the failure set for (key, op), if any.
  void MaybeFail(const std::string& key, Op op, const char* verb, const std::string& name);

  std::map<std::string, std::string> files_;  // key -> bytes
  std::set<std::string> directories_;
  std::multimap<std::string, Failure> failures_;
  std::map<std::string, uint64_t> limits_;
  std::vector<std::string> opens_;
  std::vector<std::string> changes_;
  std::vector<std::string> names_used_;
  struct Access {
    bool readable;
    bool writable;
  };
  std::map<std::string, Access> access_;  // key -> as set by SetAccess
  int read_calls_ = 0;
  std::map<std::string, std::vector<WriteCall>> writes_;  // key -> writes
};

inline void PrintTo(const FakeFileSystem::WriteCall& w, std::ostream* os) {
  *os << "{" << w.pos << ", " << w.size << "}";
}

class FakeClock : public Clock {
 public:
  ClockReading Now() override {
    ClockReading r = now;
    now.microseconds += 1;
    return r;
  }
  ClockReading now{9, 5, 3, 1000000};
};

class FakeTones : public ToneGenerator {
 public:
  void Play(const std::vector<ToneStep>& steps) override { played.push_back(steps); }
  std::vector<std::vector<ToneStep>> played;
};

class FakeStreams : public Streams {
 public:
  bool OutputIsTerminal() const override { return terminal; }
  void WriteOutput(const std::string& bytes) override { output += bytes; }
  void WriteError(const std::string& bytes) override { error += bytes; }
  bool terminal = false;
  std::string output;
  std::string error;
};

// Draws the queued numbers in turn (each taken below its bound), then 0;
// records the bounds asked for.
class FakeRandom : public RandomSource {
 public:
  uint64_t Draw(uint64_t bound) override {
    bounds.push_back(bound);
    uint64_t value = next.empty() ? 0 : next.front();
    if (!next.empty()) next.erase(next.begin());
    return value % bound;
  }
  std::vector<uint64_t> next;
  std::vector<uint64_t> bounds;
};

// Records the programs started ("PROGRAM ARGUMENT"); returns the queued
// `results` in turn, then exit status `status` for each.  Each run hands
// the lines of `left_behind` to its note.
class FakeProcessRunner : public ProcessRunner {
 public:
  ProcessResult Run(const std::string& program, const std::string& argument,
                    const NoteLine& note) override {
    runs.push_back(program + " " + argument);
    for (const std::string& line : left_behind) note(line);
    if (results.empty()) return ProcessResult::Exited(status);
    ProcessResult result = results.front();
    results.erase(results.begin());
    return result;
  }
  std::vector<std::string> runs;
  std::vector<ProcessResult> results;
  int status = 0;
  std::vector<std::string> left_behind;
};

// Records the archives asked for ("ARCHIVE PATTERN"); returns `added`,
// `left_out` and `warnings` for each, or throws `failure` when its code is not 0.
class FakeArchiver : public Archiver {
 public:
  ArchiveResult AddMatching(const std::string& archive, const std::string& dos_pattern) override {
    calls.push_back(archive + " " + dos_pattern);
    if (failure.code() != 0) throw failure;
    return {added, left_out, warnings, damaged_cause, damaged_kept_as};
  }
  std::vector<std::string> calls;
  std::vector<ArchivedFile> added;
  std::vector<LeftOutEntry> left_out;
  std::vector<std::string> warnings;
  std::string damaged_cause;
  std::string damaged_kept_as;
  RunError failure{0, ""};
};

// Bytes for a KeyDecoder, in turn, then the end of the input.  Values below
// 0 (KeyBytes::kTimeout, kBreak) stand for a wait that ran out or a signal.
class ScriptedKeyBytes : public KeyBytes {
 public:
  explicit ScriptedKeyBytes(std::vector<int> values) : values_(std::move(values)) {}
  explicit ScriptedKeyBytes(const std::string& bytes);
  int Next(int wait_ms) override;
  // The waits asked for, in order.
  std::vector<int> waits;

 private:
  std::vector<int> values_;
  size_t next_ = 0;
};

// Types the bytes as keys, decoded as from standard input (keyboard.h), then
// the break key, as at the end of a script.
class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(const std::string& bytes = "") : bytes_(bytes) {}
  Key ReadKey() override { return decoder_.Decode(bytes_); }
  void Release() override { ++releases; }
  int releases = 0;

 private:
  ScriptedKeyBytes bytes_;
  KeyDecoder decoder_;
};

}  // namespace vestran::testing

#endif  // VESTRAN_TESTS_TESTING_FAKES_H_
