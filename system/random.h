// Random draws.  Each draw seeds a uniform generator from a clock of
// microsecond resolution just before it is made (two draws in the same
// second differ) and draws below its bound without modulo bias.
#ifndef VESTRAN_SYSTEM_RANDOM_H_
#define VESTRAN_SYSTEM_RANDOM_H_

#include <cstdint>

#include "system/clock.h"

namespace vestran {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A whole number drawn uniformly from 0 up to but not including `bound`
  // (which is at least 1).
  virtual uint64_t Draw(uint64_t bound) = 0;
};

class ClockSeededRandom : public RandomSource {
 public:
  explicit ClockSeededRandom(Clock& clock) : clock_(clock) {}
  uint64_t Draw(uint64_t bound) override;

 private:
  Clock& clock_;
};

}  // namespace vestran

#endif  // VESTRAN_SYSTEM_RANDOM_H_
