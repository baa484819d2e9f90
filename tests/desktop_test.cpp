// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The desktop side without SDL: the window's pure decisions with literal values, the options, the
// terminal and the standard streams on real descriptors, the PNG files and the screenshots.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <zlib.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/console.h"
#include "platform/desktop/options.h"
#include "platform/desktop/output_file.h"
#include "platform/desktop/png_encoding.h"
#include "platform/desktop/png_file.h"
#include "platform/desktop/presentation.h"
#include "platform/desktop/printable.h"
#include "platform/desktop/release_stack.h"
#include "platform/desktop/screenshot.h"
#include "tests/case_name.h"
#include "tests/desktop_picture_support.h"

namespace desktop {
// Googletest finds PrintTo through argument-dependent lookup, so both overloads have to stand in
// the namespace of Size and Rectangle. Without them a failed EXPECT_EQ would show these types as
// raw bytes instead of text such as 1280x960+0+32.
void PrintTo(const Size& size, std::ostream* out) { *out << size.width << "x" << size.height; }
void PrintTo(const Rectangle& r, std::ostream* out) { *out << r.width << "x" << r.height << "+" << r.x << "+" << r.y; }
}  // namespace desktop

namespace {

using testing_support::caseName;

using namespace desktop;
using namespace desktop_support;
using namespace std::chrono_literals;

// Sizes -------------------------------------------------------------------------------------------

struct ScaleCase {
    // caseName turns this into the test's name, so it must be unique in its table and made of
    // letters, digits and underscores, as googletest demands of parameter names. The same holds
    // for the name field of the other tables here.
    const char* name;
    Size area;
    int scale;
};

class LargestScale : public testing::TestWithParam<ScaleCase> {};

// The scale is the smaller of the two whole quotients, but at least 1. For 1919x1440 the width
// gives 1919 / 640 = 2 and the height 1440 / 480 = 3, so 2 is expected; 600x400 and even 0x0 still
// give 1.
TEST_P(LargestScale, IsTheLargestWholeScaleThatFits) {
    EXPECT_EQ(largestScaleWithin(GetParam().area), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LargestScale,
    testing::Values(ScaleCase{"ExactlyOnePicture", {640, 480}, 1}, ScaleCase{"SmallerThanThePicture", {600, 400}, 1},
                    ScaleCase{"NoArea", {0, 0}, 1}, ScaleCase{"Xvfb1280x1024", {1280, 1024}, 2},
                    ScaleCase{"FullHdLessAPanel", {1920, 1040}, 2}, ScaleCase{"ExactlyThree", {1920, 1440}, 3},
                    ScaleCase{"OnePixelNarrowOfThree", {1919, 1440}, 2}, ScaleCase{"WideButShort", {4000, 500}, 1},
                    ScaleCase{"TallButNarrow", {700, 3000}, 1}, ScaleCase{"UltraHd", {3840, 2160}, 4}),
    caseName<ScaleCase>);

struct ConversionCase {
    const char* name;
    // `from` and `to` are one extent measured in two units, and `size` is in the unit of `from`.
    // The expected result is size * to / from for width and height separately.
    Size size, from, to, expected;
};

class SizeConversion : public testing::TestWithParam<ConversionCase> {};

// The division rounds up, so that the converted size still covers what was asked for. At one and a
// half, 961 * 480 / 720 = 640.67 must become 641, while 1281 * 640 / 960 is exactly 854 and stays.
// A measurement of 0x0 leaves the size as it is, which also keeps a zero from being a divisor.
TEST_P(SizeConversion, ConvertsAndNeverFallsShort) {
    const ConversionCase& row = GetParam();
    EXPECT_EQ(convertSize(row.size, row.from, row.to), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeConversion,
    testing::Values(ConversionCase{"SameUnits", {1280, 960}, {640, 480}, {640, 480}, {1280, 960}},
                    ConversionCase{"HiDpiToDrawable", {1920, 1080}, {640, 480}, {1280, 960}, {3840, 2160}},
                    ConversionCase{"HiDpiToWindow", {1280, 960}, {1280, 960}, {640, 480}, {640, 480}},
                    ConversionCase{"OneAndAHalfRoundsUp", {1281, 961}, {960, 720}, {640, 480}, {854, 641}},
                    ConversionCase{"NothingMeasuredYet", {640, 480}, {0, 0}, {0, 0}, {640, 480}}),
    caseName<ConversionCase>);

struct PlacementCase {
    const char* name;
    Size drawable;
    Scaling scaling;
    // Written as {{x, y, width, height}, multiple, smoothed}. The multiple is the whole scale that
    // covers the area, rounded up: an area 1440 wide is 2.25 pictures wide and has the multiple 3,
    // one 533 wide has 1. smoothed is true where the area is no whole multiple of the picture.
    Placement expected;
};

// Lets googletest print a row by its name; the fields themselves have no printer as a group.
void PrintTo(const PlacementCase& row, std::ostream* out) { *out << row.name; }

class PicturePlacement : public testing::TestWithParam<PlacementCase> {};

// The three parts are compared one by one, so a failure tells whether the place, the multiple or
// the smoothing is wrong.
TEST_P(PicturePlacement, IsWholeAndCentred) {
    const PlacementCase& row = GetParam();
    const Placement placement = placePicture(row.drawable, row.scaling);
    EXPECT_EQ(placement.area, row.expected.area);
    EXPECT_EQ(placement.multiple, row.expected.multiple);
    EXPECT_EQ(placement.smoothed, row.expected.smoothed);
}

constexpr Scaling fit = Scaling::fit, wholeNearFit = Scaling::wholeNearFit;

// The rows hold wholeNearFit to its limit from both sides: in 1400x1200 the whole scale's 1280 of
// the fitted 1400 columns (91%) is kept, in 1920x1080 its 960 of 1080 lines (89%) is not. Sizes
// round down and the rest is halved: 600x400 fits 400 * 4 / 3 = 533 columns, which start at (600 -
// 533) / 2 = 33.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PicturePlacement,
    testing::Values(
        PlacementCase{"ExactlyThePicture", {640, 480}, wholeNearFit, {{0, 0, 640, 480}, 1, false}},
        PlacementCase{"ExactlyDouble", {1280, 960}, wholeNearFit, {{0, 0, 1280, 960}, 2, false}},
        PlacementCase{"OnePixelShortOfDoubleIsFit", {1279, 959}, wholeNearFit, {{0, 0, 1278, 959}, 2, true}},
        // A bare X server's window was taken for 1920x1080 here while it stayed 1280x960: the
        // place comes from the drawable's size alone.
        PlacementCase{"BackFromFullscreenOnABareServer", {1280, 960}, wholeNearFit, {{0, 0, 1280, 960}, 2, false}},
        PlacementCase{"KeepsAWholeScaleOf94Percent", {1280, 1024}, wholeNearFit, {{0, 32, 1280, 960}, 2, false}},
        PlacementCase{"TallKeepsTheWidthsWholeScale", {1400, 1200}, wholeNearFit, {{60, 120, 1280, 960}, 2, false}},
        PlacementCase{"FullHdIsFit", {1920, 1080}, wholeNearFit, {{240, 0, 1440, 1080}, 3, true}},
        PlacementCase{"Laptop1366x768", {1366, 768}, wholeNearFit, {{171, 0, 1024, 768}, 2, true}},
        PlacementCase{"Portrait", {1080, 1920}, wholeNearFit, {{0, 555, 1080, 810}, 2, true}},
        PlacementCase{"SmallerThanThePicture", {600, 400}, wholeNearFit, {{33, 0, 533, 400}, 1, true}},
        PlacementCase{"FitAtAWholeMultipleNeedsNoLinearStep", {1280, 960}, fit, {{0, 0, 1280, 960}, 2, false}},
        PlacementCase{"FitInATallWindow", {1000, 1000}, fit, {{0, 125, 1000, 750}, 2, true}}),
    caseName<PlacementCase>);

// The rule's table that the page's test runs too: each size's scale, a whole one or "fit".
struct WholeScaleRow {
    Size drawable;
    // Kept as text, since the column holds either a number or the word "fit"; the test builds the
    // same text from the placement.
    std::string scale;
    std::string why;
};

// Reads one row a line: width, height, scale, and the rest of the line as the reason. A file that
// cannot be opened gives no lines and so no rows, which the caller must check, or its loop would
// pass without testing a thing.
std::vector<WholeScaleRow> wholeScaleRows() {
    std::ifstream table(WHOLE_SCALE_SIZES);
    std::vector<WholeScaleRow> rows;
    for (std::string line; std::getline(table, line);) {
        // Blank lines and lines that begin with # are not rows. The test for an empty line comes
        // first because front() on an empty string is undefined.
        if (line.empty() || line.front() == '#') continue;
        std::istringstream fields(line);
        WholeScaleRow row;
        fields >> row.drawable.width >> row.drawable.height >> row.scale;
        // The blanks before the reason are skipped first, then the whole rest of the line is
        // taken, since the reason has spaces of its own.
        std::getline(fields >> std::ws, row.why);
        rows.push_back(row);
    }
    return rows;
}

TEST(WholeScaleRule, GivesEachSizeOfTheSharedTableItsScale) {
    const std::vector<WholeScaleRow> rows = wholeScaleRows();
    ASSERT_FALSE(rows.empty()) << "no rows in " << WHOLE_SCALE_SIZES;
    for (const WholeScaleRow& row : rows) {
        const Placement placement = placePicture(row.drawable, Scaling::wholeNearFit);
        // Turns a placement into the table's own words. A width that is no multiple of the
        // picture's counts as fit even if smoothed is false, so a wrong flag cannot pass as a
        // whole scale. 1920x1080 gives a width of 1440, and 1440 % 640 = 160, so "fit"; 1280 wide
        // and not smoothed gives "2".
        const std::string shown = placement.smoothed || placement.area.width % pictureSize.width != 0
                                      ? "fit"
                                      : std::to_string(placement.multiple);
        EXPECT_EQ(shown, row.scale) << row.drawable.width << "x" << row.drawable.height << ": " << row.why;
    }
}

struct WindowSizeCase {
    const char* name;
    Size usable;
    // Empty when no scale was asked for. The difference shows in `lowered`: a 600x400 desktop
    // gives 640x480 in both cases, but only a request for 2 counts as lowered.
    std::optional<int> asked;
    bool fit;
    // Written as {size, scale, lowered}. A fitted window has no whole scale, and its scale is 0.
    WindowSize expected;
};

void PrintTo(const WindowSizeCase& row, std::ostream* out) { *out << row.name; }

class WindowSizeOnTheDesktop : public testing::TestWithParam<WindowSizeCase> {};

// A scale that does not fit goes down to the largest that does: 3 needs 1920x1440, so on 1920x1080
// it becomes 2 and is marked as lowered. The result is never below one picture, even where the
// desktop is smaller. A fitted window takes the picture's shape, rounded down: 1040 * 4 / 3 gives
// 1386 columns.
TEST_P(WindowSizeOnTheDesktop, FitsTheUsableArea) {
    const WindowSizeCase& row = GetParam();
    const WindowSize size = windowSizeOn(row.usable, row.asked, row.fit);
    EXPECT_EQ(size.size, row.expected.size);
    EXPECT_EQ(size.scale, row.expected.scale);
    EXPECT_EQ(size.lowered, row.expected.lowered);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowSizeOnTheDesktop,
    testing::Values(WindowSizeCase{"LargestThatFits", {1920, 1040}, std::nullopt, false, {{1280, 960}, 2, false}},
                    WindowSizeCase{"AskedAndFits", {1920, 1040}, 1, false, {{640, 480}, 1, false}},
                    WindowSizeCase{"AskedOneTooLarge", {1920, 1080}, 3, false, {{1280, 960}, 2, true}},
                    WindowSizeCase{"AskedTheLargestOption", {1920, 1080}, 16, false, {{1280, 960}, 2, true}},
                    WindowSizeCase{"SmallDesktop", {600, 400}, std::nullopt, false, {{640, 480}, 1, false}},
                    WindowSizeCase{"SmallDesktopAskedTwo", {600, 400}, 2, false, {{640, 480}, 1, true}},
                    WindowSizeCase{"FitOnALaptop", {1366, 768}, std::nullopt, true, {{1024, 768}, 0, false}},
                    WindowSizeCase{"FitUnderAPanel", {1920, 1040}, std::nullopt, true, {{1386, 1040}, 0, false}}),
    caseName<WindowSizeCase>);

// Times -------------------------------------------------------------------------------------------

TEST(RefreshInterval, ComesFromTheRateAndUnknownIsSixtyHertz) {
    // The interval is in nanoseconds and cut, not rounded: 1,000,000,000 / 60 = 16,666,666.67
    // becomes 16,666,666. A rate of 0 stands for unknown and must not reach the division.
    EXPECT_EQ(refreshInterval(60), Duration(16'666'666));
    EXPECT_EQ(refreshInterval(0), Duration(16'666'666));
    EXPECT_EQ(refreshInterval(144), Duration(6'944'444));
}

// The first argument is now, the second the time of the last pump. The limit belongs to the due
// side: 999 microseconds later is too early, exactly one millisecond later is due.
TEST(PumpDue, AtMostOnceAMillisecond) {
    EXPECT_FALSE(pumpDue(5s, 5s));
    EXPECT_FALSE(pumpDue(5s + 999us, 5s));
    EXPECT_TRUE(pumpDue(5s + 1ms, 5s));
}

// The first argument says that something changed since the previous poll, the second that the
// previous poll found nothing. Both conditions must hold for a wait to begin, so the four calls
// are the whole truth table.
TEST(WaitBegins, OnlyWhenNothingChangedAfterAnEmptyPoll) {
    EXPECT_TRUE(platform::waitBegins(false, true));
    EXPECT_FALSE(platform::waitBegins(true, true));    // drawing between the polls: the triangle stage
    EXPECT_FALSE(platform::waitBegins(false, false));  // the previous poll found a key
    EXPECT_FALSE(platform::waitBegins(true, false));
}

struct PresentCase {
    const char* name;
    // `unshown` means that there is a change not yet on the screen, `waiting` that the program has
    // begun to wait for input. Without the first nothing is due, however long ago the last present
    // was.
    bool unshown, waiting;
    Duration now;
    bool expected;
};

class PresentDue : public testing::TestWithParam<PresentCase> {};

TEST_P(PresentDue, OncePerRefreshWhileDrawingAndAtOnceAtAWait) {
    const PresentCase& row = GetParam();
    // One fixed start for the whole table: the rows' times are read as 10 s and a bit more, so 10
    // s + 17 ms is 17 ms after it.
    constexpr Duration unshownSince = 10s;
    EXPECT_EQ(presentDue(row.unshown, row.waiting, row.now, unshownSince, refreshInterval(60)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Times, PresentDue,
                         testing::Values(PresentCase{"NothingToShow", false, true, 20s, false},
                                         PresentCase{"DrawingWithinARefresh", true, false, 10s + 16ms, false},
                                         PresentCase{"DrawingARefreshLater", true, false, 10s + 17ms, true},
                                         // One refresh at 60 Hz is 16,666,666 ns: due from exactly then.
                                         PresentCase{"DrawingJustShortOfARefresh", true, false, 10s + 16'666'665ns,
                                                     false},
                                         PresentCase{"DrawingExactlyARefresh", true, false, 10s + 16'666'666ns, true},
                                         PresentCase{"WaitRightAfterAPresent", true, true, 10s + 1ms, true}),
                         caseName<PresentCase>);

// With nothing unshown the time plays no part and the idle limit is the answer. Otherwise it is
// what is left of the refresh: 5 ms into 16.67 ms leaves 11.67 ms. At 11 s that remainder would be
// negative, and it is held at zero.
TEST(WaitTimeout, UntilTheNextPresentOrTheIdleLimit) {
    const Duration refresh = refreshInterval(60);
    EXPECT_EQ(waitTimeout(false, 10s, 10s, refresh), idleWaitLimit);
    EXPECT_EQ(waitTimeout(true, 10s + 5ms, 10s, refresh), refresh - 5ms);
    EXPECT_EQ(waitTimeout(true, 11s, 10s, refresh), Duration(0));  // overdue: do not block
}

// Rounding down would end a wait before its time: 16.67 ms would become 16, and the loop would
// wake with the present not yet due. The least result is 1, for a zero duration too, so a caller
// that must not block has to look at the duration itself before it converts.
TEST(TimeoutMilliseconds, RoundsUpToAtLeastOne) {
    EXPECT_EQ(timeoutMilliseconds(Duration(0)), 1);
    EXPECT_EQ(timeoutMilliseconds(1ns), 1);
    EXPECT_EQ(timeoutMilliseconds(1ms), 1);
    EXPECT_EQ(timeoutMilliseconds(1ms + 1ns), 2);
    EXPECT_EQ(timeoutMilliseconds(refreshInterval(60)), 17);
    EXPECT_EQ(timeoutMilliseconds(idleWaitLimit), 100);
}

// A schedule is a start and the number of lines since, and line n is due at start + n seconds /
// rate, worked out from the start each time. At 3 lines a second the third line is due at exactly
// 2 s; adding a cut 333,333,333 ns three times would come out 1 ns short, and the error would grow
// with the run.
TEST(PaceSchedule, KeepsAnAbsoluteScheduleWithoutDrift) {
    PaceSchedule schedule{1s, 0};
    std::vector<Duration> dues;
    for (int line = 0; line < 3; ++line) {
        // The clock moves by 100 ms a line, slower than the 333 ms between lines, so the calls are
        // all early and the due times depend on the schedule alone. The returned schedule has to
        // be passed to the next call, or the line count would stand still.
        const PacedLine next = scheduleNextLine(schedule, 1s + 100ms * line, 3);
        schedule = next.schedule;
        dues.push_back(next.due);
    }
    EXPECT_EQ(dues, (std::vector<Duration>{1s + Duration(333'333'333), 1s + Duration(666'666'666), 2s}));
}

// At 10 lines a second the tenth line after 1 s is due at 2 s. Being early or 200 ms late changes
// nothing about that time; a late line gets a due time in the past, and so the lines after it can
// catch up.
TEST(PaceSchedule, ALateLineWithinTheLimitKeepsTheSchedule) {
    const PacedLine next = scheduleNextLine({1s, 9}, 1s + 200ms, 10);  // due at 2 s, now 0.8 s early
    EXPECT_EQ(next.schedule, (PaceSchedule{1s, 10}));
    EXPECT_EQ(next.due, 2s);
    const PacedLine behind = scheduleNextLine({1s, 9}, 2s + 200ms, 10);  // 200 ms behind: catch up
    EXPECT_EQ(behind.due, 2s);
}

TEST(PaceSchedule, FarBehindStartsAgainFromNow) {
    // After a wait at a prompt the schedule is seconds behind: no burst of lines to catch up.
    const PacedLine next = scheduleNextLine({1s, 5}, 30s, 10);
    EXPECT_EQ(next.schedule, (PaceSchedule{30s, 0}));
    EXPECT_EQ(next.due, 30s);
    const PacedLine following = scheduleNextLine(next.schedule, 30s, 10);
    EXPECT_EQ(following.due, 30s + 100ms);
}

// Options -----------------------------------------------------------------------------------------

using Action = CommandLine::Action;

// These helpers change a default Options, so that a row names just what its arguments should have
// altered, and a new option with a default needs no change here.
Options withScale(int scale) {
    Options options;
    options.scale = scale;
    return options;
}

Options fitScale() {
    Options options;
    options.fitScale = true;
    return options;
}

// Must agree with the arguments of the row "Everything". That row gives them in another order,
// which shows that the order of different options does not matter.
Options everything() {
    Options options;
    options.scale = 3;
    options.fullscreen = true;
    options.linesPerSecond = 60;
    options.screenshotDirectory = "/tmp/shots";
    options.recordingPath = "run.gif";
    options.windowConsole = true;
    return options;
}

Options windowConsole() {
    Options options;
    options.windowConsole = true;
    return options;
}

// The arguments are views of string literals, which live as long as the program; a view of a
// temporary string would dangle by the time the test runs.
struct AcceptedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    Action action;
    Options options;
};

class AcceptedCommandLine : public testing::TestWithParam<AcceptedCase> {};

// The options are compared as a whole, so that an option which should have kept its default shows
// up as well as one that was not set.
TEST_P(AcceptedCommandLine, GivesTheActionAndOptions) {
    const AcceptedCase& row = GetParam();
    const CommandLine command = parseCommandLine(row.arguments);
    EXPECT_EQ(command.action, row.action);
    EXPECT_EQ(command.error, "");
    EXPECT_TRUE(command.options == row.options);
}

// Later scales replace earlier ones, and that goes for a number and "fit" both ways: after "fit"
// then 2 the fitting is off again. For help and version the expected options are the defaults,
// even after --scale 2, and the first of the two decides the action.
INSTANTIATE_TEST_SUITE_P(
    Options, AcceptedCommandLine,
    testing::Values(AcceptedCase{"NoOptions", {}, Action::run, Options()},
                    AcceptedCase{"Scale", {"--scale", "3"}, Action::run, withScale(3)},
                    AcceptedCase{"ScaleWithEquals", {"--scale=16"}, Action::run, withScale(16)},
                    AcceptedCase{"LastScaleWins", {"--scale", "2", "--scale", "4"}, Action::run, withScale(4)},
                    AcceptedCase{"ScaleFit", {"--scale=fit"}, Action::run, fitScale()},
                    AcceptedCase{"ScaleAfterFit", {"--scale", "fit", "--scale", "2"}, Action::run, withScale(2)},
                    AcceptedCase{"FitAfterScale", {"--scale", "2", "--scale", "fit"}, Action::run, fitScale()},
                    AcceptedCase{"Everything",
                                 {"--fullscreen", "--pace", "60", "--screenshot-dir", "/tmp/shots", "--record",
                                  "run.gif", "--window-console", "--scale", "3"},
                                 Action::run,
                                 everything()},
                    AcceptedCase{"WindowConsole", {"--window-console"}, Action::run, windowConsole()},
                    AcceptedCase{"Help", {"--help"}, Action::showHelp, Options()},
                    AcceptedCase{"ShortHelp", {"-h"}, Action::showHelp, Options()},
                    AcceptedCase{"ShortHelpAfterOptions", {"--fullscreen", "-h"}, Action::showHelp, Options()},
                    AcceptedCase{"HelpAfterOptions", {"--scale", "2", "--help"}, Action::showHelp, Options()},
                    AcceptedCase{"Version", {"--version"}, Action::showVersion, Options()},
                    AcceptedCase{"FirstOfHelpAndVersion", {"--version", "-h"}, Action::showVersion, Options()}),
    caseName<AcceptedCase>);

struct RefusedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    // The whole message, with the program's name in front and no line end.
    std::string error;
};

class RefusedCommandLine : public testing::TestWithParam<RefusedCase> {};

// A refusal is an action of its own with a message, so the caller has to look at the action before
// it uses the options.
TEST_P(RefusedCommandLine, SaysWhyInOneLine) {
    const CommandLine command = parseCommandLine(GetParam().arguments);
    EXPECT_EQ(command.action, Action::refuse);
    EXPECT_EQ(command.error, GetParam().error);
}

// Both texts stop before the quoted value, which each row adds in the form in which it should be
// shown, escapes included.
const std::string scaleRange = "kestrel4: option '--scale' needs a whole number from 1 to 16 or 'fit', not ";
const std::string paceRange = "kestrel4: option '--pace' needs a whole number from 1 to 1000000, not ";

// The command line is checked to its end even after --help or --version, so a mistake behind them
// is still refused. An option that needs a value takes the next argument whatever it looks like:
// "--scale --fullscreen" is a wrong scale, not a missing one. Numbers must be digits from end to
// end, and 99999999999, more than 32 bits hold, must be refused and not wrap into the range.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedCommandLine,
    testing::Values(
        RefusedCase{"UnknownOption", {"--bogus"}, "kestrel4: unknown option '--bogus'"},
        RefusedCase{"UnknownBeforeHelp", {"--bogus", "--help"}, "kestrel4: unknown option '--bogus'"},
        RefusedCase{"UnknownWithValue", {"--colour=red"}, "kestrel4: unknown option '--colour'"},
        RefusedCase{"Argument", {"picture.png"}, "kestrel4: unexpected argument 'picture.png'"},
        RefusedCase{"ShortOption", {"-v"}, "kestrel4: unknown option '-v'"},  // -h alone is --help
        RefusedCase{"ShortHelpWithMore", {"-hx"}, "kestrel4: unknown option '-hx'"},
        RefusedCase{"Dash", {"-"}, "kestrel4: unexpected argument '-'"},
        RefusedCase{"HelpWithValue", {"--help=foo"}, "kestrel4: option '--help' takes no value"},
        RefusedCase{"VersionThenArgument", {"--version", "extra"}, "kestrel4: unexpected argument 'extra'"},
        RefusedCase{"HelpThenUnknown", {"--help", "--bogus"}, "kestrel4: unknown option '--bogus'"},
        RefusedCase{"HelpThenWrongValue", {"-h", "--scale", "0"}, scaleRange + "'0'"},
        // Shown escaped: the raw bytes would set the terminal's title and colour.
        RefusedCase{"ControlBytesInAValue",
                    {"--scale", "\x1b]0;TITLE\a\x1b[31m"},
                    scaleRange + "'\\x1b]0;TITLE\\x07\\x1b[31m'"},
        RefusedCase{"ControlBytesInAnOption", {"--\x1b[2J"}, "kestrel4: unknown option '--\\x1b[2J'"},
        RefusedCase{"ScaleWithoutValue", {"--scale"}, "kestrel4: option '--scale' needs a value"},
        RefusedCase{"ScaleZero", {"--scale", "0"}, scaleRange + "'0'"},
        RefusedCase{"ScaleTooLarge", {"--scale", "17"}, scaleRange + "'17'"},
        RefusedCase{"ScaleNegative", {"--scale=-1"}, scaleRange + "'-1'"},
        RefusedCase{"ScalePlusSign", {"--scale", "+2"}, scaleRange + "'+2'"},
        RefusedCase{"ScaleTrailingText", {"--scale", "2x"}, scaleRange + "'2x'"},
        RefusedCase{"ScaleEmpty", {"--scale="}, scaleRange + "''"},
        RefusedCase{"ScaleTakesNextOption", {"--scale", "--fullscreen"}, scaleRange + "'--fullscreen'"},
        RefusedCase{"ScaleFitInCapitals", {"--scale", "FIT"}, scaleRange + "'FIT'"},
        RefusedCase{"PaceZero", {"--pace", "0"}, paceRange + "'0'"},
        RefusedCase{"PaceTooFast", {"--pace", "1000001"}, paceRange + "'1000001'"},
        RefusedCase{"PaceOverflow", {"--pace", "99999999999"}, paceRange + "'99999999999'"},
        RefusedCase{"FullscreenWithValue", {"--fullscreen=yes"}, "kestrel4: option '--fullscreen' takes no value"},
        RefusedCase{"EmptyScreenshotDirectory",
                    {"--screenshot-dir="},
                    "kestrel4: option '--screenshot-dir' needs a directory"},
        RefusedCase{"EmptyRecordingFile", {"--record="}, "kestrel4: option '--record' needs a file"}),
    caseName<RefusedCase>);

struct PrintableCase {
    const char* name;
    // A view and not a C string, since a text may hold a zero byte: the row "ZeroByte" is three
    // bytes long because of its sv suffix.
    std::string_view text;
    std::string shown;
};

class PrintableText : public testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableText, EscapesWhatATerminalWouldObey) {
    EXPECT_EQ(printable(GetParam().text), GetParam().shown);
    // Escaping a second time must change nothing, as a message may pass through here more than
    // once. It follows that a backslash is left alone, so a text that really contains the
    // characters \x1b looks the same as an escaped ESC.
    EXPECT_EQ(printable(GetParam().shown), GetParam().shown) << "escaped twice reads differently";
}

using namespace std::string_view_literals;

// Valid UTF-8 is kept, and what is not valid is escaped byte by byte: C0 AF is a slash in two
// bytes, ED A0 80 the surrogate D800, F4 90 80 80 one past 10FFFF, E2 82 a three-byte character
// without its end. The literal with 9B is split because a hex escape runs on over hex digits and
// would take in the 3 and the 1.
INSTANTIATE_TEST_SUITE_P(Messages, PrintableText,
                         testing::Values(PrintableCase{"PlainText", "shots/a b", "shots/a b"},
                                         PrintableCase{"TitleAndColour", "\x1b]0;TITLE\a\x1b[31m",
                                                       "\\x1b]0;TITLE\\x07\\x1b[31m"},
                                         PrintableCase{"LineEndsTabAndDelete", "a\r\n\t\x7f", "a\\x0d\\x0a\\x09\\x7f"},
                                         PrintableCase{"ZeroByte", "a\0b"sv, "a\\x00b"},
                                         PrintableCase{"Utf8Kept", "Bilder/\u00dcber/\u5199\u771f/\U0001f600",
                                                       "Bilder/\u00dcber/\u5199\u771f/\U0001f600"},
                                         // U+009B is the one-character ESC [ of terminals that take C1 controls.
                                         PrintableCase{"C1ControlInUtf8",
                                                       "\xc2\x9b"
                                                       "31m",
                                                       "\\xc2\\x9b31m"},
                                         PrintableCase{"NoUtf8", "\xff\xe9t\xe9", "\\xff\\xe9t\\xe9"},
                                         PrintableCase{"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
                                         PrintableCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                                         PrintableCase{"CutShort", "\xe2\x82", "\\xe2\\x82"},
                                         PrintableCase{"BeyondUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                                         // No lead byte: F8 once passed as a 4-byte lead, and with it 9B,
                                         // the CSI of 8-bit terminals.
                                         PrintableCase{"LeadByteF8AndCsi", "\xf8\x9b\x80\x80", "\\xf8\\x9b\\x80\\x80"}),
                         caseName<PrintableCase>);

TEST(Usage, NamesEveryOptionAndTheHotkeys) {
    const std::string usage = usageText();
    for (const char* word :
         {"--scale N", "--scale fit", "--fullscreen", "--pace N", "--screenshot-dir DIR", "--record FILE.gif",
          "--window-console", "-h, --help", "--version", "Alt+Enter", "PrintScreen", "Shift+PrintScreen"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    // rfind with position 0 can match only at the start, so this tests what the text begins with.
    EXPECT_EQ(versionText().rfind("kestrel4 ", 0), 0u);
    EXPECT_NE(versionText().find("License GPLv2+: GNU GPL version 2 or later"), std::string::npos);
}

// Standard streams and the terminal -----------------------------------------------------------------

// Puts a descriptor in place of standard input or output for one test, and always puts the
// original back.
class StandardDescriptors : public testing::Test {
protected:
    void replace(int standard, int replacement) {
        if (saved[standard] < 0) saved[standard] = ::dup(standard);
        ASSERT_GE(::dup2(replacement, standard), 0);
    }
    // The tests call this themselves before their expectations, so that googletest's messages go
    // to the real output. Setting the slot back to -1 makes a second call harmless, which matters
    // because TearDown calls it again.
    void restore() {
        for (int standard = 0; standard < 2; ++standard) {
            if (saved[standard] < 0) continue;
            ::dup2(saved[standard], standard);
            ::close(saved[standard]);
            saved[standard] = -1;
        }
    }
    // Covers the tests that an ASSERT leaves early; otherwise the tests after them would run with
    // a pipe or a pseudo-terminal as their standard stream.
    void TearDown() override { restore(); }

    // A pseudo-terminal: `controller` writes what the user types into `terminal`.
    bool openPseudoTerminal() {
        // O_NOCTTY on both ends keeps the pseudo-terminal from becoming the test program's
        // controlling terminal, where a typed Ctrl+C or a hang-up would send signals to the tests.
        controller = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The other end cannot be opened until it has been granted and unlocked. On failure the
        // descriptors opened so far stay in the members, and the destructor closes them; the tests
        // then skip instead of failing.
        if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) return false;
        terminal = ::open(::ptsname(controller), O_RDWR | O_NOCTTY);
        return terminal >= 0;
    }
    // Runs after TearDown, so the standard streams are back in place before the two ends are
    // closed.
    ~StandardDescriptors() override {
        for (const int descriptor : {controller, terminal})
            if (descriptor >= 0) ::close(descriptor);
    }

    // One slot each for standard input and standard output; -1 means not replaced.
    std::array<int, 2> saved{-1, -1};
    int controller = -1;
    int terminal = -1;
};

// One byte per look, the rest left in the input for its next reader; a writer that is slow is no
// end, on a non-blocking pipe too; only the writer's close is.
TEST_F(StandardDescriptors, StandardInputIsTakenOneByteAtATimeAndOnlyItsEndEndsIt) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Three bytes, the last one zero, so the length is given and not measured as for a C string.
    ASSERT_EQ(::write(ends[1], "ab\0", 3), 3);
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    // Descriptor 0 shares the open pipe with ends[0], and with it the non-blocking flag set above.
    // After the close below it is the only reading end.
    replace(0, ends[0]);
    ::close(ends[0]);

    const InputLook first = lookAtStandardInput();
    // Stays -1 if the count cannot be read, and the comparison with 2 then fails.
    int left = -1;
    ::ioctl(0, FIONREAD, &left);
    const InputLook second = lookAtStandardInput();
    const InputLook zero = lookAtStandardInput();
    // The three bytes are used up but the writing end is still open: the read has nothing to give
    // and must not be taken for the end. The same look after the close below must report the end,
    // and so must one more after that.
    const InputLook nothingYet = lookAtStandardInput();
    ::close(ends[1]);
    const InputLook end = lookAtStandardInput();
    const InputLook endAgain = lookAtStandardInput();
    const bool isTerminal = standardInputIsTerminal();
    restore();

    EXPECT_TRUE(first.decided && first.byte == 'a');
    EXPECT_EQ(left, 2) << "a look takes one byte, no more";
    EXPECT_TRUE(second.decided && second.byte == 'b');
    EXPECT_TRUE(zero.decided && zero.byte == 0) << "byte 0 is a byte like any other";
    EXPECT_FALSE(nothingYet.decided) << "an empty pipe whose writer is open has not ended";
    EXPECT_TRUE(end.decided && !end.byte);
    EXPECT_TRUE(endAgain.decided && !endAgain.byte);
    EXPECT_FALSE(isTerminal);
}

TEST_F(StandardDescriptors, StandardOutputTakesEveryByteInOrder) {
    // Far more than a pipe holds, so one write call cannot take it whole and the function has to
    // go on from where the last one stopped.
    std::vector<std::uint8_t> output(300'000);  // several times a pipe's capacity: partial writes
    // The pattern repeats after 251 bytes, a prime, and so does not line up with blocks: 4096 %
    // 251 = 80, and a block of that size lost or sent twice shifts what follows by 80 and shows.
    for (std::size_t i = 0; i < output.size(); ++i) output[i] = static_cast<std::uint8_t>(i % 251);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::vector<std::uint8_t> received;
    // The reader has to run beside the writer: with nobody emptying the pipe the write would block
    // for ever once it is full.
    std::thread reader([&] {
        std::array<std::uint8_t, 4096> block;
        for (ssize_t got; (got = ::read(ends[0], block.data(), block.size())) > 0;)
            received.insert(received.end(), block.begin(), block.begin() + got);
    });
    // With the close that follows, descriptor 1 is the last writing end, and restoring it is what
    // ends the reader's loop. A writing end left open would hang the join.
    replace(1, ends[1]);
    ::close(ends[1]);
    writeStandardOutput(output.data(), output.size());
    restore();  // closes the last writing end: the reader meets the end
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(received == output);
}

// In a child process: SIGPIPE would end it before it reaches its own exit code.
[[noreturn]] void writeToAClosedPipe() {
    // Must come before the write, which raises SIGPIPE because the reading end is already closed.
    ignoreBrokenPipes();
    int ends[2];
    if (::pipe(ends) != 0) std::_Exit(1);
    ::close(ends[0]);
    ::dup2(ends[1], 1);
    const std::uint8_t text[] = {'l', 'o', 's', 't'};
    writeStandardOutput(text, sizeof text);
    // Reached only if the write came back. Code 7 stands for success in these child processes
    // because it is unlikely to arise by accident, and _Exit leaves out the destructors and stream
    // flushing that belong to the parent's copy.
    std::_Exit(7);
}

// In a child: standard output a pipe of one page that nobody reads, and a stop signal while the
// write waits for a reader. Before, the write went round its EINTR for ever (the alarm ends it).
[[noreturn]] void writeToAStalledPipeThenStop(int signal) {
    // The exit code tells the outcomes apart: 1 when the pipe could not be set up, 2 when the
    // write came back without a stop request, 7 when it gave up because of the signal. If it
    // hangs, the alarm ends the child by a signal and there is no exit code.
    ReleaseStack releases;
    catchStopSignals(releases);
    int ends[2];
    if (::pipe(ends) != 0 || ::fcntl(ends[1], F_SETPIPE_SZ, 4096) < 0) std::_Exit(1);
    ::dup2(ends[1], 1);
    ::alarm(10);
    // The pause gives the main thread time to fill the pipe and block. The reading end stays open
    // on purpose, since closing it would turn the stall into a broken pipe.
    std::thread stopper([signal] {
        std::this_thread::sleep_for(200ms);
        ::kill(::getpid(), signal);
    });
    // 32 times the 4096 bytes asked for as the pipe's capacity, so the write cannot finish without
    // a reader.
    const std::vector<std::uint8_t> text(128 * 1024, 'x');
    writeStandardOutput(text.data(), text.size());
    stopper.join();
    std::_Exit(stopRequested() ? 7 : 2);
}

// The parameter is the stop signal. Each runs in a child, because the handlers and the alarm
// belong to the whole process.
class StopSignalAtAStalledWrite : public testing::TestWithParam<int> {};

TEST_P(StopSignalAtAStalledWrite, GivesUpTheRestAndTheRunGoesOn) {
    EXPECT_EXIT(writeToAStalledPipeThenStop(GetParam()), testing::ExitedWithCode(7), "");
}

TEST(BrokenPipe, LosesTheTextAndTheProgramGoesOn) { EXPECT_EXIT(writeToAClosedPipe(), testing::ExitedWithCode(7), ""); }

termios modesOf(int descriptor) {
    termios modes{};
    ::tcgetattr(descriptor, &modes);
    return modes;
}

// Compares the four groups of flags and the control characters one by one. A memcmp of the whole
// structures would also compare padding and fields that do not matter here.
bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Waits (up to two seconds) until the terminal is in raw mode, and returns its modes then.
std::optional<termios> awaitRawMode(int terminal) {
    // 2000 tries with a pause of a millisecond. The limit keeps a wait that never switches the
    // terminal from hanging the test.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const termios modes = modesOf(terminal);
        // Canonical mode switched off is taken as the sign of raw mode. It can be seen from here
        // because the modes belong to the terminal, not to the descriptor or process that changed
        // them.
        if ((modes.c_lflag & ICANON) == 0) return modes;
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// Gives -1 when the count cannot be read, which a test that expects 0 does not mistake for an
// empty input.
int bytesWaiting(int descriptor) {
    int count = -1;
    ::ioctl(descriptor, FIONREAD, &count);
    return count;
}

TEST_F(StandardDescriptors, TerminalKeyWaitIsRawWithoutEchoAndRestoresTheTerminal) {
    if (!openPseudoTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    const termios before = modesOf(terminal);
    // The text goes in through the controller and waits in the terminal's input before anything
    // reads it. discardTerminalKeys has to throw it away, or one of its letters would answer the
    // prompt.
    ASSERT_EQ(::write(controller, "typed before", 12), 12);  // typed before the prompt: not the answer
    replace(0, terminal);
    ASSERT_TRUE(standardInputIsTerminal());

    discardTerminalKeys();
    std::optional<termios> during;
    // waitForTerminalKey blocks this thread, so the key must come from another. It is typed only
    // once raw mode is seen: before that the terminal would still treat byte 3 as its interrupt
    // character.
    std::thread user([&] {
        during = awaitRawMode(terminal);
        EXPECT_EQ(::write(controller, "\x03", 1), 1);  // Ctrl+C: an ordinary key here
    });
    waitForTerminalKey();
    // The join comes before `during` is read, as the other thread writes it without a lock.
    user.join();
    const termios after = modesOf(terminal);
    // Counted before the descriptors go back. Zero means that both the early text was thrown away
    // and the one key was taken.
    const int leftOver = bytesWaiting(terminal);
    restore();

    ASSERT_TRUE(during.has_value()) << "the terminal never left canonical mode";
    // ECHO off keeps the key from being shown, ICANON off delivers it without Enter, and ISIG off
    // makes Ctrl+C a byte instead of a signal.
    EXPECT_EQ(during->c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_TRUE(sameModes(before, after));
    EXPECT_EQ(leftOver, 0) << "the early keys were not discarded, or the key was not read";
}

// Adds a signal as the parameter to the fixture with the pseudo-terminal, which also serves the
// tests without parameters.
class StopSignalAtTerminalWait : public StandardDescriptors, public testing::WithParamInterface<int> {};

TEST_P(StopSignalAtTerminalWait, EndsTheWaitWithTheTerminalRestored) {
    if (!openPseudoTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    const termios before = modesOf(terminal);
    replace(0, terminal);
    // Tells a wait that ended by the signal from one where raw mode was never seen and no signal
    // was sent. Atomic, because the other thread sets it.
    std::atomic<bool> signalled = false;
    // May start before the signals are caught: it sends nothing until the terminal is raw, and
    // that happens inside waitForTerminalKey, after catchStopSignals. Sent earlier, the signal
    // would end the whole test program.
    std::thread stopper([&] {
        if (!awaitRawMode(terminal)) return;
        ::kill(::getpid(), GetParam());
        signalled = true;
    });
    ReleaseStack releases;
    catchStopSignals(releases);
    waitForTerminalKey();
    stopper.join();
    const bool stopped = stopRequested();
    // Runs what catchStopSignals has put on the stack, among it giving back the signal's earlier
    // handling, which is checked at the end. It must come after the join, so that no signal can
    // arrive uncaught.
    releases.releaseAll();
    const termios after = modesOf(terminal);
    restore();

    ASSERT_TRUE(signalled) << "the terminal never left canonical mode";
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(sameModes(before, after));
    // With no new action given, sigaction only reports the present handling. SIG_DFL is expected
    // because that is what held before the test.
    struct sigaction disposition {};
    ::sigaction(GetParam(), nullptr, &disposition);
    EXPECT_EQ(disposition.sa_handler, SIG_DFL) << "the signal's own handling was not given back";
}

// The GNU C library's short name without SIG, such as INT or TSTP, which is a valid test name; a
// number alone would say little in the output.
std::string signalName(const testing::TestParamInfo<int>& signal) { return sigabbrev_np(signal.param); }

// In a child of a process group of its own, which a stop signal stops (one of an orphaned group
// it would not), with the pseudo-terminal as standard input: the raw key wait, then exit code 7.
[[noreturn]] void waitForAKeyOn(int terminal) {
    ::setpgid(0, 0);
    ::dup2(terminal, 0);
    // The handlers are set before the wait begins, so that the parent, which sends its signal as
    // soon as it sees raw mode, finds them in place. The alarm ends a child that would otherwise
    // wait for ever for its key.
    ReleaseStack releases;
    catchStopSignals(releases);
    ::alarm(10);
    waitForTerminalKey();
    std::_Exit(7);
}

// The child's next change of state within two seconds: stopped, or ended.
std::optional<int> nextStateOf(pid_t child) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        int status = 0;
        // WUNTRACED makes waitpid report a stopped child as well as an ended one, and WNOHANG lets
        // the loop keep its own time limit. A status that says the child has ended also reaps it,
        // and there is no further state to wait for afterwards.
        if (::waitpid(child, &status, WNOHANG | WUNTRACED) == child) return status;
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// The fault: a stop during the raw wait left the terminal raw, and under dash the shell was unusable
// while the program was stopped.
class SuspendAtTerminalWait : public StandardDescriptors, public testing::WithParamInterface<int> {};

TEST_P(SuspendAtTerminalWait, GivesTheTerminalBackWhileStoppedAndTakesRawModeAgain) {
    if (!openPseudoTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    const termios before = modesOf(terminal);
    const pid_t child = ::fork();
    // The function does not return, so the child never runs the rest of the test.
    if (child == 0) waitForAKeyOn(terminal);
    ASSERT_GT(child, 0);
    const bool rawAtFirst = awaitRawMode(terminal).has_value();
    ::kill(child, GetParam());
    const std::optional<int> stop = nextStateOf(child);
    // Read through the parent's own descriptor while the child stands still. This is what a shell
    // would find after Ctrl+Z.
    const termios whileStopped = modesOf(terminal);
    ::kill(child, SIGCONT);
    // The key is typed only after raw mode is back or the time for it is over, so that it reaches
    // the continued wait as a raw key.
    const bool rawAgain = awaitRawMode(terminal).has_value();
    EXPECT_EQ(::write(controller, "k", 1), 1);
    const std::optional<int> end = nextStateOf(child);
    // A child that is still running or has stopped again is killed here, and the expectations come
    // after it: an ASSERT that fails earlier would leave the child behind.
    if (!end || WIFSTOPPED(*end)) ::kill(child, SIGKILL);

    ASSERT_TRUE(rawAtFirst) << "the terminal never left canonical mode";
    ASSERT_TRUE(stop && WIFSTOPPED(*stop) && WSTOPSIG(*stop) == GetParam()) << "the signal did not stop the child";
    EXPECT_TRUE(sameModes(before, whileStopped)) << "the terminal stayed raw while the process was stopped";
    EXPECT_TRUE(rawAgain) << "no raw mode again after SIGCONT";
    EXPECT_TRUE(end && WIFEXITED(*end) && WEXITSTATUS(*end) == 7) << "the key did not end the wait";
    EXPECT_TRUE(sameModes(before, modesOf(terminal)));
}

// The three stop signals of job control that a process can catch; SIGSTOP cannot be caught, so
// nothing could give the terminal back before it.
INSTANTIATE_TEST_SUITE_P(Terminal, SuspendAtTerminalWait, testing::Values(SIGTSTP, SIGTTIN, SIGTTOU), signalName);

INSTANTIATE_TEST_SUITE_P(Terminal, StopSignalAtTerminalWait, testing::Values(SIGINT, SIGTERM, SIGHUP), signalName);
INSTANTIATE_TEST_SUITE_P(Streams, StopSignalAtAStalledWrite, testing::Values(SIGINT, SIGTERM, SIGHUP), signalName);

// Output files ------------------------------------------------------------------------------------

std::string contentsOf(const std::string& path) {
    // A file that cannot be opened reads as empty, so a comparison with the expected text fails
    // and needs no error of its own.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Writes straight to the descriptor, past the class's own write. A failed ASSERT here leaves this
// helper only, but the test is marked as failed.
void writeText(const OutputFile& file, std::string_view text) {
    ASSERT_EQ(::write(file.descriptor(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// Sorted, because a directory is listed in no fixed order. Names that begin with a dot are listed
// too, so a hidden file left behind shows up in the comparisons.
std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The name for a number, passed to createFirstFree, which starts its count at 1.
std::string numbered(int number) { return "out-" + std::to_string(number); }

// A folder that another user can write to: their file at "victim", their links wherever they like.
class SharedFolder : public testing::Test {
protected:
    // The text of this file is the proof in these tests: a write that followed a link would change
    // it.
    void SetUp() override { std::ofstream(folder.file("victim")) << "someone else's"; }
    void putLink(const std::string& name) {
        ASSERT_EQ(::symlink(folder.file("victim").c_str(), folder.file(name).c_str()), 0);
    }
    std::string victim() const { return contentsOf(folder.file("victim")); }

    TemporaryDirectory folder;
};

TEST_F(SharedFolder, ANewFileSkipsTakenNamesAndLinks) {
    std::ofstream(folder.file("out-1")) << "taken";
    putLink("out-2");
    // out-1 is a file and out-2 a link, so the third name is the first free one. A link counts as
    // taken whatever it leads to; opening it would write into the victim.
    OutputFile file = OutputFile::createFirstFree(folder.path(), numbered, 9);
    ASSERT_TRUE(file.isOpen()) << std::strerror(file.error());
    EXPECT_EQ(file.path(), folder.file("out-3"));
    writeText(file, "new");
    // keep makes the file permanent; without it the destructor removes the file again, as the next
    // test shows.
    EXPECT_TRUE(file.keep());
    EXPECT_EQ(contentsOf(folder.file("out-3")), "new");
    EXPECT_EQ(contentsOf(folder.file("out-1")), "taken");
    EXPECT_EQ(victim(), "someone else's");
}

TEST_F(SharedFolder, ANewFileNotKeptIsRemoved) {
    { const OutputFile file = OutputFile::createFirstFree(folder.path(), numbered, 9); }
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"victim"}));
}

// The fault of a writer that removed its path on failure: whatever had been put there by then went.
TEST_F(SharedFolder, AFailedFileLeavesWhatWasPutAtItsName) {
    {
        const OutputFile file = OutputFile::createFirstFree(folder.path(), numbered, 9);
        ASSERT_TRUE(file.isOpen());
        writeText(file, "half");
        putLink("link");
        // rename puts the link over out-1 in one step while the file is still open, so the name
        // now leads to something that the object did not make. Its destructor at the end of the
        // block has to notice this and leave the name alone.
        ASSERT_EQ(::rename(folder.file("link").c_str(), folder.file("out-1").c_str()), 0);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("out-1")));
    EXPECT_EQ(victim(), "someone else's");
}

TEST_F(SharedFolder, EveryNameTakenSaysSoAndNamesTheLast) {
    for (const int number : {1, 2}) std::ofstream(folder.file(numbered(number))) << "taken";
    // The last argument is the highest number tried. With 1 and 2 both taken the object is not
    // open, and it still has the path of the last try, for the message.
    const OutputFile file = OutputFile::createFirstFree(folder.path(), numbered, 2);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.error(), EEXIST);
    EXPECT_EQ(file.path(), folder.file("out-2"));
}

TEST_F(SharedFolder, AReplacementReplacesALinkAndNotWhatItPointsTo) {
    putLink("picture.png");
    // The new content is written under another name in the same folder and reaches the path when
    // keep renames it there. Renaming replaces the link itself, so its target is not touched.
    OutputFile file = OutputFile::replacing(folder.file("picture.png"));
    ASSERT_TRUE(file.isOpen()) << std::strerror(file.error());
    writeText(file, "new");
    EXPECT_TRUE(file.keep());
    EXPECT_FALSE(std::filesystem::is_symlink(folder.file("picture.png")));
    EXPECT_EQ(contentsOf(folder.file("picture.png")), "new");
    EXPECT_EQ(victim(), "someone else's");
    // No third name: the temporary one is gone after keep.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"picture.png", "victim"}));
}

TEST_F(SharedFolder, AReplacementNotKeptLeavesTheOldFileWhole) {
    std::ofstream(folder.file("picture.png")) << "old";
    {
        const OutputFile file = OutputFile::replacing(folder.file("picture.png"));
        writeText(file, "half");
    }
    // Until keep is called the path still has the old content, and dropping the object takes away
    // the unfinished file alone.
    EXPECT_EQ(contentsOf(folder.file("picture.png")), "old");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"picture.png", "victim"}));
}

// Neither way of making a file creates its folder. The objects come back not open, with the
// system's error code for the message.
TEST(OutputFile, AMissingFolderSaysWhy) {
    const TemporaryDirectory directory;
    EXPECT_EQ(OutputFile::replacing(directory.file("missing/picture.png")).error(), ENOENT);
    EXPECT_EQ(OutputFile::createFirstFree(directory.file("missing"), numbered, 9).error(), ENOENT);
}

// PNG files ---------------------------------------------------------------------------------------

// Rows of tiny pictures packed by hand: the filter byte, the left pixel in the high nibble, an
// odd width's last nibble zero, an index above 15 taken as index & 15.
struct PackedCase {
    const char* name;
    int width, height;
    // One byte a pixel, row after row without padding, width * height in number.
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> rows;
};

void PrintTo(const PackedCase& c, std::ostream* out) { *out << c.name; }

class PaletteRows : public testing::TestWithParam<PackedCase> {};

// Each row starts with a filter byte of 0 and then takes (width + 1) / 2 bytes. For the width 3
// the pixels 5, 6, 7 become 0x56 0x70; the next row starts on a byte of its own, so 8 does not
// fill the empty nibble. 0x1F and 0xF3 keep their low halves and give 0xF3.
TEST_P(PaletteRows, PackTwoPixelsAByteAfterEachFilterByte) {
    const PackedCase& c = GetParam();
    EXPECT_EQ(pngfile::paletteRows(c.pixels.data(), c.width, c.height), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PaletteRows,
    testing::Values(PackedCase{"TwoRows", 4, 2, {1, 2, 3, 4, 15, 0, 0, 15}, {0, 0x12, 0x34, 0, 0xF0, 0x0F}},
                    PackedCase{"OddWidthPadsTheLastNibble", 3, 2, {5, 6, 7, 8, 9, 10}, {0, 0x56, 0x70, 0, 0x89, 0xA0}},
                    PackedCase{"OnePixel", 1, 1, {12}, {0, 0xC0}},
                    PackedCase{"IndicesAboveFifteenKeepTheirLowBits", 2, 1, {0x1F, 0xF3}, {0, 0xF3}}),
    caseName<PackedCase>);

TEST(PngCrc, IsTheCrcOfZlib) {
    const std::string check = "123456789";
    const std::vector<std::uint8_t> bytes(check.begin(), check.end());
    EXPECT_EQ(pngfile::crc32(bytes), 0xCBF43926u);  // the check value of CRC-32
    std::vector<std::uint8_t> varied(1000);
    // A pattern that runs through many byte values, compared with zlib's own result, since one
    // known value alone would leave much of a lookup table untested. No bytes at all must give 0.
    for (std::size_t i = 0; i < varied.size(); ++i) varied[i] = static_cast<std::uint8_t>(i * 131 + i / 7);
    EXPECT_EQ(pngfile::crc32(varied), ::crc32(0, varied.data(), static_cast<uInt>(varied.size())));
    EXPECT_EQ(pngfile::crc32({}), 0u);
}

// A picture of odd width, read back by libpng, which checks every chunk's CRC and the zlib stream.
TEST(PngFile, AnOddWidthReadsBackAsItsIndices) {
    const TemporaryDirectory directory;
    // Fifteen different indices for 5 x 3 pixels: a row read from the wrong place, or a padding
    // nibble taken for a pixel, would shift the values and show.
    const std::vector<std::uint8_t> pixels{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    std::string error;
    ASSERT_TRUE(
        pngfile::replacePicture(directory.file("odd.png"), pixels.data(), 5, 3, platform::defaultPalette, error))
        << error;
    const std::optional<pictures::PaletteImage> image = pictures::readPalettePng(directory.file("odd.png"));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 5);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->bitDepth, 4);
    EXPECT_EQ(image->palette, pcPalette());
    EXPECT_EQ(image->indices, pixels);
}

// The bytes depend on nothing but the picture: two writes of one picture are the same file, and
// the chunks come in the order signature, IHDR, PLTE (48 bytes: 16 colours), IDAT, IEND.
TEST(PngFile, IsTheSameBytesEachTimeInItsChunkOrder) {
    const TemporaryDirectory directory;
    const std::vector<std::uint8_t> picture = testPicture();
    std::string error;
    for (const char* name : {"first.png", "second.png"})
        ASSERT_TRUE(
            pngfile::replacePicture(directory.file(name), picture.data(), 640, 480, platform::defaultPalette, error))
            << error;
    const std::string first = contentsOf(directory.file("first.png"));
    // Compares whole files, so anything that varies from write to write, such as a time stored in
    // the file, would fail here.
    EXPECT_EQ(first, contentsOf(directory.file("second.png")));
    // A chunk is 4 bytes of length, 4 of type, its data and 4 of CRC. That makes 8 for the
    // signature, 25 for IHDR with its 13 bytes and 60 for PLTE with its 48. The size is checked
    // first so that the substr calls below stay inside the file.
    ASSERT_GT(first.size(), 8u + 25 + 60);
    EXPECT_EQ(first.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    // The type comes after the signature's 8 bytes and the chunk's 4 bytes of length. IDAT is
    // found the same way at 8 + 25 + 60 + 4 = 97.
    EXPECT_EQ(first.substr(12, 4), "IHDR");
    // The length of 8 is given because the text starts with zero bytes, which would end it at once
    // as a C string; 0x30 is 48.
    EXPECT_EQ(first.substr(8 + 25, 8), std::string("\0\0\0\x30PLTE", 8));
    EXPECT_EQ(first.substr(8 + 25 + 60 + 4, 4), "IDAT");
    // IEND has no data, so the whole chunk is its last 12 bytes, and its CRC is the same in any
    // PNG file.
    EXPECT_EQ(first.substr(first.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
}

// What may stand at the path of a replacement, one row each: a regular file, or a link (replaced,
// never followed) that leads to one or to nothing. Anything else is refused before a new file is
// made: as root, a device at the path was replaced by a regular file, and a FIFO's reader waited
// in vain for any user.
struct ReplacedEntryCase {
    const char* name;
    void (*put)(const std::string& path);  // makes the entry at `path`, and what it leads to beside it
    const char* refusal;                   // nothing: replaced
};

void putFile(const std::string& path) { std::ofstream(path) << "old"; }
void putFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }
void putDevice(const std::string& path) { ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(1, 3)), 0); }
void putDirectory(const std::string& path) { std::filesystem::create_directory(path); }
// Makes the target beside the link as path + "-target", a name that the test uses again to see
// whether the target was changed.
void putLinkTo(const std::string& path, void (*put)(const std::string&)) {
    put(path + "-target");
    ASSERT_EQ(::symlink((path + "-target").c_str(), path.c_str()), 0);
}

constexpr const char* notRegular = "not a regular file, and only a regular file is replaced";

class ReplacedEntry : public testing::TestWithParam<ReplacedEntryCase> {};

TEST_P(ReplacedEntry, IsReplacedOrRefusedBeforeAnythingIsMade) {
    const ReplacedEntryCase& c = GetParam();
    // Making a device node needs root; the other rows run for any user. The row is known by its
    // function pointer.
    if (c.put == putDevice && ::geteuid() != 0) GTEST_SKIP() << "only root makes a device node";
    const TemporaryDirectory folder;
    const std::string path = folder.file("run.gif");
    // An ASSERT inside `put` leaves that function only, so its failure has to be passed on here,
    // or the test would go on without the entry it needs.
    ASSERT_NO_FATAL_FAILURE(c.put(path));
    const std::vector<std::string> before = namesIn(folder.path());
    // lstat looks at the entry itself: for a link that is the link's own inode, not its target's.
    struct stat found {};
    ::lstat(path.c_str(), &found);

    OutputFile file = OutputFile::replacing(path);
    if (c.refusal != nullptr) {
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.reason(), c.refusal);
        // The list was taken after the entry was made, so one more name can only come from
        // `replacing`. The same names are not enough, though: the inode below shows that the entry
        // is the same one and not a new file in its place.
        EXPECT_EQ(namesIn(folder.path()), before) << "a new file was made";
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, found.st_ino) << "the entry was replaced";
        return;
    }
    ASSERT_TRUE(file.isOpen()) << file.reason();
    writeText(file, "new");
    ASSERT_TRUE(file.keep()) << file.reason();
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(contentsOf(path), "new");
    // Of the rows that are replaced, only the link to a file has a target beside it, and that must
    // still have its old text.
    if (std::filesystem::exists(path + "-target")) {
        EXPECT_EQ(contentsOf(path + "-target"), "old");
    }
}

// The lambdas capture nothing and so convert to the plain function pointer in the row. For a link
// the target decides: one that leads to a FIFO or a directory is refused like the thing itself,
// one that leads nowhere is replaced.
INSTANTIATE_TEST_SUITE_P(
    Paths, ReplacedEntry,
    testing::Values(ReplacedEntryCase{"Nothing", [](const std::string&) {}, nullptr},
                    ReplacedEntryCase{"RegularFile", putFile, nullptr},
                    ReplacedEntryCase{"LinkToAFile", [](const std::string& p) { putLinkTo(p, putFile); }, nullptr},
                    ReplacedEntryCase{"LinkToNothing",
                                      [](const std::string& p) { ASSERT_EQ(::symlink("nowhere", p.c_str()), 0); },
                                      nullptr},
                    ReplacedEntryCase{"Fifo", putFifo, notRegular}, ReplacedEntryCase{"Device", putDevice, notRegular},
                    ReplacedEntryCase{"LinkToAFifo", [](const std::string& p) { putLinkTo(p, putFifo); }, notRegular},
                    ReplacedEntryCase{"Directory", putDirectory, "Is a directory"},
                    ReplacedEntryCase{"LinkToADirectory", [](const std::string& p) { putLinkTo(p, putDirectory); },
                                      "Is a directory"}),
    caseName<ReplacedEntryCase>);

// What is put at the path during the run is looked at again before the rename.
TEST_F(SharedFolder, AFifoPutAtThePathMeanwhileStaysAndTheNewFileGoes) {
    // Nothing is at the path yet, so the first check passes and the FIFO can only be found by the
    // second one, in keep.
    OutputFile file = OutputFile::replacing(folder.file("run.gif"));
    ASSERT_TRUE(file.isOpen()) << file.reason();
    writeText(file, "new");
    ASSERT_EQ(::mkfifo(folder.file("run.gif").c_str(), 0644), 0);
    EXPECT_FALSE(file.keep());
    EXPECT_EQ(file.reason(), notRegular);
    EXPECT_EQ(std::filesystem::status(folder.file("run.gif")).type(), std::filesystem::file_type::fifo);
    // A refused keep leaves the FIFO and also clears away the file that was being written.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"run.gif", "victim"}));
}

// In a sticky folder (/tmp) only the file's owner, the folder's and root may replace it: the
// rename at the end failed, and the whole recording was lost. Run as nobody, in a child.
[[noreturn]] void replaceAsNobody(const std::string& path) {
    // The group is changed first, because after setuid the process is no longer root and could not
    // change it. Exit code 1 means that the change of user failed, 2 that the file was not refused
    // or for another reason.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(1);
    const OutputFile file = OutputFile::replacing(path);
    const bool refused = !file.isOpen() && file.reason() == "another user's file, in a folder that keeps it for them";
    std::_Exit(refused ? 7 : 2);
}

TEST(OutputFile, AnotherUsersFileInAStickyFolderIsRefusedAtTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user than the file's owner";
    const TemporaryDirectory folder;
    // The folder is made for its owner alone, so it has to be opened to everybody for the child to
    // get as far as the check. The leading 1 is the sticky bit, without which another user could
    // replace the file.
    ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
    std::ofstream(folder.file("run.gif")) << "root's";
    EXPECT_EXIT(replaceAsNobody(folder.file("run.gif")), testing::ExitedWithCode(7), "");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"run.gif"}));
    EXPECT_EQ(contentsOf(folder.file("run.gif")), "root's");
}

// The new name was the old one and 19 bytes more: from 237 bytes on, "File name too long".
TEST(OutputFile, ANameOfTheLongestLengthIsReplaced) {
    const TemporaryDirectory folder;
    // NAME_MAX bytes is the longest name a folder entry can have, so the temporary name must not
    // be built by adding to this one.
    const std::string path = folder.file(std::string(NAME_MAX, 'n'));
    putFile(path);
    OutputFile file = OutputFile::replacing(path);
    ASSERT_TRUE(file.isOpen()) << file.reason();
    writeText(file, "new");
    EXPECT_TRUE(file.keep()) << file.reason();
    EXPECT_EQ(contentsOf(path), "new");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{std::string(NAME_MAX, 'n')}));
}

// A signal that ends the process while a replacement is written leaves the old file and nothing
// beside it: before, SIGQUIT left a hidden new file in every run, and SIGPIPE in the headless
// program, which does not ignore it. In a child, which it ends.
enum class Catcher { window, headless };

struct EndingSignalCase {
    const char* name;
    Catcher catcher;
    std::vector<int> signals;  // raised in turn
    int endingSignal;          // what ends the child: 0 for exit code 0
};

class EndingSignal : public testing::TestWithParam<EndingSignalCase> {};

TEST_P(EndingSignal, LeavesTheOldFileAndNoNewOne) {
    const EndingSignalCase& c = GetParam();
    const TemporaryDirectory folder;
    putFile(folder.file("run.gif"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGQUIT would otherwise write a core file where the system is set up for it.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ReleaseStack releases;
        // Set up before the file is made, so that there is no moment in which a signal finds an
        // unfinished file and no handler.
        c.catcher == Catcher::window ? catchStopSignals(releases) : endCleanlyOnEverySignal(releases);
        OutputFile file = OutputFile::replacing(folder.file("run.gif"));
        // The write returns 0 or an error code. The file now exists with part of its content, the
        // state that a signal must clean up; exit code 1 means that the test never got that far.
        if (!file.isOpen() || file.write(reinterpret_cast<const std::uint8_t*>("half"), 4) != 0) std::_Exit(1);
        for (const int signal : c.signals) ::raise(signal);
        // Reached only if the signals did not end the child, and not one of the results that the
        // rows accept.
        std::_Exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that cleans up and then ends must still report the right cause: its parent should
    // see the signal itself, not an ordinary exit. The exception is the second stop signal in the
    // window, which ends the program with code 0.
    if (c.endingSignal == 0)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    else
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.endingSignal) << "status " << status;
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"run.gif"}));
    EXPECT_EQ(contentsOf(folder.file("run.gif")), "old");
}

// In the window the first stop signal is a request that the program may act on, so it takes a
// second to end it. The headless program has no such step and ends with the first.
INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignal,
    testing::Values(EndingSignalCase{"SigquitInTheWindow", Catcher::window, {SIGQUIT}, SIGQUIT},
                    EndingSignalCase{"Sigusr1InTheWindow", Catcher::window, {SIGUSR1}, SIGUSR1},
                    EndingSignalCase{"ASecondStopSignalInTheWindow", Catcher::window, {SIGTERM, SIGINT}, 0},
                    EndingSignalCase{"SigtermInTheHeadlessProgram", Catcher::headless, {SIGTERM}, SIGTERM},
                    EndingSignalCase{"SigquitInTheHeadlessProgram", Catcher::headless, {SIGQUIT}, SIGQUIT},
                    EndingSignalCase{"SigpipeInTheHeadlessProgram", Catcher::headless, {SIGPIPE}, SIGPIPE}),
    caseName<EndingSignalCase>);

// Under ulimit -f, SIGXFSZ ended both programs mid-run with the new file left. Caught from the
// default disposition, the write fails with EFBIG instead, as on a full disk.
class FileSizeLimit : public testing::TestWithParam<Catcher> {};

[[noreturn]] void replaceUnderAFileSizeLimit(Catcher catcher, const std::string& path) {
    // An ignored SIGXFSZ, perhaps inherited, would make the write fail with EFBIG without any
    // handler. Starting from the default shows that the catcher does it.
    std::signal(SIGXFSZ, SIG_DFL);
    ReleaseStack releases;
    catcher == Catcher::window ? catchStopSignals(releases) : endCleanlyOnEverySignal(releases);
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Four times the limit. The first 1024 bytes may still be written; it is the attempt to go on
    // that fails with EFBIG, so the error must come through after a partial write too.
    const std::vector<std::uint8_t> bytes(4096, 'x');
    int error = 0;
    {
        OutputFile file = OutputFile::replacing(path);
        // -1 marks a file that could not be opened, which is no error code and so ends in exit
        // code 2.
        error = file.isOpen() ? file.write(bytes.data(), bytes.size()) : -1;
    }  // not kept: removed
    std::_Exit(error == EFBIG ? 7 : 2);
}

TEST_P(FileSizeLimit, FailsTheWriteAndLeavesTheOldFile) {
    const TemporaryDirectory folder;
    putFile(folder.file("run.gif"));
    EXPECT_EXIT(replaceUnderAFileSizeLimit(GetParam(), folder.file("run.gif")), testing::ExitedWithCode(7), "");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"run.gif"}));
    EXPECT_EQ(contentsOf(folder.file("run.gif")), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, FileSizeLimit, testing::Values(Catcher::window, Catcher::headless),
                         [](const auto& c) { return std::string(c.param == Catcher::window ? "Window" : "Headless"); });

// Screenshots -------------------------------------------------------------------------------------

TEST(Screenshot, TakesTheFirstFreeNumberAndNeverOverwrites) {
    const TemporaryDirectory directory;
    // The first name is taken by a file that is not ours, so the screenshot has to go to number 2
    // and leave this text as it is.
    std::ofstream(directory.file("kestrel4-0001.png")) << "someone else's";
    const std::vector<std::uint8_t> picture = testPicture();

    const ScreenshotOutcome outcome = writeScreenshot(directory.path(), picture.data());
    ASSERT_TRUE(outcome.written) << outcome.failure;
    EXPECT_EQ(outcome.path, directory.file("kestrel4-0002.png"));
    expectScreenshotOf(outcome.path, picture, "Screenshot");
    std::ifstream untouched(directory.file("kestrel4-0001.png"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(untouched), {}), "someone else's");
}

// The recording's file is renamed over its path at the end: a screenshot saved under that name
// first was then replaced, after it had been reported as saved.
TEST(Screenshot, NeverTakesTheRecordingsName) {
    const TemporaryDirectory directory;
    // The recording's path is given with a needless "/./" in it, so comparing the two texts would
    // miss that they name the same file. Nothing exists there yet, so the name is passed over
    // because of this argument and not because it is taken.
    const ScreenshotOutcome outcome =
        writeScreenshot(directory.path(), testPicture().data(), directory.path() + "/./kestrel4-0001.png");
    ASSERT_TRUE(outcome.written) << outcome.failure;
    EXPECT_EQ(outcome.path, directory.file("kestrel4-0002.png"));
    EXPECT_EQ(namesIn(directory.path()), (std::vector<std::string>{"kestrel4-0002.png"}));
}

// What happened to `name` in a watched folder, in order: IN_OPEN, IN_CLOSE_WRITE, ...
std::vector<std::uint32_t> eventsOf(int watcher, const std::string& name) {
    std::vector<std::uint32_t> masks;
    // The records are read in place as inotify_event, so the buffer must have that type's
    // alignment.
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = ::read(watcher, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // An event about the watched folder itself has no name and a length of 0, and is left
            // out.
            if (event->len > 0 && event->name == name) masks.push_back(event->mask);
            // Records differ in length: the fixed part is followed by `len` bytes of name with its
            // padding, and the next one starts after those.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return masks;
}

// The fault of a writer that closed the name it had taken and opened it again by name: a link that
// another user renamed over the name in that gap received the picture. The name is opened once,
// when it is created, and written through that descriptor.
TEST(Screenshot, TheNameIsOpenedOnlyToCreateIt) {
    const TemporaryDirectory directory;
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // Set before the screenshot is written, as only what happens after this call is reported. The
    // folder is watched, not the file, because the file does not exist yet.
    ASSERT_GE(::inotify_add_watch(watcher, directory.path().c_str(), IN_OPEN | IN_CLOSE_WRITE), 0);
    const ScreenshotOutcome outcome = writeScreenshot(directory.path(), testPicture().data());
    const std::vector<std::uint32_t> events = eventsOf(watcher, "kestrel4-0001.png");
    ::close(watcher);
    EXPECT_TRUE(outcome.written) << outcome.failure;
    // A second IN_OPEN here would mean that the name had been looked up again after it was
    // created.
    EXPECT_EQ(events, (std::vector<std::uint32_t>{IN_OPEN, IN_CLOSE_WRITE}));
}

// A launcher's current directory means nothing to its user: the note names the whole path.
TEST(Screenshot, IsNamedByItsAbsolutePath) {
    const TemporaryDirectory directory;
    const std::filesystem::path before = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is put back right after the call
    // and before the first ASSERT, which could leave the test while it still points into a folder
    // about to be removed.
    std::filesystem::current_path(directory.path());
    const ScreenshotOutcome outcome = writeScreenshot(".", testPicture().data());
    std::filesystem::current_path(before);
    ASSERT_TRUE(outcome.written) << outcome.failure;
    // canonical resolves links on the way, since the system reports the current directory without
    // them and the temporary folder's own path may contain one.
    const std::string expected = std::filesystem::canonical(directory.path()) / "kestrel4-0001.png";
    EXPECT_EQ(outcome.path, expected);
    EXPECT_EQ(screenshotNote(outcome), "screenshot saved as " + expected);
}

TEST(Screenshot, ItsNotesShowAPathEscaped) {
    const TemporaryDirectory directory;
    // This folder does not exist, so both functions fail and have to show its name. The raw bytes
    // would clear a terminal's screen.
    const std::string missing = directory.file("\x1b[2J");
    const ScreenshotOutcome outcome = writeScreenshot(missing, testPicture().data());
    EXPECT_EQ(screenshotNote(outcome),
              "screenshot not saved: " + directory.path() + "/\\x1b[2J/kestrel4-0001.png: " + std::strerror(ENOENT));
    EXPECT_EQ(screenshotDirectoryProblem(missing), "kestrel4: no screenshot can be written into '" + directory.path() +
                                                       "/\\x1b[2J': " + std::strerror(ENOENT));
}

TEST(Screenshot, AFailureSaysWhyAndLeavesNoFile) {
    const TemporaryDirectory directory;
    const std::string missing = directory.file("missing");
    const std::vector<std::uint8_t> picture(640 * 480, 6);
    const ScreenshotOutcome outcome = writeScreenshot(missing, picture.data());
    EXPECT_FALSE(outcome.written);
    // The message names the file that was tried, not just the folder, then the system's reason.
    // The folder is not made on the way, as the empty parent shows.
    EXPECT_EQ(outcome.failure, missing + "/kestrel4-0001.png: " + std::strerror(ENOENT));
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

// In a child, whose file size limit (with SIGXFSZ ignored) makes the encoder's writes fail: the
// failure names the cause that the system gave, not only the encoder.
[[noreturn]] void screenshotBeyondTheFileSizeLimit(const std::string& directory) {
    // Ignored, the signal does not end the process, and the write beyond the limit returns EFBIG
    // instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2000, 2000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
    // Noise, which no compression brings under the limit.
    std::vector<std::uint8_t> picture(640 * 480);
    // A fixed start gives the same noise in each run. The top 4 of 32 bits are used, so each pixel
    // is an index from 0 to 15; at two pixels a byte the picture is 153,600 bytes, far beyond the
    // limit of 2000.
    std::uint32_t noise = 1;
    for (std::uint8_t& pixel : picture)
        pixel = static_cast<std::uint8_t>((noise = noise * 1664525u + 1013904223u) >> 28);
    const ScreenshotOutcome outcome = writeScreenshot(directory, picture.data());
    std::fprintf(stderr, "%s\n", outcome.failure.c_str());
    // Code 0 only if the screenshot was reported as failed and nothing was left in the folder. The
    // reason goes to standard error, where EXPECT_EXIT matches it with the pattern.
    std::_Exit(outcome.written || !std::filesystem::is_empty(directory) ? 1 : 0);
}

TEST(Screenshot, AFailedWriteNamesItsCause) {
    const TemporaryDirectory directory;
    EXPECT_EXIT(screenshotBeyondTheFileSizeLimit(directory.path()), testing::ExitedWithCode(0),
                "kestrel4-0001.png: File too large");
}

struct DirectoryCase {
    const char* name;
    const char* path;  // in a fresh directory that holds a file "file" and a directory "shots"
    // The system's reason, which the test puts behind the common start of the message; empty where
    // the folder will do.
    std::optional<std::string> problem;
};

class ScreenshotDirectory : public testing::TestWithParam<DirectoryCase> {};

// The check runs before any picture exists, so a wrong folder is reported at the start. It looks
// at more than whether the path exists: "file" exists, but nothing can be written into it.
TEST_P(ScreenshotDirectory, IsCheckedForAFileToBeWritten) {
    const TemporaryDirectory directory;
    std::ofstream(directory.file("file")) << "x";
    std::filesystem::create_directory(directory.file("shots"));
    const std::string path = directory.file(GetParam().path);
    const std::optional<std::string> problem = screenshotDirectoryProblem(path);
    if (!GetParam().problem) {
        EXPECT_EQ(problem, std::nullopt);
        return;
    }
    EXPECT_EQ(problem, "kestrel4: no screenshot can be written into '" + path + "': " + *GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenshotDirectory,
                         testing::Values(DirectoryCase{"Writable", "shots", std::nullopt},
                                         DirectoryCase{"Missing", "missing", std::strerror(ENOENT)},
                                         DirectoryCase{"AFile", "file", std::strerror(ENOTDIR)},
                                         DirectoryCase{"UnderAFile", "file/shots", std::strerror(ENOTDIR)}),
                         caseName<DirectoryCase>);

// Padded with zeros, so that names sort in the order of their numbers: 0002 comes before 0010,
// where 10 would come before 2.
TEST(Screenshot, NamesHaveFourDigits) {
    EXPECT_EQ(screenshotName(1), "kestrel4-0001.png");
    EXPECT_EQ(screenshotName(9999), "kestrel4-9999.png");
}

}  // namespace
