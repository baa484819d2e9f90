// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Timing several targets in one process so that their ratios hold on a shared, noisy machine:
// every repetition visits every target once, in an order shuffled anew, so that a drift in the
// machine's load falls on all of them alike, and a ratio is taken between samples of one round.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Target {
    std::string name;
    std::function<void()> run;      // the timed work
    std::function<void()> prepare;  // untimed, before each run; may be empty
    int runsPerSample = 0;          // 0: as many as make a sample of about 5 ms
};

// Makes the compiler assume that `p` and all memory are read here: a target's stores stay.
inline void keep(const void* p) { __asm__ volatile("" : : "g"(p) : "memory"); }

// Prints "check: ..." on whether this process is pinned to one processor (scripts/bench pins it).
void describeAffinity();

// Times the targets in `repetitions` rounds and prints one line per target and round,
//   sample NAME ROUND MILLISECONDS ms
// the mean time of one run in that round's sample; rounds are numbered from `firstRound`.
void sampleInterleaved(const std::vector<Target>& targets, int repetitions, int firstRound);

}  // namespace bench
