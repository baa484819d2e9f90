// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The Windows window's one state, handed to every call that uses it, and the calls its parts make
// into each other. Internal to platform/win32.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/options.h"
#include "platform/desktop/presentation.h"
#include "platform/desktop/recording_file.h"
#include "platform/desktop/release_stack.h"
#include "platform/platform.h"
#include "platform/recording/recording.h"

namespace win32platform {

using desktop::Duration;
using desktop::Size;

inline constexpr const wchar_t* windowTitle = L"KESTREL4";
inline constexpr const wchar_t* recordingTitle = L"KESTREL4 \u25CF REC";  // the mark stays out of the file
inline constexpr int pictureWidth = desktop::pictureSize.width;
inline constexpr int pictureHeight = desktop::pictureSize.height;
inline constexpr std::size_t pictureBytes = static_cast<std::size_t>(pictureWidth) * pictureHeight;

// The picture as GDI takes it: 8 bits a pixel through the 16 colours, rows top-down.
struct PictureBitmap {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
};

// A recording of what the window shows, from its first present to the end of the run.
struct WindowRecording {
    desktop::RecordingFile file;
    recording::Recording gif;
};

struct WindowState {
    desktop::Options options;
    desktop::ReleaseStack releases;            // the class, the window, the timer period, in the order acquired
    std::optional<WindowRecording> recording;  // from --record until it ends or a write fails

    HWND window = nullptr;
    PictureBitmap bitmap{};
    std::deque<platform::KeyEvent> keys;     // translated, waiting for the program's polls
    std::vector<std::uint8_t> shownPicture;  // the colour indices the window shows, 640×480
    const std::uint8_t* pixels = nullptr;    // the program's picture, as its last poll handed it over
    Duration refresh{};
    Duration lastPump{};
    Duration unshownSince{};      // the first change that the window does not show yet
    bool pictureUnshown = false;  // the program's picture changed since the last present
    bool windowUnshown = false;   // the window must be drawn again: exposed, resized, fullscreen
    bool quitRequested = false;   // closed or Ctrl+C: stays set until the window closes
    bool previousPollFoundNothing = false;
    desktop::PaceSchedule pace;
    bool timerPeriodRaised = false;                    // timeBeginPeriod(1) while lines are paced
    std::wstring title = windowTitle;                  // without a note
    std::optional<Duration> titleNoteUntil;            // a screenshot's outcome in the title, until then
    std::optional<WINDOWPLACEMENT> windowedPlacement;  // while fullscreen: where the window was
    bool standardInputRead = false;                    // a wait has read redirected standard input: the first is past
};

// Lifetime and placement (window.cpp).
Duration now();
bool isFullscreen(const WindowState& window);
void toggleFullscreen(WindowState& window);
void showTitleNote(WindowState& window, const std::string& note);
// One pump of the thread's message queue: every waiting message dispatched, keys into the queue.
void pumpMessages(WindowState& window, Duration time);

// Presenting (window_present.cpp).
void markUnshown(WindowState& window, bool& unshown);
bool somethingUnshown(const WindowState& window);
// Draws what shownPicture holds where the present rules place it, on black.
void paint(WindowState& window, HDC target);
void presentIfDue(WindowState& window, const std::uint8_t* pixels, bool waiting, Duration time);
// The recording's frame at each present that brings a new picture (window_present.cpp).
void recordPresent(WindowState& window, const std::uint8_t* pixels, Duration time);

}  // namespace win32platform
