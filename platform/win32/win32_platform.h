// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4's platform on Windows: main hands it the options, then the core calls the functions of
// platform/platform.h, each handed to the window (below) or the console. No Windows header here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/desktop/options.h"
#include "platform/desktop/recording_file.h"
#include "platform/platform.h"

namespace win32platform {

// Takes the run's options and, with --record, the recording's file; called once at start, before
// the run.
void configure(const desktop::Options& options, std::optional<desktop::RecordingFile> recordingFile);

struct WindowState;  // window_state.h

// Opens the window for the run's options; false when Windows gives none.
bool openWindow(WindowState& window);
// Ends the recording, if any, then releases everything the window acquired, newest first;
// harmless when nothing is open.
void closeWindow(WindowState& window);
// Makes the recording's file complete, renamed over its target; harmless when there is none.
void finishRecording(WindowState& window);

platform::PolledEvent takeWindowKeyEvent(WindowState& window, const std::uint8_t* pixels, bool pictureChanged);
// The next byte of redirected standard input, or nothing at its end or when the user asked to
// quit; the window is served meanwhile, and the keys typed into it are dropped.
std::optional<std::uint8_t> takeStandardInputByte(WindowState& window, const std::uint8_t* pixels, bool pictureChanged);
// Sleeps until the next paced line is due, presenting as it goes; true at once when the lines are
// not paced; false when the user asked to quit.
bool paceLine(WindowState& window, const std::uint8_t* pixels);
void writeStandardOutput(WindowState& window, const std::uint8_t* bytes, std::size_t count);
void discardWindowKeys(WindowState& window);
// Returns on one key, or when the user asks to quit.
void waitForWindowKey(WindowState& window);
void flashWindow(const WindowState& window);

}  // namespace win32platform
