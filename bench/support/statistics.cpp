// Medians, percentiles and ranges of a benchmark's figures.
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace bench {

double Median(std::vector<double> values) {
  if (values.empty()) throw std::logic_error("no values to take the median of");
  std::sort(values.begin(), values.end());
  // Integer division picks the upper middle: of four sorted values it takes index 2, the third
  // smallest.
  return values[values.size() / 2];
}

double Percentile(std::vector<double> values, double percent) {
  if (values.empty()) throw std::logic_error("no values to take a percentile of");
  std::sort(values.begin(), values.end());
  // With 10 values and 95 percent, 9.5 rounds up to rank 10, index 9. At 0 percent the rank is 0,
  // and the clamp lifts it to 1 so that subtracting one cannot wrap round.
  auto rank =
      static_cast<std::size_t>(std::ceil(percent / 100 * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void PrintSpread(const char* label, const std::vector<double>& values, double scale,
                 const char* unit) {
  // These iterators stay valid because Median sorts its own copy.
  auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::printf("  %-22s median %8.2f%s%s, range %.2f to %.2f\n", label, Median(values) * scale,
              *unit ? " " : "", unit, *low * scale, *high * scale);
}

}  // namespace bench
