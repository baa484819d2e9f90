// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4's start before its window, the same on Linux and on Windows: the command line's help,
// version and refusals, and what is checked at the start (the screenshot folder, the recording's
// file, made before the window so that a folder that cannot take it ends the program with none).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/desktop/options.h"
#include "platform/desktop/recording_file.h"

namespace desktop {

struct WindowStart {
    std::optional<int> exitCode;  // the program ends at once with it (help, version, a refusal)
    Options options;
    std::optional<RecordingFile> recordingFile;  // with --record
};

// `arguments` excludes the program name. What ends the program is written to standard output
// (help, version) or standard error (a refusal) here.
WindowStart startWindowProgram(std::span<const std::string_view> arguments);

}  // namespace desktop
