// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The native side of the page's triangle figure: the triangle stage against the headless platform,
// run and timed once for each line read from standard input, its milliseconds written back, so
// that the page's figure and this one alternate repetition by repetition in one pinned run.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "bench/triangle_stage.h"
#include "platform/headless/headless.h"

int main() {
    headless::ScriptedRun script;
    script.keepPictures = false;
    headless::resetScriptedRun(std::move(script));
    if (!bench::enterGraphicsMode()) return 1;
    for (std::string line; std::getline(std::cin, line);) {
        bench::resetForTriangleStage();
        const auto start = std::chrono::steady_clock::now();
        if (!bench::runTriangleStage()) return 1;
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("%.4f\n", elapsed.count());
        std::fflush(stdout);
    }
    return 0;
}
