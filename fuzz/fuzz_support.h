// Shared by the fuzz targets: a screen to start each input from, the screen's state compared field
// by field, and a way to run a service call that may end the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/headless/headless.h"
#include "runtime/run/run_end.h"
#include "screen/screen.h"

namespace fuzzing {

// A broken promise: say which, and abort so that libFuzzer keeps the input.
inline void require(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

// A fresh run state and headless scripted run for one input. The console flags are the caller's: with
// either end redirected, an error skips the end-of-run prompt, whose pause would dominate each input.
inline void freshRun(runtime::ConsoleFlags console) {
    headless::resetScriptedRun();
    runtime::resetRunState();
    runtime::runState().console = console;
}

// Runs `call`: nothing when it returns, else the error number the run ended with (0: an orderly end).
template <class Call>
std::optional<std::uint16_t> endOf(Call&& call) {
    try {
        call();
    } catch (const runtime::RunEnded&) {
        return runtime::runState().errorNumber;
    }
    return std::nullopt;
}

// A graphics screen whose neighbouring pixels all differ, so that a pixel written in the wrong place
// or colour shows.
inline screen::Screen patternedScreen() {
    screen::Screen s;
    s.mode = screen::graphicsMode;
    for (int y = 0; y < screen::height; ++y)
        for (int x = 0; x < screen::width; ++x) s.pixel(x, y) = static_cast<std::uint8_t>((x + 3 * y) % 16);
    return s;
}

// Everything of the screen but its pixels and the changed-picture mark, so that a target can say
// which fields a call may change.
struct Fields {
    std::uint8_t mode, currentColor, backgroundColor;
    screen::PixelPoint lastPoint;
    std::uint8_t cursorRow, cursorColumn, textWindowTop, textWindowBottom, outputColumn;
    friend bool operator==(const Fields&, const Fields&) = default;
};

inline Fields fieldsOf(const screen::Screen& s) {
    return {s.mode,         s.currentColor,  s.backgroundColor,  s.lastPoint,   s.cursorRow,
            s.cursorColumn, s.textWindowTop, s.textWindowBottom, s.outputColumn};
}

inline bool sameScreen(const screen::Screen& a, const screen::Screen& b) {
    return fieldsOf(a) == fieldsOf(b) && a.pixels == b.pixels && a.pictureChanged == b.pictureChanged;
}

}  // namespace fuzzing
