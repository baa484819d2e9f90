// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The main level: the prompts, the key waits and the two stages, in their order.
#include "app/program.h"

#include "app/figures.h"
#include "runtime/run_end.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace app {
namespace {

using screen::constantString;
using screen::TextEnding;

constexpr int promptColor = 6;          // brown
constexpr int patternPromptColor = 14;  // yellow

void printAt(int row, int column, std::string_view text, TextEnding ending) {
    screen::Screen& s = screen::runScreen();
    screen::locateCursor(s, row, column);
    screen::printText(s, constantString(text), ending);
}

// The main level's own loop: polls until a key comes, then drops it.
void waitForKey() {
    screen::Screen& s = screen::runScreen();
    while (screen::compareStrings(screen::pollKey(s), screen::emptyString) == screen::Ordering::equal) {
    }
}

void setCorners() {
    cornerA = {0, 0};
    cornerB = {319, 460};
    cornerC = {639, 1};
}

constexpr std::string_view spaces22 = "                      ";
constexpr std::string_view spaces20 = "                    ";

}  // namespace

void runMainLevel() {
    screen::Screen& s = screen::runScreen();
    screen::setGraphicsMode(s, screen::graphicsMode);
    screen::clearScreen(s);

    screen::setColor(s, promptColor);
    printAt(12, 1, "First, just a triangle", TextEnding::lineEnd);
    printAt(13, 1, "Hit any key to start", TextEnding::lineEnd);
    waitForKey();
    printAt(12, 1, spaces22, TextEnding::lineEnd);
    printAt(13, 1, spaces20, TextEnding::lineEnd);

    setCorners();
    subdivideTriangle(cornerA, cornerB, cornerC);

    screen::setColor(s, patternPromptColor);
    printAt(12, 1, "    Now a pattern     ", TextEnding::lineEnd);
    printAt(13, 1, "Hit any key to start", TextEnding::lineEnd);
    waitForKey();
    // The pattern prompt is erased with 20 spaces: its own trailing spaces blank columns 21 and 22.
    printAt(12, 1, spaces20, TextEnding::lineEnd);
    printAt(13, 1, spaces20, TextEnding::lineEnd);

    setCorners();
    fanPattern(cornerA, cornerB, cornerC);
    closingSweep();

    screen::setColor(s, patternPromptColor);
    printAt(16, 32, "HIT ANY KEY TO END", TextEnding::none);
    waitForKey();
    runtime::endProgram();
}

}  // namespace app
