// A small BBS in a FakeFileSystem, and the fakes a run needs, for the unit
// tests of start-up and of the jobs.
#ifndef VESTRAN_TESTS_TESTING_FAKE_BBS_H_
#define VESTRAN_TESTS_TESTING_FAKE_BBS_H_

#include <string>
#include <vector>

#include "core/run_context.h"
#include "fixtures/record_writers.h"
#include "tests/testing/fake_directory_trust.h"
#include "tests/testing/fake_run_locks.h"
#include "tests/testing/fakes.h"

namespace vestran::testing {

inline constexpr char kBbsDir[] = "C:\\RG\\";
inline constexpr char kDataDir[] = "C:\\RG\\DATA\\";
inline constexpr char kTextDir[] = "C:\\RG\\TEXT\\";
inline constexpr char kLogsDir[] = "C:\\RG\\LOGS\\";
inline constexpr char kMsgDir[] = "C:\\RG\\MSGS\\";
inline constexpr char kSysopLog[] = "C:\\RG\\LOGS\\Sysop.log";

ConfigRecord SampleConfig();

// Everything a run with the tool's own files needs: Renegade.dat, a history
// of three days (the last dated 08/14/94), an empty Sysop.log and the
// template in the current directory.
struct FakeBbs {
  FakeBbs();

  FakeFileSystem fs;
  FakeClock clock;
  MapEnvironment env;
  FakeStreams streams;
  FakeTones tones;
  Console console{streams, tones};
  FakeRandom random;
  FakeProcessRunner processes;
  FakeArchiver archiver;
  FakeRunLocks locks;
  // Plays a run as another user unless a test sets `root`.
  FakeDirectoryTrust directories;
  Platform platform{fs, clock, env, console, random, processes, &archiver, &locks, &directories};

  // A run context as start-up leaves it (configuration and history loaded).
  RunContext LoadedContext();
  std::string Log() const { return fs.Contents(kSysopLog); }
};

}  // namespace vestran::testing

#endif  // VESTRAN_TESTS_TESTING_FAKE_BBS_H_
