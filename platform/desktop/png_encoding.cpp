// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The bytes of a 4-bit palette PNG, chunk by chunk.
#include "platform/desktop/png_encoding.h"

#include <string_view>

namespace pngfile {
namespace {

// Builds a PNG in memory in two steps, with compression left to the caller between them:
// paletteRows packs the pixels, and paletteFile wraps the compressed result in chunks. Both need
// the same width and height, because a decoder works out the row layout from the header.
// appendChunk frames each chunk and takes its checksum from crc32, which looks bytes up in a table
// computed at compile time.
constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t bitDepth = 4;
constexpr std::uint8_t colourTypePalette = 3;

constexpr std::array<std::uint32_t, 256> crcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Eight shifts, low bit first, let crc32 take a whole byte per lookup: 128 shifts down to
        // 1 in seven, and the eighth gives 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

void appendBigEndian(Bytes& out, std::uint32_t value) {
    out.insert(out.end(), {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                           static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

// Length, type, data, and the CRC of type and data.
void appendChunk(Bytes& out, std::string_view type, std::span<const std::uint8_t> data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // An offset stays valid when the inserts reallocate; it also leaves the length field out of
    // the CRC.
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    appendBigEndian(out, crc32(std::span(out).subspan(typeStart)));
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    // Starting from all ones makes leading zero bytes count; empty input gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes) c = crcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

Bytes paletteRows(const std::uint8_t* pixels, int width, int height) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 1) / 2;
    Bytes rows;
    rows.reserve((1 + rowBytes) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        rows.push_back(0);
        for (int x = 0; x < width; x += 2) {
            // The bound check also keeps the last pair from reading the next row's first pixel, or
            // past the buffer on the last row. At width 5, a final index of 7 becomes 0x70.
            const int right = x + 1 < width ? row[x + 1] & 15 : 0;  // an odd width pads its last byte
            rows.push_back(static_cast<std::uint8_t>((row[x] & 15) << 4 | right));
        }
    }
    return rows;
}

Bytes paletteFile(int width, int height, const std::array<std::uint32_t, 16>& palette,
                  std::span<const std::uint8_t> compressedRows) {
    Bytes header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {bitDepth, colourTypePalette, 0, 0, 0});  // deflate, adaptive filters, no interlace
    Bytes colours;
    // Bits above the low 24 are dropped, so the chunk is 48 bytes.
    for (const std::uint32_t rgb : palette)
        colours.insert(colours.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                       static_cast<std::uint8_t>(rgb)});

    Bytes file(signature.begin(), signature.end());
    // PNG requires IHDR first, PLTE before IDAT and IEND last.
    appendChunk(file, "IHDR", header);
    appendChunk(file, "PLTE", colours);
    appendChunk(file, "IDAT", compressedRows);
    appendChunk(file, "IEND", {});
    return file;
}

}  // namespace pngfile
