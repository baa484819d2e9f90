// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The file of a recording: made at the start of the run, filled as the recording makes its bytes,
// and renamed over the target only when the recording is complete. No SDL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/desktop/output_file.h"

namespace desktop {

class RecordingFile {
public:
    // A new file beside `path` that keep() renames over it; isOpen() is false, and problem() says
    // why, when none can be made there (a missing or unwritable folder).
    explicit RecordingFile(const std::string& path);

    bool isOpen() const { return file_.isOpen(); }
    const OutputFile& file() const { return file_; }
    // All of the bytes, through the descriptor that created the file; false when a write fails.
    bool append(const std::uint8_t* bytes, std::size_t count);
    // The file complete under its path; false when that fails. A file not kept is removed.
    bool keep();
    // One line for standard error: what failed, on which file, and why.
    std::string problem() const;
    // Once kept, the same for the user, printable: "recording saved as /home/ann/run.gif".
    std::string savedNote() const;

private:
    OutputFile file_;
    int error_ = 0;  // the errno of the write that failed, or 0
};

}  // namespace desktop
