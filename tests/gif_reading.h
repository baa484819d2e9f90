// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// GIF files read back by an independent decoder (giflib), each frame composed over the ones before
// as a viewer does: for the tests of the recording and of the programs that record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gif_reading {

struct Frame {
    std::vector<std::uint8_t> composed;  // the whole picture once this frame is drawn over the ones before
    int delayCentiseconds = 0;
};

struct DecodedFile {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> colours;  // the global table, as 0xRRGGBB
    bool loops = false;                  // the NETSCAPE2.0 block that loops for ever
    std::vector<Frame> frames;
};

// A fault of the file (giflib cannot read it, a frame disposes, has a table of its own or lies
// outside the screen) fails the current test.
DecodedFile decode(const std::vector<std::uint8_t>& bytes);
// The same for a file; a file that cannot be read fails the current test.
DecodedFile decodeFile(const std::string& path);

}  // namespace gif_reading
