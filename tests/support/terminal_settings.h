// Compares two terminal settings field by field, for tests that a terminal got back exactly what
// it had: the four flag words, the line discipline, every control character and both speeds.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <cstddef>

namespace lintel::testing {

inline ::testing::AssertionResult SameTerminalSettings(const termios& expected,
                                                       const termios& actual) {
  auto differs = [](const char* field, unsigned long want, unsigned long got) {
    return ::testing::AssertionFailure()
           << field << ": expected 0" << std::oct << want << ", got 0" << got;
  };
  if (expected.c_iflag != actual.c_iflag)
    return differs("c_iflag", expected.c_iflag, actual.c_iflag);
  if (expected.c_oflag != actual.c_oflag)
    return differs("c_oflag", expected.c_oflag, actual.c_oflag);
  if (expected.c_cflag != actual.c_cflag)
    return differs("c_cflag", expected.c_cflag, actual.c_cflag);
  if (expected.c_lflag != actual.c_lflag)
    return differs("c_lflag", expected.c_lflag, actual.c_lflag);
  if (expected.c_line != actual.c_line) return differs("c_line", expected.c_line, actual.c_line);
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (expected.c_cc[i] != actual.c_cc[i])
      return differs("c_cc", expected.c_cc[i], actual.c_cc[i]) << " at index " << std::dec << i;
  }
  if (cfgetispeed(&expected) != cfgetispeed(&actual))
    return differs("input speed", cfgetispeed(&expected), cfgetispeed(&actual));
  if (cfgetospeed(&expected) != cfgetospeed(&actual))
    return differs("output speed", cfgetospeed(&expected), cfgetospeed(&actual));
  return ::testing::AssertionSuccess();
}

}  // namespace lintel::testing
