// A run that runs out of memory ends with error 203, as the run-time
// library's heap overflow did: the report on standard error, exit status
// 203, never an abort with a core dump.  The memory is cut with an
// address-space limit (prlimit --as), at every size between one too small
// to load the program and one that lets the whole run through.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/e2e_harness.h"

namespace vestran::e2e {
namespace {

constexpr long kStep = 64 * 1024;
constexpr char kReport[] = "Runtime error 203 at allocate memory.\n";

// Every job, over the sample BBS, within `limit` bytes of address space;
// `work` gets the run's working directory.  The backup deflates on one
// thread: with more, a limit that leaves no room for some of them makes the
// run start fewer, and so need less, which would make the smallest limit
// that lets it through depend on the number of cores.
RunResult RunWithin(long limit, std::string* work = nullptr) {
  Tree tree;
  if (work != nullptr) *work = tree.work();
  WriteSampleTree(tree, std::chrono::year_month_day(std::chrono::year(1994) / 8 / 14));
  return tree.Run("/usr/bin/prlimit",
                  {"--as=" + std::to_string(limit), VESTRAN_BIN, "-L", "-S", "-Q", "-I", "-B", "-F",
                   "-R", "-M", "-BK", "BULL1", "C:\\RG\\"},
                  {{"VESTRAN_THREADS", "1"}});
}

bool NotLoaded(const RunResult& run) {
  // The dynamic loader's words: a library it could not map, or the
  // thread-local storage of the first thread that it could not allocate.
  return run.status == 127 &&
         (run.err.find("error while loading shared libraries") != std::string::npos ||
          run.err.find("cannot allocate TLS data structures") != std::string::npos);
}

TEST(OutOfMemoryE2eTest, EveryLimitBelowWhatTheRunNeedsGives203) {
  if (kSanitized) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  // The smallest limit (to a step) that the whole run gets through.
  long fails = kStep;
  long passes = 1024L * 1024 * 1024;
  ASSERT_EQ(RunWithin(passes).status, 0);
  while (passes - fails > kStep) {
    const long middle = (fails + passes) / 2 / kStep * kStep;
    (RunWithin(middle).status == 0 ? passes : fails) = middle;
  }
  // Below it, down to where the program cannot even be loaded: the report
  // of error 203 wherever the allocation failed (before main, in the jobs,
  // while the run was ending), and exit status 203.  The archiver's
  // compression that runs short is a write error of that archive alone:
  // the run goes on, and its line (after the report, if any) makes the
  // status 73, the first failure met.
  int ended_with_203 = 0;
  for (long limit = passes - kStep; limit > 0; limit -= kStep) {
    std::string work;
    RunResult run = RunWithin(limit, &work);
    if (NotLoaded(run)) break;
    // The allocator places its memory differently under each limit (brk
    // where mmap finds no room), so a smaller one may still let the whole
    // run through: then it must be a whole run, as above the bisection's.
    if (run.status == 0) {
      EXPECT_EQ(run.err, "") << limit;
      continue;
    }
    // The report, then the line for the sysop (but not from the last
    // resort, which has nothing to make it with: system/heap_overflow.h),
    // then a line for each archive that ran short.
    const std::string memory_line =
        "vestran: cannot allocate memory: " + work +
        ": memory ran out under the address-space limit (ulimit -v) of " +
        std::to_string(limit / 1024) + " kB\n";
    std::string rest = run.err;
    const bool reported = rest.rfind(kReport, 0) == 0;
    if (reported) rest.erase(0, sizeof kReport - 1);
    if (reported && rest.rfind(memory_line, 0) == 0) rest.erase(0, memory_line.size());
    // A run ended before its last bulletin job says that tonight's bulletin
    // was not put in place.
    int archives = 0;
    for (size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1)) {
      const std::string line = rest.substr(0, end);
      if (line.starts_with("vestran: C:\\RG\\TEXT\\BULL1.ASC ") &&
          line.ends_with(": the run ended before tonight's bulletin was complete")) {
        continue;
      }
      EXPECT_EQ(line.rfind("vestran: KORV", 0), 0u) << limit << ": " << run.err;
      EXPECT_NE(line.find(".ZAR not written: "), std::string::npos) << limit << ": " << run.err;
      ++archives;
    }
    EXPECT_EQ(rest, "") << limit;
    EXPECT_TRUE(reported || archives > 0) << limit << ": " << run.err;
    EXPECT_EQ(run.status, archives > 0 ? 73 : 203) << limit << ": " << run.err;
    if (reported && archives == 0) ++ended_with_203;
  }
  EXPECT_GT(ended_with_203, 0) << "no limit between loading and the whole run";
}

}  // namespace
}  // namespace vestran::e2e
