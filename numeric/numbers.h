// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The kinds of number, their conversions, the comparison of counting loops and the checked
// arithmetic of the numeric environment.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/run_end.h"
#include "runtime/source_location.h"

namespace numeric {

using Single = float;  // the form of stored floating-point values
using Integer = std::int16_t;
using LongInteger = std::int32_t;
// The working precision of expressions. Double precision holds every value that the system
// forms exactly, so it gives the same results as a 64-bit significand, and its conversions and
// roundings are single instructions rather than the x87 unit's slow ones.
using Number = double;

enum class Comparison : std::int8_t { less, equal, greater };

// The exact value of an integer.
inline Number fromInteger(Integer value) { return value; }
// Round to nearest, ties to even; out of range (NaN and infinities included): error 6, no result.
// No floating-point trap is ever enabled and the rounding mode, to nearest with ties to even, is
// never changed, so llrint rounds as the environment does. The test on the unrounded value comes
// first, so that llrint only ever sees values that fit; NaN fails it as every comparison with NaN
// is false. llrint, not lrint: a long has 32 bits on Windows, where 2147483647.5 would not fit it.
inline std::int64_t roundInRange(Number value, std::int64_t low, std::int64_t high, runtime::SourceLocation where) {
    const Number half = 0.5;
    if (!(value >= static_cast<Number>(low) - half && value <= static_cast<Number>(high) + half)) [[unlikely]]
        runtime::raiseRunTimeError(runtime::overflow, where);
    const std::int64_t rounded = std::llrint(value);
    if (rounded < low || rounded > high) [[unlikely]]
        runtime::raiseRunTimeError(runtime::overflow, where);
    return rounded;
}
inline Integer toInteger(Number value, runtime::SourceLocation where = runtime::SourceLocation::current()) {
    return static_cast<Integer>(roundInRange(value, INT16_MIN, INT16_MAX, where));
}
inline LongInteger toLongInteger(Number value, runtime::SourceLocation where = runtime::SourceLocation::current()) {
    return static_cast<LongInteger>(roundInRange(value, INT32_MIN, INT32_MAX, where));
}
// toLongInteger for a value that is a single: the same result and the same error, without
// widening it first. The line service converts four coordinates per line with it.
inline LongInteger singleToLongInteger(Single value,
                                       runtime::SourceLocation where = runtime::SourceLocation::current()) {
    // Singles from -2^31 up to, not including, 2^31 round into range, all others out of it.
    if (!(value >= -2147483648.0F && value < 2147483648.0F)) [[unlikely]]
        runtime::raiseRunTimeError(runtime::overflow, where);
    return static_cast<LongInteger>(std::llrint(value));
}
// The greatest integral value not above `value`; stays a number, no range limit. The colour
// draws floor positive products far below 2^63, which truncation floors in two conversions.
inline Number floorOf(Number value) {
    constexpr Number truncatesExactly = 0x1p62;
    if (value > 0 && value < truncatesExactly) return static_cast<Number>(static_cast<std::int64_t>(value));
    return std::floor(value);
}
// Less, equal or greater; an operand that is not a number compares greater, so a counting loop
// given one ends rather than running on.
inline Comparison compareNumbers(Number a, Number b) {
    if (a < b) return Comparison::less;
    if (a == b) return Comparison::equal;
    return Comparison::greater;
}

// A result that is not finite is an overflow of the format or an invalid operation.
inline Number checked(Number result, runtime::SourceLocation where) {
    if (!std::isfinite(result)) [[unlikely]]
        runtime::raiseRunTimeError(runtime::overflow, where);
    return result;
}

// Arithmetic in the working precision with the environment's faults as run-time errors: a result
// too large for the format or an invalid operation (such as 0 / 0 or infinity − infinity) is
// error 6, a finite non-zero value divided by zero error 11. Underflow is no error. Inline, as
// every colour draw of the figures makes a product and a sum.
inline Number add(Number a, Number b, runtime::SourceLocation where = runtime::SourceLocation::current()) {
    return checked(a + b, where);
}
inline Number subtract(Number a, Number b, runtime::SourceLocation where = runtime::SourceLocation::current()) {
    return checked(a - b, where);
}
inline Number multiply(Number a, Number b, runtime::SourceLocation where = runtime::SourceLocation::current()) {
    return checked(a * b, where);
}
Number divide(Number a, Number b, runtime::SourceLocation where = runtime::SourceLocation::current());

}  // namespace numeric
