// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Writing a 640×480 picture of colour indices as a PNG file of its 16-colour palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/desktop/output_file.h"

namespace pngfile {

// Writes `pixels` (width × height colour indices, row by row) into `file` as a PNG of bit depth
// 4 with `palette` (0xRRGGBB), each pixel its index & 15. On failure returns false and says why in `error`;
// the file that holds the part written is the caller's (not kept, it is removed).
bool writePicture(desktop::OutputFile& file, const std::uint8_t* pixels, int width, int height,
                  const std::array<std::uint32_t, 16>& palette, std::string& error);
// writePicture, then keep(): the file made by desktop::OutputFile::replacing is complete under its
// path, or removed with what was there left. On failure says why in `error`.
bool completePicture(desktop::OutputFile& file, const std::uint8_t* pixels, int width, int height,
                     const std::array<std::uint32_t, 16>& palette, std::string& error);
// The same picture as the whole new contents of `path`, through desktop::OutputFile::replacing:
// what was there stays until the new file is complete.
bool replacePicture(const std::string& path, const std::uint8_t* pixels, int width, int height,
                    const std::array<std::uint32_t, 16>& palette, std::string& error);

}  // namespace pngfile
