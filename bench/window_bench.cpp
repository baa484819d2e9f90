// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel_window_bench: pollKey, the triangle stage and one present at full speed in kestrel4's
// own window, through the SDL platform in this process, on the X server that DISPLAY names
// (scripts/bench starts Xvfb), beside the recording's frame of that present. The same stage
// headless is timed by kestrel_bench --stage from the same code; scripts/bench alternates the
// two processes round by round, as one process cannot link both platforms.
//   kestrel_window_bench [--repetitions N] [--first-round K]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/sampling.h"
#include "bench/triangle_stage.h"
#include "platform/desktop/options.h"
#include "platform/platform.h"
#include "platform/recording/recording.h"
#include "platform/sdl/sdl_platform.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace bench {
namespace {

constexpr int pollsPerRun = 1000;

// A poll as the triangle stage makes it: the picture changed since the last one, so no wait
// begins. Pumps (at most once a millisecond) and presents (at most once a refresh) come at the
// rates that the platform's rules give a loop this fast, and count in the mean. One run is
// 1,000 polls, so its milliseconds are the microseconds of one poll.
Target pollTarget() {
    return {"PollKeyInWindowNoKey",
            [] {
                screen::Screen& s = screen::runScreen();
                for (int i = 0; i < pollsPerRun; ++i) {
                    s.pictureChanged = true;
                    if (screen::pollKey(s).length != 0) throw std::runtime_error("a key arrived");
                }
            },
            {}};
}

// The stage begins as in a run, after a wait at the first prompt: the wait presented the picture
// and slept on the X server's socket until its idle limit (no key comes here; in a run the key
// ends it sooner). The stage itself is timed, not the wait.
Target stageTarget() {
    return {"TriangleStageInWindow",
            [] {
                if (!runTriangleStage()) throw std::runtime_error("the stage ended the run");
            },
            [] {
                screen::Screen& s = screen::runScreen();
                resetForTriangleStage();
                screen::pollKey(s);  // the picture changed: no wait yet
                screen::pollKey(s);  // nothing changed after an empty poll: the wait
            },
            3};
}

// The full-speed frame: the finished triangle over the blank picture it starts from, as a
// present at the pattern prompt shows it after the first prompt's.
struct FramePictures {
    std::vector<std::uint8_t> blank, triangle;
};

// Long enough for a change to be due at the next poll whatever refresh the display reports.
constexpr auto pastARefresh = std::chrono::milliseconds(40);

// One present at full speed: the picture changed a refresh ago, and the next poll uploads it
// through the palette and draws it (its pump in), the pictures taking turns.
Target presentTarget(const FramePictures& pictures) {
    return {"PresentInWindow",
            [] {
                screen::Screen& s = screen::runScreen();
                s.pictureChanged = true;
                if (screen::pollKey(s).length != 0) throw std::runtime_error("a key arrived");
            },
            [&pictures, turn = 0]() mutable {
                screen::Screen& s = screen::runScreen();
                const std::vector<std::uint8_t>& next = ++turn % 2 ? pictures.triangle : pictures.blank;
                std::copy(next.begin(), next.end(), s.pixels.begin());
                s.pictureChanged = true;
                screen::pollKey(s);  // the change is unshown from here
                std::this_thread::sleep_for(pastARefresh);
            },
            10};
}

// What --record adds to that present: the recording's frame of the same change, the changed
// rectangle found and cut, encoded plain and with the unchanged pixels transparent.
Target recordingFrameTarget(const FramePictures& pictures) {
    auto gif = std::make_shared<recording::Recording>();
    return {"RecordingFrame",
            [&pictures, gif] {
                gif->present(pictures.blank.data(), 2000);  // ends the triangle's frame
                keep(gif.get());
            },
            [&pictures, gif] {
                *gif = recording::Recording{};
                gif->present(pictures.blank.data(), 0);
                gif->present(pictures.triangle.data(), 1000);  // the blank frame is written here
                gif->takeBytes();
            },
            10};
}

// SDL's video and render drivers: what the window's presents cost depends on them.
void describeWindow() {
    SDL_RendererInfo info{};
    SDL_Renderer* renderer = SDL_GetRenderer(sdlplatform::runWindow());
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) return;
    std::printf("check: the window is on SDL's %s video driver, %s renderer%s\n", SDL_GetCurrentVideoDriver(),
                info.name, (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? " with vsync" : "");
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    int repetitions = 15;
    int firstRound = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--repetitions" && i + 1 < argc) {
            repetitions = std::atoi(argv[++i]);
        } else if (argument == "--first-round" && i + 1 < argc) {
            firstRound = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--repetitions N] [--first-round K]\n", argv[0]);
            return 2;
        }
    }
    desktop::Options options;
    options.scale = 1;  // the window of the desktop figures, and of the minimal SDL program
    sdlplatform::configure(options, std::nullopt);
    bench::describeAffinity();
    if (!bench::enterGraphicsMode()) {
        std::fprintf(stderr, "kestrel_window_bench: no window (is DISPLAY set to an X server?)\n");
        return 1;
    }
    bench::describeWindow();
    const bench::StageCount stage = bench::countTriangleStage();
    std::printf("check: the triangle stage in the window draws %zu lines and polls %zu times\n", stage.lines,
                stage.polls);
    if (stage.lines != 12'024 || stage.polls != 4'008) return 1;
    const screen::Screen& s = screen::runScreen();
    const bench::FramePictures pictures{std::vector<std::uint8_t>(s.pixels.size(), 0),
                                        std::vector<std::uint8_t>(s.pixels.begin(), s.pixels.end())};
    try {
        bench::sampleInterleaved({bench::pollTarget(), bench::stageTarget(), bench::presentTarget(pictures),
                                  bench::recordingFrameTarget(pictures)},
                                 repetitions, firstRound);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kestrel_window_bench: %s\n", error.what());
        return 1;
    }
    platform::closeDisplay();
    return 0;
}
