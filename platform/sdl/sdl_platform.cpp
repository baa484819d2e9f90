// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The contract of platform/platform.h for kestrel4: each call handed to the window or the terminal.
#include "platform/sdl/sdl_platform.h"

#include "platform/desktop/console.h"
#include "platform/desktop/release_stack.h"
#include "platform/platform.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {
namespace {

// The contract's calls carry no state of their own: kestrel4's one window lives here.
WindowState window;
desktop::ReleaseStack runReleases;  // the stop signals' handlers, caught for the whole run

}  // namespace

void configure(const desktop::Options& options, std::optional<desktop::RecordingFile> recordingFile) {
    desktop::fillClosedStandardDescriptors();
    desktop::ignoreBrokenPipes();
    desktop::catchStopSignals(runReleases);
    window.options = options;
    if (recordingFile) window.recording.emplace(WindowRecording{std::move(*recordingFile), {}});
}

SDL_Window* runWindow() { return openedWindow(window); }

}  // namespace sdlplatform

namespace platform {

bool openDisplay() { return sdlplatform::openWindow(sdlplatform::window); }

void closeDisplay() { sdlplatform::closeWindow(sdlplatform::window); }

PolledEvent takeKeyEvent(const std::uint8_t* pixels, bool pictureChanged) {
    return sdlplatform::takeWindowKeyEvent(sdlplatform::window, pixels, pictureChanged);
}

// The window paces the lines when --pace asks it to; otherwise this returns at once.
bool continueAfterLine(const std::uint8_t* pixels) { return sdlplatform::paceLine(sdlplatform::window, pixels); }

void discardWaitingKeys() {
    if (sdlplatform::openedWindow(sdlplatform::window) != nullptr)
        sdlplatform::discardWindowKeys(sdlplatform::window);
    else
        desktop::discardTerminalKeys();
}

void waitForOneKey() {
    if (sdlplatform::openedWindow(sdlplatform::window) != nullptr)
        sdlplatform::waitForWindowKey(sdlplatform::window);
    else
        desktop::waitForTerminalKey();
}

bool standardInputIsConsole() { return sdlplatform::standardInputIsConsole(sdlplatform::window.options); }

bool standardOutputIsConsole() { return sdlplatform::standardOutputIsConsole(sdlplatform::window.options); }

std::optional<std::uint8_t> readStandardInputByte(const std::uint8_t* pixels, bool pictureChanged) {
    return sdlplatform::takeStandardInputByte(sdlplatform::window, pixels, pictureChanged);
}

void writeStandardOutput(const std::uint8_t* bytes, std::size_t count) {
    sdlplatform::writeStandardOutput(sdlplatform::window, bytes, count);
}

void ringBell() {
    if (!desktop::ringTerminalBell()) sdlplatform::flashWindow(sdlplatform::window);
}

std::vector<std::string> environmentEntries() { return desktop::environmentEntries(); }

}  // namespace platform
