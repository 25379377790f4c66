/*
 * Plays steps by blocking the calling thread, with an ioctl probe choosing between speaker and
 * bell.
 */
#include "system/tones.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vestran {
namespace {

// The programmable interval timer's input clock, which KIOCSOUND divides.
constexpr long kTimerHz = 1193180;

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

void SystemToneGenerator::Play(const std::vector<ToneStep>& steps) {
  if (!::isatty(fd_)) return;
  int mode;
  // Only a console answers this request, so success alone matters and the mode goes unused.
  if (::ioctl(fd_, KDGETMODE, &mode) == 0) {
    for (const ToneStep& step : steps) {
      ::ioctl(fd_, KIOCSOUND, step.hertz > 0 ? kTimerHz / step.hertz : 0);
      // KIOCSOUND returns at once and its tone lasts until the next call; 440 Hz sends 1193180 /
      // 440 = 2711.
      Wait(step.milliseconds);
    }
    ::ioctl(fd_, KIOCSOUND, 0);
    return;
  }
  int total = 0;
  for (const ToneStep& step : steps) total += step.milliseconds;
  const char bell = '\a';
  if (::write(fd_, &bell, 1) < 0) return;
  Wait(total);
}

}  // namespace vestran
