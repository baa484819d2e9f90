// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// PNG files read back with libpng, for the Linux tests: with its simple API as colours, and the
// program's palette PNGs as stored, with its full API. Debian has no libpng for the Windows
// build, whose tests read no PNG.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "tests/pictures/picture_check.h"

namespace pictures {

std::optional<RgbImage> readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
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
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return;
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.bitDepth = png_get_bit_depth(png, info);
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
    png_read_end(png, nullptr);
}

// libpng reports a fault by a long jump back here: this frame changes no local after setjmp, so
// none is clobbered.
bool readWithin(png_structp png, png_infop info, std::FILE* file, PaletteImage& image) {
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
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    PaletteImage image;
    const bool read = readWithin(png, info, file.get(), image) && !image.indices.empty();
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) return std::nullopt;
    return image;
}

}  // namespace pictures
