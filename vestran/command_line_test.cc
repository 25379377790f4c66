#include "vestran/command_line.h"

#include <gtest/gtest.h>

namespace vestran {
namespace {

TEST(CommandLineTest, OptionsCountBeforeTheBaseNameAndTheDirectory) {
  struct Case {
    std::vector<std::string> args;
    CommandKind kind;
    std::vector<std::string> run_args;
  };
  const std::string dir = "C:\\RG\\";
  const Case cases[] = {
      {{"--help"}, CommandKind::kHelp, {}},
      {{"--version"}, CommandKind::kVersion, {}},
      {{"-L", "--help", "-S", "B", dir}, CommandKind::kHelp, {"-L", "-S", "B", dir}},
      {{"-L", "-S", "--version", "B", dir}, CommandKind::kVersion, {"-L", "-S", "B", dir}},
      // The usage and the version before a check, wherever each stands.
      {{"--check", "-L", "--version", "B", dir}, CommandKind::kVersion, {"-L", "B", dir}},
      {{"--check", "-L", "B", dir}, CommandKind::kCheck, {"-L", "B", dir}},
      {{"-L", "-R", "--check", "B", dir}, CommandKind::kCheck, {"-L", "-R", "B", dir}},
      // The nightly line with --check after its nine switches.
      {{"-L", "-S", "-Q", "-I", "-R", "-M", "-BK", "-B", "-F", "--check", "B", dir},
       CommandKind::kCheck,
       {"-L", "-S", "-Q", "-I", "-R", "-M", "-BK", "-B", "-F", "B", dir}},
      // Too short for a run: the check says so.
      {{"-L", "--check"}, CommandKind::kCheck, {"-L"}},
      // As the base name, the directory or after it, it is the run's.
      {{"-L", "--check", dir}, CommandKind::kRun, {"-L", "--check", dir}},
      {{"-L", "B", "--help"}, CommandKind::kRun, {"-L", "B", "--help"}},
      {{"-L", "-S", "-Q", "-I", "-R", "-M", "-BK", "-B", "-F", "B", dir, "--check"},
       CommandKind::kRun,
       {"-L", "-S", "-Q", "-I", "-R", "-M", "-BK", "-B", "-F", "B", dir, "--check"}},
      {{"-L", "-check", "B", dir}, CommandKind::kRun, {"-L", "-check", "B", dir}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = ReadCommandLine(c.args);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.args, c.run_args);
  }
}

}  // namespace
}  // namespace vestran
