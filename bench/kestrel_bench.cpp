// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel_bench: the headless figures, sampled in rounds that visit every target (sampling.h).
// The checks come first: a target that draws something other than the program's picture gives no
// figure. With --stage, only the triangle stage, for scripts/bench to alternate with the window's.
//   kestrel_bench [--stage] [--only NAME] [--repetitions N] [--first-round K]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "bench/checks.h"

int main(int argc, char** argv) {
    int repetitions = 15;
    int firstRound = 0;
    bool stageOnly = false;
    std::string_view only;  // one target's name, for a profiler
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--stage") {
            stageOnly = true;
        } else if (argument == "--repetitions" && i + 1 < argc) {
            repetitions = std::atoi(argv[++i]);
        } else if (argument == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (argument == "--first-round" && i + 1 < argc) {
            firstRound = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--stage] [--only NAME] [--repetitions N] [--first-round K]\n", argv[0]);
            return 2;
        }
    }
    try {
        bench::describeAffinity();
        if (stageOnly) {
            const bench::Target stage = bench::triangleStageTarget();
            if (!bench::checkTriangleStage()) return 1;
            bench::sampleInterleaved({stage}, repetitions, firstRound);
            return 0;
        }
        if (!bench::checkLinePictures() || !bench::checkWholeRun()) {
            std::fprintf(stderr, "kestrel_bench: a check failed; nothing was timed\n");
            return 1;
        }
        std::vector<bench::Target> targets = bench::lineTargets();
        for (bench::Target& target : bench::runTargets()) targets.push_back(std::move(target));
        if (!only.empty()) std::erase_if(targets, [&](const bench::Target& target) { return target.name != only; });
        bench::sampleInterleaved(targets, repetitions, firstRound);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrel_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
