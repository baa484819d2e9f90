// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Screenshots and window pictures for the desktop tests: a test picture with every colour, and
// pictures shown through the colours worked out independently of the platform's table, compared
// with tests/pictures.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/presentation.h"
#include "tests/pictures/picture_assert.h"

namespace desktop_support {

using desktop::Size;

// Every colour, in runs of different lengths on every row, so that a shift, a wrong scale or a
// wrong entry shows.
inline std::vector<std::uint8_t> testPicture() {
    std::vector<std::uint8_t> picture(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            picture[static_cast<std::size_t>(y * 640 + x)] = static_cast<std::uint8_t>((x / (1 + y % 5) + y) & 15);
    return picture;
}

// Compares whole pictures (0xRRGGBB) of `size`, with the images of a difference written.
inline void expectSamePicture(const std::vector<std::uint32_t>& expected, const std::vector<std::uint32_t>& actual,
                              Size size, const std::string& name) {
    EXPECT_TRUE(pictures::picturesEqual({size.width, size.height, expected}, {size.width, size.height, actual}, name));
}

// The picture scaled up by `scale`, through the palette.
inline std::vector<std::uint32_t> scaledColours(const std::vector<std::uint8_t>& picture, int scale) {
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < 480 * scale; ++y)
        for (int x = 0; x < 640 * scale; ++x)
            colours.push_back(pictures::pcColour(picture[std::size_t((y / scale) * 640 + x / scale)]));
    return colours;
}

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        char pattern[] = "/tmp/kestrel4-test-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The PC's 16 colours in the order of their indices, from the bit rule.
inline std::vector<std::uint32_t> pcPalette() {
    std::vector<std::uint32_t> colours;
    for (std::uint8_t index = 0; index < 16; ++index) colours.push_back(pictures::pcColour(index));
    return colours;
}

// A 4-bit palette PNG of the PC's 16 colours whose every pixel is the picture's own index.
inline void expectScreenshotOf(const std::string& path, const std::vector<std::uint8_t>& picture,
                               const std::string& name) {
    const std::optional<pictures::PaletteImage> image = pictures::readPalettePng(path);
    ASSERT_TRUE(image.has_value()) << path << " is no readable palette PNG";
    EXPECT_EQ(image->bitDepth, 4);
    EXPECT_EQ(image->palette, pcPalette());
    ASSERT_EQ(image->width, 640);
    EXPECT_TRUE(pictures::picturesEqual(picture, image->indices, name));
}

}  // namespace desktop_support
