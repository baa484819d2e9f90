// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Whole pictures for the tests: reference drawing from the rules, and the comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/font.h"
#include "screen/screen.h"
#include "tests/line_reference.h"
#include "tests/pictures/picture_assert.h"

namespace testing_support {

// Text cells written whole: the glyph's pixels in `color`, the rest of each cell 0.
inline void drawReferenceText(Picture& picture, int row, int column, std::string_view text, std::uint8_t color) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = screen::glyphs[static_cast<unsigned char>(text[i])];
        const int left = (column - 1 + static_cast<int>(i)) * screen::cellWidth;
        const int top = (row - 1) * screen::cellHeight;
        for (int y = 0; y < screen::cellHeight; ++y)
            for (int x = 0; x < screen::cellWidth; ++x)
                setReferencePixel(picture, left + x, top + y,
                                  (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? color : 0);
    }
}

}  // namespace testing_support
