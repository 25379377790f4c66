#include "system/heap_overflow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

namespace vestran {
namespace {

void WriteRestored() {
  if (::write(STDERR_FILENO, "restored\n", 9) != 9) {
  }
}

// Thrown where nothing can catch it: out of a function that may not throw.
void EscapeFromNoexcept(void (*thrower)()) noexcept { thrower(); }

// The last resort, when a std::bad_alloc escapes every catch: the program's
// restore, then the report that the entry writes, then exit status 203.
TEST(HeapOverflowDeathTest, EscapedBadAllocEndsWith203) {
  const std::string report = HeapOverflowError().Report();
  ASSERT_EQ(report, "Runtime error 203 at allocate memory.");
  EXPECT_EXIT(
      {
        InstallHeapOverflowEnd(WriteRestored);
        EscapeFromNoexcept([] { throw std::bad_alloc(); });
      },
      ::testing::ExitedWithCode(203), "^restored\nRuntime error 203 at allocate memory\\.\n$");
  // Also when the exception object itself could not be made: the C++
  // run-time then terminates with no exception, just after the failure.
  EXPECT_EXIT(
      {
        InstallHeapOverflowEnd(WriteRestored);
        errno = ENOMEM;
        std::terminate();
      },
      ::testing::ExitedWithCode(203), "^restored\nRuntime error 203 at allocate memory\\.\n$");
}

TEST(HeapOverflowDeathTest, OtherExceptionsStillAbort) {
  EXPECT_EXIT(
      {
        InstallHeapOverflowEnd(WriteRestored);
        EscapeFromNoexcept([] { throw std::runtime_error("not memory"); });
      },
      ::testing::KilledBySignal(SIGABRT), "not memory");
  EXPECT_EXIT(
      {
        InstallHeapOverflowEnd(WriteRestored);
        errno = 0;
        std::terminate();
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace vestran
