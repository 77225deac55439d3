// The shared conversions between text and numbers, and checked arithmetic on the record's
// 16- and 32-bit fields: an overflow is the run-time error "Overflow", never a silent wrap.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "lintel/session.h"

namespace lintel {

// The decimal number at the start of a text: leading blanks are skipped, reading stops at the
// first character that cannot continue the number; no number gives 0.
double LeadingNumber(std::string_view text);

// Number fields read from drop files and configuration files: the leading number, rounded half
// to even, held at the field's nearest limit when it does not fit.
Int16 TextToInt16(std::string_view text);
Int32 TextToInt32(std::string_view text);

// A setting that must be a whole number: decimal digits and nothing else (no blanks, no sign),
// up to the largest 64-bit value; nothing for any other text.
std::optional<std::int64_t> WholeNumber(std::string_view text);

// Checked stores: raise "Overflow" when the value does not fit the field.
Int16 CheckedInt16(std::int64_t value);
Int32 CheckedInt32(std::int64_t value);

// Decimal digits with "-" for negatives: 25 gives "25".
Text NumberText(std::int64_t value);
// The same with a sign position: a non-negative value gets one leading blank (" 25").
Text SignedNumberText(std::int64_t value);

}  // namespace lintel
