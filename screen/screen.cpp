// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Mode, clearing and the current colour.
#include "screen/screen.h"

#include <algorithm>

#include "platform/platform.h"
#include "runtime/run_end.h"

namespace screen {
namespace {

// Sets up, clears and colours the one 16-colour picture that drawing and printing share. Setting
// the graphics mode has to come first, because clearing and colour choice both raise an error
// while the screen is in text mode. Each service checks its arguments before it changes the
// screen. Clearing also puts the cursor at the top left of the text window.
void resetTextCursor(Screen& screen) {
    screen.cursorRow = screen.textWindowTop;
    screen.cursorColumn = 1;
}

}  // namespace

Screen& runScreen() {
    static Screen screen;
    return screen;
}

void setGraphicsMode(Screen& screen, int mode, runtime::SourceLocation where) {
    // Asking again for the mode already set keeps the picture, colour, cursor and lastPoint.
    if (mode == graphicsMode && screen.mode == graphicsMode) return;
    // Only the 640×480 16-colour mode is provided (the text mode is the start-up display, which
    // only the end of the run returns to).
    if (mode != graphicsMode) runtime::raiseRunTimeError(runtime::illegalFunctionCall, where);
    // The display is opened before any field changes, so a failure is raised with the screen still
    // as it was.
    if (!platform::openDisplay()) runtime::raiseRunTimeError(runtime::illegalFunctionCall, where);
    runtime::runState().screenInUse = true;
    screen.pixels.fill(0);
    screen.mode = graphicsMode;
    screen.textWindowTop = 1;
    screen.textWindowBottom = 29;
    screen.currentColor = 15;
    screen.backgroundColor = 0;
    screen.lastPoint = centrePoint;
    screen.cursorRow = 1;
    screen.cursorColumn = 1;
    screen.pictureChanged = true;
}

void clearScreen(Screen& screen, std::optional<int> option, runtime::SourceLocation where) {
    const int form = option.value_or(0);
    if (form < 0 || form > 2 || screen.mode != graphicsMode)
        runtime::raiseRunTimeError(runtime::illegalFunctionCall, where);
    if (form == 2) {
        // Rows count from 1 and the bottom one is included: window 1..29 covers pixel rows 0 to
        // 463, leaving row 30 and lastPoint alone.
        const auto first = screen.pixels.begin() + (screen.textWindowTop - 1) * cellHeight * width;
        const auto last = screen.pixels.begin() + screen.textWindowBottom * cellHeight * width;
        std::fill(first, last, std::uint8_t{0});
    } else {
        screen.pixels.fill(screen.backgroundColor);
        screen.lastPoint = centrePoint;
    }
    resetTextCursor(screen);
    screen.pictureChanged = true;
}

void setColor(Screen& screen, int color, std::optional<int> background, runtime::SourceLocation where) {
    // Any background is refused, even 0.
    if (color < 0 || color > 15 || background || screen.mode != graphicsMode)
        runtime::raiseRunTimeError(runtime::illegalFunctionCall, where);
    screen.currentColor = static_cast<std::uint8_t>(color);
}

}  // namespace screen
