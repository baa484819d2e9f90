// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Lines as the rules draw them, built from the rules and never from the line service: the closed
// form of the stepping rule, clipping with exact rational crossings, and the single-to-pixel
// conversion. Shared by the unit tests and the line fuzz target, so it includes no test framework.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "screen/screen.h"

namespace testing_support {

using Picture = std::vector<std::uint8_t>;  // 640×480 colour indices, row by row
using Pixel = std::pair<int, int>;          // (x, y)

inline Picture blankPicture() { return Picture(screen::width * screen::height, 0); }

inline void setReferencePixel(Picture& picture, int x, int y, std::uint8_t color) {
    picture[static_cast<std::size_t>(y * screen::width + x)] = color;
}

// An on-screen line by the closed form of the stepping rule (not the stepping loop): pixel i of a
// flat line from its left end is (x + i, y + s·⌊(4·i·m + 3·dx) / (4·dx)⌋), a steep line alike, a
// column from its first end point. Pixels come in that drawing order; each is set where bit 15 of
// `pattern` is, and the pattern rotates left by one per pixel, running on into the next line.
inline void drawReferenceLine(Picture& picture, int x1, int y1, int x2, int y2, std::uint8_t color,
                              std::uint16_t& pattern) {
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long dx = x2 - x1;
    const long dy = y2 - y1;
    const long s = dy < 0 ? -1 : 1;
    const long m = dy < 0 ? -dy : dy;
    const auto plot = [&](long x, long y) {
        if (pattern & 0x8000) setReferencePixel(picture, static_cast<int>(x), static_cast<int>(y), color);
        pattern = static_cast<std::uint16_t>(pattern << 1 | pattern >> 15);
    };
    if (m < dx) {
        for (long i = 0; i <= dx; ++i) plot(x1 + i, y1 + s * ((4 * i * m + 3 * dx) / (4 * dx)));
    } else if (dx > 0) {
        for (long j = 0; j <= m; ++j) plot(x1 + (4 * j * dx + 3 * m) / (4 * m), y1 + s * j);
    } else {
        for (long j = 0; j <= m; ++j) plot(x1, y1 + s * j);
    }
}

inline void drawReferenceLine(Picture& picture, int x1, int y1, int x2, int y2, std::uint8_t color) {
    std::uint16_t solid = 0xFFFF;
    drawReferenceLine(picture, x1, y1, x2, y2, color, solid);
}

// R(numerator / denominator): the nearest integer, halves away from zero, from the truncated
// quotient and its remainder.
inline std::int64_t roundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    std::int64_t quotient = numerator / denominator;
    const std::int64_t remainder = numerator % denominator;
    if (2 * std::abs(remainder) >= denominator) quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

inline unsigned codeOf(Pixel p) {
    return (p.first < 0 ? 1U : 0U) | (p.first > 639 ? 2U : 0U) | (p.second < 0 ? 4U : 0U) | (p.second > 479 ? 8U : 0U);
}

// The clipping rule with exact rational crossings; the pair in the order the rule leaves it.
inline std::optional<std::pair<Pixel, Pixel>> referenceClip(Pixel p, Pixel q) {
    for (;;) {
        unsigned cp = codeOf(p), cq = codeOf(q);
        if ((cp | cq) == 0) return std::pair{p, q};
        if (cp & cq) return std::nullopt;
        if (cp == 0) {
            std::swap(p, q);
            std::swap(cp, cq);
        }
        const auto [px, py] = p;
        const auto [qx, qy] = q;
        if (cp & 3) {
            const int edge = (cp & 1) ? 0 : 639;
            p = {edge, static_cast<int>(py + roundedQuotient(std::int64_t{qy - py} * (edge - px), qx - px))};
        } else {
            const int edge = (cp & 4) ? 0 : 479;
            p = {static_cast<int>(px + roundedQuotient(std::int64_t{qx - px} * (edge - py), qy - py)), edge};
        }
    }
}

// A line between any two pixel points: clipped by the rule, then stepped by the closed form.
inline void drawReferenceSegment(Picture& picture, Pixel a, Pixel b, std::uint8_t color, std::uint16_t& pattern) {
    if (const auto clipped = referenceClip(a, b))
        drawReferenceLine(picture, clipped->first.first, clipped->first.second, clipped->second.first,
                          clipped->second.second, color, pattern);
}

// A single as a pixel coordinate: nearest integer with halves to even, then its low 16 bits;
// nothing where the rounded value leaves the 32-bit range.
inline std::optional<int> referenceCoordinate(float value) {
    const double rounded = std::nearbyint(double{value});
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return std::nullopt;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(rounded) & 0xFFFF));
}

}  // namespace testing_support
