// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Line drawing: end points to pixels, clipping to the screen, and the quarter-pixel stepping rule.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "numeric/numbers.h"
#include "runtime/run_end.h"
#include "runtime/source_location.h"
#include "screen/screen.h"

namespace screen {

// An end point as the caller gives it: two 16-bit integers or two singles.
struct LinePoint {
    bool isSingle = false;
    std::int16_t x = 0, y = 0;                 // when !isSingle
    numeric::Single singleX = 0, singleY = 0;  // when isSingle

    static LinePoint integers(std::int16_t x, std::int16_t y) { return {false, x, y, 0, 0}; }
    static LinePoint singles(numeric::Single x, numeric::Single y) { return {true, 0, 0, x, y}; }
};

inline constexpr int currentColorArgument = -1;
inline constexpr int solidLineStyle = -1;
enum LineShape : int { straightLine = 0, rectangleOutline = 1, filledRectangle = 2 };

// A single coordinate as a pixel: rounded to nearest (ties to even) as a long integer, low 16
// bits kept, so 40000 becomes -25536.
inline std::int16_t toPixelCoordinate(numeric::Single value,
                                      runtime::SourceLocation where = runtime::SourceLocation::current()) {
    return static_cast<std::int16_t>(numeric::singleToLongInteger(value, where));
}

// drawLine's steps, in the header only so that they inline into its callers. Nothing outside
// screen/line.* may call them (drawSolidLine, for one, skips the mode check) but the line
// benchmark, bench/lines_bench.cpp, which converts end points through them to time drawLine's
// work without its pixels.
namespace detail {

inline PixelPoint toPixelPoint(const LinePoint& point, runtime::SourceLocation where) {
    if (!point.isSingle) return {point.x, point.y};
    const std::int16_t x = toPixelCoordinate(point.singleX, where);
    return {x, toPixelCoordinate(point.singleY, where)};
}

// Whether the end point converts without "Overflow": an integer one always, a single one when
// both its singles lie below 2^31 in magnitude, which round into the long integers. The bit
// patterns of magnitudes order as the magnitudes do, and NaN's lie above every number's.
// Exactly -2^31, which converts, fails it and takes the per-coordinate path. (An OR of all four
// patterns, in one test, failed for 2 and 1, whose exponents OR to infinity's.)
inline bool convertsInRange(const LinePoint& point) {
    if (!point.isSingle) return true;
    const auto magnitude = [](numeric::Single value) { return __builtin_bit_cast(std::uint32_t, value) & 0x7FFFFFFF; };
    return std::max(magnitude(point.singleX), magnitude(point.singleY)) < __builtin_bit_cast(std::uint32_t, 0x1p31F);
}

// toPixelPoint once convertsInRange has said yes.
inline PixelPoint convertedInRange(const LinePoint& point) {
    if (!point.isSingle) return {point.x, point.y};
    return {static_cast<std::int16_t>(std::lrint(point.singleX)), static_cast<std::int16_t>(std::lrint(point.singleY))};
}

// drawBetweenPixels for a solid line in currentColor, the drawing program's only form, and for
// any form, which it checks first.
void drawSolidLine(Screen& screen, PixelPoint from, PixelPoint to, runtime::SourceLocation where);
void drawLineOfAnyForm(Screen& screen, PixelPoint from, PixelPoint to, int color, int lineStyle, int shape,
                       runtime::SourceLocation where);

// drawLine once both end points are pixels and the mode is checked: checks the shape, draws and
// keeps `to` as lastPoint. Inline, so that the drawing program's calls, whose forms are
// constants, skip their checks.
inline void drawBetweenPixels(Screen& screen, PixelPoint from, PixelPoint to, int color, int lineStyle, int shape,
                              runtime::SourceLocation where) {
    if (color == currentColorArgument && lineStyle == solidLineStyle && shape == straightLine)
        drawSolidLine(screen, from, to, where);
    else
        drawLineOfAnyForm(screen, from, to, color, lineStyle, shape, where);
}

// drawLine once only `first` is a pixel: the mode is checked before `second` is converted.
inline void drawToUnconvertedSecond(Screen& screen, PixelPoint from, const LinePoint& second, int color, int lineStyle,
                                    int shape, runtime::SourceLocation where) {
    if (screen.mode != graphicsMode) [[unlikely]]
        runtime::raiseRunTimeError(runtime::illegalFunctionCall, where);
    drawBetweenPixels(screen, from, toPixelPoint(second, where), color, lineStyle, shape, where);
}

}  // namespace detail

// Draws from `first` (lastPoint when absent) to `second`; lastPoint becomes the converted
// `second`. `color` other than -1 is cut to its low 8 bits, above 15 drawn as 15. `lineStyle` is
// a 16-bit pattern, bit 15 for the first pixel in drawing order. A rectangle outline walks its
// edges from `first` along its row, to `second`, along that row and back, the pattern running on
// from edge to edge. Errors: 5 in text mode or for a shape other than 0..2, 6 for a coordinate or
// a clipping quotient out of range; a failed call leaves the screen as it was.
// Inline, so that the end points reach the conversions in registers: the figures draw 18,191
// lines, and passing them through memory cost as much as converting them. With `first` given,
// the form without an optional: a caller's copy of an end point into the optional's slot made
// it pass through the stack, whose reload waited on the copy.
inline void drawLine(Screen& screen, const LinePoint& first, const LinePoint& second, int color = currentColorArgument,
                     int lineStyle = solidLineStyle, int shape = straightLine,
                     runtime::SourceLocation where = runtime::SourceLocation::current()) {
    // The figures' every line: no check on the way can fail, so their order does not show.
    if (detail::convertsInRange(first) && detail::convertsInRange(second) && screen.mode == graphicsMode) [[likely]] {
        detail::drawBetweenPixels(screen, detail::convertedInRange(first), detail::convertedInRange(second), color,
                                  lineStyle, shape, where);
        return;
    }
    // The order of the checks is part of the interface: the first end point is converted before
    // the mode is checked, the second after it.
    detail::drawToUnconvertedSecond(screen, detail::toPixelPoint(first, where), second, color, lineStyle, shape, where);
}
inline void drawLine(Screen& screen, const std::optional<LinePoint>& first, const LinePoint& second,
                     int color = currentColorArgument, int lineStyle = solidLineStyle, int shape = straightLine,
                     runtime::SourceLocation where = runtime::SourceLocation::current()) {
    if (first)
        drawLine(screen, *first, second, color, lineStyle, shape, where);
    else
        detail::drawToUnconvertedSecond(screen, screen.lastPoint, second, color, lineStyle, shape, where);
}

// Cohen–Sutherland clipping against the screen with the crossing's rounding rule; nothing when
// the line lies wholly beyond one edge. The pair comes back in the order the clipping left it.
std::optional<std::pair<PixelPoint, PixelPoint>> clipLine(
    PixelPoint p, PixelPoint q, runtime::SourceLocation where = runtime::SourceLocation::current());

// Sets the pixels of a solid line between two on-screen end points, in no particular order.
void rasterizeLine(Screen& screen, PixelPoint a, PixelPoint b, std::uint8_t color);

}  // namespace screen
