// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Fullscreen as a window manager gives it and where none does: the largest whole scale that
// fills the height, else the picture at fit, and back to the window.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/window/window_fixture.h"

namespace {

using namespace window_testing;

// Fullscreen as a window manager gives it (scripts/test runs openbox on a 1280×1024 screen).
class FullscreenWindow : public KestrelWindow {
protected:
    FullscreenWindow() : KestrelWindow("KESTREL_WM_DISPLAY") {}
};

const KeyStroke altEnter{"Return", {"Alt_L"}};

// On the 1280×1024 screen the largest whole scale, 2, fills 94 % of the height: it is kept, the
// picture centred in black.
TEST_F(FullscreenWindow, AltEnterFillsTheScreenAtTheLargestWholeScaleAndReturns) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1"}, 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press(altEnter);
    expectedScale = 2;
    ASSERT_TRUE(shows(Wait::firstPrompt)) << "in fullscreen";
    press(altEnter);
    expectedScale = 1;
    ASSERT_TRUE(shows(Wait::firstPrompt)) << "back in the window";
    press(keyA);
    EXPECT_TRUE(shows(Wait::patternPrompt)) << "after fullscreen the window still takes the keys";
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

TEST_F(FullscreenWindow, FullscreenOptionShowsAWholeRunInFullscreen) {
    ASSERT_NO_FATAL_FAILURE(launch({"--fullscreen"}, 2));
    for (Wait wait : {Wait::firstPrompt, Wait::patternPrompt, Wait::finalPrompt}) {
        ASSERT_TRUE(shows(wait));
        press(keyA);
    }
    expectCleanEnd();
}

class AltEnterOnABareDesktop : public BareDesktop, public ::testing::WithParamInterface<std::string> {};

// Fullscreen fills the screen even where no window manager does it, and the picture follows the
// window's real size both ways: at fit in fullscreen (2 × 480 rows fill 89 % of 1080), at the
// whole scale 2 in the window, through every stage.
TEST_P(AltEnterOnABareDesktop, TwiceAtEachWaitShowsTheHeadlessPicture) {
    const RendererChoice renderer(GetParam());
    ASSERT_NO_FATAL_FAILURE(launch(std::vector<std::string>{}, 2));
    for (Wait wait : {Wait::firstPrompt, Wait::patternPrompt, Wait::finalPrompt}) {
        ASSERT_TRUE(shows(wait));
        press(altEnter);
        ASSERT_TRUE(showsFit(wait, 1920, 1080)) << "in fullscreen";
        press(altEnter);
        ASSERT_TRUE(shows(wait)) << "back in the window";
        EXPECT_EQ(windowSize(), (std::pair{1280, 960}));
        if (wait == Wait::firstPrompt) {
            x.movePointer(960, 540);
            EXPECT_TRUE(waitUntil([&] { return x.pointerShows() == true; }, 2s)) << "the window hides the pointer";
        }
        press(keyA);
    }
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Renderers, AltEnterOnABareDesktop, ::testing::Values("", "software"),
                         [](const auto& renderer) { return renderer.param.empty() ? "Default" : "Software"; });

// Screens on which no whole scale fills 90 % of the height: fullscreen shows the picture at fit.
struct FitScreen {
    std::string name, size;
    bool managed;
    int width, height;
    std::string renderer;  // empty: SDL's own choice
};

void PrintTo(const FitScreen& screen, std::ostream* out) { *out << screen.name; }

class FullscreenAtFit : public ::testing::WithParamInterface<FitScreen>, protected OwnScreen, public KestrelWindow {
protected:
    FullscreenAtFit() : OwnScreen(GetParam().size, GetParam().managed), KestrelWindow(display, whyNone) {}
};

TEST_P(FullscreenAtFit, AWholeRunFillsTheLargest4To3AreaWithoutThePointer) {
    const FitScreen& screen = GetParam();
    const RendererChoice renderer(screen.renderer);
    ASSERT_NO_FATAL_FAILURE(launch({"--fullscreen"}, std::nullopt));
    for (Wait wait : {Wait::firstPrompt, Wait::patternPrompt, Wait::finalPrompt}) {
        ASSERT_TRUE(showsFit(wait, screen.width, screen.height));
        if (wait == Wait::firstPrompt) {
            x.movePointer(screen.width / 2, screen.height / 2);
            EXPECT_TRUE(waitUntil([&] { return x.pointerShows() == false; }, 2s))
                << "the pointer shows over the picture";
        }
        press(keyA);
    }
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FullscreenAtFit,
    ::testing::Values(FitScreen{"Laptop1366x768", "1366x768", true, 1366, 768, ""},
                      FitScreen{"Laptop1366x768SoftwareRenderer", "1366x768", true, 1366, 768, "software"},
                      FitScreen{"Laptop1600x900WithoutWindowManager", "1600x900", false, 1600, 900, ""},
                      FitScreen{"Desktop600x400WithoutWindowManager", "600x400", false, 600, 400, ""}),
    [](const auto& screen) { return screen.param.name; });

}  // namespace
