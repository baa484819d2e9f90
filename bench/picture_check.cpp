// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The benchmarks' picture checks on the tests' comparison, with printed text cells left out.
#include "bench/picture_check.h"

#include <cstdio>

#include "screen/screen.h"
#include "tests/pictures/picture_check.h"

namespace bench {
namespace {

// Builds one flag per pixel in the same row-by-row order as a Picture, true where the pixel is
// left out. Nothing here clips a block, so its cells must lie inside the screen.
std::vector<bool> skipMask(const std::vector<TextCells>& skipped) {
    std::vector<bool> mask(static_cast<std::size_t>(screen::width * screen::height), false);
    for (const TextCells& cells : skipped) {
        // Cells count from 1 and pixels from 0: row 1, column 1 starts at pixel (0, 0), and row 3
        // starts two cell heights down.
        const int top = (cells.row - 1) * screen::cellHeight;
        const int left = (cells.column - 1) * screen::cellWidth;
        for (int y = top; y < top + screen::cellHeight; ++y)
            for (int x = left; x < left + cells.count * screen::cellWidth; ++x)
                mask[static_cast<std::size_t>(y * screen::width + x)] = true;
    }
    return mask;
}

}  // namespace

std::size_t comparedPixels(const std::vector<TextCells>& skipped) {
    // Counting the mask, not subtracting block areas, takes a pixel covered by two overlapping
    // blocks off only once.
    std::size_t count = 0;
    for (const bool skip : skipMask(skipped)) count += skip ? 0 : 1;
    return count;
}

bool picturesMatch(const Picture& expected, const Picture& actual, const std::vector<TextCells>& skipped,
                   const std::string& name) {
    const std::optional<std::string> difference = pictures::differences(expected, actual, name, skipMask(skipped));
    if (difference) std::fprintf(stderr, "%s\n", difference->c_str());
    return !difference;
}

}  // namespace bench
