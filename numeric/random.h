// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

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
// floorOf(nextRandom() × count) for a count from 1 to 255, in integers: the value is k / 2^24 for
// the new state k, the product is exact in the working precision (at most 32 significant bits),
// so its floor is the integer quotient of k × count by 2^24. The colour draws take half the time
// of the working precision's product, floor and conversions; numeric_test proves the two equal
// for every state and each count the colour draws use.
int nextRandomBelow(int count);
// The state / 2^24 again, without advancing.
Single repeatRandom();
// Takes a new state from the bit pattern of `seed`, then advances as nextRandom does.
Single reseedRandom(Single seed);
// The request with an argument: chooses among the three by the bit pattern of `argument`.
Single randomWithArgument(Single argument);

}  // namespace numeric
