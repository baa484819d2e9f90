// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Sampling the window's pictures for the window tests.
#include "tests/window/window_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/pictures/picture_check.h"

namespace window_testing {
namespace {

// Turns an RGB value back into its colour index. The table is built once, at the first call, by
// asking pcColour for all 16 indices, so it cannot drift from the palette the pictures use. A
// colour outside the palette gives nullopt, which the caller reports as a problem.
std::optional<std::uint8_t> indexOf(std::uint32_t rgb) {
    static const std::map<std::uint32_t, std::uint8_t> indices = [] {
        std::map<std::uint32_t, std::uint8_t> table;
        for (std::uint8_t i = 0; i < 16; ++i) table.emplace(pictures::pcColour(i), i);
        return table;
    }();
    const auto found = indices.find(rgb);
    if (found == indices.end()) return std::nullopt;
    return found->second;
}

// Always six digits, since the width is set just before the number is written and applies to that
// one output: 0xAA becomes "0000AA".
std::string hex(std::uint32_t rgb) {
    std::ostringstream text;
    text << std::hex << std::uppercase;
    text.width(6);
    text.fill('0');
    text << rgb;
    return text.str();
}

// Where the image outside the picture is not black, if anywhere.
std::string letterboxProblem(const RgbImage& image, int left, int top, int scale) {
    // Row by row from the top, so the pixel reported is the topmost stray one, and the leftmost in
    // its row.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // The bounds are half-open: with left 10 and scale 2 the picture covers columns 10 to
            // 1289, and column 1290 must be black again.
            const bool inside = x >= left && x < left + pictureWidth * scale && y >= top &&
                                y < top + pictureHeight * scale;
            const std::uint32_t rgb = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            if (!inside && rgb != 0)
                return "the letterbox at (" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + hex(rgb);
        }
    return {};
}

}  // namespace

Sampled samplePicture(const RgbImage& image) {
    Sampled result;
    // The whole divisions give the largest scale that fits both ways. A 1300x1000 image gives
    // min(2, 2) = 2, hence a 1280x960 picture with left 10 and top 20.
    result.scale = std::min(image.width / pictureWidth, image.height / pictureHeight);
    // An image too small for scale 1 returns here with an empty picture, so a caller must not
    // index it before looking at the problem.
    if (result.scale < 1) {
        result.problem = "the image is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                         ", smaller than 640x480";
        return result;
    }
    // An odd remainder puts the extra black column on the right, and likewise the extra row at the
    // bottom.
    const int left = (image.width - pictureWidth * result.scale) / 2;
    const int top = (image.height - pictureHeight * result.scale) / 2;
    result.problem = letterboxProblem(image, left, top, result.scale);
    // Every pixel starts as notAColour and keeps that value unless its block passes both checks
    // below.
    result.picture.assign(static_cast<std::size_t>(pictureWidth * pictureHeight), notAColour);
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            const auto at = [&](int dx, int dy) {
                return image.pixels[static_cast<std::size_t>((top + y * result.scale + dy) * image.width + left +
                                                             x * result.scale + dx)];
            };
            const std::uint32_t rgb = at(0, 0);
            bool uniform = true;
            for (int dy = 0; dy < result.scale && uniform; ++dy)
                for (int dx = 0; dx < result.scale && uniform; ++dx) uniform = at(dx, dy) == rgb;
            const std::optional<std::uint8_t> index = indexOf(rgb);
            // A bad block does not stop the sampling: the rest of the picture is still filled in,
            // while the problem keeps the first fault found, a letterbox fault before any in the
            // picture.
            if (uniform && index) {
                result.picture[static_cast<std::size_t>(y * pictureWidth + x)] = *index;
            } else if (result.problem.empty()) {
                result.problem = "picture pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                                 (uniform ? "shows " + hex(rgb) + ", none of the 16 colours"
                                          : "is not one colour over its " + std::to_string(result.scale) + "x" +
                                                std::to_string(result.scale) + " block");
            }
        }
    return result;
}

FitReference fitReference(int width, int height, const Picture& picture) {
    // Compares width/height with 4/3 by cross-multiplying, in 64 bits so that large sizes do not
    // overflow. A 1000x600 window is wide (3000 >= 2400): its area is 800x600, with 100 black
    // columns on each side.
    const bool wide = std::int64_t{width} * 3 >= std::int64_t{height} * 4;
    const int areaWidth = wide ? height * 4 / 3 : width;
    const int areaHeight = wide ? height : width * 3 / 4;
    const int left = (width - areaWidth) / 2, top = (height - areaHeight) / 2;
    // Division rounded up on each axis, then the larger: an 800x600 area needs multiple 2, a
    // 640x480 one just 1.
    const int multiple =
        std::max((areaWidth + pictureWidth - 1) / pictureWidth, (areaHeight + pictureHeight - 1) / pictureHeight);
    // Starts out black and exact everywhere, so the letterbox, which the loops never touch, must
    // match to the bit.
    FitReference reference{{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0)},
                           std::vector<bool>(static_cast<std::size_t>(width) * height, true)};
    // Along one axis: the two pixels of the multiple around a sample, as picture pixels, and the
    // weight of the second.
    struct Tap {
        int first, second;
        double weight;
    };
    // Maps the centre of an output pixel into the enlarged picture. With 800 pixels over a side of
    // 1280, pixel 1 samples at 1.5 * 1.6 - 0.5 = 1.9, between enlarged pixels 1 and 2: picture
    // pixels 0 and 1, the second weighted 0.9.
    const auto tap = [multiple](int at, int area, int pictureSide) {
        const int side = pictureSide * multiple;
        const double sample = (at + 0.5) * side / area - 0.5;
        const int before = static_cast<int>(std::floor(sample));
        // Keeps both neighbours inside the picture. When area and side are equal, the last sample
        // falls on side - 1 and its second neighbour would lie one past the end.
        const int first = std::clamp(before, 0, side - 1), second = std::clamp(before + 1, 0, side - 1);
        return Tap{first / multiple, second / multiple, sample - before};
    };
    for (int y = 0; y < areaHeight; ++y) {
        const Tap row = tap(y, areaHeight, pictureHeight);
        for (int x = 0; x < areaWidth; ++x) {
            const Tap column = tap(x, areaWidth, pictureWidth);
            const auto colourAt = [&](int px, int py) {
                return pictures::pcColour(picture[static_cast<std::size_t>(py * pictureWidth + px)]);
            };
            const std::uint32_t corners[4] = {colourAt(column.first, row.first), colourAt(column.second, row.first),
                                              colourAt(column.first, row.second), colourAt(column.second, row.second)};
            // Same order as the corners; the four weights add up to 1, so a filtered level stays
            // within 0 to 255.
            const double weights[4] = {(1 - column.weight) * (1 - row.weight), column.weight * (1 - row.weight),
                                       (1 - column.weight) * row.weight, column.weight * row.weight};
            std::uint32_t rgb = 0;
            bool exact = true;
            // Goes by colour rather than position: neighbours of equal colour also count as exact,
            // and a corner of weight 0 has no say. The first corner's weight is never 0, because a
            // tap's weight stays below 1.
            for (int corner = 0; corner < 4; ++corner)
                exact = exact && (weights[corner] == 0 || corners[corner] == corners[0]);
            for (int shift : {16, 8, 0}) {
                double level = 0;
                for (int corner = 0; corner < 4; ++corner)
                    level += weights[corner] * ((corners[corner] >> shift) & 0xFF);
                rgb |= static_cast<std::uint32_t>(std::lround(level)) << shift;
            }
            const std::size_t at = static_cast<std::size_t>(top + y) * width + left + x;
            reference.image.pixels[at] = exact ? corners[0] : rgb;
            reference.exact[at] = exact;
        }
    }
    return reference;
}

std::string fitMismatch(const RgbImage& shown, const FitReference& reference) {
    constexpr int tolerance = 8;  // of 255; measured: the software renderer strays by up to 6
    const RgbImage& expected = reference.image;
    // Must come before the loop, which uses the index into the shown pixels for the reference's
    // arrays too.
    if (shown.width != expected.width || shown.height != expected.height)
        return "the window is " + std::to_string(shown.width) + "x" + std::to_string(shown.height) + ", not " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
        const std::uint32_t want = expected.pixels[i], got = shown.pixels[i];
        bool close = want == got;
        // Filtered pixels are judged channel by channel: a wanted level of 0x80 accepts 0x78 to
        // 0x88.
        if (!reference.exact[i]) {
            close = true;
            for (int shift : {16, 8, 0})
                close = close && std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) <= tolerance;
        }
        if (!close)
            return "pixel (" + std::to_string(i % static_cast<std::size_t>(shown.width)) + ", " +
                   std::to_string(i / static_cast<std::size_t>(shown.width)) + ") shows " + hex(got) + ", expected " +
                   hex(want) + (reference.exact[i] ? " exactly" : " within " + std::to_string(tolerance));
    }
    return {};
}

}  // namespace window_testing
