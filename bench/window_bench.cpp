// kestrel_window_bench, figure 5: pollKey and the triangle stage in kestrel4's own window, through
// the SDL platform in this process, on the X server that DISPLAY names (scripts/bench starts Xvfb).
// The same stage headless is timed by kestrel_bench from the same code.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/triangle_stage.h"
#include "platform/platform.h"
#include "platform/desktop/options.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/window.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace bench {
namespace {

// A poll as the triangle stage makes it: the picture changed since the last one, so no wait
// begins. Pumps (at most once a millisecond) and presents (at most once a refresh) come at the
// rates that the platform's rules give a loop this fast, and count in the mean.
void PollKeyInWindowNoKey(benchmark::State& state) {
    screen::Screen& s = screen::runScreen();
    for (auto _ : state) {
        s.pictureChanged = true;
        const screen::StringValue key = screen::pollKey(s);
        if (key.length != 0) state.SkipWithError("a key arrived");
    }
}

// The stage begins as in a run, after a wait at the first prompt: the wait presented the picture
// and slept on the X server's socket until its idle limit (no key comes here; in a run the key
// ends it sooner). The stage itself is timed, not the wait.
void TriangleStageInWindow(benchmark::State& state) {
    screen::Screen& s = screen::runScreen();
    for (auto _ : state) {
        state.PauseTiming();
        resetForTriangleStage();
        screen::pollKey(s);  // the picture changed: no wait yet
        screen::pollKey(s);  // nothing changed after an empty poll: the wait
        state.ResumeTiming();
        if (!runTriangleStage()) state.SkipWithError("the stage ended the run");
    }
}

// SDL's video and render drivers: what the window's presents cost depends on them.
void describeWindow() {
    SDL_RendererInfo info{};
    SDL_Renderer* renderer = SDL_GetRenderer(sdlplatform::openedWindow());
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) return;
    std::printf("check: the window is on SDL's %s video driver, %s renderer%s\n", SDL_GetCurrentVideoDriver(),
                info.name, (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? " with vsync" : "");
}

BENCHMARK(PollKeyInWindowNoKey)->Unit(benchmark::kNanosecond);
BENCHMARK(TriangleStageInWindow)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    desktop::Options options;
    options.scale = 1;  // the window of figures 6 to 8, and of the minimal SDL program
    sdlplatform::configure(options);
    if (!bench::enterGraphicsMode()) {
        std::fprintf(stderr, "kestrel_window_bench: no window (is DISPLAY set to an X server?)\n");
        return 1;
    }
    bench::describeWindow();
    const bench::StageCount stage = bench::countTriangleStage();
    std::printf("check: the triangle stage in the window draws %zu lines and polls %zu times\n", stage.lines,
                stage.polls);
    if (stage.lines != 12024 || stage.polls != 4008) return 1;
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::closeDisplay();
    return 0;
}
