// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The window's scale on a desktop of known size: fit, a whole scale that fits, one lowered to
// the largest that does, and a window whose decorations count.
#include <gtest/gtest.h>

#include <signal.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/window/window_fixture.h"

namespace {

using namespace window_testing;

TEST_F(BareDesktop, ScaleFitFillsTheLargestWindowOfTheDesktop) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "fit"}, std::nullopt));
    EXPECT_TRUE(showsFit(Wait::firstPrompt, 1440, 1080));
    EXPECT_EQ(process->errorOutput(), "");
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// A laptop's desktop under openbox, whose frame adds 25 rows to a window (20 above, 5 below).
class ManagedLaptop : protected OwnScreen, public KestrelWindow {
protected:
    ManagedLaptop() : OwnScreen("1366x768", true), KestrelWindow(display, whyNone) {}
};

std::string describe(const ScreenArea& area) {
    return std::to_string(area.width) + "x" + std::to_string(area.height) + " at (" + std::to_string(area.x) + ", " +
           std::to_string(area.y) + ")";
}

// The frame is known once the window is mapped: then the window is made to fit the desktop with it,
// and fills its height; the picture fills the window at fit.
TEST_F(ManagedLaptop, ScaleFitFitsTheWindowWithItsFrameInTheDesktop) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "fit"}, std::nullopt));
    std::optional<ScreenArea> frame;
    const bool inside = waitUntil(
        [&] {
            frame = x.frameOf(*window);
            return frame && frame->x >= 0 && frame->y >= 0 && frame->x + frame->width <= 1366 &&
                   frame->y + frame->height <= 768;
        },
        pictureTimeout);
    ASSERT_TRUE(frame) << "the window is gone";
    EXPECT_TRUE(inside) << "the window with its frame, " << describe(*frame) << ", runs off the 1366x768 desktop";
    EXPECT_EQ(frame->height, 768) << "the window with its frame should fill the desktop's height";
    const std::optional<std::pair<int, int>> size = windowSize();
    ASSERT_TRUE(size);
    EXPECT_TRUE(showsFit(Wait::firstPrompt, size->first, size->second));
    EXPECT_EQ(process->errorOutput(), "");
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// Maximised, the default window is 749 rows high, where its whole scale 1 fills 64 %: the picture
// goes to fit, as in fullscreen, and back to the whole scale when the window is sized back.
TEST_F(ManagedLaptop, AMaximisedWindowShowsThePictureAtFitAndSizedBackAtItsWholeScale) {
    ASSERT_NO_FATAL_FAILURE(launch(std::vector<std::string>{}, 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    x.setMaximised(*window, true);
    std::optional<std::pair<int, int>> size;
    ASSERT_TRUE(waitUntil(
        [&] {
            size = windowSize();
            return size && size->second > 600;
        },
        pictureTimeout))
        << "the window was not maximised";
    EXPECT_TRUE(showsFit(Wait::firstPrompt, size->first, size->second)) << "maximised";
    x.setMaximised(*window, false);
    ASSERT_TRUE(waitUntil(
        [&] {
            return windowSize() == std::pair{640, 480};
        },
        pictureTimeout))
        << "the window was not sized back";
    EXPECT_TRUE(shows(Wait::firstPrompt)) << "sized back";
    press(keyA);
    EXPECT_TRUE(shows(Wait::patternPrompt)) << "the window still takes the keys";
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// A scale whose window would not fit the desktop is lowered to the largest that does, with a note.
struct ScaleCase {
    std::string name, asked;
    int shown;
    std::string note;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class ScaleOption : public BareDesktop, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleOption, OpensAWindowThatFitsTheDesktop) {
    const ScaleCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", c.asked}, c.shown));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    EXPECT_EQ(windowSize(), (std::pair{640 * c.shown, 480 * c.shown}));
    EXPECT_EQ(process->errorOutput(), c.note);
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Desktop1920x1080, ScaleOption,
    ::testing::Values(
        ScaleCase{"Fits", "2", 2, ""},
        ScaleCase{"OneTooLarge", "3", 2, "kestrel4: --scale 3 does not fit the desktop (1920x1080): scale 2\n"},
        ScaleCase{"Largest", "16", 2, "kestrel4: --scale 16 does not fit the desktop (1920x1080): scale 2\n"}),
    [](const auto& c) { return c.param.name; });

}  // namespace
