// Work spread over the machine's cores: how many threads a run may use,
// and a loop whose iterations run on that many threads.
#ifndef VESTRAN_ARCHIVE_WORKER_THREADS_H_
#define VESTRAN_ARCHIVE_WORKER_THREADS_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vestran {

// The cores this process may run on: those of its CPU affinity mask (so
// that a taskset or cgroup limit is honoured), else what the C++ library
// reports, and at least 1.
size_t UsableCores();

struct ThreadSetting {
  size_t threads = 1;
  // For the sysop when the variable holds no positive whole number:
  // "VESTRAN_THREADS=abc: not a positive whole number; 15 threads used".
  // Empty when it was fine or not set.
  std::string warning;
};

inline constexpr char kThreadsVariable[] = "VESTRAN_THREADS";

// The threads to use on `cores` cores, capped by the value of
// VESTRAN_THREADS (`value`; nothing when it is not set).  A value that is
// not a positive decimal number is reported and the cores are used: a typo
// must not cost the night's work.
ThreadSetting ThreadsToUse(const std::optional<std::string>& value, size_t cores);

// Calls `task(worker, index)` for every index from 0 to `count` - 1, on up
// to `threads` threads at once (the calling thread is one of them); each
// worker number from 0 to threads - 1 is used by one thread at a time, so
// that a task can use that worker's own buffers.  The indexes are taken in
// order, each once.  The threads started block the signals that end the
// program (console/exit_signals.h), which stay the calling thread's to
// handle.  When a task throws, no further index is started and the first
// exception is thrown again here, after every thread has ended: a
// std::bad_alloc of any thread ends the run as one of the calling thread
// would.  A thread that cannot be started leaves its share to the others.
void ForEachOnThreads(size_t threads, size_t count,
                      const std::function<void(size_t worker, size_t index)>& task);

}  // namespace vestran

#endif  // VESTRAN_ARCHIVE_WORKER_THREADS_H_
