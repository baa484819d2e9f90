// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A picture of 16 colour indices as a PNG of bit depth 4 with a palette of those 16 colours: the
// image data to compress, and the file around its zlib stream. No library: the page builds it too,
// with the browser's compressor in place of zlib.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pngfile {

using Bytes = std::vector<std::uint8_t>;

// The uncompressed image data: each row its filter byte, 0 (none, the choice for palette
// images), then two pixels a byte, the left one in the high nibble; an index counts as index & 15.
Bytes paletteRows(const std::uint8_t* pixels, int width, int height);

// The whole file: signature, IHDR, PLTE of `palette` (0xRRGGBB), one IDAT of `compressedRows` (a
// zlib stream of paletteRows), IEND.
Bytes paletteFile(int width, int height, const std::array<std::uint32_t, 16>& palette,
                  std::span<const std::uint8_t> compressedRows);

// The CRC-32 of PNG's chunks (and zlib's crc32): the reflected polynomial 0xEDB88320.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace pngfile
