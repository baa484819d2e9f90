// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The screen's mode, clearing, colours and palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/platform.h"
#include "screen/screen.h"
#include "tests/run_support.h"

namespace {

using testing_support::freshRun;
using testing_support::runEndOf;

// Exercises the mode switch, clearing, colour and palette on a screen object of its own, not the
// program's global one. SetUp leaves the screen in text mode, and a test enters graphics mode
// itself because the switch is one of the things under test. Calls that must be refused run inside
// runEndOf, which gives back the error number; the test then checks that the screen was left as it
// was. A repeated mode switch does nothing, so loops put their starting values back by hand.
class ScreenServices : public ::testing::Test {
protected:
    void SetUp() override {
        freshRun();
        screen = std::make_unique<screen::Screen>();
    }
    void enterGraphicsMode() { screen::setGraphicsMode(*screen, screen::graphicsMode); }
    bool allPixels(std::uint8_t color) const {
        return std::all_of(screen->pixels.begin(), screen->pixels.end(), [&](std::uint8_t p) { return p == color; });
    }
    std::unique_ptr<screen::Screen> screen;
};

TEST_F(ScreenServices, GraphicsModeStartsBlankWithItsDefaults) {
    // Filling the pixels first shows that the mode switch does the blanking; a new screen might
    // already be 0.
    screen->pixels.fill(9);
    enterGraphicsMode();
    EXPECT_EQ(screen->mode, 12);
    EXPECT_TRUE(allPixels(0));
    EXPECT_EQ(screen->currentColor, 15);
    EXPECT_EQ(screen->backgroundColor, 0);
    EXPECT_EQ(screen->lastPoint, (screen::PixelPoint{320, 240}));
    EXPECT_EQ(screen->cursorRow, 1);
    EXPECT_EQ(screen->cursorColumn, 1);
    EXPECT_EQ(screen->textWindowTop, 1);
    // Rows 1 to 29 form the text window, and the thirtieth row lies outside it.
    EXPECT_EQ(screen->textWindowBottom, 29);
    EXPECT_TRUE(runtime::runState().screenInUse);
    EXPECT_TRUE(headless::scriptedRun().displayOpen);
}

TEST_F(ScreenServices, SecondModeSwitchChangesNothing) {
    enterGraphicsMode();
    // The values set here differ from the defaults of the mode, so a second switch that reset one
    // of them would show.
    screen->pixel(5, 7) = 3;
    screen->currentColor = 4;
    screen->lastPoint = {1, 2};
    screen->cursorRow = 9;
    screen->cursorColumn = 33;
    const screen::Screen before = *screen;
    enterGraphicsMode();
    EXPECT_EQ(screen->pixels, before.pixels);
    EXPECT_EQ(screen->currentColor, 4);
    EXPECT_EQ(screen->lastPoint, before.lastPoint);
    EXPECT_EQ(screen->cursorRow, 9);
    EXPECT_EQ(screen->cursorColumn, 33);
}

// The refusal has to come before any state changes: the screen stays in text mode and screenInUse
// stays false, so the end of the run sees no display to close.
TEST_F(ScreenServices, DisplayWithoutTheModeIsIllegalAndStaysInText) {
    headless::scriptedRun().displayAvailable = false;
    EXPECT_EQ(runEndOf([&] { enterGraphicsMode(); }), runtime::illegalFunctionCall);
    EXPECT_EQ(screen->mode, screen::textMode);
    EXPECT_FALSE(runtime::runState().screenInUse);
}

TEST_F(ScreenServices, ModesNotProvidedAreIllegalAndChangeNothing) {
    enterGraphicsMode();
    screen->pixel(1, 1) = 5;
    // Mode 0 is refused as well, so this call cannot lead back to text; the others lie beside 12,
    // below zero and around the limit of a byte.
    for (const int mode : {0, 11, 13, 1, -1, 255, 256}) {
        const screen::Screen before = *screen;
        EXPECT_EQ(runEndOf([&] { screen::setGraphicsMode(*screen, mode); }), runtime::illegalFunctionCall) << mode;
        EXPECT_EQ(screen->pixels, before.pixels) << mode;
        EXPECT_EQ(screen->mode, 12) << mode;
    }
}

TEST_F(ScreenServices, ClearScreenBlanksEverythingAndResetsPointAndCursor) {
    // No option, 0 and 1 must act alike. All of them reset the graphics point and the cursor but
    // keep the drawing colour.
    for (const std::optional<int> option : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{1}}) {
        enterGraphicsMode();
        screen->pixels.fill(7);
        screen->lastPoint = {10, 10};
        screen->cursorRow = 20;
        screen->cursorColumn = 40;
        screen->currentColor = 3;
        screen::clearScreen(*screen, option);
        EXPECT_TRUE(allPixels(0));
        EXPECT_EQ(screen->lastPoint, screen::centrePoint);
        EXPECT_EQ(screen->cursorRow, 1);
        EXPECT_EQ(screen->cursorColumn, 1);
        EXPECT_EQ(screen->currentColor, 3);
    }
}

TEST_F(ScreenServices, ClearScreenOptionTwoClearsOnlyTheTextWindow) {
    enterGraphicsMode();
    screen->pixels.fill(7);
    screen->lastPoint = {10, 10};
    screen->cursorRow = 20;
    screen->cursorColumn = 40;
    screen::clearScreen(*screen, 2);
    // The text window covers 29 rows of 16 pixels, so y 0 to 463 is cleared and y 464 to 479 keeps
    // its 7. One column is enough to find the border between them.
    for (int y = 0; y < screen::height; ++y) ASSERT_EQ(screen->pixel(123, y), y < 464 ? 0 : 7) << "row " << y;
    // Unlike the full clear, option 2 leaves the graphics point where it was and resets only the
    // cursor.
    EXPECT_EQ(screen->lastPoint, (screen::PixelPoint{10, 10}));
    EXPECT_EQ(screen->cursorRow, 1);
    EXPECT_EQ(screen->cursorColumn, 1);
}

TEST_F(ScreenServices, ClearScreenRejectsOtherOptions) {
    enterGraphicsMode();
    screen->pixels.fill(7);
    // The pixels are checked after each refusal, since the option has to be judged before anything
    // is cleared.
    for (const int option : {3, -1, 255}) {
        EXPECT_EQ(runEndOf([&] { screen::clearScreen(*screen, option); }), runtime::illegalFunctionCall);
        EXPECT_TRUE(allPixels(7));
    }
}

TEST_F(ScreenServices, SetColorTakesZeroToFifteenOnly) {
    enterGraphicsMode();
    screen::setColor(*screen, 0);
    EXPECT_EQ(screen->currentColor, 0);
    screen::setColor(*screen, 15);
    EXPECT_EQ(screen->currentColor, 15);
    // Colour 9 is set as a witness: after all the refused calls it must still be current.
    screen::setColor(*screen, 9);
    for (const int color : {16, -1, 255, 32767})
        EXPECT_EQ(runEndOf([&] { screen::setColor(*screen, color); }), runtime::illegalFunctionCall) << color;
    // Here the colour is in range and the refusal comes from the additional argument alone.
    EXPECT_EQ(runEndOf([&] { screen::setColor(*screen, 3, 1); }), runtime::illegalFunctionCall);
    EXPECT_EQ(screen->currentColor, 9);
}

TEST(DefaultPalette, IsTheStandardSixteenWithBrown) {
    // Built from the rule: b3 intensity, b2 red, b1 green, b0 blue; 6 is brown, not dark yellow.
    const std::array<std::uint32_t, 16> expected{0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    EXPECT_EQ(platform::defaultPalette, expected);
}

}  // namespace
