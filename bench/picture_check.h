// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Whole-picture comparison for the benchmarks' own checks: a benchmark that draws nothing, or
// draws something else, must not produce a figure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Picture = std::vector<std::uint8_t>;  // 640×480 colour indices, row by row

// A block of text cells left out of a comparison: the program printed into them, lines do not.
struct TextCells {
    int row = 1;     // 1..30
    int column = 1;  // 1..80
    int count = 0;   // cells along the row
};

// True when every pixel outside `skipped` is equal. Otherwise prints what tests/pictures says of
// the difference (the first differing pixel, how many differ, the images written) and returns
// false.
bool picturesMatch(const Picture& expected, const Picture& actual, const std::vector<TextCells>& skipped,
                   const std::string& name);

// The pixels compared when `skipped` is left out.
std::size_t comparedPixels(const std::vector<TextCells>& skipped);

}  // namespace bench
