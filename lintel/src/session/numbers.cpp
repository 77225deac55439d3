// Text-to-number and number-to-text conversions shared by every reader and writer, and the
// checked stores that turn an overflow into the run-time error "Overflow".
#include "lintel/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "lintel/errors.h"

namespace lintel {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Rounds half to even, as the record's integer fields store numbers.
double RoundHalfEven(double value) {
  double floor = std::floor(value);
  double diff = value - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

template <typename Int>
Int HeldAtLimits(double value) {
  double rounded = RoundHalfEven(value);
  if (rounded >= static_cast<double>(std::numeric_limits<Int>::max()))
    return std::numeric_limits<Int>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<Int>::min()))
    return std::numeric_limits<Int>::min();
  return static_cast<Int>(rounded);
}

template <typename Int>
Int Checked(std::int64_t value) {
  if (value > std::numeric_limits<Int>::max() || value < std::numeric_limits<Int>::min())
    RaiseError(kOverflow);
  return static_cast<Int>(value);
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double value = 0;
  while (i < text.size() && IsDigit(text[i])) value = value * 10 + (text[i++] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && IsDigit(text[i]); ++i, scale /= 10)
      value += (text[i] - '0') * scale;
  }
  return negative ? -value : value;
}

Int16 TextToInt16(std::string_view text) {
  return HeldAtLimits<Int16>(LeadingNumber(text));
}

Int32 TextToInt32(std::string_view text) {
  return HeldAtLimits<Int32>(LeadingNumber(text));
}

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.front() == '-' || error != std::errc() || stop != end)
    return std::nullopt;
  return value;
}

Int16 CheckedInt16(std::int64_t value) {
  return Checked<Int16>(value);
}

Int32 CheckedInt32(std::int64_t value) {
  return Checked<Int32>(value);
}

Text NumberText(std::int64_t value) {
  return std::to_string(value);
}

Text SignedNumberText(std::int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

}  // namespace lintel
