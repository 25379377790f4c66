// The backup's file patterns against the names of a directory listing (any
// bytes but NUL, which neither can hold), checked against a second reading
// of the rule by dynamic programming: "*" any characters, "?" one, letters
// without regard to ASCII case, and a pattern ending in ".*" also takes a
// name without a dot.  The input is the pattern, the file separator and the
// name.
#include <vector>

#include "dosnames/dos_path.h"
#include "fuzz/fuzz_support.h"

namespace {

bool Wildcards(const std::string& p, const std::string& n) {
  // at[j]: whether the pattern read so far matches the first j characters.
  std::vector<bool> at(n.size() + 1, false);
  at[0] = true;
  for (char pc : p) {
    std::vector<bool> next(n.size() + 1, false);
    for (size_t j = 0; j <= n.size(); ++j) {
      if (pc == '*') {
        next[j] = at[j] || (j > 0 && next[j - 1]);
      } else if (j > 0) {
        next[j] =
            at[j - 1] && (pc == '?' || vestran::AsciiUpper(pc) == vestran::AsciiUpper(n[j - 1]));
      }
    }
    at = std::move(next);
  }
  return at[n.size()];
}

bool Reference(const std::string& pattern, const std::string& name) {
  if (Wildcards(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.ends_with(".*") && name.find('.') == std::string::npos &&
         Wildcards(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto files = vestran::fuzz::SplitFiles(data, size, 2);
  if (!files[1]) return 0;
  const std::string& pattern = *files[0];
  const std::string& name = *files[1];
  if (pattern.find('\0') != std::string::npos || name.find('\0') != std::string::npos) return 0;
  vestran::fuzz::Check(vestran::MatchesDosPattern(pattern, name) == Reference(pattern, name),
                       "pattern matched differently from the rule");
  return 0;
}
