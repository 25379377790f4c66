/*
 * Checks how the thread count is chosen and how work is shared out over threads. The count is
 * tested as a pure function of a setting and a number of cores, and the core count against the
 * real affinity mask of the test thread. The loop tests run real threads and gather what the tasks
 * saw in atomics or under a mutex, to be judged in the calling thread once the loop has returned
 * and its threads are joined. The tests change or compare per-thread state, so each leaves the
 * affinity and signal masks as it found them.
 */
#include "archive/worker_threads.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "system/error.h"

namespace vestran {
namespace {

TEST(ThreadsToUseTest, VariableCapsTheCoresAndABadValueIsReported) {
  struct Case {
    std::optional<std::string> value;
    size_t cores;
    size_t threads;
    std::string warning;
  };
  // The long row of nines must not overflow: with 15 cores the number grows from 9 to 99, and
  // being above 15 it takes no further digit, so the cap of 15 stands. Zero cores count as one,
  // and the row with one thread checks the singular in the warning.
  const Case cases[] = {
      {std::nullopt, 15, 15, ""},
      {std::nullopt, 0, 1, ""},
      {"1", 15, 1, ""},
      {"4", 15, 4, ""},
      {"004", 15, 4, ""},
      {"15", 15, 15, ""},
      {"64", 15, 15, ""},
      {"99999999999999999999999999", 15, 15, ""},
      {"8", 2, 2, ""},
      {"", 15, 15, "VESTRAN_THREADS=: not a positive whole number; 15 threads used"},
      {"0", 15, 15, "VESTRAN_THREADS=0: not a positive whole number; 15 threads used"},
      {"000", 4, 4, "VESTRAN_THREADS=000: not a positive whole number; 4 threads used"},
      {"-2", 15, 15, "VESTRAN_THREADS=-2: not a positive whole number; 15 threads used"},
      {"+2", 15, 15, "VESTRAN_THREADS=+2: not a positive whole number; 15 threads used"},
      {" 2", 15, 15, "VESTRAN_THREADS= 2: not a positive whole number; 15 threads used"},
      {"2 ", 15, 15, "VESTRAN_THREADS=2 : not a positive whole number; 15 threads used"},
      {"4x", 1, 1, "VESTRAN_THREADS=4x: not a positive whole number; 1 thread used"},
      {"0x10", 15, 15, "VESTRAN_THREADS=0x10: not a positive whole number; 15 threads used"},
      {"2.5", 15, 15, "VESTRAN_THREADS=2.5: not a positive whole number; 15 threads used"},
      {"\x1B[2J", 3, 3, "VESTRAN_THREADS=?[2J: not a positive whole number; 3 threads used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(not set)"));
    ThreadSetting setting = ThreadsToUse(c.value, c.cores);
    EXPECT_EQ(setting.threads, c.threads);
    EXPECT_EQ(setting.warning, c.warning);
  }
}

TEST(UsableCoresTest, FollowsTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(UsableCores(), static_cast<size_t>(CPU_COUNT(&before)));
  // One core only: the count follows (as taskset or a cgroup sets it).
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  // Measured while restricted but judged after the mask is put back: threads started later would
  // inherit the single core.
  const size_t restricted = UsableCores();
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(restricted, 1u);
}

TEST(ForEachOnThreadsTest, EveryIndexOnceAndEachWorkerOnOneThreadAtATime) {
  for (size_t threads : {1u, 2u, 8u, 40u}) {
    SCOPED_TRACE(threads);
    const size_t count = 200;
    std::vector<std::atomic<int>> seen(count);
    // One counter for each worker number: a task that finds its own above zero on entry has met
    // another task running under the same number.
    std::vector<std::atomic<int>> busy(threads);
    std::atomic<bool> overlap{false};
    std::mutex workers_mutex;
    std::set<size_t> workers;
    ForEachOnThreads(threads, count, [&](size_t worker, size_t index) {
      ASSERT_LT(worker, threads);
      if (busy[worker].fetch_add(1) != 0) overlap = true;
      ++seen[index];
      {
        std::lock_guard<std::mutex> lock(workers_mutex);
        workers.insert(worker);
      }
      busy[worker].fetch_sub(1);
    });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i].load(), 1) << i;
    EXPECT_FALSE(overlap.load());
    // Fewer workers than threads is fine: a quick thread may take many indexes before another has
    // begun.
    EXPECT_LE(workers.size(), threads);
  }
  ForEachOnThreads(4, 0, [](size_t, size_t) { ADD_FAILURE() << "a task without an index"; });
}

// The first failure is thrown in the calling thread, whichever thread met
// it, and no further index is started after it.
TEST(ForEachOnThreadsTest, AFailureOfAnyThreadReachesTheCaller) {
  for (size_t threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::atomic<size_t> started{0};
    try {
      // Each item takes a moment, as a block's deflate does: the others must
      // not have run through all of them before the failure is seen, even
      // when the failing thread is held up on a busy machine.
      ForEachOnThreads(threads, 10000, [&](size_t, size_t index) {
        // Counted before the throw, so the failing item is included: with one thread the count
        // ends at 4, for indexes 0 to 3.
        ++started;
        if (index == 3) throw RunError(kDiskWriteError, "write KORVMSGS.ZAR");
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      });
      ADD_FAILURE() << "no failure came back";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), kDiskWriteError);
      EXPECT_EQ(e.where(), "write KORVMSGS.ZAR");
    }
    EXPECT_LT(started.load(), 10000u);
    // A second exception type shows that the original object is rethrown, not a RunError made from
    // it. Index 7 is sure to be reached, as indexes are handed out in order and nothing fails
    // earlier.
    EXPECT_THROW(ForEachOnThreads(threads, 50,
                                  [&](size_t, size_t index) {
                                    if (index == 7) throw std::bad_alloc();
                                  }),
                 std::bad_alloc);
  }
}

// The threads started block the signals that end the program, so that
// the handler runs on the calling thread; that thread's mask is as before.
TEST(ForEachOnThreadsTest, StartedThreadsBlockTheExitSignals) {
  sigset_t before;
  // With a null new set the call changes nothing and only reads the current mask.
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> others{0}, unblocked{0};
  ForEachOnThreads(4, 64, [&](size_t, size_t) {
    // The calling thread takes items too, with its own mask restored by then, so only the started
    // threads are examined.
    if (std::this_thread::get_id() == caller) return;
    ++others;
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      if (!sigismember(&mask, signal)) ++unblocked;
    }
    std::this_thread::yield();
  });
  EXPECT_EQ(unblocked.load(), 0);
  sigset_t after;
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
  }
}

}  // namespace
}  // namespace vestran
