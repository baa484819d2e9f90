// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The PNG files: the palette image of png_encoding.h, its rows compressed by zlib at one fixed
// level and strategy, so that the same zlib makes the same bytes on every system.
#include "platform/desktop/png_file.h"

#include <zlib.h>

#include <cstring>

#include "platform/desktop/output_file.h"
#include "platform/desktop/png_encoding.h"

namespace pngfile {
namespace {

// zlib's default level, window and memory, its default strategy (compress2 takes only the level):
// for the final picture 1.4 % larger than level 9 (56,867 against 56,085 bytes of image data) in
// a sixth of the time (5.3 against 29.6 ms), which a screenshot takes from the window's turn.
constexpr int compressionLevel = 6;

bool compress(const Bytes& rows, Bytes& compressed) {
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    compressed.resize(size);
    if (compress2(compressed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), compressionLevel) != Z_OK)
        return false;
    compressed.resize(size);
    return true;
}

}  // namespace

bool writePicture(desktop::OutputFile& file, const std::uint8_t* pixels, int width, int height,
                  const std::array<std::uint32_t, 16>& palette, std::string& error) {
    Bytes compressed;
    if (!compress(paletteRows(pixels, width, height), compressed)) {
        error = "out of memory";  // compress2's only failure with a buffer of compressBound's size
        return false;
    }
    const Bytes bytes = paletteFile(width, height, palette, compressed);
    if (const int writeError = file.write(bytes.data(), bytes.size()); writeError != 0) {
        error = std::strerror(writeError);
        return false;
    }
    return true;
}

bool completePicture(desktop::OutputFile& file, const std::uint8_t* pixels, int width, int height,
                     const std::array<std::uint32_t, 16>& palette, std::string& error) {
    if (file.isOpen() && writePicture(file, pixels, width, height, palette, error) && file.keep()) return true;
    if (file.error() != 0) error = file.reason();
    return false;
}

bool replacePicture(const std::string& path, const std::uint8_t* pixels, int width, int height,
                    const std::array<std::uint32_t, 16>& palette, std::string& error) {
    desktop::OutputFile file = desktop::OutputFile::replacing(path);
    return completePicture(file, pixels, width, height, palette, error);
}

}  // namespace pngfile
