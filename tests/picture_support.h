// Whole pictures for the tests: reference drawing from the rules, and comparison that shows the
// difference as images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "screen/font.h"
#include "screen/screen.h"
#include "tests/line_reference.h"

namespace testing_support {

// Text cells written whole: the glyph's pixels in `color`, the rest of each cell 0.
inline void drawReferenceText(Picture& picture, int row, int column, std::string_view text, std::uint8_t color) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = screen::glyphs[static_cast<unsigned char>(text[i])];
        const int left = (column - 1 + static_cast<int>(i)) * screen::cellWidth;
        const int top = (row - 1) * screen::cellHeight;
        for (int y = 0; y < screen::cellHeight; ++y)
            for (int x = 0; x < screen::cellWidth; ++x)
                setReferencePixel(picture, left + x, top + y, (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? color : 0);
    }
}

inline void writePortablePixmap(const std::string& path, const Picture& picture, bool diffOnly, const Picture* other) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << screen::width << ' ' << screen::height << "\n255\n";
    for (std::size_t i = 0; i < picture.size(); ++i) {
        std::uint32_t rgb = screen::defaultPalette[picture[i] & 15];
        if (diffOnly) rgb = (other && (*other)[i] != picture[i]) ? 0xFF0000 : 0x000000;
        const char bytes[3] = {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb)};
        out.write(bytes, 3);
    }
}

// Equal pictures, or a failure naming the first differing pixel; then `name`-actual.ppm and
// `name`-diff.ppm are written into the working directory (the build tree under ctest).
inline ::testing::AssertionResult picturesEqual(const Picture& expected, const Picture& actual, const std::string& name) {
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << name << ": sizes differ";
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i] && differing++ == 0) first = i;
    if (differing == 0) return ::testing::AssertionSuccess();
    writePortablePixmap(name + "-actual.ppm", actual, false, nullptr);
    writePortablePixmap(name + "-diff.ppm", actual, true, &expected);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, first at ("
                                         << first % screen::width << ", " << first / screen::width << "): expected "
                                         << int{expected[first]} << ", actual " << int{actual[first]}
                                         << "; images written as " << name << "-actual.ppm and -diff.ppm";
}

}  // namespace testing_support
