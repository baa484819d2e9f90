// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Fuzzes drawLine in every form: integer or single end points (NaN and infinities included), the
// first one omitted, any colour, style and shape, in either mode. Promise: the picture becomes
// exactly what the rules draw over it (clipping with exact rational crossings, the closed form of
// the stepping rule, the pattern in drawing order running on round an outline, a filled
// rectangle's on-screen part), lastPoint becomes the converted second end point and nothing else
// changes; or error 5 or 6 ends the run, where the rules call for it, with the screen as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "screen/line.h"
#include "tests/line_reference.h"
#include "tests/pictures/picture_check.h"

namespace {

using fuzzing::require;
using screen::LinePoint;
using screen::PixelPoint;
using testing_support::Picture;
using testing_support::Pixel;

constexpr int clippingReach = 8191;  // end points this close to the screen never overflow the clipping

LinePoint consumePoint(FuzzedDataProvider& data) {
    if (data.ConsumeBool()) {
        const auto x = data.ConsumeIntegral<std::int16_t>();
        return LinePoint::integers(x, data.ConsumeIntegral<std::int16_t>());
    }
    const auto x = std::bit_cast<float>(data.ConsumeIntegral<std::uint32_t>());
    return LinePoint::singles(x, std::bit_cast<float>(data.ConsumeIntegral<std::uint32_t>()));
}

std::optional<PixelPoint> expectedPixels(const LinePoint& point) {
    if (!point.isSingle) return PixelPoint{point.x, point.y};
    const std::optional<int> x = testing_support::referenceCoordinate(point.singleX);
    const std::optional<int> y = testing_support::referenceCoordinate(point.singleY);
    if (!x || !y) return std::nullopt;
    return PixelPoint{static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)};
}

// The error due before any clipping, in drawLine's order: first end point, mode, second, shape.
std::optional<std::uint16_t> expectedError(const screen::Screen& s, const std::optional<PixelPoint>& from,
                                           const std::optional<PixelPoint>& to, int shape) {
    if (!from) return runtime::overflow;
    if (s.mode != screen::graphicsMode) return runtime::illegalFunctionCall;
    if (!to) return runtime::overflow;
    if (shape < screen::straightLine || shape > screen::filledRectangle) return runtime::illegalFunctionCall;
    return std::nullopt;
}

bool nearScreen(PixelPoint p) {
    return p.x >= -clippingReach && p.x <= screen::width - 1 + clippingReach && p.y >= -clippingReach &&
           p.y <= screen::height - 1 + clippingReach;
}

Pixel pixelOf(PixelPoint p) { return {p.x, p.y}; }

// `before` with the form drawn over it by the rules.
Picture expectedPicture(const screen::Screen& before, PixelPoint from, PixelPoint to, std::uint8_t color, int style,
                        int shape) {
    Picture picture(before.pixels.begin(), before.pixels.end());
    auto pattern = static_cast<std::uint16_t>(style);
    if (shape == screen::filledRectangle) {
        for (int y = std::max<int>(std::min(from.y, to.y), 0); y <= std::min<int>(std::max(from.y, to.y), 479); ++y)
            for (int x = std::max<int>(std::min(from.x, to.x), 0); x <= std::min<int>(std::max(from.x, to.x), 639); ++x)
                testing_support::setReferencePixel(picture, x, y, color);
    } else if (shape == screen::rectangleOutline) {
        const Pixel corners[] = {pixelOf(from), {to.x, from.y}, pixelOf(to), {from.x, to.y}, pixelOf(from)};
        for (int edge = 0; edge < 4; ++edge)
            testing_support::drawReferenceSegment(picture, corners[edge], corners[edge + 1], color, pattern);
    } else {
        testing_support::drawReferenceSegment(picture, pixelOf(from), pixelOf(to), color, pattern);
    }
    return picture;
}

void checkPicture(const screen::Screen& before, const screen::Screen& after, const Picture& expected) {
    const std::optional<std::string> difference = pictures::differences(expected, after.pixels, "draw_line");
    if (difference) std::fprintf(stderr, "%s\n", difference->c_str());
    require(!difference, "drawLine sets exactly the pixels the rules draw");
    require(after.pixels == before.pixels || after.pictureChanged, "a changed picture is marked as changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    screen::Screen& before = fuzzing::freshPatternedScreen();
    static screen::Screen s;
    FuzzedDataProvider data(bytes, size);
    if (data.ConsumeBool()) before.mode = screen::textMode;
    before.currentColor = data.ConsumeIntegralInRange<std::uint8_t>(0, 15);
    before.lastPoint = {data.ConsumeIntegral<std::int16_t>(), data.ConsumeIntegral<std::int16_t>()};
    const int color = data.ConsumeIntegral<std::int16_t>();
    const int style = data.ConsumeIntegral<std::int16_t>();
    const int shape = data.ConsumeIntegral<std::int16_t>();
    std::optional<LinePoint> first;
    if (data.ConsumeBool()) first = consumePoint(data);
    const LinePoint second = consumePoint(data);
    s = before;
    const std::optional<PixelPoint> from = first ? expectedPixels(*first) : before.lastPoint;
    const std::optional<PixelPoint> to = expectedPixels(second);

    const std::optional<std::uint16_t> dueError = expectedError(before, from, to, shape);
    const std::optional<std::uint16_t> end =
        fuzzing::runEndOf([&] { screen::drawLine(s, first, second, color, style, shape); });
    if (end) {
        require(fuzzing::sameScreen(s, before), "a failed drawLine leaves the screen as it was");
        require(!dueError || *end == *dueError, "drawLine raises the error its checks call for");
        require(dueError || *end == runtime::overflow, "a failure in clipping is error 6");
        require(dueError || !nearScreen(*from) || !nearScreen(*to),
                "clipping never overflows for end points near the screen");
        return 0;
    }
    require(!dueError, "drawLine fails where its checks call for an error");

    require(s.lastPoint == *to, "lastPoint becomes the converted second end point");
    fuzzing::Fields unchanged = fuzzing::fieldsOf(before);
    unchanged.lastPoint = *to;
    require(fuzzing::fieldsOf(s) == unchanged, "drawLine changes no field but lastPoint");

    const auto lineColor = static_cast<std::uint8_t>(
        color == screen::currentColorArgument ? before.currentColor : std::min(color & 0xFF, 15));
    checkPicture(before, s, expectedPicture(before, *from, *to, lineColor, style, shape));
    return 0;
}
