#include "system/random.h"

#include <random>

namespace vestran {

uint64_t ClockSeededRandom::Draw(uint64_t bound) {
  std::mt19937_64 generator(clock_.Now().microseconds);
  // The standard distribution rejects the values that would bias the draw.
  std::uniform_int_distribution<uint64_t> below(0, bound - 1);
  return below(generator);
}

}  // namespace vestran
