#include "system/heap_overflow.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace vestran {
namespace {

// Enough for the end of a run: the screen's last drawing, the report, the
// screen dump and their buffers.
constexpr size_t kReserveSize = 256 * 1024;

// HeapOverflowError().Report() and its line end, made at compile time:
// the terminate handler may run before main.
constexpr char kReportLine[] = "Runtime error 203 at allocate memory.\n";

char* reserve = nullptr;
void (*restore_terminal)() = nullptr;
std::terminate_handler previous_terminate = nullptr;

// The first failed allocation gives the reserve back and is tried again;
// the next one throws std::bad_alloc.
void GiveBackReserve() {
  delete[] reserve;
  reserve = nullptr;
  std::set_new_handler(nullptr);
}

bool OutOfMemory() {
  std::exception_ptr escaped = std::current_exception();
  // No exception, after an allocation that failed: the run-time library
  // could not make the exception object either (its emergency pool is
  // empty when memory was already short as the program was loaded).
  if (!escaped) return errno == ENOMEM;
  try {
    std::rethrow_exception(escaped);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
  }
  return false;
}

[[noreturn]] void OnTerminate() {
  const int saved_errno = errno;
  if (!OutOfMemory()) {
    errno = saved_errno;
    if (previous_terminate != nullptr) previous_terminate();
    std::abort();
  }
  if (restore_terminal != nullptr) restore_terminal();
  const char* line = kReportLine;
  for (size_t left = sizeof kReportLine - 1; left > 0;) {
    ssize_t put = ::write(STDERR_FILENO, line, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    line += put;
    left -= static_cast<size_t>(put);
  }
  ::_exit(kHeapOverflow);
}

// The terminate handler is in place before the program's other static
// objects are made, which allocate as well.
struct EarlyTerminateHandler {
  EarlyTerminateHandler() { previous_terminate = std::set_terminate(OnTerminate); }
};
EarlyTerminateHandler early_terminate_handler __attribute__((init_priority(101)));

}  // namespace

void InstallHeapOverflowEnd(void (*restore)()) {
  restore_terminal = restore;
  // Without a reserve the end can still be reached when the allocation
  // that failed was a large one.
  if (reserve == nullptr) reserve = new (std::nothrow) char[kReserveSize];
  if (reserve == nullptr) return;
  // Touched, so that it is memory the process has, not only addresses.
  std::memset(reserve, 0, kReserveSize);
  std::set_new_handler(GiveBackReserve);
}

}  // namespace vestran
