// The system's random numbers (a generator seeded once from the system's entropy), the installed
// source, and RandomNumber on it.
#include "lintel/random.h"

#include <random>
#include <utility>

namespace lintel {

namespace {

class SystemRandom final : public RandomSource {
 public:
  Int32 Number(Int32 low, Int32 high) override {
    return std::uniform_int_distribution<Int32>(low, high)(generator_);
  }

 private:
  std::mt19937 generator_{std::random_device{}()};
};

RandomSource* installed = nullptr;

}  // namespace

RandomSource& TheRandomSource() {
  static SystemRandom system;
  return installed ? *installed : system;
}

void UseRandomSource(RandomSource* source) {
  installed = source;
}

Int32 RandomNumber(Int32 low, Int32 high) {
  if (low > high) std::swap(low, high);
  return TheRandomSource().Number(low, high);
}

}  // namespace lintel
