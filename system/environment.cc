/*
 * Looks a variable up in the process or in a map, with an unset variable kept apart from one set
 * to an empty value, and formats a setting for display.
 */
#include "system/environment.h"

#include <cstdlib>

namespace vestran {

std::optional<std::string> ProcessEnvironment::Get(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> MapEnvironment::Get(const std::string& name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

std::string ShownSetting(const std::string& name, const std::string& value) {
  std::string shown = name + "=";
  for (char c : value) {
    // Unsigned first: where char is signed, 0xE1 would be negative and count as a control byte.
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return shown;
}

}  // namespace vestran
