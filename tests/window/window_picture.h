// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// From what a window or a PNG file shows back to 640×480 colour indices; they are compared with
// tests/pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/window/x_session.h"

namespace window_testing {

inline constexpr int pictureWidth = 640;
inline constexpr int pictureHeight = 480;
using Picture = std::vector<std::uint8_t>;  // colour indices, row by row; notAColour where none fits

inline constexpr std::uint8_t notAColour = 0xFF;

struct Sampled {
    Picture picture;
    int scale = 0;        // window pixels per picture pixel, each way
    std::string problem;  // empty when every scale×scale block is one of the 16 colours
    friend bool operator==(const Sampled&, const Sampled&) = default;
};

// Reads the 640×480 picture out of an image that shows it at an integer scale, centred in a black
// letterbox, if any. Each block must be uniform, and of one of the 16 colours.
Sampled samplePicture(const RgbImage& image);

// What a window of `width`×`height` shows at "fit": the picture in the largest 4:3 area, centred
// on black, drawn nearest-neighbour at the next whole multiple at least as large as that area and
// then filtered linearly (between the centres of the four nearest pixels) down to it. Built from
// that rule alone, never from kestrel4's own code.
struct FitReference {
    RgbImage image;
    std::vector<bool> exact;  // the pixels whose sample lies within one picture pixel: its very colour
};
FitReference fitReference(int width, int height, const Picture& picture);

// Empty when `shown` is the reference: exact where the reference is exact, elsewhere within a few
// levels of each channel (renderers round their filter weights); else the first pixel that is not.
std::string fitMismatch(const RgbImage& shown, const FitReference& reference);

}  // namespace window_testing
