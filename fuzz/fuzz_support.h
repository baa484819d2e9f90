// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Shared by the fuzz targets: a screen to start each input from, the screen's state compared field
// by field, and a way to run a service call that may end the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "runtime/run_end.h"
#include "screen/screen.h"
#include "tests/run_helpers.h"

namespace fuzzing {

// A broken promise: say which, and abort so that libFuzzer keeps the input.
inline void require(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

// A fresh run for one input, with the caller's console flags: with either end redirected, an error
// skips the end-of-run prompt, whose pause would dominate each input.
inline void freshRun(runtime::ConsoleFlags console) {
    testing_support::freshRun();
    runtime::runState().console = console;
}

using testing_support::runEndOf;

// A graphics screen whose neighbouring pixels all differ, so that a pixel written in the wrong place
// or colour shows.
inline screen::Screen patternedScreen() {
    screen::Screen s;
    s.mode = screen::graphicsMode;
    for (int y = 0; y < screen::height; ++y)
        for (int x = 0; x < screen::width; ++x) s.pixel(x, y) = static_cast<std::uint8_t>((x + 3 * y) % 16);
    return s;
}

// The screen a service's input starts from: the patterned screen, in a fresh run with both ends of
// the console redirected.
inline screen::Screen& freshPatternedScreen() {
    static const screen::Screen start = patternedScreen();
    static screen::Screen before;
    freshRun({.inputIsConsole = false, .outputIsConsole = false});
    before = start;
    return before;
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
