// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The 8×16 glyphs of the character codes 0..255, generated at build time from Debian's unifont
// through the PC character set; codes 0, 32 and 255 are blank.
#pragma once

#include <array>
#include <cstdint>

namespace screen {

// One byte per pixel row, the top row first; bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 16>;

extern const std::array<Glyph, 256> glyphs;

}  // namespace screen
