// The figures a benchmark reports over its runs or samples: the median, a percentile, and the
// median printed with the range.
#pragma once

#include <vector>

namespace bench {

// The middle value (of an even number, the upper of the two middle ones).
double Median(std::vector<double> values);
// The nearest-rank percentile: the smallest value that at least `percent` % of the values do not
// exceed.
double Percentile(std::vector<double> values, double percent);

// "label  median M unit, range L to H", the values multiplied by `scale` first; unit may be "".
void PrintSpread(const char* label, const std::vector<double>& values, double scale,
                 const char* unit);

}  // namespace bench
