// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The window's icon: the installed 32×32 icon itself, drawn by tools/make_icon at build time into a
// source file of the build tree, so that the title bar and the desktop's menu show one picture.
#pragma once

#include <array>
#include <cstdint>

namespace sdlplatform {

inline constexpr int iconSide = 32;

extern const std::array<std::uint8_t, iconSide * iconSide> iconIndices;  // colour indices 0..15, row by row

}  // namespace sdlplatform
