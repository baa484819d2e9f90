// The 16 colours as the window shows them: the standard IBM PC palette, the platform's own copy
// (the core keeps the colour indices; only the platform turns them into light).
#pragma once

#include <array>
#include <cstdint>

namespace sdlplatform {

// Index bits: b3 intensity, b2 red, b1 green, b0 blue, on the levels 00, 55, AA, FF; index 6 is
// brown, not dark yellow. As 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> pcPalette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The colour of an index as an opaque ARGB8888 pixel; only the low four bits of the index count.
constexpr std::uint32_t opaqueColour(std::uint8_t index) { return 0xFF000000u | pcPalette[index & 0x0F]; }

}  // namespace sdlplatform
