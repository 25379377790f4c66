/*
 * Runs MatchesDosPattern over a table of pattern and name pairs and compares each answer with the
 * expected one.
 */
#include <gtest/gtest.h>

#include "dosnames/dos_path.h"

namespace vestran {
namespace {

TEST(MatchesDosPatternTest, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // "USER?.DAT" refuses USERSS.DAT because "?" takes exactly one character, while "DATA*.*" takes
  // DATA, which has no dot.
  const Case cases[] = {
      {"*.*", "Users.dat", true},       {"*.*", "README", true},
      {"*.*", ".hidden", true},         {"*.*", "a.b.c", true},
      {"DATA*.*", "DATA", true},        {"DATA*.*", "datafile.bin", true},
      {"DATA*.*", "Data.1", true},      {"DATA*.*", "MYDATA.DAT", false},
      {"DATA*.*", "DAT", false},        {"*.DAT", "users.dat", true},
      {"*.DAT", "users.dats", false},   {"*.DAT", "USERS", false},
      {"USER?.DAT", "USERS.DAT", true}, {"USER?.DAT", "USERSS.DAT", false},
      {"Users.dat", "USERS.DAT", true}, {"", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace vestran
