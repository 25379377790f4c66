// A directory check for unit tests: the process runs as root only when a
// test says so, and a directory, a file or a program is writable by others
// only when a test marks it.  Every check asked for is recorded.
#ifndef VESTRAN_TESTS_TESTING_FAKE_DIRECTORY_TRUST_H_
#define VESTRAN_TESTS_TESTING_FAKE_DIRECTORY_TRUST_H_

#include <map>
#include <string>
#include <vector>

#include "dosnames/directory_trust.h"

namespace vestran::testing {

class FakeDirectoryTrust : public DirectoryTrust {
 public:
  // From now on a check of the directory `directory` finds it owned by
  // `owner` (uid 1000 unless said otherwise).
  void MarkOwnedByOther(const std::string& directory, const std::string& owner = "bbs",
                        unsigned uid = 1000) {
    UntrustedEntry found;
    found.path = directory;
    found.facts.owner = uid;
    found.facts.mode = 0755;
    found.writers.foreign_owner = true;
    found.owner_name = owner;
    untrusted_[directory] = found;
  }

  // From now on a check of the file (or program) `file` finds it root's
  // and world-writable, mode 0666.
  void MarkFileWorldWritable(const std::string& file) {
    UntrustedEntry found;
    found.path = file;
    found.is_file = true;
    found.facts.mode = 0666;
    found.writers.world = true;
    found.owner_name = "root";
    untrusted_[file] = found;
  }

  bool RunsAsRoot() override { return root; }

  std::optional<UntrustedEntry> FindWritableByOthers(const std::string& directory) override {
    return Ask({TrustCheck::kDirectory, directory});
  }
  std::optional<UntrustedEntry> FindFileWritableByOthers(const std::string& file) override {
    return Ask({TrustCheck::kFile, file});
  }
  // The program is found under the name given.
  ProgramFinding FindProgramWritableByOthers(const std::string& program) override {
    return {program, Ask({TrustCheck::kProgram, program})};
  }

  bool root = false;
  // Every check, in order.
  std::vector<TrustCheck> asked;

 private:
  std::optional<UntrustedEntry> Ask(const TrustCheck& check) {
    asked.push_back(check);
    auto it = untrusted_.find(check.path);
    if (it == untrusted_.end()) return std::nullopt;
    return it->second;
  }

  std::map<std::string, UntrustedEntry> untrusted_;
};

}  // namespace vestran::testing

#endif  // VESTRAN_TESTS_TESTING_FAKE_DIRECTORY_TRUST_H_
