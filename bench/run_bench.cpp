// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The run figures: a whole headless run from start-up to the last key (text, generator,
// recursion, lines, waits), its colour draws alone, and the headless triangle stage.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "app/figures.h"
#include "bench/checks.h"
#include "bench/picture_check.h"
#include "bench/recorded_run.h"
#include "bench/sampling.h"
#include "bench/triangle_stage.h"
#include "numeric/random.h"
#include "startup/startup.h"

namespace bench {
namespace {

// Like the trace, the copies of the picture at the waits are the tests' record of a run, not
// its work: the timed runs keep none (checkWholeRun examines a run that keeps them).
headless::ScriptedRun timedRunScript() {
    headless::ScriptedRun script = wholeRunScript();
    script.keepPictures = false;
    return script;
}

// The stage starts where the first prompt's wait left it; the polls find no key. In the window
// the stage follows a wait that slept on the X server's socket until its idle limit, and a stage
// that starts after a sleep runs slower than one run straight after another (caches, predictors,
// clock): this one follows as long a sleep, so that the two stages compare like for like.
constexpr auto windowIdleWait = std::chrono::milliseconds(100);

}  // namespace

std::vector<Target> runTargets() {
    return {
        {"WholeRunHeadless", [] { runtime::runProgram(); }, [] { headless::resetScriptedRun(timedRunScript()); }},
        // The colour draw of every line of a run, alone: one random value through the numeric
        // room's arithmetic and conversions, as randomColor makes it.
        {"ColourDraws",
         [] {
             const std::size_t draws = recordedRun().lines.size();
             std::int16_t sum = 0;
             for (std::size_t i = 0; i < draws; ++i) sum = static_cast<std::int16_t>(sum + app::randomColor(15, 1));
             keep(&sum);
         },
         [] { numeric::resetRandom(); }},
    };
}

Target triangleStageTarget() {
    headless::resetScriptedRun({});
    if (!enterGraphicsMode()) throw std::runtime_error("the headless platform gave no display");
    return {"TriangleStageHeadless",
            [] {
                if (!runTriangleStage()) throw std::runtime_error("the stage ended the run");
            },
            [] {
                resetForTriangleStage();
                std::this_thread::sleep_for(windowIdleWait);
            },
            3};
}

bool checkWholeRun() {
    headless::resetScriptedRun(wholeRunScript());
    const int exitCode = runtime::runProgram();
    const headless::ScriptedRun& run = headless::scriptedRun();
    if (exitCode != 0 || run.waits != 3 || run.picturesAtWaits.size() != 3) {
        std::fprintf(stderr, "the whole run ended with %d after %zu waits and %d polls\n", exitCode,
                     run.picturesAtWaits.size(), run.polls);
        return false;
    }
    if (!picturesMatch(recordedRun().pictures[finalPrompt], run.picturesAtWaits[finalPrompt], {}, "whole-run-picture"))
        return false;
    std::printf("check: a whole run ends with exit code 0 after its three waits and %d polls, with the final picture\n",
                run.polls);

    headless::resetScriptedRun({});
    return enterGraphicsMode() && checkTriangleStage();
}

bool checkTriangleStage() {
    const StageCount stage = countTriangleStage();
    std::printf("check: the triangle stage alone draws %zu lines and polls %zu times\n", stage.lines, stage.polls);
    return stage.lines == 12'024 && stage.polls == 4'008;  // one poll per drawn triangle
}

}  // namespace bench
