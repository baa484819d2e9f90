// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Recording the page: the pictures the canvas shows, at the times it shows them, through the
// encoder that the window and the headless program share. The file's bytes go to the page as
// they are made, and the page offers the whole file for download at the recording's end.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/recording/recording.h"

namespace webplatform {

class PageRecording {
public:
    // Starts unless a recording runs. `shown`: the picture the canvas holds now, the first frame;
    // nothing when it holds none of the program's yet (the next present begins the file then).
    void start(const std::uint8_t* shown);
    // The canvas shows `picture` (640×480 colour indices) from now on.
    void present(const std::uint8_t* picture);
    // Holds the last picture, ends the file and hands it to the page; nothing without a recording.
    void finish();

private:
    void handOverBytes();

    std::optional<recording::Recording> gif_;
};

}  // namespace webplatform
