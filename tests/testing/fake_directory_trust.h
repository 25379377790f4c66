// A directory check for unit tests: the process runs as root only when a
// test says so, and a directory is writable by others only when a test
// marks it.  Every check asked for is recorded.
#ifndef VESTRAN_TESTS_TESTING_FAKE_DIRECTORY_TRUST_H_
#define VESTRAN_TESTS_TESTING_FAKE_DIRECTORY_TRUST_H_

#include <map>
#include <string>
#include <vector>

#include "platform/directory_trust.h"

namespace vestran::testing {

class FakeDirectoryTrust : public DirectoryTrust {
 public:
  // From now on a check of `directory` finds it owned by `owner` (uid
  // 1000 unless said otherwise).
  void MarkOwnedByOther(const std::string& directory, const std::string& owner = "bbs",
                        unsigned uid = 1000) {
    UntrustedDirectory found;
    found.path = directory;
    found.facts.owner = uid;
    found.facts.mode = 0755;
    found.writers.foreign_owner = true;
    found.owner_name = owner;
    untrusted_[directory] = found;
  }

  bool RunsAsRoot() override { return root; }

  std::optional<UntrustedDirectory> FindWritableByOthers(const std::string& directory,
                                                         const std::string& stop) override {
    asked.push_back({directory, stop});
    auto it = untrusted_.find(directory);
    if (it == untrusted_.end()) return std::nullopt;
    return it->second;
  }

  bool root = false;
  // Every check, in order.
  std::vector<TrustedDirectoryCheck> asked;

 private:
  std::map<std::string, UntrustedDirectory> untrusted_;
};

}  // namespace vestran::testing

#endif  // VESTRAN_TESTS_TESTING_FAKE_DIRECTORY_TRUST_H_
