// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Comparing pictures and writing their difference as PNG images.
#include "tests/pictures/picture_check.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace pictures {
namespace {

constexpr std::uint32_t noColour = 0xFF00FF;  // magenta: an index that is none of the 16
constexpr std::uint32_t differing = 0xFF0000;

Bytef bigEndianByte(std::uint32_t value, int byte) { return static_cast<Bytef>(value >> (8 * byte)); }
Bytef bigEndianByte(int value, int byte) { return bigEndianByte(static_cast<std::uint32_t>(value), byte); }

void appendChunk(std::vector<Bytef>& file, const char* type, const std::vector<Bytef>& data) {
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int byte = 3; byte >= 0; --byte) file.push_back(bigEndianByte(length, byte));
    const std::size_t typeStart = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    const uLong crc = crc32(0, file.data() + typeStart, static_cast<uInt>(file.size() - typeStart));
    for (int byte = 3; byte >= 0; --byte) file.push_back(bigEndianByte(static_cast<std::uint32_t>(crc), byte));
}

std::string hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

}  // namespace

std::string failedPicturePath(const std::string& fileName) {
    const std::filesystem::path folder = KESTREL_FAILED_PICTURES;
    std::error_code ignored;  // a folder that cannot be made shows as the write's own failure
    std::filesystem::create_directories(folder, ignored);
    return (folder / fileName).string();
}

// Written with zlib alone, which both systems have, so that a failure under wine leaves its images too.
void writePng(const std::string& path, const RgbImage& image) {
    std::vector<Bytef> rows;
    rows.reserve(image.pixels.size() * 3 + static_cast<std::size_t>(image.height));
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        if (i % static_cast<std::size_t>(image.width) == 0) rows.push_back(0);  // no filter
        const std::uint32_t rgb = image.pixels[i];
        rows.insert(rows.end(), {static_cast<Bytef>(rgb >> 16), static_cast<Bytef>(rgb >> 8), static_cast<Bytef>(rgb)});
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size())) != Z_OK) {
        std::fprintf(stderr, "cannot compress %s\n", path.c_str());
        return;
    }
    packed.resize(packedSize);
    const std::vector<Bytef> header = {bigEndianByte(image.width, 3),
                                       bigEndianByte(image.width, 2),
                                       bigEndianByte(image.width, 1),
                                       bigEndianByte(image.width, 0),
                                       bigEndianByte(image.height, 3),
                                       bigEndianByte(image.height, 2),
                                       bigEndianByte(image.height, 1),
                                       bigEndianByte(image.height, 0),
                                       8,
                                       2,
                                       0,
                                       0,
                                       0};  // 8-bit RGB
    std::vector<Bytef> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", packed);
    appendChunk(file, "IEND", {});
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

namespace {

// One comparison for both kinds of picture: `colourOf` shows a value in the images, `describe`
// names it in the text.
template <class Pixel, class ColourOf, class Describe>
std::optional<std::string> compare(std::span<const Pixel> expected, std::span<const Pixel> actual, int imageWidth,
                                   const std::string& name, const std::vector<bool>& skipped, ColourOf colourOf,
                                   Describe describe) {
    if (expected.size() != actual.size())
        return name + ": " + std::to_string(actual.size()) + " pixels, expected " + std::to_string(expected.size());
    const int imageHeight = static_cast<int>(expected.size()) / imageWidth;
    RgbImage expectedImage{imageWidth, imageHeight, {}}, actualImage{imageWidth, imageHeight, {}};
    RgbImage diff{imageWidth, imageHeight, std::vector<std::uint32_t>(expected.size(), 0)};
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i] || (!skipped.empty() && skipped[i])) continue;
        if (count++ == 0) first = i;
        diff.pixels[i] = differing;
    }
    if (count == 0) return std::nullopt;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expectedImage.pixels.push_back(colourOf(expected[i]));
        actualImage.pixels.push_back(colourOf(actual[i]));
    }
    writePng(failedPicturePath(name + "-expected.png"), expectedImage);
    writePng(failedPicturePath(name + "-actual.png"), actualImage);
    writePng(failedPicturePath(name + "-diff.png"), diff);
    std::ostringstream text;
    text << name << ": " << count << " pixels differ, the first at (" << first % std::size_t(imageWidth) << ", "
         << first / std::size_t(imageWidth) << "): expected " << describe(expected[first]) << ", actual "
         << describe(actual[first]) << "; " << name << "-expected.png, -actual.png and -diff.png are in "
         << KESTREL_FAILED_PICTURES;
    return text.str();
}

}  // namespace

std::uint32_t pcColour(std::uint8_t index) {
    const std::uint32_t intensity = (index & 8) ? 0x55 : 0;
    const std::uint32_t red = ((index & 4) ? 0xAA : 0) + intensity;
    const std::uint32_t green = index == 6 ? 0x55 : ((index & 2) ? 0xAA : 0) + intensity;
    const std::uint32_t blue = ((index & 1) ? 0xAA : 0) + intensity;
    return red << 16 | green << 8 | blue;
}

std::optional<std::string> differences(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> actual,
                                       const std::string& name, const std::vector<bool>& skipped) {
    return compare(
        expected, actual, width, name, skipped,
        [](std::uint8_t index) { return index < 16 ? pcColour(index) : noColour; },
        [](std::uint8_t index) { return std::to_string(index) + (index < 16 ? "" : " (none of the 16)"); });
}

std::optional<std::string> differences(const RgbImage& expected, const RgbImage& actual, const std::string& name) {
    if (expected.width != actual.width || expected.height != actual.height)
        return name + ": " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", expected " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    return compare(
        std::span(expected.pixels), std::span(actual.pixels), expected.width, name, {},
        [](std::uint32_t rgb) { return rgb; }, hex);
}

}  // namespace pictures
