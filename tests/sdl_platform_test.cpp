// The SDL platform: its pure decisions with literal values, the options, the terminal and the
// standard streams on real descriptors, and the window glue on SDL's dummy video driver.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include "tests/case_name.h"
#include <png.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/console.h"
#include "platform/sdl/options.h"
#include "platform/sdl/presentation.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/window.h"

namespace platform {
// Tests the SDL side in layers: calculations on sizes, times and options with literal values, then
// real pipes, pseudo-terminals and PNG files, and last a window on the dummy driver. The window
// tests configure before they open, push events into SDL's queue and read the result through
// polls, window state or rendered pixels. A poll's second argument says whether the picture
// changed; an unchanged poll after an empty one begins a wait and shows the picture at once.
// Standard descriptors and the window belong to the whole process, so the fixtures restore or
// close them after a test.
void PrintTo(const KeyEvent& key, std::ostream* out) {
    *out << "(" << int{key.charCode} << ", " << int{key.scanCode} << ")";
}
}  // namespace platform

namespace sdlplatform {
// The test library finds PrintTo by argument-dependent lookup, so it must stand in the namespace
// of the type it prints; elsewhere a failure would show raw bytes.
void PrintTo(const Size& size, std::ostream* out) { *out << size.width << "x" << size.height; }
void PrintTo(const Rectangle& r, std::ostream* out) {
    *out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}
}  // namespace sdlplatform

namespace {

using testing_support::caseName;

using namespace sdlplatform;
using namespace std::chrono_literals;
using platform::KeyEvent;
using Kind = platform::PolledEvent::Kind;


// The colours worked out from the index bits, independently of the platform's table: b3
// intensity, b2 red, b1 green, b0 blue, levels 00/55/AA/FF, and index 6 brown.
std::uint32_t expectedColour(std::uint8_t index) {
    const std::uint32_t intensity = (index & 8) ? 0x55 : 0;
    const std::uint32_t red = ((index & 4) ? 0xAA : 0) + intensity;
    // Brown needs a case of its own because the plain rule would give AAAA00 for index 6; its
    // green is halved to 55, which makes AA5500.
    const std::uint32_t green = index == 6 ? 0x55 : ((index & 2) ? 0xAA : 0) + intensity;
    const std::uint32_t blue = ((index & 1) ? 0xAA : 0) + intensity;
    return red << 16 | green << 8 | blue;
}

// Every colour, in runs of different lengths on every row, so that a shift, a wrong scale or a
// wrong entry shows.
std::vector<std::uint8_t> testPicture() {
    // Row y has runs of 1 + y % 5 pixels and starts at colour y & 15. At y = 4 and x = 12 the run
    // length is 5, so the colour is 12 / 5 + 4 = 6.
    std::vector<std::uint8_t> picture(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            picture[static_cast<std::size_t>(y * 640 + x)] = static_cast<std::uint8_t>((x / (1 + y % 5) + y) & 15);
    return picture;
}

// Writes a binary PPM, which is a short text header and then three bytes per pixel. The stream is
// opened in binary mode so that no byte is changed on the way.
void writePpm(const std::string& path, const std::vector<std::uint32_t>& rgb, Size size) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << size.width << " " << size.height << "\n255\n";
    for (const std::uint32_t colour : rgb) out.put(char(colour >> 16)).put(char(colour >> 8)).put(char(colour));
}

// Compares whole pictures (0xRRGGBB); on a mismatch writes the actual and a diff image beside the
// test and names the first differing pixel.
void expectSamePicture(const std::vector<std::uint32_t>& expected, const std::vector<std::uint32_t>& actual, Size size,
                       const std::string& name) {
    // The sizes must agree before the loop indexes both vectors. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(expected.size(), actual.size());
    std::size_t differing = 0, first = 0;
    std::vector<std::uint32_t> diff(actual.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (expected[i] == actual[i]) continue;
        // The first index gives the position: in a picture 640 wide, index 1285 is (5, 2).
        if (differing++ == 0) first = i;
        // The diff image starts black, so the differing pixels stand out in white.
        diff[i] = 0xFFFFFF;
    }
    if (differing == 0) return;
    writePpm(name + "-actual.ppm", actual, size);
    writePpm(name + "-diff.ppm", diff, size);
    ADD_FAILURE() << differing << " pixels differ; first at (" << first % std::size_t(size.width) << ", "
                  << first / std::size_t(size.width) << "): expected " << std::hex << expected[first] << ", actual "
                  << actual[first] << " (see " << name << "-actual.ppm)";
}

// The picture scaled up by `scale`, through the palette.
std::vector<std::uint32_t> scaledColours(const std::vector<std::uint8_t>& picture, int scale) {
    // Each source pixel becomes a block of scale by scale pixels: at scale 2, the output pixels
    // (2, 0), (3, 0), (2, 1) and (3, 1) all take source pixel (1, 0).
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < 480 * scale; ++y)
        for (int x = 0; x < 640 * scale; ++x)
            colours.push_back(expectedColour(picture[std::size_t((y / scale) * 640 + x / scale)]));
    return colours;
}

// Sizes -------------------------------------------------------------------------------------------

struct ScaleCase {
    const char* name;
    Size area;
    int scale;
};

class LargestScale : public testing::TestWithParam<ScaleCase> {};

// The smaller of the two whole quotients decides, and the result never drops below 1. For
// 3840×2160 they are 3840 / 640 = 6 and 2160 / 480 = 4, so the scale is 4; an area with no size
// still gives 1.
TEST_P(LargestScale, IsTheLargestWholeScaleThatFits) {
    EXPECT_EQ(largestScaleWithin(GetParam().area), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargestScale,
                         testing::Values(ScaleCase{"ExactlyOnePicture", {640, 480}, 1},
                                         ScaleCase{"SmallerThanThePicture", {600, 400}, 1},
                                         ScaleCase{"NoArea", {0, 0}, 1},
                                         ScaleCase{"Xvfb1280x1024", {1280, 1024}, 2},
                                         ScaleCase{"FullHdLessAPanel", {1920, 1040}, 2},
                                         ScaleCase{"ExactlyThree", {1920, 1440}, 3},
                                         ScaleCase{"OnePixelNarrowOfThree", {1919, 1440}, 2},
                                         ScaleCase{"WideButShort", {4000, 500}, 1},
                                         ScaleCase{"TallButNarrow", {700, 3000}, 1},
                                         ScaleCase{"UltraHd", {3840, 2160}, 4}),
                         caseName<ScaleCase>);

struct ConversionCase {
    const char* name;
    Size size, from, to, expected;
};

class SizeConversion : public testing::TestWithParam<ConversionCase> {};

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

struct ViewportCase {
    const char* name;
    Size drawable;
    Rectangle expected;
};

class Viewport : public testing::TestWithParam<ViewportCase> {};

// The picture takes the largest whole scale and half of the remaining space goes before it, cut
// down when odd. For 1279×959 only scale 1 fits, so x is (1279 - 640) / 2 = 319 and y is (959 -
// 480) / 2 = 239.
TEST_P(Viewport, IsAWholeScaleCentred) { EXPECT_EQ(pictureViewport(GetParam().drawable), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Sizes, Viewport,
                         testing::Values(ViewportCase{"ExactlyThePicture", {640, 480}, {0, 0, 640, 480}},
                                         ViewportCase{"ExactlyDouble", {1280, 960}, {0, 0, 1280, 960}},
                                         ViewportCase{"OnePixelShortOfDouble", {1279, 959}, {319, 239, 640, 480}},
                                         ViewportCase{"FullHd", {1920, 1080}, {320, 60, 1280, 960}},
                                         ViewportCase{"XvfbFullscreen", {1280, 1024}, {0, 32, 1280, 960}},
                                         ViewportCase{"Portrait", {800, 1200}, {80, 360, 640, 480}},
                                         ViewportCase{"UltraHd", {3840, 2160}, {640, 120, 2560, 1920}}),
                         caseName<ViewportCase>);

// Times -------------------------------------------------------------------------------------------

TEST(RefreshInterval, ComesFromTheRateAndUnknownIsSixtyHertz) {
    // Durations count nanoseconds, and the division is cut down: 1,000,000,000 / 60 gives
    // 16,666,666. A rate of 0 stands for an unknown one.
    EXPECT_EQ(refreshInterval(60), Duration(16'666'666));
    EXPECT_EQ(refreshInterval(0), Duration(16'666'666));
    EXPECT_EQ(refreshInterval(144), Duration(6'944'444));
}

TEST(PumpDue, AtMostOnceAMillisecond) {
    EXPECT_FALSE(pumpDue(5s, 5s));
    EXPECT_FALSE(pumpDue(5s + 999us, 5s));
    // The limit itself counts as due; 999 microseconds do not.
    EXPECT_TRUE(pumpDue(5s + 1ms, 5s));
}

// A wait takes two polls to recognise: the earlier one found no key, and nothing was drawn before
// this one. Either condition alone also occurs while the program is still working.
TEST(WaitBegins, OnlyWhenNothingChangedAfterAnEmptyPoll) {
    EXPECT_TRUE(waitBegins(false, true));
    EXPECT_FALSE(waitBegins(true, true));    // drawing between the polls: the triangle stage
    EXPECT_FALSE(waitBegins(false, false));  // the previous poll found a key
    EXPECT_FALSE(waitBegins(true, false));
}

struct PresentCase {
    const char* name;
    bool unshown, waiting;
    Duration now;
    bool expected;
};

class PresentDue : public testing::TestWithParam<PresentCase> {};

// While drawing, a changed picture is held until one refresh has passed since the given moment:
// about 16.67 ms at 60 Hz, so 16 ms is too early and 17 ms is due. At a wait it goes out at once,
// because no later drawing would bring it to the screen.
TEST_P(PresentDue, OncePerRefreshWhileDrawingAndAtOnceAtAWait) {
    const PresentCase& row = GetParam();
    constexpr Duration unshownSince = 10s;
    EXPECT_EQ(presentDue(row.unshown, row.waiting, row.now, unshownSince, refreshInterval(60)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Times, PresentDue,
                         testing::Values(PresentCase{"NothingToShow", false, true, 20s, false},
                                         PresentCase{"DrawingWithinARefresh", true, false, 10s + 16ms, false},
                                         PresentCase{"DrawingARefreshLater", true, false, 10s + 17ms, true},
                                         PresentCase{"WaitRightAfterAPresent", true, true, 10s + 1ms, true}),
                         caseName<PresentCase>);

TEST(WaitTimeout, UntilTheNextPresentOrTheIdleLimit) {
    // With nothing to show, only the idle limit bounds the wait. With an unshown picture 5 ms old,
    // what is left of the refresh counts: 16.67 - 5 = 11.67 ms.
    const Duration refresh = refreshInterval(60);
    EXPECT_EQ(waitTimeout(false, 10s, 10s, refresh), idleWaitLimit);
    EXPECT_EQ(waitTimeout(true, 10s + 5ms, 10s, refresh), refresh - 5ms);
    EXPECT_EQ(waitTimeout(true, 11s, 10s, refresh), Duration(0));  // overdue: do not block
}

// Rounding down would wake the wait before the present is due: 16,666,666 ns must become 17 ms,
// not 16. A time of 0 still becomes 1.
TEST(TimeoutMilliseconds, RoundsUpToAtLeastOne) {
    EXPECT_EQ(timeoutMilliseconds(Duration(0)), 1);
    EXPECT_EQ(timeoutMilliseconds(1ns), 1);
    EXPECT_EQ(timeoutMilliseconds(1ms), 1);
    EXPECT_EQ(timeoutMilliseconds(1ms + 1ns), 2);
    EXPECT_EQ(timeoutMilliseconds(refreshInterval(60)), 17);
    EXPECT_EQ(timeoutMilliseconds(idleWaitLimit), 100);
}

// Due times are computed from the start of the schedule and the number of lines, not by adding up
// intervals. At 3 lines a second the third line falls on exactly 2 s, whereas three intervals of
// 333,333,333 ns would end a nanosecond early, and that error would grow with the lines.
TEST(PaceSchedule, KeepsAnAbsoluteScheduleWithoutDrift) {
    PaceSchedule schedule{1s, 0};
    std::vector<Duration> dues;
    for (int line = 0; line < 3; ++line) {
        const PacedLine next = scheduleNextLine(schedule, 1s + 100ms * line, 3);
        schedule = next.schedule;
        dues.push_back(next.due);
    }
    EXPECT_EQ(dues, (std::vector<Duration>{1s + Duration(333'333'333), 1s + Duration(666'666'666), 2s}));
}

TEST(PaceSchedule, ALateLineWithinTheLimitKeepsTheSchedule) {
    // The schedule holds a start and a count of lines done: after 9 lines from 1 s at 10 a second,
    // the tenth is due at 1 s + 10 / 10 s = 2 s.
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

Options withScale(int scale) {
    Options options;
    options.scale = scale;
    return options;
}

// Has to match the arguments of the row Everything below, value by value.
Options everything() {
    Options options;
    options.scale = 3;
    options.fullscreen = true;
    options.linesPerSecond = 60;
    options.screenshotDirectory = "/tmp/shots";
    return options;
}

// The arguments are views into string literals, which live as long as the program, so the table
// may keep them without copying.
struct AcceptedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    Action action;
    Options options;
};

class AcceptedCommandLine : public testing::TestWithParam<AcceptedCase> {};

// An accepted command line must leave the error empty as well as fill in the options.
TEST_P(AcceptedCommandLine, GivesTheActionAndOptions) {
    const AcceptedCase& row = GetParam();
    const CommandLine command = parseCommandLine(row.arguments);
    EXPECT_EQ(command.action, row.action);
    EXPECT_EQ(command.error, "");
    EXPECT_TRUE(command.options == row.options);
}

// A value may follow as the next argument or after an equals sign, and a repeated option replaces
// the earlier value. Help and version give back default options, even when others were read before
// them.
INSTANTIATE_TEST_SUITE_P(
    Options, AcceptedCommandLine,
    testing::Values(AcceptedCase{"NoOptions", {}, Action::run, Options()},
                    AcceptedCase{"Scale", {"--scale", "3"}, Action::run, withScale(3)},
                    AcceptedCase{"ScaleWithEquals", {"--scale=16"}, Action::run, withScale(16)},
                    AcceptedCase{"LastScaleWins", {"--scale", "2", "--scale", "4"}, Action::run, withScale(4)},
                    AcceptedCase{"Everything",
                                 {"--fullscreen", "--pace", "60", "--screenshot-dir", "/tmp/shots", "--scale", "3"},
                                 Action::run, everything()},
                    AcceptedCase{"Help", {"--help"}, Action::showHelp, Options()},
                    AcceptedCase{"HelpAfterOptions", {"--scale", "2", "--help"}, Action::showHelp, Options()},
                    AcceptedCase{"Version", {"--version"}, Action::showVersion, Options()}),
    caseName<AcceptedCase>);

struct RefusedCase {
    const char* name;
    std::vector<std::string_view> arguments;
    std::string error;
};

class RefusedCommandLine : public testing::TestWithParam<RefusedCase> {};

// The text is compared in full, so the wording, the program's name in front and the quoted value
// are all fixed by the table.
TEST_P(RefusedCommandLine, SaysWhyInOneLine) {
    const CommandLine command = parseCommandLine(GetParam().arguments);
    EXPECT_EQ(command.action, Action::refuse);
    EXPECT_EQ(command.error, GetParam().error);
}

const std::string scaleRange = "kestrel4: option '--scale' needs a whole number from 1 to 16, not ";
const std::string paceRange = "kestrel4: option '--pace' needs a whole number from 1 to 1000000, not ";

// Arguments are judged from left to right, so an unknown option before --help is refused. An
// option that needs a value takes the next argument whatever it is, which is why --scale followed
// by --fullscreen complains about the number. A figure too large for a 32-bit integer gets the
// same range message as one just outside the limits.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedCommandLine,
    testing::Values(
        RefusedCase{"UnknownOption", {"--bogus"}, "kestrel4: unknown option '--bogus'"},
        RefusedCase{"UnknownBeforeHelp", {"--bogus", "--help"}, "kestrel4: unknown option '--bogus'"},
        RefusedCase{"UnknownWithValue", {"--colour=red"}, "kestrel4: unknown option '--colour'"},
        RefusedCase{"Argument", {"picture.png"}, "kestrel4: unexpected argument 'picture.png'"},
        RefusedCase{"ShortOption", {"-h"}, "kestrel4: unexpected argument '-h'"},
        RefusedCase{"ScaleWithoutValue", {"--scale"}, "kestrel4: option '--scale' needs a value"},
        RefusedCase{"ScaleZero", {"--scale", "0"}, scaleRange + "'0'"},
        RefusedCase{"ScaleTooLarge", {"--scale", "17"}, scaleRange + "'17'"},
        RefusedCase{"ScaleNegative", {"--scale=-1"}, scaleRange + "'-1'"},
        RefusedCase{"ScalePlusSign", {"--scale", "+2"}, scaleRange + "'+2'"},
        RefusedCase{"ScaleTrailingText", {"--scale", "2x"}, scaleRange + "'2x'"},
        RefusedCase{"ScaleEmpty", {"--scale="}, scaleRange + "''"},
        RefusedCase{"ScaleTakesNextOption", {"--scale", "--fullscreen"}, scaleRange + "'--fullscreen'"},
        RefusedCase{"PaceZero", {"--pace", "0"}, paceRange + "'0'"},
        RefusedCase{"PaceTooFast", {"--pace", "1000001"}, paceRange + "'1000001'"},
        RefusedCase{"PaceOverflow", {"--pace", "99999999999"}, paceRange + "'99999999999'"},
        RefusedCase{"FullscreenWithValue", {"--fullscreen=yes"}, "kestrel4: option '--fullscreen' takes no value"},
        RefusedCase{"EmptyScreenshotDirectory", {"--screenshot-dir="},
                    "kestrel4: option '--screenshot-dir' needs a directory"}),
    caseName<RefusedCase>);

TEST(Usage, NamesEveryOptionAndTheHotkeys) {
    const std::string usage = usageText();
    for (const char* word : {"--scale N", "--fullscreen", "--pace N", "--screenshot-dir DIR", "--help", "--version",
                             "Alt+Enter", "PrintScreen"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    // A search that may start only at position 0 tests for a beginning: the version text must open
    // with the program's name and a space.
    EXPECT_EQ(versionText().rfind("kestrel4 ", 0), 0u);
}

// Standard streams and the terminal -----------------------------------------------------------------

// Puts a descriptor in place of standard input or output for one test, and always puts the
// original back.
class StandardDescriptors : public testing::Test {
protected:
    // The original is duplicated only on the first replacement. A second call for the same stream
    // would otherwise save the replacement, and the real stream would be lost.
    void replace(int standard, int replacement) {
        if (saved[standard] < 0) saved[standard] = ::dup(standard);
        ASSERT_GE(::dup2(replacement, standard), 0);
    }
    // May be called repeatedly: -1 marks a stream that was not replaced or is already back. Tests
    // call it before their checks so that failure messages reach the real output, and TearDown
    // calls it again for tests that left early.
    void restore() {
        for (int standard = 0; standard < 2; ++standard) {
            if (saved[standard] < 0) continue;
            ::dup2(saved[standard], standard);
            ::close(saved[standard]);
            saved[standard] = -1;
        }
    }
    void TearDown() override { restore(); }

    // A pseudo-terminal: `controller` writes what the user types into `terminal`.
    bool openPseudoTerminal() {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // program. The other side can be opened only after grantpt and unlockpt.
        controller = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) return false;
        terminal = ::open(::ptsname(controller), O_RDWR | O_NOCTTY);
        return terminal >= 0;
    }
    // Runs after TearDown has put standard input back, so the terminal is no longer in use there
    // when its own descriptors close.
    ~StandardDescriptors() override {
        for (const int descriptor : {controller, terminal})
            if (descriptor >= 0) ::close(descriptor);
    }

    std::array<int, 2> saved{-1, -1};
    int controller = -1;
    int terminal = -1;
};

TEST_F(StandardDescriptors, StandardInputIsReadInBlocksToItsEnd) {
    // Multiplying by 7 runs through all 256 byte values, including 0 and 255, so a reader that
    // took one of them for the end would stop early.
    std::string input(10'000, '\0');
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 7);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // No one reads yet, so the whole text has to fit into the pipe's buffer or this write would
    // block. The write end is closed next, because the reader meets the end only when no writer is
    // left.
    ASSERT_EQ(::write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(ends[1]);
    replace(0, ends[0]);
    ::close(ends[0]);

    std::string read;
    while (const std::optional<std::uint8_t> byte = readStandardInputByte()) read.push_back(static_cast<char>(*byte));
    // A further read after the end must report the end again and not wait.
    const bool endRepeats = !readStandardInputByte().has_value();
    // This has to be asked before restore, which makes descriptor 0 the real input again.
    const bool isTerminal = standardInputIsTerminal();
    restore();
    EXPECT_EQ(read, input);
    EXPECT_TRUE(endRepeats);
    EXPECT_FALSE(isTerminal);
}

TEST_F(StandardDescriptors, StandardOutputTakesEveryByteInOrder) {
    std::vector<std::uint8_t> output(300'000);  // several times a pipe's capacity: partial writes
    // A period of 251 does not divide the 4096-byte blocks of the reader, so a lost, repeated or
    // exchanged block changes the sequence.
    for (std::size_t i = 0; i < output.size(); ++i) output[i] = static_cast<std::uint8_t>(i % 251);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::vector<std::uint8_t> received;
    // The pipe cannot hold all the output, so a thread must drain it while the main thread writes;
    // without it the write would block for good.
    std::thread reader([&] {
        std::array<std::uint8_t, 4096> block;
        for (ssize_t got; (got = ::read(ends[0], block.data(), block.size())) > 0;)
            received.insert(received.end(), block.begin(), block.begin() + got);
    });
    // Once ends[1] is closed, descriptor 1 is the only writing end, and restoring it is what gives
    // the reader its end of file. The received bytes are looked at only after the join.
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
    ignoreBrokenPipes();
    int ends[2];
    if (::pipe(ends) != 0) std::_Exit(1);
    ::close(ends[0]);
    ::dup2(ends[1], 1);
    const std::uint8_t text[] = {'l', 'o', 's', 't'};
    writeStandardOutput(text, sizeof text);
    // Leaves at once with a code of its own, without exit handlers or flushing. Code 7 proves that
    // the lost write returned; 1 would mean that the pipe could not be made.
    std::_Exit(7);
}

TEST(BrokenPipe, LosesTheTextAndTheProgramGoesOn) {
    EXPECT_EXIT(writeToAClosedPipe(), testing::ExitedWithCode(7), "");
}

termios modesOf(int descriptor) {
    termios modes{};
    ::tcgetattr(descriptor, &modes);
    return modes;
}

// Compares field by field, because the bytes of the whole structure may include padding. Only the
// array of control characters is compared as memory.
bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Waits (up to two seconds) until the terminal is in raw mode, and returns its modes then.
std::optional<termios> awaitRawMode(int terminal) {
    // Polls 2000 times with a millisecond between, and takes a cleared ICANON as the sign of raw
    // mode. The limit keeps a failure from hanging the test, and the empty result lets the caller
    // tell it apart.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const termios modes = modesOf(terminal);
        if ((modes.c_lflag & ICANON) == 0) return modes;
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

int bytesWaiting(int descriptor) {
    // Starts at -1, so a failed query cannot pass for an empty queue.
    int count = -1;
    ::ioctl(descriptor, FIONREAD, &count);
    return count;
}

TEST_F(StandardDescriptors, TerminalKeyWaitIsRawWithoutEchoAndRestoresTheTerminal) {
    if (!openPseudoTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    const termios before = modesOf(terminal);
    ASSERT_EQ(::write(controller, "typed before", 12), 12);  // typed before the prompt: not the answer
    replace(0, terminal);
    ASSERT_TRUE(standardInputIsTerminal());

    // The early text is thrown away by this separate step, as at the end of a run; the wait that
    // follows must therefore block until the thread types.
    discardTerminalKeys();
    std::optional<termios> during;
    // The key is typed from a second thread, since the main one is blocked in the wait. The thread
    // first watches for raw mode, which records the modes during the wait and shows that the key
    // arrives while the wait is under way.
    std::thread user([&] {
        during = awaitRawMode(terminal);
        ::write(controller, "\x03", 1);  // Ctrl+C: an ordinary key here
    });
    waitForTerminalKey();
    user.join();
    const termios after = modesOf(terminal);
    const int leftOver = bytesWaiting(terminal);
    restore();

    ASSERT_TRUE(during.has_value()) << "the terminal never left canonical mode";
    // ISIG has to be off for Ctrl+C to arrive as a byte instead of a signal; ICANON off delivers
    // it without Enter, and ECHO off keeps it from being shown.
    EXPECT_EQ(during->c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_TRUE(sameModes(before, after));
    EXPECT_EQ(leftOver, 0) << "the early keys were not discarded, or the key was not read";
}

class StopSignalAtTerminalWait : public StandardDescriptors, public testing::WithParamInterface<int> {};

TEST_P(StopSignalAtTerminalWait, EndsTheWaitWithTheTerminalRestored) {
    if (!openPseudoTerminal()) GTEST_SKIP() << "no pseudo-terminal on this machine";
    const termios before = modesOf(terminal);
    replace(0, terminal);
    std::atomic<bool> signalled = false;
    // The signal goes to the whole process, and its default action would end the test program. The
    // wait must therefore have its own handling in place by the time raw mode can be seen.
    std::thread stopper([&] {
        if (!awaitRawMode(terminal)) return;
        ::kill(::getpid(), GetParam());
        signalled = true;
    });
    waitForTerminalKey();
    stopper.join();
    const termios after = modesOf(terminal);
    restore();

    ASSERT_TRUE(signalled) << "the terminal never left canonical mode";
    EXPECT_TRUE(sameModes(before, after));
    // Asking for the current action without setting a new one shows that the default is back, so a
    // later signal ends the program in the usual way.
    struct sigaction disposition {};
    ::sigaction(GetParam(), nullptr, &disposition);
    EXPECT_EQ(disposition.sa_handler, SIG_DFL) << "the signal's own handling was not given back";
}

// Gives INT, TERM or HUP, which are allowed in test names.
std::string signalName(const testing::TestParamInfo<int>& signal) { return sigabbrev_np(signal.param); }

INSTANTIATE_TEST_SUITE_P(Terminal, StopSignalAtTerminalWait, testing::Values(SIGINT, SIGTERM, SIGHUP), signalName);

// Screenshots -------------------------------------------------------------------------------------

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        // mkdtemp writes the chosen letters over the six X's, so the pattern must be an array that
        // can be changed, not a literal.
        char pattern[] = "/tmp/kestrel4-test-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    // Removes whatever a test left behind, so screenshots made inside need no clean-up of their
    // own.
    ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The PNG read back with libpng, as 0xRRGGBB.
std::optional<std::vector<std::uint32_t>> readPng(const std::string& path, Size& size) {
    png_image image{};
    // The simplified reading interface of libpng demands the version before the first call. The
    // format is set between the two calls, because it decides both the conversion to three bytes
    // per pixel and the buffer size computed from it.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return std::nullopt;
    size = {static_cast<int>(image.width), static_cast<int>(image.height)};
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        colours.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    return colours;
}

// Screenshots have the picture's own 640×480 pixels, whatever the size of the window, so the
// expected colours are taken at scale 1. Size and readability are asserted first, as the pixel
// comparison builds on them.
void expectScreenshotOf(const std::string& path, const std::vector<std::uint8_t>& picture, const std::string& name) {
    Size size;
    const std::optional<std::vector<std::uint32_t>> colours = readPng(path, size);
    ASSERT_TRUE(colours.has_value()) << path << " is no readable PNG";
    ASSERT_EQ(size, (Size{640, 480}));
    expectSamePicture(scaledColours(picture, 1), *colours, size, name);
}

TEST(Screenshot, TakesTheFirstFreeNumberAndNeverOverwrites) {
    const TemporaryDirectory directory;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // screenshot looks for a free number.
    std::ofstream(directory.file("kestrel4-0001.png")) << "someone else's";
    const std::vector<std::uint8_t> picture = testPicture();

    const ScreenshotOutcome outcome = writeScreenshot(directory.path(), picture.data());
    ASSERT_TRUE(outcome.written) << outcome.failure;
    EXPECT_EQ(outcome.path, directory.file("kestrel4-0002.png"));
    expectScreenshotOf(outcome.path, picture, "Screenshot");
    std::ifstream untouched(directory.file("kestrel4-0001.png"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(untouched), {}), "someone else's");
}

TEST(Screenshot, AFailureSaysWhyAndLeavesNoFile) {
    const TemporaryDirectory directory;
    const std::string missing = directory.file("missing");
    const std::vector<std::uint8_t> picture(640 * 480, 6);
    const ScreenshotOutcome outcome = writeScreenshot(missing, picture.data());
    EXPECT_FALSE(outcome.written);
    // The failure names the first file it tried and gives the system's reason. The missing
    // directory is not created, which the empty parent shows.
    EXPECT_EQ(outcome.failure, missing + "/kestrel4-0001.png: " + std::strerror(ENOENT));
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

TEST(Screenshot, NamesHaveFourDigits) {
    EXPECT_EQ(screenshotName(1), "kestrel4-0001.png");
    EXPECT_EQ(screenshotName(9999), "kestrel4-9999.png");
}

// The window on SDL's dummy driver ----------------------------------------------------------------

Options optionsWith(std::optional<int> scale, std::optional<int> linesPerSecond, const std::string& screenshots) {
    Options options;
    options.scale = scale;
    options.linesPerSecond = linesPerSecond;
    options.screenshotDirectory = screenshots;
    return options;
}

class DummyWindow : public testing::Test {
protected:
    // The driver is chosen through the environment, which SDL reads when its video part starts, so
    // it must be set before opening; the options also have to be in place by then.
    void open(Options options = {}) {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        configureWindow(options);
        ASSERT_TRUE(openWindow());
        ASSERT_NE(openedWindow(), nullptr);
    }
    void TearDown() override { closeWindow(); }

    // A picture drawn, then the polls with which a program begins to wait: it is on the screen.
    void showAtAWait(const std::vector<std::uint8_t>& picture) {
        // The first poll reports a change and finds no key, the second reports none: together they
        // meet waitBegins, and the picture is presented at once. A key still queued would be
        // returned by the first poll and the wait would not begin.
        takeWindowKeyEvent(picture.data(), true);
        takeWindowKeyEvent(picture.data(), false);
    }

    // The program's wait: polls with nothing drawn until something comes. By the second poll the
    // wait has begun and pumped everything pushed before it.
    platform::PolledEvent nextAtAWait() {
        // Gives the event found first, or the empty one after three quiet polls, so a test can
        // also establish that nothing is pending.
        for (int poll = 0; poll < 3; ++poll) {
            const platform::PolledEvent event = takeWindowKeyEvent(blank.data(), false);
            if (event.kind != Kind::nothing) return event;
        }
        return {};
    }

    // Works on its own copy and adds the window's number, which for real events SDL fills in.
    // SDL_PushEvent returns 1 only when the event was queued; 0 means that a filter dropped it.
    void push(SDL_Event event) {
        event.key.windowID = SDL_GetWindowID(openedWindow());
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // SDL reports typing as a key press followed by a separate text event, and the helper pushes
    // them in that order. The press gives the scan code and the text the character; without a
    // text, as for F1, the program sees character code 0.
    void pushKey(SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE, const char* text = nullptr) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.keysym.scancode = scancode;
        down.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        down.key.keysym.mod = modifiers;
        push(down);
        if (text == nullptr) return;
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.windowID = SDL_GetWindowID(openedWindow());
        // One byte less than the field is copied into a zeroed event, so the text keeps its
        // terminating zero.
        std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&typed), 1);
    }

    std::vector<std::uint32_t> readBack(Size& size) {
        SDL_Renderer* renderer = SDL_GetRenderer(openedWindow());
        // Asks the renderer for its size in real pixels, which can differ from the window's units.
        // The row length passed below is four bytes for each of them.
        SDL_GetRendererOutputSize(renderer, &size.width, &size.height);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), size.width * 4), 0);
        // Clears the top byte, which holds alpha and has no counterpart in the expected colours.
        for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
        return pixels;
    }

    const std::vector<std::uint8_t> blank = std::vector<std::uint8_t>(640 * 480, 0);
};

class WindowAtScale : public DummyWindow, public testing::WithParamInterface<int> {};

TEST_P(WindowAtScale, ShowsThePictureThroughThePaletteAtAWholeScale) {
    const int scale = GetParam();
    open(optionsWith(scale, std::nullopt, "."));
    EXPECT_STREQ(SDL_GetWindowTitle(openedWindow()), "KESTREL4");
    // The smallest window allowed is one picture at scale 1, whatever scale it was opened with.
    Size minimum;
    SDL_GetWindowMinimumSize(openedWindow(), &minimum.width, &minimum.height);
    EXPECT_EQ(minimum, (Size{640, 480}));

    const std::vector<std::uint8_t> picture = testPicture();
    showAtAWait(picture);
    Size size;
    const std::vector<std::uint32_t> shown = readBack(size);
    ASSERT_EQ(size, (Size{640 * scale, 480 * scale}));
    expectSamePicture(scaledColours(picture, scale), shown, size, "WindowAtScale" + std::to_string(scale));
}

std::string scaleName(const testing::TestParamInfo<int>& scale) { return "Scale" + std::to_string(scale.param); }

INSTANTIATE_TEST_SUITE_P(Window, WindowAtScale, testing::Values(1, 2), scaleName);

// 1024 / 640 and 768 / 480 both come to 1 in whole numbers.
TEST_F(DummyWindow, StartsAtTheLargestScaleThatFitsTheDesktop) {
    open();  // the dummy desktop is 1024×768: room for scale 1 only
    Size size;
    SDL_GetWindowSize(openedWindow(), &size.width, &size.height);
    EXPECT_EQ(size, (Size{640, 480}));
}

TEST_F(DummyWindow, CloseReleasesEverythingAndMayBeRepeated) {
    open();
    // A closed window leaves no SDL part running, may be closed again, and answers a poll with
    // nothing instead of failing. TearDown depends on the repeated close, as it runs after tests
    // that closed the window themselves.
    closeWindow();
    EXPECT_EQ(openedWindow(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    closeWindow();
    EXPECT_EQ(takeWindowKeyEvent(blank.data(), false).kind, Kind::nothing);
    open();  // and it opens again
}

// Opens without the DummyWindow fixture, since that would choose a driver. The variables are
// removed because an earlier test in the same process may have set SDL_VIDEODRIVER, and the two
// others could lead to a real display.
TEST(NoDisplay, WithoutTheUsersDriverOnlyRealDisplaysCount) {
    if (std::filesystem::exists("/dev/dri")) GTEST_SKIP() << "this machine has a display device for KMSDRM";
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    const bool opened = openWindow();
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened) << "an invisible driver was taken for a display";
    EXPECT_EQ(openedWindow(), nullptr);
    // A failed opening has to undo what it started, so no SDL part may still be initialised. The
    // reason goes to standard error, which is captured only around this call.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_NE(diagnostic.find("kestrel4: no display"), std::string::npos) << diagnostic;
    closeWindow();
}

TEST_F(DummyWindow, KeysReachThePollsInOrder) {
    open();
    pushKey(SDL_SCANCODE_A, KMOD_NONE, "a");
    pushKey(SDL_SCANCODE_F1);
    pushKey(SDL_SCANCODE_B, KMOD_NONE, "b");
    std::vector<KeyEvent> keys;
    // Stops at the first poll round without a key, so a surplus event would appear as an
    // additional key in the comparison.
    for (platform::PolledEvent event; (event = nextAtAWait()).kind == Kind::key;) keys.push_back(event.key);
    EXPECT_EQ(keys, (std::vector<KeyEvent>{{97, 30}, {0, 59}, {98, 48}}));
}

TEST_F(DummyWindow, KeysWaitInTheQueueWhileTheProgramDraws) {
    open();
    pushKey(SDL_SCANCODE_X, KMOD_NONE, "x");
    // Events are pumped at most once a millisecond. Polling straight after the push could fall
    // within the pause after the last pump and miss the key.
    std::this_thread::sleep_for(2ms);  // a pump is due
    // The poll says that something was drawn, so no wait begins and the key has to come through
    // the ordinary pump. The last check shows that it was handed over only once.
    const platform::PolledEvent drawing = takeWindowKeyEvent(blank.data(), true);
    ASSERT_EQ(drawing.kind, Kind::key);
    EXPECT_EQ(drawing.key, (KeyEvent{120, 45}));
    EXPECT_EQ(nextAtAWait().kind, Kind::nothing);
}

TEST_F(DummyWindow, AltEnterTogglesFullscreenAndIsNoKey) {
    open();
    pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    // The A behind the shortcut is the marker: it must be the first key the program sees, and by
    // then the window has already changed to fullscreen.
    pushKey(SDL_SCANCODE_A, KMOD_NONE, "a");
    const platform::PolledEvent first = nextAtAWait();
    EXPECT_EQ(first.kind, Kind::key);
    EXPECT_EQ(first.key, (KeyEvent{97, 30})) << "the toggle must not reach the program";
    EXPECT_NE(SDL_GetWindowFlags(openedWindow()) & SDL_WINDOW_FULLSCREEN, 0u);

    pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    EXPECT_EQ(nextAtAWait().kind, Kind::nothing);
    EXPECT_EQ(SDL_GetWindowFlags(openedWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(DummyWindow, PrintScreenSavesTheShownPictureAndIsNoKey) {
    const TemporaryDirectory directory;
    open(optionsWith(std::nullopt, std::nullopt, directory.path()));
    const std::vector<std::uint8_t> picture = testPicture();
    showAtAWait(picture);

    // Capturing starts after the window is open and the picture shown, so only the two screenshot
    // messages are collected.
    testing::internal::CaptureStderr();
    pushKey(SDL_SCANCODE_PRINTSCREEN);
    pushKey(SDL_SCANCODE_SYSREQ);  // PrintScreen as the evdev-based drivers report it
    // These polls pass the blank picture and report no change, yet the file must show the test
    // picture: a screenshot takes what was last presented, not what the poll brings. The two keys
    // take the numbers 0001 and 0002.
    const platform::PolledEvent event = nextAtAWait();
    const std::string diagnostics = testing::internal::GetCapturedStderr();

    EXPECT_EQ(event.kind, Kind::nothing);
    EXPECT_EQ(diagnostics, "kestrel4: screenshot saved as " + directory.file("kestrel4-0001.png") +
                               "\nkestrel4: screenshot saved as " + directory.file("kestrel4-0002.png") + "\n");
    expectScreenshotOf(directory.file("kestrel4-0001.png"), picture, "PrintScreen");
}

// With Ctrl held, the same key belongs to the program: it arrives with character code 0 and scan
// code 114, and no file is written.
TEST_F(DummyWindow, CtrlPrintScreenIsTheProgramsKey) {
    const TemporaryDirectory directory;
    open(optionsWith(std::nullopt, std::nullopt, directory.path()));
    pushKey(SDL_SCANCODE_PRINTSCREEN, KMOD_LCTRL);
    const platform::PolledEvent event = nextAtAWait();
    EXPECT_EQ(event.kind, Kind::key);
    EXPECT_EQ(event.key, (KeyEvent{0, 114}));
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

// A way of asking the program to stop, as a plain function so that events and signals can share
// one table.
struct QuitCase {
    const char* name;
    void (*ask)();
};

void pushQuit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void pushWindowClose() {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The close event names its window, so this can be pushed only while one is open.
    close.window.windowID = SDL_GetWindowID(openedWindow());
    SDL_PushEvent(&close);
}

// raise returns after the signal has been handled. It needs the window open, because with the
// signal's default action the test program would end here.
void raiseTerminate() { std::raise(SIGTERM); }
void raiseInterrupt() { std::raise(SIGINT); }

class QuitRequest : public DummyWindow, public testing::WithParamInterface<QuitCase> {};

TEST_P(QuitRequest, EndsEveryKindOfWait) {
    // Pacing is switched on so that paceLine has a schedule to break off.
    open(optionsWith(std::nullopt, 1000, "."));
    pushKey(SDL_SCANCODE_A, KMOD_NONE, "a");  // waiting already: the request goes first
    GetParam().ask();
    EXPECT_EQ(nextAtAWait().kind, Kind::quit);
    // The request is a lasting state, not an event used up by the first poll. Drawing, pacing and
    // the wait at the end of a run all have to notice it, whichever comes next.
    EXPECT_EQ(takeWindowKeyEvent(blank.data(), true).kind, Kind::quit) << "the request must stay";
    EXPECT_FALSE(paceLine(blank.data()));
    waitForWindowKey();  // returns, or the test hangs
}

INSTANTIATE_TEST_SUITE_P(Window, QuitRequest,
                         testing::Values(QuitCase{"QuitEvent", pushQuit}, QuitCase{"CloseButton", pushWindowClose},
                                         QuitCase{"Sigterm", raiseTerminate}, QuitCase{"Sigint", raiseInterrupt}),
                         caseName<QuitCase>);

TEST_F(DummyWindow, PacedLinesGoOnAndKeysWaitForThePoll) {
    open(optionsWith(std::nullopt, 1000, "."));
    pushKey(SDL_SCANCODE_Q, KMOD_NONE, "q");
    // At 1000 lines a second this takes about 20 ms, long enough for several pumps. The key they
    // meet must not end the pacing or get lost; it stays for the next poll.
    for (int line = 0; line < 20; ++line) ASSERT_TRUE(paceLine(blank.data()));
    const platform::PolledEvent event = takeWindowKeyEvent(blank.data(), true);
    EXPECT_EQ(event.kind, Kind::key);
    EXPECT_EQ(event.key, (KeyEvent{113, 16}));
}

TEST_F(DummyWindow, TheEndOfRunWaitTakesOnlyAKeyTypedAfterTheDiscard) {
    open();
    pushKey(SDL_SCANCODE_A, KMOD_NONE, "a");
    discardWindowKeys();
    pushKey(SDL_SCANCODE_B, KMOD_NONE, "b");
    waitForWindowKey();
    // If the wait had taken the A, the B would still be queued and this poll would return it.
    EXPECT_EQ(nextAtAWait().kind, Kind::nothing) << "the wait took the discarded key";
}

}  // namespace
