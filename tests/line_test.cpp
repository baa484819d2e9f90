// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Line drawing: the stepping rule, the conversion of end points, clipping with its rounding and
// its overflow rule, the forms with colour, pattern and rectangle, and what bad input may do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "numeric/numbers.h"
#include "runtime/run_trace.h"
#include "screen/line.h"
#include "screen/screen.h"
#include "tests/case_name.h"
#include "tests/line_reference.h"
#include "tests/picture_support.h"
#include "tests/run_support.h"

namespace {

using screen::LinePoint;
using screen::PixelPoint;
using testing_support::caseName;
using testing_support::codeOf;
using testing_support::freshRun;
using testing_support::Picture;
using testing_support::Pixel;
using testing_support::referenceCoordinate;
using testing_support::runEndOf;

using PixelList = std::vector<Pixel>;

LinePoint at(int x, int y) { return LinePoint::integers(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)); }
PixelPoint point(int x, int y) { return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}; }

PixelList sorted(PixelList pixels) {
    std::sort(pixels.begin(), pixels.end());
    return pixels;
}

PixelList row(int y, int fromX, int toX) {
    PixelList pixels;
    for (int x = fromX; x <= toX; ++x) pixels.emplace_back(x, y);
    return pixels;
}

PixelList column(int x, int fromY, int toY) {
    PixelList pixels;
    for (int y = fromY; y <= toY; ++y) pixels.emplace_back(x, y);
    return pixels;
}

PixelList joined(std::initializer_list<PixelList> parts) {
    PixelList all;
    for (const PixelList& part : parts) all.insert(all.end(), part.begin(), part.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// --- Independent references -------------------------------------------------------------------

// The picture a solid line must leave on a blank screen: clipped by the rule, stepped by the
// closed form.
Picture referencePicture(Pixel a, Pixel b, std::uint8_t color) {
    Picture picture = testing_support::blankPicture();
    std::uint16_t solid = 0xFFFF;
    testing_support::drawReferenceSegment(picture, a, b, color, solid);
    return picture;
}

// "(x1, y1)-(x2, y2)", to name a failing line.
template <class Coordinate>
std::string lineName(Coordinate x1, Coordinate y1, Coordinate x2, Coordinate y2) {
    std::ostringstream name;
    name << '(' << x1 << ", " << y1 << ")-(" << x2 << ", " << y2 << ')';
    return name.str();
}

// --- Fixture ----------------------------------------------------------------------------------

constexpr std::uint8_t lineColor = 15;  // currentColor right after the mode is entered

class Lines : public testing_support::GraphicsScreenTest {
protected:
    void TearDown() override { runtime::runTrace = nullptr; }

    void draw(std::optional<LinePoint> a, LinePoint b, int color = -1, int style = -1, int shape = 0) {
        screen::drawLine(*screen, a, b, color, style, shape);
    }
    void clear() {
        screen->pixels.fill(0);
        screen->pictureChanged = false;
    }
    // The pixels that differ from `backdrop`, sorted.
    PixelList pixelsNot(std::uint8_t backdrop) const {
        PixelList pixels;
        for (int x = 0; x < screen::width; ++x)
            for (int y = 0; y < screen::height; ++y)
                if (screen->pixel(x, y) != backdrop) pixels.emplace_back(x, y);
        return pixels;
    }
    PixelList drawnPixels() const { return pixelsNot(0); }
    Picture picture() const { return Picture(screen->pixels.begin(), screen->pixels.end()); }
    // The whole screen against `expected`; the slow report only on a difference.
    ::testing::AssertionResult shows(const Picture& expected, const std::string& name) const {
        if (std::equal(expected.begin(), expected.end(), screen->pixels.begin())) return ::testing::AssertionSuccess();
        return pictures::picturesEqual(expected, picture(), name);
    }

    // Runs `action`, which must fail with `error` and leave the whole screen as it was.
    void expectFailureLeavesScreen(auto&& action, std::uint16_t error, const char* message) {
        const Picture pixelsBefore = picture();
        const PixelPoint lastPointBefore = screen->lastPoint;
        const bool changedBefore = screen->pictureChanged;
        headless::scriptedRun().output.clear();
        EXPECT_EQ(runEndOf(action), error);
        EXPECT_TRUE(headless::scriptedRun().output.starts_with(std::string("\r\n") + message + " in module KESTREL4"))
            << headless::scriptedRun().output;
        EXPECT_TRUE(picture() == pixelsBefore);
        EXPECT_EQ(screen->lastPoint, lastPointBefore);
        EXPECT_EQ(screen->pictureChanged, changedBefore);
        freshRun();
    }
};

// --- Solid lines in the drawing program's form ---------------------------------------------------

struct SolidCase {
    const char* name;
    Pixel first, second;
    PixelList pixels;
};

class SolidLine : public Lines, public ::testing::WithParamInterface<SolidCase> {};

TEST_P(SolidLine, SetsExactlyItsPixelsInEitherOrder) {
    const SolidCase& c = GetParam();
    const LinePoint a = at(c.first.first, c.first.second), b = at(c.second.first, c.second.second);
    draw(a, b);
    EXPECT_EQ(drawnPixels(), sorted(c.pixels));
    EXPECT_EQ(screen->lastPoint, point(c.second.first, c.second.second));
    EXPECT_EQ(screen->pictureChanged, !c.pixels.empty());
    clear();
    draw(b, a);
    EXPECT_EQ(drawnPixels(), sorted(c.pixels)) << "reversed";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SolidLine,
    ::testing::Values(
        // The common midpoint rule would set (1, 0) and (5, 1) instead of (1, 1) and (5, 2).
        SolidCase{
            "NinePixelFlat", {0, 0}, {8, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2}}},
        SolidCase{"RowChangesAfterFirstPixel", {0, 0}, {4, 1}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        SolidCase{"DrawnFromTheLeftEnd",
                  {10, 0},
                  {0, 3},
                  {{0, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 1}, {6, 1}, {7, 1}, {8, 0}, {9, 0}, {10, 0}}},
        SolidCase{
            "NinePixelSteep", {0, 0}, {2, 8}, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}}},
        SolidCase{"NinePixelSteepUpwards",
                  {0, 8},
                  {2, 0},
                  {{0, 8}, {1, 7}, {1, 6}, {1, 5}, {1, 4}, {2, 3}, {2, 2}, {2, 1}, {2, 0}}},
        SolidCase{"ExactDiagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        SolidCase{"OnePixel", {5, 5}, {5, 5}, {{5, 5}}}, SolidCase{"OneColumn", {7, 3}, {7, 0}, column(7, 0, 3)},
        SolidCase{"ClippedRow", {-10, 5}, {10, 5}, row(5, 0, 10)},
        // The unclipped line would have had (0, 1) in column 0.
        SolidCase{"ClippedAtTheLeftEdge", {-1, 0}, {3, 1}, {{0, 0}, {1, 1}, {2, 1}, {3, 1}}},
        SolidCase{"AlongTheTopEdge", {639, 0}, {0, 0}, row(0, 0, 639)},
        SolidCase{"AlongTheBottomEdge", {0, 479}, {639, 479}, row(479, 0, 639)},
        SolidCase{"AlongTheLeftEdge", {0, 479}, {0, 0}, column(0, 0, 479)},
        SolidCase{"AlongTheRightEdge", {639, 0}, {639, 479}, column(639, 0, 479)},
        SolidCase{"JustBeyondTheRightEdge", {640, 0}, {640, 479}, {}},
        SolidCase{"WhollyOffTheScreen", {700, 10}, {800, 20}, {}}),
    caseName<SolidCase>);

// --- Clipping -------------------------------------------------------------------------------------

struct ClipCase {
    const char* name;
    Pixel p, q;
    std::optional<std::pair<Pixel, Pixel>> clipped;  // either order
};

class ClipLine : public Lines, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipLine, ClippedEndPoints) {
    const ClipCase& c = GetParam();
    const auto result = screen::clipLine(point(c.p.first, c.p.second), point(c.q.first, c.q.second));
    ASSERT_EQ(result.has_value(), c.clipped.has_value());
    if (!result) return;
    const Pixel a{result->first.x, result->first.y}, b{result->second.x, result->second.y};
    EXPECT_EQ(std::minmax(a, b), std::minmax(c.clipped->first, c.clipped->second));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipLine,
    ::testing::Values(
        ClipCase{"Inside", {1, 2}, {3, 4}, std::pair{Pixel{1, 2}, Pixel{3, 4}}},
        ClipCase{"LeftEdgeQuarterRoundsDown", {-1, 0}, {3, 1}, std::pair{Pixel{0, 0}, Pixel{3, 1}}},
        ClipCase{"FromFarLeft", {-100, 0}, {100, 50}, std::pair{Pixel{0, 25}, Pixel{100, 50}}},
        ClipCase{"TopToBottom", {0, -50}, {639, 529}, std::pair{Pixel{55, 0}, Pixel{584, 479}}},
        ClipCase{"HalfRoundsUpAwayFromZero", {-1, 10}, {1, 11}, std::pair{Pixel{0, 11}, Pixel{1, 11}}},
        ClipCase{"HalfRoundsDownAwayFromZero", {-1, 10}, {1, 9}, std::pair{Pixel{0, 9}, Pixel{1, 9}}},
        ClipCase{"BothEndsOutsideAcross", {-50, 240}, {700, 240}, std::pair{Pixel{0, 240}, Pixel{639, 240}}},
        ClipCase{"ThroughTheCorner", {-10, -10}, {10, 10}, std::pair{Pixel{0, 0}, Pixel{10, 10}}},
        ClipCase{"ExtremeDiagonal", {-32768, -32768}, {32767, 32767}, std::pair{Pixel{0, 0}, Pixel{479, 479}}},
        ClipCase{"PassesOutsideTheCorner", {-10, 5}, {5, -10}, std::nullopt},
        ClipCase{"WhollyRight", {700, 10}, {800, 20}, std::nullopt},
        ClipCase{"WhollyAbove", {-5, -1}, {700, -1}, std::nullopt}),
    caseName<ClipCase>);

struct OverflowCase {
    const char* name;
    Pixel p, q;
};

class ClipOverflow : public Lines, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(ClipOverflow, FailsWithOverflowAndDrawsNothing) {
    const OverflowCase& c = GetParam();
    screen->pixel(3, 3) = 4;
    screen->lastPoint = point(1, 2);
    expectFailureLeavesScreen([&] { draw(at(c.p.first, c.p.second), at(c.q.first, c.q.second)); }, runtime::overflow,
                              "Overflow");
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipOverflow,
                         ::testing::Values(
                             // n = -32768 over b = 1: 16 significant bits against 1.
                             OverflowCase{"FirstQuotientTooWide", {-1, 32767}, {0, -1}},
                             // n = 31000 over b = 32000 passes; 2·r·a = 1.24e9 over 32000 has 31 bits against 15.
                             OverflowCase{"SecondQuotientTooWide", {-20000, -15000}, {12000, 16000}},
                             // True differences beyond 16 bits are judged by the same rule: 40000 over 1.
                             OverflowCase{"DifferenceBeyondSixteenBits", {-1, -20000}, {0, 20000}}),
                         caseName<OverflowCase>);

// --- Single end points ----------------------------------------------------------------------------

struct CoordinateCase {
    const char* name;
    float value;
    std::optional<int> pixel;  // nothing: "Overflow"
};

class PixelCoordinate : public Lines, public ::testing::WithParamInterface<CoordinateCase> {};

TEST_P(PixelCoordinate, RoundsHalvesToEvenAndKeepsTheLowSixteenBits) {
    const CoordinateCase& c = GetParam();
    if (c.pixel) {
        EXPECT_EQ(screen::toPixelCoordinate(c.value), *c.pixel);
    } else {
        EXPECT_EQ(runEndOf([&] { screen::toPixelCoordinate(c.value); }), runtime::overflow);
        EXPECT_TRUE(headless::scriptedRun().output.starts_with("\r\nOverflow in module KESTREL4"));
    }
}

// drawLine tests all its singles at once before it converts them; the value must convert the same
// on that path as on the per-coordinate one, beside other singles and at either end. The lines
// run along a column and a row, which clip without "Overflow" however far off they lie.
TEST_P(PixelCoordinate, ConvertsTheSameInDrawLine) {
    const CoordinateCase& c = GetParam();
    const auto drawColumn = [&] { draw(LinePoint::singles(c.value, 5.5F), LinePoint::singles(c.value, 100)); };
    const auto drawRow = [&] { draw(LinePoint::singles(7.5F, c.value), LinePoint::singles(300.5F, c.value)); };
    if (c.pixel) {
        drawColumn();
        EXPECT_EQ(screen->lastPoint, point(*c.pixel, 100));
        drawRow();
        EXPECT_EQ(screen->lastPoint, point(300, *c.pixel));
    } else {
        EXPECT_EQ(runEndOf(drawColumn), runtime::overflow);
        EXPECT_EQ(runEndOf(drawRow), runtime::overflow);
    }
}

// The triangle stage hands drawLine its integer points as they are instead of as their singles;
// this is what makes that exact: every 16-bit integer, made a single as fromInteger makes it,
// converts back to the same pixel coordinate, and none fails.
TEST(IntegerAsSingle, ConvertsBackToItselfForEveryInteger) {
    int mismatches = 0, firstMismatch = 0;
    const std::optional<std::uint16_t> end = runEndOf([&] {
        for (int v = INT16_MIN; v <= INT16_MAX; ++v) {
            const auto value = static_cast<std::int16_t>(v);
            const auto single = static_cast<float>(numeric::fromInteger(value));
            if (screen::toPixelCoordinate(single) != value && mismatches++ == 0) firstMismatch = v;
        }
    });
    EXPECT_FALSE(end) << "a conversion ended the run with error " << end.value_or(0);
    EXPECT_EQ(mismatches, 0) << "first at " << firstMismatch;
}

constexpr float infinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelCoordinate,
    ::testing::Values(
        // The pattern stage's second end points at 159, 159.5, 160, 160.5 and 161.
        CoordinateCase{"Column159", 159.0F, 159}, CoordinateCase{"Column159AndAHalf", 159.5F, 160},
        CoordinateCase{"Column160", 160.0F, 160}, CoordinateCase{"Column160AndAHalf", 160.5F, 160},
        CoordinateCase{"Column161", 161.0F, 161}, CoordinateCase{"PlusHalf", 0.5F, 0},
        CoordinateCase{"MinusHalf", -0.5F, 0}, CoordinateCase{"MinusOneAndAHalf", -1.5F, -2},
        CoordinateCase{"FortyThousandWraps", 40000.0F, -25536}, CoordinateCase{"HalfBelow32768Wraps", 32767.5F, -32768},
        CoordinateCase{"HalfBelow65536Wraps", 65535.5F, 0}, CoordinateCase{"LargestBelow2To31", 2147483520.0F, -128},
        CoordinateCase{"Lowest", -2147483648.0F, 0}, CoordinateCase{"TwoTo31", 2147483648.0F, std::nullopt},
        CoordinateCase{"BelowLowest", -2147483904.0F, std::nullopt},
        CoordinateCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        CoordinateCase{"PlusInfinity", infinity, std::nullopt},
        CoordinateCase{"MinusInfinity", -infinity, std::nullopt}),
    caseName<CoordinateCase>);

TEST_F(Lines, SingleEndPointsAreRoundedBeforeStepping) {
    draw(LinePoint::singles(-0.5F, 0.5F), LinePoint::singles(8.4F, 1.5F));  // (0, 0)-(8, 2)
    EXPECT_EQ(drawnPixels(), (PixelList{{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2}}));
    EXPECT_EQ(screen->lastPoint, point(8, 2));
}

// --- The forms with the first end point left out, a colour, a pattern, a rectangle ----------------

TEST_F(Lines, FirstEndPointLeftOutStartsAtLastPoint) {
    screen->lastPoint = point(2, 3);
    draw(std::nullopt, at(5, 3));
    EXPECT_EQ(drawnPixels(), row(3, 2, 5));
    draw(std::nullopt, at(5, 6));
    EXPECT_EQ(drawnPixels(), joined({row(3, 2, 5), column(5, 3, 6)}));
    EXPECT_EQ(screen->lastPoint, point(5, 6));
}

struct LastPointCase {
    const char* name;
    LinePoint first, second;
    PixelPoint lastPoint;
};

class LastPoint : public Lines, public ::testing::WithParamInterface<LastPointCase> {};

TEST_P(LastPoint, IsTheConvertedSecondEndPointNeverAClippedOne) {
    draw(GetParam().first, GetParam().second);
    EXPECT_EQ(screen->lastPoint, GetParam().lastPoint);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastPoint,
                         ::testing::Values(LastPointCase{"NothingOnTheScreen", at(700, 10), at(800, 20),
                                                         point(800, 20)},
                                           LastPointCase{"SecondClipped", at(0, 0), at(1000, 10), point(1000, 10)},
                                           LastPointCase{"FirstClipped", at(1000, 10), at(0, 0), point(0, 0)},
                                           LastPointCase{"SinglesConverted", at(0, 0),
                                                         LinePoint::singles(159.5F, 40000.0F), point(160, -25536)}),
                         caseName<LastPointCase>);

TEST_F(Lines, NothingOnTheScreenLeavesThePictureUnchanged) {
    draw(at(700, 10), at(800, 20));
    EXPECT_TRUE(drawnPixels().empty());
    EXPECT_FALSE(screen->pictureChanged);
}

struct ColorCase {
    const char* name;
    int argument;
    std::uint8_t drawn;
};

class LineColor : public Lines, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(LineColor, ExplicitColourIsCutToEightBitsAndAtMostFifteen) {
    screen->pixels.fill(9);
    screen->currentColor = 7;
    draw(at(0, 0), at(3, 0), GetParam().argument);
    EXPECT_EQ(pixelsNot(9), row(0, 0, 3));
    for (int x = 0; x <= 3; ++x) EXPECT_EQ(screen->pixel(x, 0), GetParam().drawn) << x;
    EXPECT_EQ(screen->currentColor, 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineColor,
                         ::testing::Values(ColorCase{"CurrentColour", -1, 7}, ColorCase{"Explicit", 3, 3},
                                           ColorCase{"Black", 0, 0}, ColorCase{"Fifteen", 15, 15},
                                           ColorCase{"SixteenDrawnAsFifteen", 16, 15},
                                           ColorCase{"LowByteKept", 0x103, 3}, ColorCase{"LowByteZero", 0x100, 0},
                                           ColorCase{"LowByteAboveFifteen", 0x1FF, 15}, ColorCase{"MinusTwo", -2, 15},
                                           ColorCase{"MinusTwoFiftySix", -256, 0}),
                         caseName<ColorCase>);

struct PatternCase {
    const char* name;
    int style;
    Pixel first, second;
    PixelList set;
};

class LinePattern : public Lines, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(LinePattern, BitFifteenFirstRotatingLeftClearBitsKeepTheColour) {
    const PatternCase& c = GetParam();
    screen->pixels.fill(9);
    draw(at(c.first.first, c.first.second), at(c.second.first, c.second.second), 2, c.style);
    EXPECT_EQ(pixelsNot(9), sorted(c.set));
    for (const auto& [x, y] : c.set) EXPECT_EQ(screen->pixel(x, y), 2);
    EXPECT_EQ(screen->pictureChanged, !c.set.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinePattern,
    ::testing::Values(
        PatternCase{"EveryOther", 0xAAAA, {0, 0}, {7, 0}, {{0, 0}, {2, 0}, {4, 0}, {6, 0}}},
        PatternCase{"OnePerSixteen", 0x8000, {0, 0}, {40, 0}, {{0, 0}, {16, 0}, {32, 0}}},
        PatternCase{"DrawnFromTheLeftEnd", 0x8000, {40, 0}, {0, 0}, {{0, 0}, {16, 0}, {32, 0}}},
        PatternCase{"LowBitComesLast", 0xC001, {0, 0}, {17, 0}, {{0, 0}, {1, 0}, {15, 0}, {16, 0}, {17, 0}}},
        PatternCase{"SteepLineInStepOrder", 0xAAAA, {0, 0}, {2, 8}, {{0, 0}, {1, 2}, {1, 4}, {2, 6}, {2, 8}}},
        PatternCase{"StartsAtTheFirstOnScreenPixel", 0x8000, {-5, 0}, {20, 0}, {{0, 0}, {16, 0}}},
        PatternCase{"SixteenBitsOnly", 0x18000, {0, 0}, {16, 0}, {{0, 0}, {16, 0}}},
        PatternCase{"EmptyPatternSetsNothing", 0, {0, 0}, {40, 0}, {}},
        PatternCase{"ClearBitOnAOnePixelLine", 0x7FFF, {4, 4}, {4, 4}, {}}),
    caseName<PatternCase>);

struct RectangleCase {
    const char* name;
    int shape;
    int style;
    Pixel first, second;
    PixelList set;
};

class Rectangle : public Lines, public ::testing::WithParamInterface<RectangleCase> {};

TEST_P(Rectangle, OutlineOrFillOfTheOnScreenPart) {
    const RectangleCase& c = GetParam();
    draw(at(c.first.first, c.first.second), at(c.second.first, c.second.second), -1, c.style, c.shape);
    EXPECT_EQ(drawnPixels(), sorted(c.set));
    EXPECT_EQ(screen->lastPoint, point(c.second.first, c.second.second));
    EXPECT_EQ(screen->pictureChanged, !c.set.empty());
}

PixelList filled(int left, int top, int right, int bottom) {
    PixelList pixels;
    for (int y = top; y <= bottom; ++y) pixels = joined({pixels, row(y, left, right)});
    return pixels;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rectangle,
    ::testing::Values(
        RectangleCase{"Outline",
                      1,
                      -1,
                      {10, 10},
                      {20, 15},
                      joined({row(10, 10, 20), row(15, 10, 20), column(10, 10, 15), column(20, 10, 15)})},
        RectangleCase{"OutlineCornersGivenTheOtherWay",
                      1,
                      -1,
                      {20, 15},
                      {10, 10},
                      joined({row(10, 10, 20), row(15, 10, 20), column(10, 10, 15), column(20, 10, 15)})},
        RectangleCase{
            "OutlinePartlyOffTheScreen", 1, -1, {-5, -5}, {10, 10}, joined({row(10, 0, 10), column(10, 0, 10)})},
        // Pixel k of the walk (top, right side downwards, bottom from the left, left side
        // upwards) takes bit 15 - k: 8421 sets k = 0, 5, 10 and 15.
        RectangleCase{"OutlinePatternRunsOnAcrossEdges", 1, 0x8421, {0, 0}, {3, 3}, {{0, 0}, {3, 1}, {2, 3}}},
        RectangleCase{"OutlineWhollyOffTheScreen", 1, -1, {700, 0}, {800, 10}, {}},
        // Edges parallel to the axes never overflow, however far apart their ends lie.
        RectangleCase{
            "OutlineWithExtremeCorners", 1, -1, {-32768, 0}, {32767, 479}, joined({row(0, 0, 639), row(479, 0, 639)})},
        RectangleCase{"Filled", 2, -1, {12, 11}, {10, 10}, filled(10, 10, 12, 11)},
        RectangleCase{"FilledIgnoresThePattern", 2, 0, {10, 10}, {12, 11}, filled(10, 10, 12, 11)},
        RectangleCase{"FilledPartlyOffTheScreen", 2, -1, {-5, 470}, {3, 500}, filled(0, 470, 3, 479)},
        RectangleCase{"FilledHugeCoversTheScreenEdges", 2, -1, {-32768, 478}, {32767, 32767}, filled(0, 478, 639, 479)},
        RectangleCase{"FilledWhollyOffTheScreen", 2, -1, {-10, 0}, {-1, 10}, {}}),
    caseName<RectangleCase>);

// --- Failures leave the screen as it was -----------------------------------------------------------

class LineFailure : public Lines {
protected:
    void SetUp() override {
        Lines::SetUp();
        screen->pixel(3, 3) = 4;
        screen->lastPoint = point(1, 2);
    }
};

TEST_F(LineFailure, ShapeAboveTwoOrBelowZeroIsIllegal) {
    for (const int shape : {3, 255, -1})
        expectFailureLeavesScreen([&] { draw(at(0, 0), at(5, 5), -1, -1, shape); }, runtime::illegalFunctionCall,
                                  "Illegal function call");
}

TEST_F(LineFailure, TextModeIsIllegal) {
    screen->mode = screen::textMode;
    expectFailureLeavesScreen([&] { draw(at(0, 0), at(5, 5)); }, runtime::illegalFunctionCall, "Illegal function call");
}

TEST_F(LineFailure, FirstEndPointIsConvertedBeforeTheModeIsChecked) {
    screen->mode = screen::textMode;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    expectFailureLeavesScreen([&] { draw(LinePoint::singles(nan, 0), at(5, 5)); }, runtime::overflow, "Overflow");
    expectFailureLeavesScreen([&] { draw(at(0, 0), LinePoint::singles(nan, 0)); }, runtime::illegalFunctionCall,
                              "Illegal function call");
}

TEST_F(LineFailure, SecondEndPointOutOfRangeKeepsLastPoint) {
    expectFailureLeavesScreen([&] { draw(at(0, 0), LinePoint::singles(0, 3e9F)); }, runtime::overflow, "Overflow");
    expectFailureLeavesScreen([&] { draw(std::nullopt, LinePoint::singles(-infinity, 0)); }, runtime::overflow,
                              "Overflow");
}

// --- The run's record and the platform's say after each line --------------------------------------

TEST_F(Lines, TraceRecordsConvertedEndPointsBeforeClippingAndTheColour) {
    runtime::RunTrace trace;
    runtime::runTrace = &trace;
    draw(LinePoint::singles(-10.5F, 5.0F), at(800, 5), 3);
    draw(at(700, 10), at(800, 20));
    ASSERT_EQ(trace.size(), 2U);
    EXPECT_EQ(trace[0].kind, runtime::TraceEvent::Kind::lineDrawn);
    EXPECT_EQ(std::tuple(trace[0].x1, trace[0].y1, trace[0].x2, trace[0].y2, trace[0].color),
              std::tuple(-10, 5, 800, 5, 3));
    EXPECT_EQ(std::tuple(trace[1].x1, trace[1].y1, trace[1].x2, trace[1].y2, trace[1].color),
              std::tuple(700, 10, 800, 20, lineColor));
}

// --- Properties over many lines -----------------------------------------------------------------------

class LineProperties : public Lines {
protected:
    std::mt19937 random{20240601};
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    // Mostly short lines, which is where stepping rules disagree, and some long ones.
    std::pair<Pixel, Pixel> onScreenLine() {
        const Pixel a{uniform(0, 639), uniform(0, 479)};
        const int reach = uniform(0, 3) == 0 ? 640 : 12;
        const Pixel b{std::clamp(a.first + uniform(-reach, reach), 0, 639),
                      std::clamp(a.second + uniform(-reach, reach), 0, 479)};
        return {a, b};
    }
    // Both end points within `margin` pixels of the screen rectangle.
    Pixel nearScreen(int margin) { return {uniform(-margin, 639 + margin), uniform(-margin, 479 + margin)}; }
    void drawPixels(Pixel a, Pixel b) { draw(at(a.first, a.second), at(b.first, b.second)); }
    // Each line drawn alone on a blank screen sets exactly its closed form's pixels.
    void expectEachAloneMatchesTheClosedForm(const std::vector<std::pair<Pixel, Pixel>>& lines, const char* name) {
        Picture expected = testing_support::blankPicture();
        for (const auto& [a, b] : lines) {
            clear();
            drawPixels(a, b);
            testing_support::drawReferenceLine(expected, a.first, a.second, b.first, b.second, lineColor);
            ASSERT_TRUE(shows(expected, name)) << lineName(a.first, a.second, b.first, b.second);
            testing_support::drawReferenceLine(expected, a.first, a.second, b.first, b.second, 0);
        }
    }
};

TEST_F(LineProperties, SteppingMatchesTheClosedFormOnRandomLines) {
    for (int n = 0; n < 3000; ++n) {
        const auto [a, b] = onScreenLine();
        clear();
        drawPixels(a, b);
        Picture expected = testing_support::blankPicture();
        testing_support::drawReferenceLine(expected, a.first, a.second, b.first, b.second, lineColor);
        ASSERT_TRUE(shows(expected, "closed-form")) << lineName(a.first, a.second, b.first, b.second);
    }
}

// Longer lines take the minor coordinate from a rounded-up binary fraction, whose excess grows
// with the line's length and slope: the longest lines of every slope, from each corner of the
// screen to every pixel of the far edges, carry the most of it.
TEST_F(LineProperties, LongestLinesOfEverySlopeMatchTheClosedForm) {
    std::vector<std::pair<Pixel, Pixel>> lines;
    for (const Pixel& corner : {Pixel{0, 0}, Pixel{0, 479}}) {
        for (int y = 0; y <= 479; ++y) lines.push_back({corner, {639, y}});
        for (int x = 0; x <= 639; ++x) lines.push_back({corner, {x, 479 - corner.second}});
    }
    expectEachAloneMatchesTheClosedForm(lines, "longest");
}

// Lines of up to 16 pixels each way are set from a table of their shapes, and rows of up to 16
// pixels by overlapping word stores: every difference of end points up to one beyond the table's
// reach on both axes, from a point with room around it, and rows of every length from 1 to 640,
// alone on the screen, set exactly the closed form's pixels.
TEST_F(LineProperties, EveryShortShapeAndEveryRowMatchesTheClosedForm) {
    std::vector<std::pair<Pixel, Pixel>> lines;
    for (int dy = -16; dy <= 16; ++dy)
        for (int dx = -16; dx <= 16; ++dx) lines.push_back({{300, 200}, {300 + dx, 200 + dy}});
    for (int length = 1; length <= 640; ++length) {
        lines.push_back({{0, 7}, {length - 1, 7}});
        lines.push_back({{639, 8}, {640 - length, 8}});
    }
    expectEachAloneMatchesTheClosedForm(lines, "short");
}

// Patterned lines set their pixels one at a time in drawing order, apart from the solid lines'
// table and stores: a pattern in one colour and its complement in another together set exactly
// the solid line's pixels, each in the colour its bit gives in drawing order.
TEST_F(LineProperties, PatternAndComplementMakeTheClosedFormLine) {
    constexpr std::uint8_t setColor = 2, clearColor = 3;
    for (int n = 0; n < 3000; ++n) {
        const auto [a, b] = onScreenLine();
        const auto pattern = static_cast<std::uint16_t>(uniform(1, 0xFFFE));  // neither solid nor empty
        const auto complement = static_cast<std::uint16_t>(~pattern);
        clear();
        draw(at(a.first, a.second), at(b.first, b.second), setColor, pattern);
        draw(at(a.first, a.second), at(b.first, b.second), clearColor, complement);
        Picture expected = testing_support::blankPicture();
        std::uint16_t bits = pattern, complementBits = complement;
        testing_support::drawReferenceLine(expected, a.first, a.second, b.first, b.second, setColor, bits);
        testing_support::drawReferenceLine(expected, a.first, a.second, b.first, b.second, clearColor, complementBits);
        ASSERT_TRUE(shows(expected, "patterned"))
            << lineName(a.first, a.second, b.first, b.second) << " pattern " << std::hex << pattern;
    }
}

TEST_F(LineProperties, BothOrdersSetOnePixelSet) {
    // With one end on the screen the clipping moves the same end point in either order.
    for (int n = 0; n < 2000; ++n) {
        const Pixel a = onScreenLine().first;
        const Pixel b = nearScreen(n % 2 == 0 ? 0 : 2000);
        clear();
        drawPixels(a, b);
        const Picture forward = picture();
        clear();
        drawPixels(b, a);
        ASSERT_TRUE(shows(forward, "reversed")) << lineName(a.first, a.second, b.first, b.second);
    }
}

TEST_F(LineProperties, ClippedLinesFollowTheRuleAndNeverOverflowWithin8191Pixels) {
    for (int n = 0; n < 3000; ++n) {
        const int margin = n % 3 == 0 ? 8191 : 700;
        const Pixel a = nearScreen(margin), b = nearScreen(margin);
        clear();
        const auto error = runEndOf([&] { drawPixels(a, b); });
        ASSERT_FALSE(error) << lineName(a.first, a.second, b.first, b.second);
        ASSERT_TRUE(shows(referencePicture(a, b, lineColor), "clipped"))
            << lineName(a.first, a.second, b.first, b.second);
    }
}

// Every combination of 16-bit extremes and screen edges: either the rule's pixels, or error 6
// with the screen as it was.
TEST_F(LineProperties, ExtremeIntegerEndPointsDrawByTheRuleOrFailCleanly) {
    const int values[] = {-32768, -32767, -8192, -1, 0, 1, 320, 479, 480, 639, 640, 8830, 32766, 32767};
    const Picture blank = testing_support::blankPicture();
    int failures = 0, drawn = 0;
    for (const int x1 : values)
        for (const int y1 : values)
            for (const int x2 : values)
                for (const int y2 : values) {
                    freshRun();
                    runtime::runState().console.outputIsConsole = false;  // no prompt and pause on errors
                    screen->lastPoint = point(1, 2);
                    const auto error = runEndOf([&] { drawPixels({x1, y1}, {x2, y2}); });
                    const auto name = [&] { return lineName(x1, y1, x2, y2); };
                    if (error) {
                        ++failures;
                        ASSERT_EQ(*error, runtime::overflow) << name();
                        ASSERT_TRUE(headless::scriptedRun().output.starts_with("\r\nOverflow in module KESTREL4"))
                            << name();
                        ASSERT_TRUE(shows(blank, "failed")) << name();
                        ASSERT_EQ(screen->lastPoint, point(1, 2)) << name();
                        continue;
                    }
                    ++drawn;
                    ASSERT_EQ(screen->lastPoint, point(x2, y2)) << name();
                    ASSERT_TRUE(shows(referencePicture({x1, y1}, {x2, y2}, lineColor), "extreme")) << name();
                    clear();
                }
    // Both outcomes occur among these: the sweep exercised the overflow rule and the drawing.
    EXPECT_GT(failures, 0);
    EXPECT_GT(drawn, 0);
}

TEST_F(LineProperties, BadSingleEndPointsConvertByTheRuleOrFailCleanly) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            infinity,
                            -infinity,
                            3e9F,
                            -3e9F,
                            2147483648.0F,
                            -2147483648.0F,
                            1e38F,
                            40000.0F,
                            65535.5F,
                            -0.0F,
                            0.5F,
                            319.5F,
                            639.5F,
                            479.5F,
                            32767.5F};
    const Picture blank = testing_support::blankPicture();
    for (const float x1 : values)
        for (const float y1 : values)
            for (const float x2 : values)
                for (const float y2 : {0.0F, 479.0F, 3e9F, 40000.0F}) {
                    const auto name = [&] { return lineName(x1, y1, x2, y2); };
                    freshRun();
                    runtime::runState().console.outputIsConsole = false;  // no prompt and pause on errors
                    screen->lastPoint = point(1, 2);
                    const auto error = runEndOf([&] { draw(LinePoint::singles(x1, y1), LinePoint::singles(x2, y2)); });
                    const auto cx1 = referenceCoordinate(x1), cy1 = referenceCoordinate(y1);
                    const auto cx2 = referenceCoordinate(x2), cy2 = referenceCoordinate(y2);
                    if (error) {
                        ASSERT_EQ(*error, runtime::overflow) << name();
                        ASSERT_TRUE(shows(blank, "failed")) << name();
                        ASSERT_EQ(screen->lastPoint, point(1, 2)) << name();
                        // With both end points convertible only a crossing can have failed: the
                        // line leaves the screen and lies beyond no one edge as a whole.
                        if (cx1 && cy1 && cx2 && cy2) {
                            const unsigned c1 = codeOf({*cx1, *cy1}), c2 = codeOf({*cx2, *cy2});
                            ASSERT_TRUE((c1 | c2) != 0 && (c1 & c2) == 0) << name();
                        }
                        continue;
                    }
                    ASSERT_TRUE(cx1 && cy1 && cx2 && cy2) << name();
                    ASSERT_EQ(screen->lastPoint, point(*cx2, *cy2)) << name();
                    ASSERT_TRUE(shows(referencePicture({*cx1, *cy1}, {*cx2, *cy2}, lineColor), "single")) << name();
                    clear();
                }
}

}  // namespace
