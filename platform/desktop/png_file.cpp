// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The PNG files: the palette image of png_encoding.h, its rows compressed by zlib at one fixed
// level and strategy, so that the same zlib makes the same bytes on every system.
#include "platform/desktop/png_file.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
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

constexpr std::size_t largestWrite = std::size_t{1} << 30;

bool writeAll(int descriptor, const Bytes& bytes, std::string& error) {
    const std::uint8_t* data = bytes.data();
    std::size_t length = bytes.size();
    while (length > 0) {
        // In pieces that Windows' write, whose count is an unsigned int, takes whole.
        const auto piece = static_cast<unsigned>(std::min(length, largestWrite));
        const auto written = ::write(descriptor, data, piece);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = std::strerror(written < 0 ? errno : EIO);
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool writePicture(int descriptor, const std::uint8_t* pixels, int width, int height,
                  const std::array<std::uint32_t, 16>& palette, std::string& error) {
    Bytes compressed;
    if (!compress(paletteRows(pixels, width, height), compressed)) {
        error = "out of memory";  // compress2's only failure with a buffer of compressBound's size
        return false;
    }
    return writeAll(descriptor, paletteFile(width, height, palette, compressed), error);
}

bool replacePicture(const std::string& path, const std::uint8_t* pixels, int width, int height,
                    const std::array<std::uint32_t, 16>& palette, std::string& error) {
    desktop::OutputFile file = desktop::OutputFile::replacing(path);
    if (file.isOpen() && writePicture(file.descriptor(), pixels, width, height, palette, error) && file.keep())
        return true;
    if (file.error() != 0) error = std::strerror(file.error());
    return false;
}

}  // namespace pngfile
