// Screenshots and window pictures for the desktop tests: a test picture with every colour, the
// colours worked out independently of the platform's table, whole-picture comparison that writes
// the actual and a diff image, and PNG files read back with libpng.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/presentation.h"

namespace desktop_support {

using desktop::Size;



// The colours worked out from the index bits, independently of the platform's table: b3
// intensity, b2 red, b1 green, b0 blue, levels 00/55/AA/FF, and index 6 brown.
inline std::uint32_t expectedColour(std::uint8_t index) {
    const std::uint32_t intensity = (index & 8) ? 0x55 : 0;
    const std::uint32_t red = ((index & 4) ? 0xAA : 0) + intensity;
    const std::uint32_t green = index == 6 ? 0x55 : ((index & 2) ? 0xAA : 0) + intensity;
    const std::uint32_t blue = ((index & 1) ? 0xAA : 0) + intensity;
    return red << 16 | green << 8 | blue;
}

// Every colour, in runs of different lengths on every row, so that a shift, a wrong scale or a
// wrong entry shows.
inline std::vector<std::uint8_t> testPicture() {
    std::vector<std::uint8_t> picture(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            picture[static_cast<std::size_t>(y * 640 + x)] = static_cast<std::uint8_t>((x / (1 + y % 5) + y) & 15);
    return picture;
}

inline void writePpm(const std::string& path, const std::vector<std::uint32_t>& rgb, Size size) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << size.width << " " << size.height << "\n255\n";
    for (const std::uint32_t colour : rgb) out.put(char(colour >> 16)).put(char(colour >> 8)).put(char(colour));
}

// Compares whole pictures (0xRRGGBB); on a mismatch writes the actual and a diff image beside the
// test and names the first differing pixel.
inline void expectSamePicture(const std::vector<std::uint32_t>& expected, const std::vector<std::uint32_t>& actual, Size size,
                       const std::string& name) {
    ASSERT_EQ(expected.size(), actual.size());
    std::size_t differing = 0, first = 0;
    std::vector<std::uint32_t> diff(actual.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (expected[i] == actual[i]) continue;
        if (differing++ == 0) first = i;
        diff[i] = 0xFFFFFF;
    }
    if (differing == 0) return;
    writePpm(name + "-actual.ppm", actual, size);
    writePpm(name + "-diff.ppm", diff, size);
    ADD_FAILURE() << differing << " pixels differ; first at (" << first % std::size_t(size.width) << ", "
                  << first / std::size_t(size.width) << "): expected " << std::hex << expected[first] << ", actual "
                  << actual[first] << " (see " << name << "-actual.ppm)";
}

// The picture scaled up by `scale`, through the palette.
inline std::vector<std::uint32_t> scaledColours(const std::vector<std::uint8_t>& picture, int scale) {
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < 480 * scale; ++y)
        for (int x = 0; x < 640 * scale; ++x)
            colours.push_back(expectedColour(picture[std::size_t((y / scale) * 640 + x / scale)]));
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

// The PNG read back with libpng, as 0xRRGGBB.
inline std::optional<std::vector<std::uint32_t>> readPng(const std::string& path, Size& size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return std::nullopt;
    size = {static_cast<int>(image.width), static_cast<int>(image.height)};
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        colours.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    return colours;
}

inline void expectScreenshotOf(const std::string& path, const std::vector<std::uint8_t>& picture, const std::string& name) {
    Size size;
    const std::optional<std::vector<std::uint32_t>> colours = readPng(path, size);
    ASSERT_TRUE(colours.has_value()) << path << " is no readable PNG";
    ASSERT_EQ(size, (Size{640, 480}));
    expectSamePicture(scaledColours(picture, 1), *colours, size, name);
}

}  // namespace desktop_support
