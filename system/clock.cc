/*
 * Takes one wall-clock reading and derives both the local time of day and the microsecond count
 * from it, so the two agree.
 */
#include "system/clock.h"

#include <sys/time.h>
#include <time.h>

namespace vestran {

ClockReading SystemClock::Now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local;
  time_t secs = ts.tv_sec;
  ::localtime_r(&secs, &local);
  ClockReading r;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = local.tm_sec;
  // Widened before multiplying, so the product is computed in 64 bits.
  r.microseconds =
      static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec / 1000);
  return r;
}

}  // namespace vestran
