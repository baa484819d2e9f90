// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// One whole headless run of the program, a key at each of its three waits, with the trace on: the
// lines it drew, in order and as it passed them, and the pictures it showed at its waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "screen/line.h"

namespace bench {

struct RecordedLine {
    screen::LinePoint first, second;  // integers in the triangle stage; integers, then singles after it
    screen::PixelPoint from, to;      // the same end points converted, before clipping
    std::uint8_t color = 0;           // 1..15, the current colour when it was drawn
};

enum Wait : std::size_t { firstPrompt, patternPrompt, finalPrompt };

struct RecordedRun {
    std::vector<RecordedLine> lines;          // 18,191 in a whole run
    std::size_t triangleLines = 0;            // the first lines, drawn by the triangle stage
    std::vector<headless::Picture> pictures;  // at each wait, by Wait
    int exitCode = -1;
};

// The keys that a scripted run gets: one 'a' at each wait.
headless::ScriptedRun wholeRunScript();

// Made once per process, then shared.
const RecordedRun& recordedRun();

}  // namespace bench
