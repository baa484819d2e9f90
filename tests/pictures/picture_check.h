// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Whole pictures compared pixel by pixel, for the tests and the benchmarks' own checks: on a
// difference the expected, actual and difference images are written and the first differing
// pixel is named. Also the PC's colours worked out from their bits, and PNG files read back with
// libpng, independently of the program's writer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pictures {

inline constexpr int width = 640;
inline constexpr int height = 480;

// An image as 0xRRGGBB, row by row.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// The PC's 16 colours from the bit rule itself, independent of any table of the program: b3
// intensity, b2 red, b1 green, b0 blue, levels 00/55/AA/FF, and index 6 brown.
std::uint32_t pcColour(std::uint8_t index);  // index 0..15

// Nothing when the two 640×480 pictures of colour indices agree at every pixel that `skipped`
// (one flag per pixel, or empty) does not leave out. Otherwise NAME-expected.png, NAME-actual.png
// and NAME-diff.png (differing pixels red) go into failed-pictures/ of the build tree, and the
// text says how many pixels differ and gives the first as (x, y), expected and actual index. An
// index above 15 is no colour of the 16, shown magenta.
std::optional<std::string> differences(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> actual,
                                       const std::string& name, const std::vector<bool>& skipped = {});

// The same for two images of 0xRRGGBB colours of any one size.
std::optional<std::string> differences(const RgbImage& expected, const RgbImage& actual, const std::string& name);

// The PNG file as 0xRRGGBB; nothing when it cannot be read as one. Linux only: Debian has no
// libpng for the Windows build.
std::optional<RgbImage> readPng(const std::string& path);

// A palette PNG as it is stored: its bit depth, its palette (0xRRGGBB) and each pixel's index.
struct PaletteImage {
    int width = 0, height = 0, bitDepth = 0;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices;  // row by row
};
// Nothing when the file is no PNG of colour type 3 (palette) that reads without an error.
std::optional<PaletteImage> readPalettePng(const std::string& path);
// Writes `image` as a PNG file; a failure is only reported on standard error.
void writePng(const std::string& path, const RgbImage& image);
// Where a failed check keeps its picture `fileName`: failed-pictures/ of the build tree, wherever
// the test runs from, so that nothing lands beside the sources.
std::string failedPicturePath(const std::string& fileName);

}  // namespace pictures
