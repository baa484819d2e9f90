// The kinds of number, their conversions, the comparison of counting loops and the checked
// arithmetic of the numeric environment.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <source_location>

#include "runtime/run_end.h"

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
inline Number fromInteger(Integer value) { return value; }
// Round to nearest, ties to even; out of range (NaN and infinities included): error 6, no result.
Integer toInteger(Number value, std::source_location where = std::source_location::current());
LongInteger toLongInteger(Number value, std::source_location where = std::source_location::current());
// toLongInteger for a value that is a single: the same result and the same error, computed in
// the single's own precision, which holds its fraction exactly. Inline, as the line service
// converts four coordinates per line with it.
inline LongInteger singleToLongInteger(Single value, std::source_location where = std::source_location::current()) {
    // Singles from -2^31 up to, not including, 2^31 round into range, all others out of it.
    if (!(value >= -2147483648.0F && value < 2147483648.0F)) [[unlikely]]
        runtime::raiseRunTimeError(runtime::overflow, where);
    LongInteger truncated = static_cast<LongInteger>(value);
    // Exact: below 2^23 in magnitude the truncated value is exact as a single, above it the
    // single is integral.
    const Single fraction = value - static_cast<Single>(truncated);
    // Combined without branches: which way a fraction goes follows no pattern worth predicting.
    const bool odd = (truncated & 1) != 0;
    const bool up = (fraction > 0.5F) | ((fraction == 0.5F) & odd);
    const bool down = (fraction < -0.5F) | ((fraction == -0.5F) & odd);
    return truncated + static_cast<LongInteger>(up) - static_cast<LongInteger>(down);
}
// The greatest integral value not above `value`; stays a number, no range limit. Whatever the
// rounding mode, rint lands on an integer less than 1 away from `value`, and one step down when
// it lies above: the floor, with the mode left alone.
inline Number floorOf(Number value) {
    const Number nearby = std::rint(value);
    return nearby > value ? nearby - 1 : nearby;
}
// Less, equal or greater; an operand that is not a number compares greater, so a counting loop
// given one ends rather than running on.
inline Comparison compareNumbers(Number a, Number b) {
    if (a < b) return Comparison::less;
    if (a == b) return Comparison::equal;
    return Comparison::greater;
}

// A result that is not finite is an overflow of the format or an invalid operation.
inline Number checked(Number result, std::source_location where) {
    if (!std::isfinite(result)) [[unlikely]]
        runtime::raiseRunTimeError(runtime::overflow, where);
    return result;
}

// Arithmetic in the working precision with the environment's faults as run-time errors: a result
// too large for the format or an invalid operation (such as 0 / 0 or infinity − infinity) is
// error 6, a finite non-zero value divided by zero error 11. Underflow is no error. Inline, as
// every colour draw of the figures makes a product and a sum.
inline Number add(Number a, Number b, std::source_location where = std::source_location::current()) {
    return checked(a + b, where);
}
inline Number subtract(Number a, Number b, std::source_location where = std::source_location::current()) {
    return checked(a - b, where);
}
inline Number multiply(Number a, Number b, std::source_location where = std::source_location::current()) {
    return checked(a * b, where);
}
Number divide(Number a, Number b, std::source_location where = std::source_location::current());

}  // namespace numeric
