// The process environment, behind an interface so that tests can set it.
#ifndef VESTRAN_SYSTEM_ENVIRONMENT_H_
#define VESTRAN_SYSTEM_ENVIRONMENT_H_

#include <map>
#include <optional>
#include <string>

namespace vestran {

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of the variable, or nothing when it is not set.
  virtual std::optional<std::string> Get(const std::string& name) const = 0;
};

// The real environment of the process.
class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override;
};

// A fixed set of variables.
class MapEnvironment : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string> vars) : vars_(std::move(vars)) {}
  void Set(const std::string& name, const std::string& value) { vars_[name] = value; }
  std::optional<std::string> Get(const std::string& name) const override;

 private:
  std::map<std::string, std::string> vars_;
};

// "NAME=VALUE" for a line about a value that cannot be used, its control
// bytes shown as '?': the value is anybody's, and the line lands on a
// terminal.
std::string ShownSetting(const std::string& name, const std::string& value);

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_ENVIRONMENT_H_
