// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// What the five parts of the SDL window share: the window's state, handed to every call that uses
// it, and the calls each part makes into another. Internal to platform/sdl.
#pragma once

#include <SDL.h>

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
#include "platform/sdl/key_translation.h"

namespace sdlplatform {

using desktop::Duration;
using desktop::Size;

inline constexpr const char* windowTitle = "KESTREL4";
inline constexpr const char* recordingTitle = "KESTREL4 \u25CF REC";  // the mark stays out of the file
inline constexpr int pictureWidth = desktop::pictureSize.width;
inline constexpr int pictureHeight = desktop::pictureSize.height;
inline constexpr std::size_t pictureBytes = static_cast<std::size_t>(pictureWidth) * pictureHeight;

// Everything that belongs to one opened window; a closed window is a fresh OpenedWindow.
struct OpenedWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;     // ARGB8888, the picture through the palette
    SDL_Texture* fitTexture = nullptr;  // a render target: the picture at fit's whole multiple
    int fitMultiple = 0;                // what fitTexture was made for; 0: nothing yet
    sdlkeys::KeyTranslator translator;
    std::deque<platform::KeyEvent> keys;     // translated, waiting for the program's polls
    std::vector<std::uint8_t> shownPicture;  // the colour indices the texture holds, 640×480
    Duration refresh{};
    Duration lastPump{};
    Duration unshownSince{};      // the first change that the screen does not show yet
    bool pictureUnshown = false;  // the program's picture changed since the last upload
    bool windowUnshown = false;   // the window must be drawn again: exposed, resized, fullscreen
    bool presentAgain = false;    // a window event came: the next present is made twice (see show)
    bool quitRequested = false;   // closed, SIGINT, SIGTERM or SIGHUP: stays set until the window closes
    bool previousPollFoundNothing = false;
    const std::uint8_t* pixels = nullptr;  // the program's picture, as its last poll handed it over
    desktop::PaceSchedule pace;
    int xConnection = -1;                    // the X server's socket, when the window is on X11
    std::string title = windowTitle;         // without a note: windowTitle, or recordingTitle while recording
    std::optional<Duration> titleNoteUntil;  // a screenshot's outcome in the title, until then
    // Where the window was before it filled the screen by itself, which it does where no window
    // manager takes fullscreen requests (a bare X server).
    std::optional<SDL_Rect> windowedBounds;
    // The decorations are known once the window is mapped, and the window was fitted within the
    // usable area with them; from then on its size is the user's.
    bool fittedWithFrame = false;
    bool standardInputRead = false;  // a wait has read redirected standard input: the first is past
    // The game controllers open for their button events, each opened as SDL reports it added.
    std::vector<SDL_GameController*> gamepads;
};

// A recording of what the window shows, from its first present to the end of the run.
struct WindowRecording {
    desktop::RecordingFile file;
    recording::Recording gif;
};

// The window's whole state: the options of the run, what it acquired, the opened window, and the
// recording while there is one. kestrel4 has one, where the contract's calls find it
// (sdl_platform.cpp); a test makes its own.
struct WindowState {
    desktop::Options options;
    desktop::ReleaseStack releases;  // SDL, the window, the renderer, the texture, in the order acquired
    OpenedWindow open;
    std::optional<WindowRecording> recording;  // from --record until it ends or a write fails
};

// Lifetime (window_lifetime.cpp).
Duration now();
// False for the drivers that show nothing (dummy, offscreen), which a user names on purpose.
bool videoDriverShowsTheWindow();

// Placement and icon (window_placement.cpp).
Size drawableSizeOf(SDL_Renderer* renderer);
void setIcon(SDL_Window* window);
void placeWindow(OpenedWindow& opened, const desktop::Options& options);
// Sets fittedWithFrame once the decorations are known.
void fitWithFrame(OpenedWindow& opened, const desktop::Options& options);
void toggleFullscreen(OpenedWindow& opened);
bool isFullscreen(const OpenedWindow& opened);
int refreshRateOf(SDL_Window* window);

// Presenting (window_present.cpp).
// `unshown` is pictureUnshown or windowUnshown; the refresh before a present counts from the first
// of them to be set.
void markUnshown(OpenedWindow& opened, bool& unshown);
bool somethingUnshown(const OpenedWindow& opened);
void upload(OpenedWindow& opened, const std::uint8_t* pixels);
void show(OpenedWindow& opened, const desktop::Options& options);
// `pixels` may be nothing (the end-of-run wait): then what the texture holds is shown again.
void presentIfDue(WindowState& window, const std::uint8_t* pixels, bool waiting, Duration time);

// Events and hotkeys (window_events.cpp).
void pumpEvents(OpenedWindow& opened, const desktop::Options& options, Duration time);
// The game controllers' events, where SDL has them (a failure leaves the window without them);
// the controllers opened meanwhile are closed with the window.
void startGamepads(OpenedWindow& opened, desktop::ReleaseStack& releases);
// A few seconds of `note` after the title, for a user who has no terminal.
void showTitleNote(OpenedWindow& opened, const std::string& note);

// Recording (window_recording.cpp). A write that fails stops the recording, says so on standard
// error and in the title, and leaves no file; the run goes on.
void recordPresent(WindowState& window, const std::uint8_t* pixels, Duration time);
// The file complete under its path, or removed and what was there left as it was; says which on
// standard error, and gives that note (nothing without a recording). It talks to no X server, so
// that the end of a lost one can come here.
std::optional<std::string> completeRecording(WindowState& window);
// Without a window nothing is presented, so nothing can be recorded: the new file is removed, what
// was at its path stays, and standard error says so.
void dropRecording(WindowState& window);

}  // namespace sdlplatform
