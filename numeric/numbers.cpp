// The conversions from numbers to integers and the checked division; the other operations are
// inline in the header. Rounding and range checks are done in plain comparisons: no
// floating-point trap is ever enabled and the rounding mode is never changed (switching it costs
// far more than the rounding).
#include "numeric/numbers.h"

#include <cmath>

#include "runtime/run_end.h"

namespace numeric {
namespace {

// Rounds to the nearest integer, ties to even, and checks that the result lies in low..high.
// The test on the unrounded value comes first, so that the integer conversion below only ever
// sees values that fit; NaN fails it as every comparison with NaN is false.
std::int64_t roundInRange(Number value, std::int64_t low, std::int64_t high, std::source_location where) {
    const Number half = 0.5;
    if (!(value >= static_cast<Number>(low) - half && value <= static_cast<Number>(high) + half))
        runtime::raiseRunTimeError(runtime::overflow, where);
    const Number below = floorOf(value);
    const Number fraction = value - below;  // exact: 0 <= fraction < 1
    // Integral and within 2^31 + 1: exact as a double, whose truncation is one instruction (a
    // number's own takes a library call or a change of the x87 control word).
    std::int64_t rounded = static_cast<std::int64_t>(static_cast<double>(below));
    if (fraction > half || (fraction == half && rounded % 2 != 0)) ++rounded;
    if (rounded < low || rounded > high) runtime::raiseRunTimeError(runtime::overflow, where);
    return rounded;
}

}  // namespace

Integer toInteger(Number value, std::source_location where) {
    return static_cast<Integer>(roundInRange(value, INT16_MIN, INT16_MAX, where));
}

LongInteger toLongInteger(Number value, std::source_location where) {
    return static_cast<LongInteger>(roundInRange(value, INT32_MIN, INT32_MAX, where));
}

Number divide(Number a, Number b, std::source_location where) {
    // 0 / 0 is invalid (error 6, below); any other finite dividend over zero is error 11.
    if (b == 0 && a != 0 && std::isfinite(a)) runtime::raiseRunTimeError(runtime::divisionByZero, where);
    return checked(a / b, where);
}

}  // namespace numeric
