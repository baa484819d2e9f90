// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Screenshots: the 640×480 picture, exact through the palette, as kestrel4-NNNN.png. No SDL here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace desktop {

inline constexpr int lastScreenshotNumber = 9999;

// "kestrel4-0001.png" for 1.
std::string screenshotName(int number);

struct ScreenshotOutcome {
    bool written = false;
    std::string path;     // the file written, when written: absolute
    std::string failure;  // why nothing was written, otherwise: printable
};

// Why no screenshot can be written into `directory` (missing, not a directory, not writable), as
// one line for standard error; nothing when one can. Checked at the start, before any window.
std::optional<std::string> screenshotDirectoryProblem(const std::string& directory);

// Writes `picture` (640×480 colour indices, row by row) into `directory` under the first free
// number, never over an existing file nor under the recording's name. A failure leaves no file
// behind.
ScreenshotOutcome writeScreenshot(const std::string& directory, const std::uint8_t* picture,
                                  const std::optional<std::string>& recordingPath = std::nullopt);

// The outcome in words for the user, printable: "screenshot saved as /home/ann/kestrel4-0001.png".
std::string screenshotNote(const ScreenshotOutcome& outcome);

}  // namespace desktop
