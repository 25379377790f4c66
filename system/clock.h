// The system clock: time of day for the log's stamps and the seeds of the
// random draws.
#ifndef VESTRAN_SYSTEM_CLOCK_H_
#define VESTRAN_SYSTEM_CLOCK_H_

#include <cstdint>

namespace vestran {

struct ClockReading {
  int hour = 0;  // local time, 0-23
  int minute = 0;
  int second = 0;
  uint64_t microseconds = 0;  // since the epoch; two readings a microsecond apart differ
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
};

class SystemClock : public Clock {
 public:
  ClockReading Now() override;
};

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_CLOCK_H_
