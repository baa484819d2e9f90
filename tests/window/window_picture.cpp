// Sampling the window's pictures for the window tests.
#include "tests/window/window_picture.h"

#include <map>
#include <sstream>

#include "tests/pictures/picture_check.h"

namespace window_testing {
namespace {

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
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool inside = x >= left && x < left + pictureWidth * scale && y >= top && y < top + pictureHeight * scale;
            const std::uint32_t rgb = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            if (!inside && rgb != 0)
                return "the letterbox at (" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + hex(rgb);
        }
    return {};
}

}  // namespace

Sampled samplePicture(const RgbImage& image) {
    Sampled result;
    result.scale = std::min(image.width / pictureWidth, image.height / pictureHeight);
    if (result.scale < 1) {
        result.problem = "the image is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                         ", smaller than 640x480";
        return result;
    }
    const int left = (image.width - pictureWidth * result.scale) / 2;
    const int top = (image.height - pictureHeight * result.scale) / 2;
    result.problem = letterboxProblem(image, left, top, result.scale);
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

}  // namespace window_testing
