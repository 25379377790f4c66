// Allocation failures at every allocation of a run, one at a time: the
// global operator new of this test binary fails the allocation it is armed
// for.  Whichever allocation fails, the run ends with error 203 and its
// report, or (when the failure is never reached) as it ends without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "dosnames/diagnosis.h"
#include "tests/testing/fake_bbs.h"
#include "tests/testing/fakes.h"
#include "vestran-setup/setup.h"
#include "vestran/startup.h"

namespace {

// The allocation that fails, counted from the arming: 0 when disarmed.
long allocations_to_failure = 0;

void* Allocate(std::size_t size) {
  if (allocations_to_failure > 0 && --allocations_to_failure == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vestran {
namespace {

// Arms the allocator for the `nth` allocation from now; disarms it when
// it goes out of scope.  Whether the failure came.
class FailingAllocation {
 public:
  explicit FailingAllocation(long nth) { allocations_to_failure = nth; }
  ~FailingAllocation() { allocations_to_failure = 0; }
  bool Reached() const { return allocations_to_failure == 0; }
};

// The report, then the line for the sysop (made before the run begins).
std::string Report(const char* program) {
  return std::string("Runtime error 203 at allocate memory.\n") + program +
         ": cannot allocate memory: .: " + HeapOverflowCause() + "\n";
}

// What the entry returns, or -1 when std::bad_alloc escaped it: the entry's
// first allocations come before its catch and its last ones (the screen
// dump) after it, and such a failure is the program's terminate handler's
// (system/heap_overflow_test.cc), which ends with the same report and
// status.
template <typename Entry>
int StatusOf(Entry entry) {
  try {
    return entry();
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

TEST(AllocationFaultsTest, EveryAllocationOfARunEndsItWith203) {
  long reached = 0;
  for (long nth = 1;; ++nth) {
    testing::FakeBbs bbs;
    bbs.env.Set("VESTRAN_SCREEN_DUMP", "dump.bin");
    int status;
    bool failed;
    {
      // -I: a whole run, start-up and a job that reads no more than start-up.
      const std::vector<std::string> args = {"-I", "BULL1", "C:\\RG\\"};
      FailingAllocation failure(nth);
      status = StatusOf([&] { return RunVestran(args, bbs.platform); });
      failed = failure.Reached();
    }
    if (!failed) {
      EXPECT_EQ(status, 0) << "with no failure";
      break;
    }
    if (status == -1) {
      // Only before the run has begun or after it is over.
      const std::string log = bbs.Log();
      EXPECT_TRUE(log.empty() || log.ends_with("Operation Complete!\r\n"))
          << "allocation " << nth << " escaped in the middle of the run: " << log;
      continue;
    }
    ++reached;
    EXPECT_EQ(status, 203) << "allocation " << nth;
    EXPECT_EQ(bbs.streams.error, Report("vestran")) << "allocation " << nth;
  }
  EXPECT_GT(reached, 10);
}

TEST(AllocationFaultsTest, EveryAllocationOfASetupSessionEndsItWith203) {
  long reached = 0;
  for (long nth = 1;; ++nth) {
    testing::FakeFileSystem fs;
    MapEnvironment env;
    env.Set("VESTRAN_SCREEN_DUMP", "screen.dmp");
    testing::FakeStreams streams;
    testing::FakeTones tones;
    int status;
    bool failed;
    {
      Console console{streams, tones};
      testing::FakeKeyboard keyboard("b\n25\n30\n");
      SetupContext ctx{fs, env, console, keyboard};
      FailingAllocation failure(nth);
      status = StatusOf([&] { return RunSetup(ctx); });
      failed = failure.Reached();
    }
    if (!failed) {
      EXPECT_EQ(status, 0) << "with no failure";
      EXPECT_EQ(fs.Contents("RandUset.dat"), "25\r\n30\r\n");
      break;
    }
    if (status == -1) {
      // Only before the session has begun or after it is over.
      EXPECT_TRUE(!fs.Exists("RandUset.dat") || fs.Contents("RandUset.dat") == "25\r\n30\r\n")
          << "allocation " << nth;
      EXPECT_EQ(streams.error, "") << "allocation " << nth;
      continue;
    }
    ++reached;
    EXPECT_EQ(status, 203) << "allocation " << nth;
    EXPECT_EQ(streams.error, Report("vestran-setup")) << "allocation " << nth;
  }
  EXPECT_GT(reached, 10);
}

}  // namespace
}  // namespace vestran
