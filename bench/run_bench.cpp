// Figure 4 and the headless half of figure 5: a whole headless run from start-up to the last key
// (text, generator, recursion, lines, waits), and the triangle stage alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/figures.h"
#include "bench/checks.h"
#include "bench/picture_check.h"
#include "bench/recorded_run.h"
#include "bench/triangle_stage.h"
#include "numeric/random.h"
#include "runtime/startup/startup.h"

namespace bench {
namespace {

// Like the trace, the copies of the picture at the waits are the tests' record of a run, not
// its work: the timed runs keep none (checkWholeRun examines a run that keeps them).
headless::ScriptedRun timedRunScript() {
    headless::ScriptedRun script = wholeRunScript();
    script.keepPictures = false;
    return script;
}

void WholeRunHeadless(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        headless::resetScriptedRun(timedRunScript());
        state.ResumeTiming();
        benchmark::DoNotOptimize(runtime::runProgram());
    }
}

// The stage starts where the first prompt's wait left it; the polls find no key. In the window
// the stage follows a wait that slept on the X server's socket until its idle limit, and a stage
// that starts after a sleep runs slower than one run straight after another (caches, predictors,
// clock): this one follows as long a sleep, so that the two stages compare like for like.
constexpr auto windowIdleWait = std::chrono::milliseconds(100);

void TriangleStageHeadless(benchmark::State& state) {
    headless::resetScriptedRun({});
    if (!enterGraphicsMode()) {
        state.SkipWithError("the headless platform gave no display");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        resetForTriangleStage();
        std::this_thread::sleep_for(windowIdleWait);
        state.ResumeTiming();
        if (!runTriangleStage()) state.SkipWithError("the stage ended the run");
    }
}

// The colour draw of every line of a run, alone: one random value through the checked
// arithmetic and conversions of the numeric room, as randomColor makes it.
void ColourDraws(benchmark::State& state) {
    const std::size_t draws = recordedRun().lines.size();
    for (auto _ : state) {
        numeric::resetRandom();
        for (std::size_t i = 0; i < draws; ++i) benchmark::DoNotOptimize(app::randomColor(15, 1));
    }
}

BENCHMARK(WholeRunHeadless)->Unit(benchmark::kMillisecond);
BENCHMARK(ColourDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(TriangleStageHeadless)->Unit(benchmark::kMillisecond)->Iterations(15);  // as in the window

}  // namespace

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
    const StageCount stage = enterGraphicsMode() ? countTriangleStage() : StageCount{};
    std::printf("check: the triangle stage alone draws %zu lines and polls %zu times\n", stage.lines, stage.polls);
    constexpr std::size_t pollsOfTheStage = 4008;  // one per drawn triangle
    return stage.lines == recordedRun().triangleLines && stage.polls == pollsOfTheStage;
}

}  // namespace bench
