// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The generator's step and the requests that repeat or reseed it.
#include "numeric/random.h"

#include <bit>

namespace numeric {
namespace {

constexpr std::uint32_t multiplier = 0xFD43FD;  // 16,598,013
constexpr std::uint32_t increment = 0xC39EC3;   // 12,820,163
constexpr std::uint32_t stateMask = 0xFFFFFF;   // modulus 2^24
constexpr Single scaleDivisor = 16777216.0F;    // 2^24: every state / 2^24 is exact in a single

// The product wraps modulo 2^32 in unsigned arithmetic; only its low 24 bits are kept.
void advance() { randomState = (randomState * multiplier + increment) & stateMask; }

Single scaledState() { return static_cast<Single>(randomState) / scaleDivisor; }

}  // namespace

Single nextRandom() {
    advance();
    return scaledState();
}

int nextRandomBelow(int count) {
    advance();
    return static_cast<int>((std::uint64_t{randomState} * static_cast<std::uint32_t>(count)) >> 24);
}

Single repeatRandom() { return scaledState(); }

Single reseedRandom(Single seed) {
    const auto bits = __builtin_bit_cast(std::uint32_t, seed);
    randomState = ((bits >> 24) + (bits & stateMask)) & stateMask;
    return nextRandom();
}

Single randomWithArgument(Single argument) {
    const auto bits = __builtin_bit_cast(std::uint32_t, argument);
    if ((bits >> 16) == 0) return repeatRandom();                   // +0.0 and positives below 2^-133
    if ((bits & 0x8000'0000U) != 0) return reseedRandom(argument);  // the sign bit: -0.0 included
    return nextRandom();
}

}  // namespace numeric
