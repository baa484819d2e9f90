// The window's scale on a desktop of known size: fit, a whole scale that fits, and one lowered
// to the largest that does.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <utility>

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
