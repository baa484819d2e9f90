// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The SDL window's events: each pump of SDL's queue, the window's own hotkeys, the quit requests,
// and the keys translated into the queue that the program's polls take from.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "platform/desktop/console.h"
#include "platform/desktop/screenshot.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {
namespace {

constexpr Duration titleNoteLasts = std::chrono::seconds(4);

// The picture on the screen, so the file shows what the user saw. The outcome goes to standard
// error and, for a few seconds, into the title, for a user who has no terminal.
void saveScreenshot(OpenedWindow& opened, const desktop::Options& options) {
    const desktop::ScreenshotOutcome outcome = desktop::writeScreenshot(options.screenshotDirectory.value_or("."),
                                                                        opened.shownPicture.data(),
                                                                        options.recordingPath);
    const std::string note = desktop::screenshotNote(outcome);
    desktop::writeDiagnostic("kestrel4: " + note);
    showTitleNote(opened, note);
}

void endTitleNoteWhenDue(OpenedWindow& opened, Duration time) {
    if (!opened.titleNoteUntil || time < *opened.titleNoteUntil) return;
    SDL_SetWindowTitle(opened.window, opened.title.c_str());
    opened.titleNoteUntil.reset();
}

// The window's own keys, as pc_keyboard.h says why the program loses nothing by them.
bool isFullscreenKey(const SDL_Keysym& key) {
    return pckeyboard::isFullscreenKey(sdlkeys::physicalKeyOf(key.scancode), sdlkeys::modifiersOf(key.mod));
}

bool isScreenshotKey(const SDL_Keysym& key) {
    return pckeyboard::isScreenshotKey(sdlkeys::physicalKeyOf(key.scancode), sdlkeys::modifiersOf(key.mod));
}

// True when the key was one of the window's own, held or not; a held key acts once per press.
bool takeHotkey(OpenedWindow& opened, const desktop::Options& options, const SDL_KeyboardEvent& key) {
    if (isFullscreenKey(key.keysym)) {
        if (key.repeat == 0) toggleFullscreen(opened);
        return true;
    }
    if (isScreenshotKey(key.keysym)) {
        if (key.repeat == 0) saveScreenshot(opened, options);
        return true;
    }
    return false;
}

void handleWindowEvent(OpenedWindow& opened, const desktop::Options& options, const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: opened.quitRequested = true; break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        markUnshown(opened, opened.windowUnshown);
        opened.presentAgain = true;
        if (!opened.fittedWithFrame) fitWithFrame(opened, options);
        break;
    default: break;
    }
}

// Any button of a game controller answers as the space bar does: the pair of the US table.
void pressGamepadButton(OpenedWindow& opened) {
    const std::optional<platform::KeyEvent> space = pckeyboard::usKeyboardPair(pckeyboard::PhysicalKey::space, {});
    if (space) opened.keys.push_back(*space);
}

void openGamepad(OpenedWindow& opened, int deviceIndex) {
    if (SDL_GameController* gamepad = SDL_GameControllerOpen(deviceIndex)) opened.gamepads.push_back(gamepad);
}

void closeGamepad(OpenedWindow& opened, SDL_JoystickID instance) {
    SDL_GameController* gamepad = SDL_GameControllerFromInstanceID(instance);
    const auto found = std::find(opened.gamepads.begin(), opened.gamepads.end(), gamepad);
    if (found == opened.gamepads.end()) return;
    SDL_GameControllerClose(gamepad);
    opened.gamepads.erase(found);
}

void handleEvent(OpenedWindow& opened, const desktop::Options& options, const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:  // the last window closed
        opened.quitRequested = true;
        break;
    case SDL_WINDOWEVENT: handleWindowEvent(opened, options, event.window); break;
    case SDL_KEYDOWN:
        if (!takeHotkey(opened, options, event.key)) opened.translator.feed(event, opened.keys);
        break;
    case SDL_KEYUP:
    case SDL_TEXTINPUT: opened.translator.feed(event, opened.keys); break;
    case SDL_CONTROLLERDEVICEADDED: openGamepad(opened, event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: closeGamepad(opened, event.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN: pressGamepadButton(opened); break;
    default: break;
    }
}

}  // namespace

void showTitleNote(OpenedWindow& opened, const std::string& note) {
    if (opened.window == nullptr) return;
    SDL_SetWindowTitle(opened.window, (opened.title + ": " + note).c_str());
    opened.titleNoteUntil = now() + titleNoteLasts;
}

// One pump of SDL's queue: every waiting event handled, keys translated into the queue.
void pumpEvents(OpenedWindow& opened, const desktop::Options& options, Duration time) {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handleEvent(opened, options, event);
    opened.translator.endOfPump(opened.keys);
    if (desktop::stopRequested()) opened.quitRequested = true;
    endTitleNoteWhenDue(opened, time);
    opened.lastPump = time;
}

// SDL reports the controllers there at the start as added too, at the first pump. Their events
// come with the window's, from the pump: nothing polls them.
void startGamepads(OpenedWindow& opened, desktop::ReleaseStack& releases) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    releases.add([&opened] {
        for (SDL_GameController* gamepad : opened.gamepads) SDL_GameControllerClose(gamepad);
        opened.gamepads.clear();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    });
}

void discardWindowKeys(WindowState& window) {
    if (window.open.window == nullptr) return;
    pumpEvents(window.open, window.options, now());
    window.open.keys.clear();
}

}  // namespace sdlplatform
