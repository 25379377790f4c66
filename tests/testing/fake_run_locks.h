// Run locks for unit tests: every path is free unless a test says that
// another run holds it or that it cannot be locked.
#ifndef VESTRAN_TESTS_TESTING_FAKE_RUN_LOCKS_H_
#define VESTRAN_TESTS_TESTING_FAKE_RUN_LOCKS_H_

#include <map>
#include <string>
#include <vector>

#include "filesystem/run_lock.h"

namespace vestran::testing {

class FakeRunLocks : public RunLocks {
 public:
  // What Lock gives for `path` from now on.
  void Set(const std::string& path, LockAttempt::Outcome outcome, std::string holder = "",
           int error = 0) {
    outcomes_[path] = {outcome, path, std::move(holder), error};
  }

  LockAttempt Lock(const std::string& path) override {
    tried.push_back(path);
    auto it = outcomes_.find(path);
    if (it != outcomes_.end()) return it->second;
    return {LockAttempt::kLocked, path, "", 0};
  }

  // What Holder gives for a path: empty unless a test sets it here.
  std::map<std::string, std::string> holders;
  std::string Holder(const std::string& path) override {
    auto it = holders.find(path);
    return it == holders.end() ? std::string() : it->second;
  }

  // Every path Lock was asked for, in order.
  std::vector<std::string> tried;

 private:
  std::map<std::string, LockAttempt> outcomes_;
};

}  // namespace vestran::testing

#endif  // VESTRAN_TESTS_TESTING_FAKE_RUN_LOCKS_H_
