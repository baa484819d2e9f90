// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// drawLine and its three steps: end points to pixels, clipping to the screen with its own
// rounding rule, and the quarter-pixel stepping of the pixels that are left.
//
// The figures' every line takes one path: drawLine (line.h) converts both end points in one
// range test, detail::drawSolidLine sees both on the screen and no trace, and sets a row or a
// short line's pixels (fillRowOrShortLine) or leaves a longer line to drawLongLine. Everything
// else (a failed range test, text mode, a colour, a pattern, a rectangle, a line to clip, a
// traced run) goes through drawOtherLine: clipLine, then drawSegment, fillRectangle or
// drawOutline, then recordLine.
#include "screen/line.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "platform/platform.h"
#include "runtime/run_end.h"
#include "runtime/run_trace.h"

namespace screen {
namespace {

using runtime::raiseRunTimeError;
using Segment = std::pair<PixelPoint, PixelPoint>;

constexpr int lastColumn = width - 1;  // 639
constexpr int lastRow = height - 1;    // 479
constexpr std::uint16_t solidPattern = 0xFFFF;

enum RegionBit : unsigned { leftOfScreen = 1, rightOfScreen = 2, aboveScreen = 4, belowScreen = 8 };

unsigned regionCode(PixelPoint p) {
    unsigned code = 0;
    if (p.x < 0) code |= leftOfScreen;
    if (p.x > lastColumn) code |= rightOfScreen;
    if (p.y < 0) code |= aboveScreen;
    if (p.y > lastRow) code |= belowScreen;
    return code;
}

// The same as regionCode(p) == 0, in two unsigned comparisons: negative values wrap above the limits.
bool onScreen(PixelPoint p) {
    return static_cast<std::uint16_t>(p.x) <= lastColumn && static_cast<std::uint16_t>(p.y) <= lastRow;
}

std::uint64_t magnitude(std::int64_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// Truncating division that fails with "Overflow" when the quotient might not fit in 16 bits,
// judged by how far the dividend's significant bits exceed the divisor's.
std::int64_t checkedQuotient(std::int64_t dividend, std::int64_t divisor, runtime::SourceLocation where) {
    if (dividend == 0) return 0;
    const auto excess = static_cast<int>(std::bit_width(magnitude(dividend))) -
                        static_cast<int>(std::bit_width(magnitude(divisor)));
    if (excess > 14) raiseRunTimeError(runtime::overflow, where);
    return dividend / divisor;
}

// start + R(n·a / b), R rounding to nearest with halves away from zero, in integer steps only.
// a, b and n are the true differences of 16-bit coordinates (so they may need 17 bits when the
// end points lie far apart); with a between 0 and b the result lies between start and
// start + n, so it fits in 16 bits again.
std::int16_t crossing(int start, int a, int b, int n, runtime::SourceLocation where) {
    const std::int64_t q = checkedQuotient(n, b, where);
    const std::int64_t r = n - q * b;
    const std::int64_t t = checkedQuotient(2 * r * a, b, where);   // 2·(r·a / b), truncated
    const std::int64_t h = t >= 0 ? (t + 1) / 2 : -((1 - t) / 2);  // R(r·a / b) from t
    return static_cast<std::int16_t>(start + q * a + h);
}

// P, off the screen, moved onto the first edge that its region code names, along the line to Q.
PixelPoint moveOntoEdge(PixelPoint p, PixelPoint q, unsigned code, runtime::SourceLocation where) {
    const auto ontoColumn = [&](int column) {
        return PixelPoint{static_cast<std::int16_t>(column), crossing(p.y, column - p.x, q.x - p.x, q.y - p.y, where)};
    };
    const auto ontoRow = [&](int row) {
        return PixelPoint{crossing(p.x, row - p.y, q.y - p.y, q.x - p.x, where), static_cast<std::int16_t>(row)};
    };
    if (code & leftOfScreen) return ontoColumn(0);
    if (code & rightOfScreen) return ontoColumn(lastColumn);
    if (code & aboveScreen) return ontoRow(0);
    return ontoRow(lastRow);
}

// A line between on-screen end points as the quarter-pixel rule takes it: from its left end
// point (the first when both share a column) along the major axis, one pixel per step. A flat
// line (|dy| < dx) steps along x, a steep one along y; pixel i's minor coordinate moves
// ⌊(4·i·minor + 3·major) / (4·major)⌋ pixels from the left end point's. A column is a steep line
// with minor 0, a single pixel one with major 0 too. The rule has two evaluations, both from
// this: the short lines' table, with that division at compile time, and the closed form below
// for every other line, solid or patterned.
struct LineOrientation {
    PixelPoint left;
    int major = 0;        // the pixel count less one; 0..639
    int minor = 0;        // 0..major
    bool flat = false;    // the major axis is x
    bool upward = false;  // y falls from the left end point
};

constexpr LineOrientation orientationOf(PixelPoint a, PixelPoint b) {
    if (a.x > b.x) std::swap(a, b);
    const int dx = b.x - a.x;  // >= 0
    const int dy = b.y - a.y;
    const int m = dy < 0 ? -dy : dy;
    const bool flat = m < dx;
    return {.left = a, .major = flat ? dx : m, .minor = flat ? m : dx, .flat = flat, .upward = dy < 0};
}

// The closed form without a division: pixel i's minor coordinate moves by the integer part of
// the binary fraction 3/4 + i·increment, increment being minor / major in units of 2^-32,
// rounded up (incrementOf). Each pixel's fraction is the one before it plus increment.
constexpr std::uint64_t firstFraction = 0xC0000000;  // 3/4

// ⌈2^32 / major⌉ for each major of an on-screen line; 0 for a single pixel, which never moves.
constexpr std::array<std::uint64_t, width> reciprocals = [] {
    std::array<std::uint64_t, width> table{};
    for (std::size_t major = 1; major < width; ++major) table[major] = ((std::uint64_t{1} << 32) + major - 1) / major;
    return table;
}();

// minor·⌈2^32 / major⌉ overstates the exact 2^32·minor / major by less than minor, so pixel
// i <= major's fraction overstates the exact (4·i·minor + 3·major) / (4·major) by less than
// major·minor units of 2^-32. That exact value is a multiple of 1/(4·major), so when it is no
// integer it falls short of the next one by at least 2^30 / major units: major²·minor < 2^30
// (639²·479 on the screen) keeps every integer part exact. Only the diagonal (minor = major)
// overflows 32 bits; 2^32 − 1 for it gives pixel i the fraction i + 3/4 less i units, whose
// integer part is still i.
std::uint32_t incrementOf(int major, int minor) {
    const std::uint64_t exceeding = static_cast<std::uint64_t>(minor) * reciprocals[static_cast<std::size_t>(major)];
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(exceeding, 0xFFFFFFFF));
}

// The offset of the pixel `steps` along the major axis and the fraction's integer part along the
// minor one: pixel i's from the left end point, given i and its fraction.
template <std::ptrdiff_t MajorStep, std::ptrdiff_t MinorStep>
[[gnu::always_inline]] inline std::ptrdiff_t offsetAt(int steps, std::uint64_t fraction) {
    return steps * MajorStep + static_cast<std::ptrdiff_t>(fraction >> 32) * MinorStep;
}

// Calls set.template operator()<MajorStep, MinorStep>(left, increment, count) for the line from a
// to b: the steps through the picture along its major and its minor axis, as constants of one
// instance for each orientation, its left end point's pixel, its increment and its pixel count.
template <class Set>
decltype(auto) alongClosedForm(std::uint8_t* pixels, PixelPoint a, PixelPoint b, Set&& set) {
    const LineOrientation line = orientationOf(a, b);
    std::uint8_t* const left = pixels + line.left.y * width + line.left.x;
    const std::uint64_t increment = incrementOf(line.major, line.minor);
    const int count = line.major + 1;
    if (line.flat)
        return line.upward ? set.template operator()<1, -width>(left, increment, count)
                           : set.template operator()<1, width>(left, increment, count);
    return line.upward ? set.template operator()<-width, 1>(left, increment, count)
                       : set.template operator()<width, 1>(left, increment, count);
}

// A solid line's pixels in any order: each is set from its own closed form, so that no store
// waits on the one before it and no loop runs for a line's length alone.

// A row of 1 to 16 pixels: two overlapping stores of 8, 4 or 2 bytes, or one byte, and no loop.
// Most of the triangle's 4,000 rows are 3 to 10 pixels; a call of memset for each cost more
// than its stores.
void fillShortRow(std::uint8_t* row, int count, std::uint8_t color) {
    const auto fillBothEnds = [&]<class Word>(Word word) {
        std::memcpy(row, &word, sizeof word);
        std::memcpy(row + count - static_cast<int>(sizeof word), &word, sizeof word);
    };
    if (count >= 8)
        fillBothEnds(std::uint64_t{0x0101010101010101} * color);
    else if (count >= 4)
        fillBothEnds(std::uint32_t{0x01010101} * color);
    else if (count >= 2)
        fillBothEnds(static_cast<std::uint16_t>(0x0101 * color));
    else
        row[0] = color;
}

// Any row: longer ones eight bytes a turn, the last eight overlapping.
void fillRow(std::uint8_t* row, int count, std::uint8_t color) {
    if (count <= 16) return fillShortRow(row, count, color);
    const std::uint64_t word = 0x0101010101010101 * color;
    for (int at = 0; at < count - 8; at += 8) std::memcpy(row + at, &word, sizeof word);
    std::memcpy(row + count - 8, &word, sizeof word);
}

// Lines whose end points lie at most 15 pixels apart on each axis: their pixels as offsets from
// the first end point, read from a table indexed by the end points' difference, so that drawing
// the line needs neither its orientation nor its left end; lanes past the last pixel repeat it, so
// that 4, 8 or 16 stores set it with no loop. The figures' triangle draws 12,024 lines, nearly
// all of them 3 to 15 pixels long, from 67 of the table's 961 shapes.
constexpr int shortReach = 15;
constexpr int shortSpan = 2 * shortReach + 1;
constexpr int shortLanes = 16;

struct ShortLines {
    std::array<std::int16_t, shortLanes> offsets[shortSpan][shortSpan];  // [dy + 15][dx + 15]
    std::uint8_t counts[shortSpan][shortSpan];                           // pixels, 1..16
};

constexpr ShortLines shortLinesOf() {
    ShortLines table{};
    for (int dy = -shortReach; dy <= shortReach; ++dy) {
        for (int dx = -shortReach; dx <= shortReach; ++dx) {
            // From the first end point at (0, 0); the left one may be the other.
            const LineOrientation line =
                orientationOf({0, 0}, {static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
            const int sign = line.upward ? -1 : 1;
            auto& offsets = table.offsets[dy + shortReach][dx + shortReach];
            for (int lane = 0; lane < shortLanes; ++lane) {
                const int i = std::min(lane, line.major);
                const int moved = line.major == 0 ? 0 : (4 * i * line.minor + 3 * line.major) / (4 * line.major);
                const int x = line.left.x + (line.flat ? i : moved);
                const int y = line.left.y + sign * (line.flat ? moved : i);
                offsets[static_cast<std::size_t>(lane)] = static_cast<std::int16_t>(y * width + x);
            }
            table.counts[dy + shortReach][dx + shortReach] = static_cast<std::uint8_t>(line.major + 1);
        }
    }
    return table;
}

constexpr ShortLines shortLines = shortLinesOf();

template <int Stores>
void setLanes(std::uint8_t* first, const std::array<std::int16_t, shortLanes>& offsets, std::uint8_t color) {
#pragma GCC unroll 16
    for (int lane = 0; lane < Stores; ++lane) first[offsets[static_cast<std::size_t>(lane)]] = color;
}

bool fitsShortLines(int dx, int dy) {
    constexpr auto span = static_cast<unsigned>(shortSpan);
    return static_cast<unsigned>(dx + shortReach) < span && static_cast<unsigned>(dy + shortReach) < span;
}

void fillFromTable(std::uint8_t* first, int dx, int dy, std::uint8_t color) {
    const auto& offsets = shortLines.offsets[dy + shortReach][dx + shortReach];
    const int count = shortLines.counts[dy + shortReach][dx + shortReach];
    if (count <= 4)
        setLanes<4>(first, offsets, color);
    else if (count <= 8)
        setLanes<8>(first, offsets, color);
    else
        setLanes<16>(first, offsets, color);
}

// A longer line, eight pixels a turn by the closed form, each from its own fraction, the last
// eight overlapping the turn before, set twice in the same colour.
template <std::ptrdiff_t MajorStep, std::ptrdiff_t MinorStep>
[[gnu::always_inline]] inline void setEight(std::uint8_t* left, std::uint64_t increment, int start,
                                            std::uint8_t color) {
    std::uint64_t fraction = firstFraction + static_cast<std::uint64_t>(start) * increment;
    // Offsets from the turn's first pixel: counted from the left end point (start + k), the flat
    // lines' two instances compiled to 16 and 17 more instructions.
    std::uint8_t* const startOfTurn = left + start * MajorStep;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        startOfTurn[offsetAt<MajorStep, MinorStep>(k, fraction)] = color;
        fraction += increment;
    }
}

template <std::ptrdiff_t MajorStep, std::ptrdiff_t MinorStep>
[[gnu::noinline]] void fillLongLineAlong(std::uint8_t* left, std::uint64_t increment, int count, std::uint8_t color) {
    int start = 0;
    for (; start < count - 8; start += 8) setEight<MajorStep, MinorStep>(left, increment, start, color);
    setEight<MajorStep, MinorStep>(left, increment, count - 8, color);
}

// Lines beyond shortReach on either axis but rows.
[[gnu::noinline]] void fillLongLine(std::uint8_t* pixels, PixelPoint a, PixelPoint b, std::uint8_t color) {
    assert(a.y != b.y);  // fillRowOrShortLine takes every row
    alongClosedForm(pixels, a, b,
                    [color]<std::ptrdiff_t MajorStep, std::ptrdiff_t MinorStep>(std::uint8_t* left,
                                                                                std::uint64_t increment, int count) {
                        fillLongLineAlong<MajorStep, MinorStep>(left, increment, count, color);
                    });
}

// Rows and lines within shortReach on both axes, the figures' most, inline; false, and nothing
// set, for a longer line.
[[gnu::always_inline]] inline bool fillRowOrShortLine(std::uint8_t* pixels, PixelPoint a, PixelPoint b,
                                                      std::uint8_t color) {
    const int dx = b.x - a.x;
    const int dy = b.y - a.y;
    if (dy == 0) {
        fillRow(pixels + a.y * width + std::min(a.x, b.x), std::abs(dx) + 1, color);
        return true;
    }
    if (!fitsShortLines(dx, dy)) return false;
    fillFromTable(pixels + a.y * width + a.x, dx, dy, color);
    return true;
}

// A patterned line by the same closed form, pixel by pixel in drawing order: the pattern
// rotates left by one bit per pixel, and bit 15 says whether the next pixel is set or keeps its
// colour. It runs on from one line to the next. True when a pixel was written.
bool rasterizePatterned(Screen& screen, PixelPoint a, PixelPoint b, std::uint8_t color, std::uint16_t& pattern) {
    const auto setPatterned = [&]<std::ptrdiff_t MajorStep, std::ptrdiff_t MinorStep>(std::uint8_t* left,
                                                                                      std::uint64_t increment,
                                                                                      int count) {
        bool written = false;
        std::uint64_t fraction = firstFraction;
        for (int i = 0; i < count; ++i, fraction += increment) {
            if (pattern & 0x8000) {
                left[offsetAt<MajorStep, MinorStep>(i, fraction)] = color;
                written = true;
            }
            pattern = std::rotl(pattern, 1);
        }
        return written;
    };
    return alongClosedForm(screen.pixels.data(), a, b, setPatterned);
}

// Draws a clipped segment solid or patterned; true when a pixel was written.
bool drawSegment(Screen& screen, const std::optional<Segment>& segment, std::uint8_t color, std::uint16_t& pattern) {
    if (!segment) return false;
    if (pattern != solidPattern) return rasterizePatterned(screen, segment->first, segment->second, color, pattern);
    rasterizeLine(screen, segment->first, segment->second, color);
    return true;
}

// Every on-screen pixel of the rectangle with corners p and q.
bool fillRectangle(Screen& screen, PixelPoint p, PixelPoint q, std::uint8_t color) {
    const int left = std::max<int>(std::min(p.x, q.x), 0);
    const int right = std::min<int>(std::max(p.x, q.x), lastColumn);
    const int top = std::max<int>(std::min(p.y, q.y), 0);
    const int bottom = std::min<int>(std::max(p.y, q.y), lastRow);
    if (left > right || top > bottom) return false;
    for (int y = top; y <= bottom; ++y)
        std::memset(&screen.pixel(left, y), color, static_cast<std::size_t>(right - left + 1));
    return true;
}

// The outline walks from p along its row, to q, along q's row and back. Every edge is clipped
// before any is drawn, so that a failure leaves the picture as it was.
bool drawOutline(Screen& screen, PixelPoint p, PixelPoint q, std::uint8_t color, std::uint16_t pattern,
                 runtime::SourceLocation where) {
    const PixelPoint topRight{q.x, p.y};
    const PixelPoint bottomLeft{p.x, q.y};
    const std::array<std::optional<Segment>, 4> edges{clipLine(p, topRight, where), clipLine(topRight, q, where),
                                                      clipLine(q, bottomLeft, where), clipLine(bottomLeft, p, where)};
    bool written = false;
    for (const std::optional<Segment>& edge : edges) written = drawSegment(screen, edge, color, pattern) || written;
    return written;
}

// Every line but an on-screen solid one: a clipped line, solid or patterned, a rectangle
// outline, a filled rectangle. True when a pixel was written.
bool drawOtherForm(Screen& screen, PixelPoint from, PixelPoint to, std::uint8_t color, std::uint16_t pattern, int shape,
                   runtime::SourceLocation where) {
    if (shape == rectangleOutline) return drawOutline(screen, from, to, color, pattern, where);
    if (shape == filledRectangle) return fillRectangle(screen, from, to, color);
    return drawSegment(screen, clipLine(from, to, where), color, pattern);
}

std::uint8_t lineColor(const Screen& screen, int color) {
    if (color == currentColorArgument) return screen.currentColor;
    const int lowByte = color & 0xFF;
    return static_cast<std::uint8_t>(std::min(lowByte, 15));
}

// Out of line: only tests and benchmarks keep a trace, and the record's code would otherwise
// make every line's call save registers for it.
[[gnu::noinline]] void traceLine(PixelPoint from, PixelPoint to, std::uint8_t color) {
    runtime::runTrace->push_back({.kind = runtime::TraceEvent::Kind::lineDrawn,
                                  .color = color,
                                  .x1 = from.x,
                                  .y1 = from.y,
                                  .x2 = to.x,
                                  .y2 = to.y});
}

// What a line leaves besides its pixels.
void recordLine(Screen& screen, PixelPoint from, PixelPoint to, std::uint8_t color, bool written) {
    screen.lastPoint = to;
    if (written) screen.pictureChanged = true;
    if (runtime::runTrace) traceLine(from, to, color);
}

// The platform's turn after every line: it may show the picture, wait for the pace or end the run.
// Out of line, and the last step of each caller, which reaches it by a jump.
[[gnu::noinline]] void continueAfterLine(const Screen& screen) {
    if (!platform::continueAfterLine(screen.pixels.data())) runtime::endProgram();
}

// A line that needs clipping or has another form, its record and the platform's turn. Out of
// line, so that the drawing program's lines save no registers for it.
[[gnu::noinline]] void drawOtherLine(Screen& screen, PixelPoint from, PixelPoint to, std::uint8_t color,
                                     std::uint16_t pattern, int shape, runtime::SourceLocation where) {
    const bool written = drawOtherForm(screen, from, to, color, pattern, shape, where);
    recordLine(screen, from, to, color, written);
    continueAfterLine(screen);
}

// An on-screen solid line too long for fillRowOrShortLine, and the platform's turn.
[[gnu::noinline]] void drawLongLine(Screen& screen, PixelPoint from, PixelPoint to, std::uint8_t color) {
    fillLongLine(screen.pixels.data(), from, to, color);
    continueAfterLine(screen);
}

}  // namespace

std::optional<std::pair<PixelPoint, PixelPoint>> clipLine(PixelPoint p, PixelPoint q, runtime::SourceLocation where) {
    if (onScreen(p) && onScreen(q)) return Segment{p, q};  // the common case, ahead of the loop
    // Each move puts P onto an edge and keeps it between its old place and Q, so a bit once
    // cleared stays clear: the loop ends after at most four moves of each end point.
    for (;;) {
        unsigned codeP = regionCode(p);
        unsigned codeQ = regionCode(q);
        if ((codeP | codeQ) == 0) return Segment{p, q};
        if ((codeP & codeQ) != 0) return std::nullopt;  // wholly beyond one edge
        if (codeP == 0) {
            std::swap(p, q);
            std::swap(codeP, codeQ);
        }
        p = moveOntoEdge(p, q, codeP, where);
    }
}

void rasterizeLine(Screen& screen, PixelPoint a, PixelPoint b, std::uint8_t color) {
    assert(onScreen(a) && onScreen(b));
    if (!fillRowOrShortLine(screen.pixels.data(), a, b, color)) fillLongLine(screen.pixels.data(), a, b, color);
}

namespace detail {

// Kept out of line: inlined into its callers, the lines cost the same and the whole run 17 % more.
[[gnu::noinline]] void drawSolidLine(Screen& screen, PixelPoint from, PixelPoint to, runtime::SourceLocation where) {
    const std::uint8_t color = screen.currentColor;
    // A traced line takes the other path, whose clipping leaves an on-screen line as it is.
    if (!onScreen(from) || !onScreen(to) || runtime::runTrace) [[unlikely]]
        return drawOtherLine(screen, from, to, color, solidPattern, straightLine, where);
    // The drawing program's every line in a run without a trace. Nothing in it can fail, so its
    // record comes first. Rows and short lines are set here; longer ones leave for a function of
    // their own. Either path ends in a jump to the platform's turn.
    screen.lastPoint = to;
    screen.pictureChanged = true;
    if (!fillRowOrShortLine(screen.pixels.data(), from, to, color)) return drawLongLine(screen, from, to, color);
    continueAfterLine(screen);
}
void drawLineOfAnyForm(Screen& screen, PixelPoint from, PixelPoint to, int color, int lineStyle, int shape,
                       runtime::SourceLocation where) {
    if (shape < straightLine || shape > filledRectangle) raiseRunTimeError(runtime::illegalFunctionCall, where);
    drawOtherLine(screen, from, to, lineColor(screen, color), static_cast<std::uint16_t>(lineStyle), shape, where);
}
}  // namespace detail
}  // namespace screen
