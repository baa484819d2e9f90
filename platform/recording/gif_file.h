// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The pieces of a GIF89a file of 16 colours: the header with its one colour table and the loop,
// one frame (a rectangle of colour indices), the trailer. Pure: the bytes go into a vector.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace gif {

using Bytes = std::vector<std::uint8_t>;

struct Rectangle {
    int left = 0;
    int top = 0;
    int width = 0;   // 1..65535
    int height = 0;  // 1..65535
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// "GIF89a", the logical screen, the global colour table of exactly these 16 colours (0xRRGGBB),
// and the NETSCAPE2.0 block that loops the animation for ever.
void appendHeader(Bytes& out, int width, int height, const std::array<std::uint32_t, 16>& palette);

// One frame: `indices` holds the rectangle's colour indices (0..15), row by row. The frame is left
// in place for the next one to draw over; pixels of index `transparent`, if given, keep what the
// frame before showed. `delayCentiseconds`: 0..65535.
void appendFrame(Bytes& out, const Rectangle& where, const std::uint8_t* indices, int delayCentiseconds,
                 std::optional<std::uint8_t> transparent);

void appendTrailer(Bytes& out);

// The GIF flavour of LZW for 16 colours (codes from 5 to 12 bits, a clear code when the table is
// full), as sub-blocks of at most 255 bytes and their terminator.
void appendImageData(Bytes& out, const std::uint8_t* indices, std::size_t count);

}  // namespace gif
