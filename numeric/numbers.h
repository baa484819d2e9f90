// The kinds of number, their conversions and the comparison of counting loops.
#pragma once

#include <cfloat>
#include <cstdint>
#include <source_location>

namespace numeric {

using Single = float;                // the form of stored floating-point values
using Integer = std::int16_t;
using LongInteger = std::int32_t;
// The working precision of expressions: a 64-bit significand where the machine has one.
#if LDBL_MANT_DIG >= 64
using Number = long double;
#else
using Number = double;
#endif

enum class Comparison : std::int8_t { less, equal, greater };

// The exact value of an integer.
Number fromInteger(Integer value);
// Round to nearest, ties to even; out of range (NaN and infinities included): error 6, no result.
Integer toInteger(Number value, std::source_location where = std::source_location::current());
LongInteger toLongInteger(Number value, std::source_location where = std::source_location::current());
// The greatest integral value not above `value`; stays a number, no range limit.
Number floorOf(Number value);
Comparison compareNumbers(Number a, Number b);

}  // namespace numeric
