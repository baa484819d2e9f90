// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4's platform on SDL and POSIX: main hands it the options, then the core calls the
// functions of platform/platform.h.
#pragma once

#include <optional>

#include "platform/desktop/options.h"
#include "platform/desktop/recording_file.h"

struct SDL_Window;

namespace sdlplatform {

// Takes the run's options and, with --record, the recording's file; called once at start, before
// the run.
void configure(const desktop::Options& options, std::optional<desktop::RecordingFile> recordingFile);
// The run's window once the display is open, else nothing: for the benchmarks, which describe
// the renderer its presents go through.
SDL_Window* runWindow();

}  // namespace sdlplatform
