// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The 16 colours as the window's texture takes them (the core keeps the colour indices; only the
// platform turns them into light).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sdlplatform {

// The colour of an index as an opaque ARGB8888 pixel; only the low four bits of the index count.
constexpr std::uint32_t opaqueColour(std::uint8_t index) {
    return 0xFF000000u | platform::defaultPalette[index & 0x0F];
}

}  // namespace sdlplatform
