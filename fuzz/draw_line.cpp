// Fuzzes drawLine in every form: integer or single end points (NaN and infinities included), the
// first one omitted, any colour, style and shape, in either mode. Promise: the picture changes only
// inside the end points' rectangle and only to the line's colour, a filled rectangle covers its
// on-screen part, a solid line sets its on-screen end points, lastPoint becomes the converted
// second end point and nothing else changes; or error 5 or 6 ends the run, where the rules call for
// it, with the screen as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "fuzz/fuzz_support.h"
#include "screen/line.h"

namespace {

using fuzzing::require;
using screen::LinePoint;
using screen::PixelPoint;

constexpr int clippingReach = 8191;  // end points this close to the screen never overflow the clipping

LinePoint consumePoint(FuzzedDataProvider& data) {
    if (data.ConsumeBool()) {
        const auto x = data.ConsumeIntegral<std::int16_t>();
        return LinePoint::integers(x, data.ConsumeIntegral<std::int16_t>());
    }
    const auto x = std::bit_cast<float>(data.ConsumeIntegral<std::uint32_t>());
    return LinePoint::singles(x, std::bit_cast<float>(data.ConsumeIntegral<std::uint32_t>()));
}

// A single as a pixel coordinate, worked out in double: halves to even, within the 32-bit range,
// then the low 16 bits.
std::optional<std::int16_t> expectedCoordinate(float value) {
    const double rounded = std::nearbyint(static_cast<double>(value));
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) return std::nullopt;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(rounded));
}

std::optional<PixelPoint> expectedPixels(const LinePoint& point) {
    if (!point.isSingle) return PixelPoint{point.x, point.y};
    const std::optional<std::int16_t> x = expectedCoordinate(point.singleX);
    const std::optional<std::int16_t> y = expectedCoordinate(point.singleY);
    if (!x || !y) return std::nullopt;
    return PixelPoint{*x, *y};
}

// The error due before any clipping, in drawLine's order: first end point, mode, second, shape.
std::optional<std::uint16_t> expectedError(const screen::Screen& s, const std::optional<PixelPoint>& from,
                                           const std::optional<PixelPoint>& to, int shape) {
    if (!from) return runtime::overflow;
    if (s.mode != screen::graphicsMode) return runtime::illegalFunctionCall;
    if (!to) return runtime::overflow;
    if (shape < screen::lineShape || shape > screen::filledRectangle) return runtime::illegalFunctionCall;
    return std::nullopt;
}

bool nearScreen(PixelPoint p) {
    return p.x >= -clippingReach && p.x <= screen::width - 1 + clippingReach && p.y >= -clippingReach &&
           p.y <= screen::height - 1 + clippingReach;
}

bool onScreen(PixelPoint p) { return p.x >= 0 && p.x < screen::width && p.y >= 0 && p.y < screen::height; }

void checkPicture(const screen::Screen& before, const screen::Screen& after, PixelPoint from, PixelPoint to,
                  std::uint8_t color, int shape) {
    const int left = std::min(from.x, to.x), right = std::max(from.x, to.x);
    const int top = std::min(from.y, to.y), bottom = std::max(from.y, to.y);
    bool changed = false;
    for (int y = 0; y < screen::height; ++y) {
        const bool mustFill = shape == screen::filledRectangle && y >= top && y <= bottom;
        const auto row = static_cast<std::ptrdiff_t>(y * screen::width);
        if (!mustFill && std::equal(before.pixels.begin() + row, before.pixels.begin() + row + screen::width,
                                    after.pixels.begin() + row))
            continue;
        for (int x = 0; x < screen::width; ++x) {
            const bool inside = x >= left && x <= right && y >= top && y <= bottom;
            if (shape == screen::filledRectangle && inside)
                require(after.pixel(x, y) == color, "a filled rectangle covers its on-screen part");
            if (after.pixel(x, y) == before.pixel(x, y)) continue;
            changed = true;
            require(inside, "drawLine changes no pixel outside its end points' rectangle");
            require(after.pixel(x, y) == color, "every pixel drawLine changes takes the line's colour");
        }
    }
    require(!changed || after.pictureChanged, "a changed picture is marked as changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const screen::Screen start = fuzzing::patternedScreen();
    static screen::Screen before, s;
    FuzzedDataProvider data(bytes, size);
    fuzzing::freshRun({.inputIsConsole = false, .outputIsConsole = false});
    before = start;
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
        fuzzing::endOf([&] { screen::drawLine(s, first, second, color, style, shape); });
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

    const auto lineColor = static_cast<std::uint8_t>(color == screen::currentColorArgument
                                                         ? before.currentColor
                                                         : std::min(color & 0xFF, 15));
    checkPicture(before, s, *from, *to, lineColor, shape);
    if (style == screen::solidLineStyle || shape == screen::filledRectangle)
        for (const PixelPoint endPoint : {*from, *to})
            if (onScreen(endPoint))
                require(s.pixel(endPoint.x, endPoint.y) == lineColor, "a solid line sets its on-screen end points");
    return 0;
}
