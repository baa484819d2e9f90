// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Comparing pictures and writing their difference as PNG images, with libpng's simple API; the
// program's palette PNGs read back as stored, with its full API.
#include "tests/pictures/picture_check.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace pictures {
namespace {

constexpr std::uint32_t noColour = 0xFF00FF;  // magenta: an index that is none of the 16
constexpr std::uint32_t differing = 0xFF0000;

// Takes a 24-bit colour: the eight bytes hold its six digits and the terminator, and the padding
// keeps leading zeros, so 0x0000AA gives "0000AA".
std::string hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

}  // namespace

// The folder is created on each call, so a caller can write to the returned path at once.
std::string failedPicturePath(const std::string& fileName) {
    const std::filesystem::path folder = KESTREL_FAILED_PICTURES;
    std::error_code ignored;  // a folder that cannot be made shows as the write's own failure
    std::filesystem::create_directories(folder, ignored);
    return (folder / fileName).string();
}

void writePng(const std::string& path, const RgbImage& image) {
    // libpng takes the pixels as packed bytes in the order red, green, blue. The casts keep the
    // low eight bits of each shift, so 0xAA5500 becomes AA, 55, 00.
    std::vector<png_byte> bytes;
    bytes.reserve(image.pixels.size() * 3);
    for (const std::uint32_t rgb : image.pixels)
        bytes.insert(bytes.end(),
                     {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8), static_cast<png_byte>(rgb)});
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // The row stride of 0 lets libpng work it out from width and format, so `image.pixels` must
    // hold width times height values with no padding.
    if (!png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr))
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), png.message);
}

namespace {

// One comparison for both kinds of picture: `colourOf` shows a value in the images, `describe`
// names it in the text.
template <class Pixel, class ColourOf, class Describe>
std::optional<std::string> compare(std::span<const Pixel> expected, std::span<const Pixel> actual, int imageWidth,
                                   const std::string& name, const std::vector<bool>& skipped, ColourOf colourOf,
                                   Describe describe) {
    // The loops below index both spans with one counter, so unequal lengths must end here, before
    // any image is written. `skipped`, when not empty, must be as long as the pictures.
    if (expected.size() != actual.size())
        return name + ": " + std::to_string(actual.size()) + " pixels, expected " + std::to_string(expected.size());
    const int imageHeight = static_cast<int>(expected.size()) / imageWidth;
    RgbImage expectedImage{imageWidth, imageHeight, {}}, actualImage{imageWidth, imageHeight, {}};
    // Starts all black, so pixels that agree or are skipped stay black and only counted
    // differences turn red.
    RgbImage diff{imageWidth, imageHeight, std::vector<std::uint32_t>(expected.size(), 0)};
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i] || (!skipped.empty() && skipped[i])) continue;
        // The old count is tested, so `first` is set once, at the lowest differing index.
        if (count++ == 0) first = i;
        diff.pixels[i] = differing;
    }
    if (count == 0) return std::nullopt;
    // The two pictures are turned into colours only after a difference is found, so equal pictures
    // cost no conversion. Skipped pixels are included here, though the diff image leaves them
    // black.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expectedImage.pixels.push_back(colourOf(expected[i]));
        actualImage.pixels.push_back(colourOf(actual[i]));
    }
    writePng(failedPicturePath(name + "-expected.png"), expectedImage);
    writePng(failedPicturePath(name + "-actual.png"), actualImage);
    writePng(failedPicturePath(name + "-diff.png"), diff);
    std::ostringstream text;
    // The pictures are stored row by row, so the remainder is x and the quotient y: at width 640,
    // index 1285 is (5, 2).
    text << name << ": " << count << " pixels differ, the first at (" << first % std::size_t(imageWidth) << ", "
         << first / std::size_t(imageWidth) << "): expected " << describe(expected[first]) << ", actual "
         << describe(actual[first]) << "; " << name << "-expected.png, -actual.png and -diff.png are in "
         << KESTREL_FAILED_PICTURES;
    return text.str();
}

}  // namespace

// The intensity bit adds 0x55 to each channel, and 0xAA + 0x55 is 0xFF, so no channel spills into
// its neighbour. Index 12 gives FF5555. Index 6 would come out as AAAA00 by the bits alone; its
// halved green makes it AA5500.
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
    // `compare` checks only the number of pixels, and a 2x3 and a 3x2 image both have six, so the
    // shapes are compared first.
    if (expected.width != actual.width || expected.height != actual.height)
        return name + ": " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", expected " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    return compare(
        std::span(expected.pixels), std::span(actual.pixels), expected.width, name, {},
        [](std::uint32_t rgb) { return rgb; }, hex);
}

std::optional<RgbImage> readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    // Set after the header is read, because that call fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    RgbImage image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        image.pixels.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    return image;
}

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports a fault by longjmp: nothing in readStored's frame needs a destructor.
void readStored(png_structp png, png_infop info, PaletteImage& image) {
    png_read_info(png, info);
    // Returning early leaves `indices` empty, which `readPalettePng` takes as a failure.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return;
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    // Read before the transformation below is applied; after the update libpng would report 8 for
    // a file stored with 4 bits a pixel.
    image.bitDepth = png_get_bit_depth(png, info);
    // Will point into memory that libpng owns, so the entries are copied out and nothing is freed
    // here.
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) != PNG_INFO_PLTE) return;
    for (int i = 0; i < count; ++i)
        image.palette.push_back(std::uint32_t{colours[i].red} << 16 | std::uint32_t{colours[i].green} << 8 |
                                colours[i].blue);
    png_set_packing(png);  // one byte a pixel, whatever the depth
    png_read_update_info(png, info);
    image.indices.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        png_read_row(png, image.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
                     nullptr);
    // Reads the chunks after the pixels too, so a fault there also makes the whole read fail.
    png_read_end(png, nullptr);
}

// libpng reports a fault by a long jump back here: this frame changes no local after setjmp, so
// none is clobbered.
bool readWithin(png_structp png, png_infop info, std::FILE* file, PaletteImage& image) {
    // The jump target must be set before the first libpng call that can fail, and is valid only
    // while this function is running.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    readStored(png, info, image);
    return true;
}

}  // namespace

std::optional<PaletteImage> readPalettePng(const std::string& path) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // `info` is null if either creation failed, so one test covers both; the destroy call accepts
    // a null `png`.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    // Lives in this frame, outside the ones a long jump abandons, so its vectors are still
    // destroyed normally after a fault.
    PaletteImage image;
    // Both tests are needed: a fault halfway leaves `indices` already sized, and a file without a
    // palette ends without a fault but with `indices` empty.
    const bool read = readWithin(png, info, file.get(), image) && !image.indices.empty();
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) return std::nullopt;
    return image;
}

}  // namespace pictures
