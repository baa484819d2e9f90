// The pseudo-random generator: a 24-bit linear congruential state that starts at the same value
// in every run.
#pragma once

#include <cstdint>

#include "numeric/numbers.h"

namespace numeric {

inline constexpr std::uint32_t initialRandomState = 327'680;  // 050000 hex

// The generator's whole state, 0..16,777,215; a plain global, as the run has one generator.
inline std::uint32_t randomState = initialRandomState;

inline void resetRandom() { randomState = initialRandomState; }

// Advances one step and returns the new state / 2^24, in [0, 1).
Single nextRandom();
// The state / 2^24 again, without advancing.
Single repeatRandom();
// Takes a new state from the bit pattern of `seed`, then advances as nextRandom does.
Single reseedRandom(Single seed);
// The request with an argument: chooses among the three by the bit pattern of `argument`.
Single randomWithArgument(Single argument);

}  // namespace numeric
