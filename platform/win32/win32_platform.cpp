// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The contract of platform/platform.h for kestrel4 on Windows: each call handed to the window or
// the console.
#include "platform/win32/win32_platform.h"

#include <limits>

#include "platform/desktop/console.h"
#include "platform/desktop/release_stack.h"
#include "platform/platform.h"
#include "platform/win32/window_state.h"

namespace win32platform {
namespace {

// The contract's calls carry no state of their own: kestrel4's one window lives here.
WindowState window;
desktop::ReleaseStack runReleases;  // Ctrl+C's handler, caught for the whole run

bool windowOpen() { return window.window != nullptr; }

}  // namespace

void configure(const desktop::Options& options, std::optional<desktop::RecordingFile> recordingFile) {
    desktop::catchStopSignals(runReleases);
    window.options = options;
    if (recordingFile) window.recording.emplace(WindowRecording{std::move(*recordingFile), {}});
}

}  // namespace win32platform

namespace platform {

using win32platform::window;

bool openDisplay() { return win32platform::openWindow(window); }

void closeDisplay() { win32platform::closeWindow(window); }

PolledEvent takeKeyEvent(const std::uint8_t* pixels, bool pictureChanged) {
    return win32platform::takeWindowKeyEvent(window, pixels, pictureChanged);
}

bool continueAfterLine(const std::uint8_t* pixels) { return win32platform::paceLine(window, pixels); }

void discardWaitingKeys() {
    if (win32platform::windowOpen())
        win32platform::discardWindowKeys(window);
    else
        desktop::discardTerminalKeys();
}

void waitForOneKey() {
    if (win32platform::windowOpen())
        win32platform::waitForWindowKey(window);
    else
        desktop::waitForTerminalKey();
}

// A console is the console; with --window-console the window is, whatever the streams are.
bool standardInputIsConsole() { return window.options.windowConsole || desktop::standardInputIsTerminal(); }

bool standardOutputIsConsole() { return window.options.windowConsole || desktop::standardOutputIsTerminal(); }

std::optional<std::uint8_t> readStandardInputByte(const std::uint8_t* pixels, bool pictureChanged) {
    return win32platform::takeStandardInputByte(window, pixels, pictureChanged);
}

void writeStandardOutput(const std::uint8_t* bytes, std::size_t count) {
    win32platform::writeStandardOutput(window, bytes, count);
}

void ringBell() {
    if (!desktop::ringTerminalBell()) win32platform::flashWindow(window);
}

// Windows has no DOS version for the start-up's checks to compare: it passes them.
HostVersion hostVersion() { return {2, 10}; }  // the first version that both checks accept

std::size_t memoryForDataArea() { return std::numeric_limits<std::size_t>::max(); }

std::vector<std::string> environmentEntries() { return desktop::environmentEntries(); }

}  // namespace platform
