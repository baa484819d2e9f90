// The SDL window's events: each pump of SDL's queue, the window's own hotkeys, the quit requests,
// and the keys translated into the queue that the program's polls take from.
#include <SDL.h>

#include <string>

#include "platform/desktop/console.h"
#include "platform/desktop/screenshot.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {
namespace {

// The picture on the screen, so the file shows what the user saw.
void saveScreenshot() {
    const desktop::ScreenshotOutcome outcome =
        desktop::writeScreenshot(state.options.screenshotDirectory, state.open.shownPicture.data());
    desktop::writeDiagnostic(outcome.written ? "kestrel4: screenshot saved as " + outcome.path
                                             : "kestrel4: screenshot not saved: " + outcome.failure);
}

// The window's own keys, as pc_keyboard.h says why the program loses nothing by them.
bool isFullscreenKey(const SDL_Keysym& key) {
    return pckeyboard::isFullscreenKey(sdlkeys::physicalKeyOf(key.scancode), sdlkeys::modifiersOf(key.mod));
}

bool isScreenshotKey(const SDL_Keysym& key) {
    return pckeyboard::isScreenshotKey(sdlkeys::physicalKeyOf(key.scancode), sdlkeys::modifiersOf(key.mod));
}

// True when the key was one of the window's own, held or not; a held key acts once per press.
bool takeHotkey(const SDL_KeyboardEvent& key) {
    if (isFullscreenKey(key.keysym)) {
        if (key.repeat == 0) toggleFullscreen();
        return true;
    }
    if (isScreenshotKey(key.keysym)) {
        if (key.repeat == 0) saveScreenshot();
        return true;
    }
    return false;
}

void handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        state.open.quitRequested = true;
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        markUnshown(state.open.windowUnshown);
        break;
    default:
        break;
    }
}

void handleEvent(const SDL_Event& event) {
    OpenedWindow& opened = state.open;
    switch (event.type) {
    case SDL_QUIT:  // also SIGINT and SIGTERM, which SDL turns into this event
        opened.quitRequested = true;
        break;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
        if (!takeHotkey(event.key)) opened.translator.feed(event, opened.keys);
        break;
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        opened.translator.feed(event, opened.keys);
        break;
    default:
        break;
    }
}

}  // namespace

// One pump of SDL's queue: every waiting event handled, keys translated into the queue.
void pumpEvents(Duration time) {
    OpenedWindow& opened = state.open;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(event);
    opened.translator.endOfPump(opened.keys);
    if (hangupSignalled) opened.quitRequested = true;
    opened.lastPump = time;
}

void discardWindowKeys() {
    if (state.open.window == nullptr) return;
    pumpEvents(now());
    state.open.keys.clear();
}

}  // namespace sdlplatform
