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

}  // namespace window_testing
