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

// How a line between on-screen end points steps by the quarter-pixel rule: from its left end
// point (the first when both share a column) along the major axis, one pixel per step. A flat
// line (|dy| < dx) steps along x, a steep one along y; pixel i's minor coordinate moves
// ⌊i·minor / major + 3/4⌋ pixels from the first. A column is a steep line with minor 0.
//
// The count is kept as a 32-bit binary fraction that gains `increment` per step, the minor
// coordinate moving on each carry: one addition and one flag per step, where an error term
// took a test, its own addition and a branch, and more of them mispredicted.
struct LineSteps {
    int major = 0;                // the pixel count less one; 0..639
    std::uint32_t increment = 0;  // minor / major in units of 2^-32, rounded up (see incrementOf)
    // Offsets into the picture, pointer-wide: with int offsets every pixel's store widened its
    // offset first, and the fans and the sweep stepped 12 % slower.
    std::ptrdiff_t majorStep = 0;     // the offset's change without a carry
    std::ptrdiff_t diagonalStep = 0;  // and with one
    std::ptrdiff_t firstOffset = 0;
};

// 3/4, where the fraction starts.
constexpr std::uint32_t firstFraction = 0xC0000000;

// ⌈2^32 / major⌉ for each major of an on-screen line; 0 for a single pixel, which never steps.
constexpr std::array<std::uint64_t, width> reciprocals = [] {
    std::array<std::uint64_t, width> table{};
    for (std::size_t major = 1; major < width; ++major) table[major] = ((std::uint64_t{1} << 32) + major - 1) / major;
    return table;
}();

// minor·⌈2^32 / major⌉ overstates the exact 2^32·minor / major by less than minor a step, so after
// i <= major steps by less than major·minor. The exact count first reaches its next integer at a
// multiple of 1/(4·major), so it falls short of it by at least 2^30 / major units when it has not:
// major²·minor < 2^30 (639²·479 on the screen) keeps every carry in its step. Only the diagonal
// (minor = major) overflows 32 bits; 2^32 − 1 for it carries at every step, since i falls short
// of the 3/4 fraction it starts with.
std::uint32_t incrementOf(int major, int minor) {
    const std::uint64_t exceeding = static_cast<std::uint64_t>(minor) * reciprocals[static_cast<std::size_t>(major)];
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(exceeding, 0xFFFFFFFF));
}

LineSteps stepsOf(PixelPoint a, PixelPoint b) {
    if (a.x > b.x) std::swap(a, b);
    const int dx = b.x - a.x;  // >= 0
    const int dy = b.y - a.y;
    const int m = dy < 0 ? -dy : dy;
    const std::ptrdiff_t rowStep = dy < 0 ? -width : width;
    const bool flat = m < dx;
    const int major = flat ? dx : m;
    const int minor = flat ? m : dx;
    return {.major = major,
            .increment = incrementOf(major, minor),
            .majorStep = flat ? 1 : rowStep,
            .diagonalStep = rowStep + 1,  // a row and a column, flat or steep
            .firstOffset = a.y * width + a.x};
}

// The offset's change to the next pixel, and the fraction's.
std::ptrdiff_t step(const LineSteps& steps, std::uint32_t& fraction) {
    return __builtin_add_overflow(fraction, steps.increment, &fraction) ? steps.diagonalStep : steps.majorStep;
}

// Calls plot with each pixel's offset into the picture, in drawing order: the patterned lines'
// walk, whose pixels depend on the ones before them.
template <class Plot>
void stepLine(PixelPoint a, PixelPoint b, Plot&& plot) {
    const LineSteps steps = stepsOf(a, b);
    std::ptrdiff_t offset = steps.firstOffset;
    std::uint32_t fraction = firstFraction;
    for (int i = 0; i <= steps.major; ++i) {
        plot(offset);
        offset += step(steps, fraction);
    }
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
// the first end point, read from a table indexed by the end points' difference, so that the
// line needs neither its orientation nor its left end; lanes past the last pixel repeat it, so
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
            // From the left end point, which lies at `left` from the first one.
            const bool firstIsLeft = dx >= 0;
            const PixelPoint left{static_cast<std::int16_t>(firstIsLeft ? 0 : dx),
                                  static_cast<std::int16_t>(firstIsLeft ? 0 : dy)};
            const int run = firstIsLeft ? dx : -dx;
            const int rise = firstIsLeft ? dy : -dy;
            const int m = rise < 0 ? -rise : rise;
            const int sign = rise < 0 ? -1 : 1;
            const bool flat = m < run;
            const int major = flat ? run : m;
            const int minor = flat ? m : run;
            auto& offsets = table.offsets[dy + shortReach][dx + shortReach];
            for (int lane = 0; lane < shortLanes; ++lane) {
                const int i = std::min(lane, major);
                const int moved = major == 0 ? 0 : (4 * i * minor + 3 * major) / (4 * major);
                const int x = left.x + (flat ? i : moved);
                const int y = left.y + sign * (flat ? moved : i);
                offsets[static_cast<std::size_t>(lane)] = static_cast<std::int16_t>(y * width + x);
            }
            table.counts[dy + shortReach][dx + shortReach] = static_cast<std::uint8_t>(major + 1);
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

// Pixel i of a longer line, from its left end point, moves ⌊(3·2^30 + i·increment) / 2^32⌋ along
// the minor axis, which is the count of the stepping's carries (incrementOf): eight pixels a
// turn, each from its own sum, the last eight overlapping the turn before, set twice in the same
// colour. One function for each orientation, so that both steps are constants in the stores.
template <std::ptrdiff_t MajorStep, std::ptrdiff_t MinorStep>
[[gnu::always_inline]] inline void setEight(std::uint8_t* left, std::uint64_t increment, int start,
                                            std::uint8_t color) {
    std::uint64_t sum = firstFraction + static_cast<std::uint64_t>(start) * increment;
    std::uint8_t* const pixel = left + start * MajorStep;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        pixel[k * MajorStep + static_cast<std::ptrdiff_t>(sum >> 32) * MinorStep] = color;
        sum += increment;
    }
}

template <std::ptrdiff_t MajorStep, std::ptrdiff_t MinorStep>
[[gnu::noinline]] void fillLongLine(std::uint8_t* left, std::uint64_t increment, int count, std::uint8_t color) {
    int start = 0;
    for (; start < count - 8; start += 8) setEight<MajorStep, MinorStep>(left, increment, start, color);
    setEight<MajorStep, MinorStep>(left, increment, count - 8, color);
}

// Lines beyond shortReach on either axis but rows.
[[gnu::noinline]] void fillLongLine(std::uint8_t* pixels, PixelPoint a, PixelPoint b, std::uint8_t color) {
    assert(a.y != b.y);  // fillRowOrShortLine takes every row
    if (a.x > b.x) std::swap(a, b);
    const int dx = b.x - a.x;
    const int dy = b.y - a.y;
    const int m = dy < 0 ? -dy : dy;
    const bool flat = m < dx;
    const int major = flat ? dx : m;
    const std::uint64_t increment = incrementOf(major, flat ? m : dx);
    std::uint8_t* const left = pixels + a.y * width + a.x;
    if (flat) {
        if (dy < 0)
            fillLongLine<1, -width>(left, increment, major + 1, color);
        else
            fillLongLine<1, width>(left, increment, major + 1, color);
    } else {
        if (dy < 0)
            fillLongLine<-width, 1>(left, increment, major + 1, color);
        else
            fillLongLine<width, 1>(left, increment, major + 1, color);
    }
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

// A patterned line: the pattern rotates left by one bit per pixel, and bit 15 says whether the
// next pixel is set or keeps its colour. It runs on from one line to the next. True when a pixel
// was written.
bool rasterizePatterned(Screen& screen, PixelPoint a, PixelPoint b, std::uint8_t color, std::uint16_t& pattern) {
    std::uint8_t* const pixels = screen.pixels.data();
    bool written = false;
    stepLine(a, b, [&](std::ptrdiff_t offset) {
        if (pattern & 0x8000) {
            pixels[offset] = color;
            written = true;
        }
        pattern = std::rotl(pattern, 1);
    });
    return written;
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
