// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A recording of the display as an animated GIF: pictures in at each present with the time they
// were shown, the file's bytes out as they are made, for the caller to write. The same code for
// the window, the headless program and the page, so that equal presents give equal bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/recording/gif_file.h"

namespace recording {

// The longest a picture stays in the file: a prompt read for a minute is not a minute of GIF.
inline constexpr std::int64_t longestHoldMs = 2000;
// Browsers show a delay of 0 or 1 centisecond as 10: no frame is shorter than this.
inline constexpr int shortestDelayCentiseconds = 2;

class Recording {
public:
    Recording();

    // The picture (640×480 colour indices, row by row) shown from `timeMs` on. Times come from
    // one monotonic clock and never go back. A picture shown for less than the shortest delay is
    // replaced by the next one, but for the first: the picture shown when the recording began is
    // always its first frame, held at least the shortest delay of the file's clock.
    void present(const std::uint8_t* pixels, std::int64_t timeMs);
    // Ends the file: the last picture is held for the longest hold before the animation loops.
    // A recording that saw no present holds the blank surface.
    void finish();
    bool finished() const { return stage_ == Stage::finished; }

    // The bytes made since the last takeBytes, in file order.
    gif::Bytes takeBytes();

private:
    enum class Stage {
        beforeFirstPicture,   // no present yet: pending_ is the blank surface
        firstPicturePending,  // the header is made; pending_ is the first frame, still unwritten
        framing,              // at least one frame is written
        finished,             // the trailer is made
    };

    void start(const std::uint8_t* pixels, std::int64_t timeMs);
    void writeFrame(const std::vector<std::uint8_t>& picture, int delayCentiseconds);

    gif::Bytes bytes_;
    Stage stage_ = Stage::beforeFirstPicture;
    std::vector<std::uint8_t> shown_;    // the picture the frames written so far compose to
    std::vector<std::uint8_t> pending_;  // the picture whose delay is not known yet
    std::int64_t pendingSinceMs_ = 0;    // on the caller's clock
    std::int64_t pendingFileMs_ = 0;     // where it starts in the file
};

}  // namespace recording
