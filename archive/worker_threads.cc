#include "archive/worker_threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "system/environment.h"

namespace vestran {

size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<size_t>(count);
  }
  const unsigned reported = std::thread::hardware_concurrency();
  return reported > 0 ? reported : 1;
}

ThreadSetting ThreadsToUse(const std::optional<std::string>& value, size_t cores) {
  ThreadSetting setting;
  setting.threads = cores > 0 ? cores : 1;
  if (!value) return setting;
  // Decimal digits only, no sign, no blank; leading zeros are fine.  Any
  // number above the cores means the cores.
  size_t number = 0;
  bool fine = !value->empty();
  for (char c : *value) {
    if (c < '0' || c > '9') {
      fine = false;
      break;
    }
    if (number <= setting.threads) number = number * 10 + static_cast<size_t>(c - '0');
  }
  if (fine && number > 0) {
    if (number < setting.threads) setting.threads = number;
    return setting;
  }
  setting.warning = ShownSetting(kThreadsVariable, *value) + ": not a positive whole number; " +
                    std::to_string(setting.threads) +
                    (setting.threads == 1 ? " thread" : " threads") + " used";
  return setting;
}

void ForEachOnThreads(size_t threads, size_t count,
                      const std::function<void(size_t worker, size_t index)>& task) {
  if (count == 0) return;
  if (threads > count) threads = count;
  if (threads == 0) threads = 1;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex first_mutex;
  std::exception_ptr first;
  auto work = [&](size_t worker) {
    try {
      for (;;) {
        if (failed.load()) return;
        const size_t index = next.fetch_add(1);
        if (index >= count) return;
        task(worker, index);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(first_mutex);
      if (!first) first = std::current_exception();
      failed.store(true);
    }
  };

  // A thread inherits the mask of the one that starts it: the exit signals
  // are blocked while the others are started, so that only this thread
  // ever runs their handler.
  sigset_t exit_signals, before;
  sigemptyset(&exit_signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&exit_signals, signal);
  std::vector<std::thread> started;
  if (threads > 1) {
    ::pthread_sigmask(SIG_BLOCK, &exit_signals, &before);
    try {
      started.reserve(threads - 1);
      for (size_t worker = 1; worker < threads; ++worker) started.emplace_back(work, worker);
    } catch (const std::system_error&) {
      // No more threads to be had: those started and this one do the work.
    } catch (...) {
      ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
      failed.store(true);
      for (std::thread& thread : started) thread.join();
      throw;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  work(0);
  for (std::thread& thread : started) thread.join();
  if (first) std::rethrow_exception(first);
}

}  // namespace vestran
