// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// PNG files read back with libpng's simple API, for the Linux tests (Debian has no libpng for
// the Windows build, whose tests read no PNG).
#include <png.h>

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

}  // namespace pictures
