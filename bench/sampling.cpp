// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The interleaved sampler.
#include "bench/sampling.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double sampleMilliseconds = 5;

// The clock starts after prepare returns, so its resets and sleeps stay out of the figure.
double timedRun(const Target& target) {
    if (target.prepare) target.prepare();
    const Clock::time_point start = Clock::now();
    target.run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One run to warm the target, one more to learn how many runs fill a sample.
int runsPerSample(const Target& target) {
    // A fixed count also skips the two trial runs below.
    if (target.runsPerSample > 0) return target.runsPerSample;
    timedRun(target);
    // The floor keeps the division finite when the clock reads no time, and caps a sample at 5 /
    // 1e-6 = 5,000,000 runs.
    const double once = std::max(timedRun(target), 1e-6);
    // The quotient is cut to a whole number: 0.7 ms a run gives 7 runs, while 8 ms gives 0, raised
    // to 1.
    return std::max(1, static_cast<int>(sampleMilliseconds / once));
}

}  // namespace

void describeAffinity() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    const int count = CPU_COUNT(&allowed);
    if (count == 1) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) std::printf("check: pinned to processor %d\n", cpu);
    } else {
        std::printf("check: NOT pinned: %d processors allowed (scripts/bench pins with taskset)\n", count);
    }
}

void sampleInterleaved(const std::vector<Target>& targets, int repetitions, int firstRound) {
    std::vector<int> runs;
    // Run counts are settled before the first round, so the trial runs fall in no sample.
    for (const Target& target : targets) runs.push_back(runsPerSample(target));
    std::vector<std::size_t> order(targets.size());
    std::iota(order.begin(), order.end(), 0);
    // Seeding from the first round makes an invocation's orders repeatable, while one that starts
    // at another round gets a different seed.
    std::mt19937 shuffler(static_cast<std::mt19937::result_type>(firstRound) + 1);
    for (int round = firstRound; round < firstRound + repetitions; ++round) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const std::size_t index : order) {
            double total = 0;
            // Each run is timed on its own and summed, since prepare has to come between runs.
            for (int i = 0; i < runs[index]; ++i) total += timedRun(targets[index]);
            std::printf("sample %s %d %.6f ms\n", targets[index].name.c_str(), round, total / runs[index]);
        }
        std::fflush(stdout);
    }
}

}  // namespace bench
