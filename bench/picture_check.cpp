// Comparing pictures, and showing where they differ as images.
#include "bench/picture_check.h"

#include <array>
#include <cstdio>

#include "platform/desktop/png_file.h"
#include "screen/screen.h"

namespace bench {
namespace {

std::vector<bool> skipMask(const std::vector<TextCells>& skipped) {
    std::vector<bool> mask(static_cast<std::size_t>(screen::width * screen::height), false);
    for (const TextCells& cells : skipped) {
        const int top = (cells.row - 1) * screen::cellHeight;
        const int left = (cells.column - 1) * screen::cellWidth;
        for (int y = top; y < top + screen::cellHeight; ++y)
            for (int x = left; x < left + cells.count * screen::cellWidth; ++x)
                mask[static_cast<std::size_t>(y * screen::width + x)] = true;
    }
    return mask;
}

void writeImage(const std::string& path, const Picture& picture, const std::array<std::uint32_t, 16>& palette) {
    std::string error;
    if (!pngfile::writePicture(path, picture.data(), screen::width, screen::height, palette, error))
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
}

}  // namespace

std::size_t comparedPixels(const std::vector<TextCells>& skipped) {
    std::size_t count = 0;
    for (const bool skip : skipMask(skipped)) count += skip ? 0 : 1;
    return count;
}

bool picturesMatch(const Picture& expected, const Picture& actual, const std::vector<TextCells>& skipped,
                   const std::string& name) {
    const std::vector<bool> skip = skipMask(skipped);
    Picture diff(expected.size(), 0);
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (skip[i] || expected[i] == actual[i]) continue;
        if (differing++ == 0) first = i;
        diff[i] = 1;
    }
    if (differing == 0) return true;
    const auto x = first % screen::width, y = first / screen::width;
    std::fprintf(stderr, "%s: %zu pixels differ; the first at (%zu, %zu): expected %d, actual %d\n", name.c_str(),
                 differing, x, y, expected[first], actual[first]);
    writeImage(name + "-expected.png", expected, screen::defaultPalette);
    writeImage(name + "-actual.png", actual, screen::defaultPalette);
    std::array<std::uint32_t, 16> diffPalette{};
    diffPalette[1] = 0xFF0000;
    writeImage(name + "-diff.png", diff, diffPalette);
    return false;
}

}  // namespace bench
