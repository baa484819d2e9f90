// The SDL window's waits and pacing: the program's polls, which present, pump and, once the
// program waits, sleep until an event or the next present; the paced lines; the end-of-run wait.
#include <SDL.h>
#include <poll.h>

#include <algorithm>

#include "platform/sdl/window.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {
namespace {

using Kind = platform::PolledEvent::Kind;

// Sleeps until an event arrives or the next present is due. On X11 it sleeps on the server's
// socket itself: SDL's own wait wakes itself with a message to the window over a second
// connection, which can reach the server after the window is gone at the end of a run; the
// server then answers BadWindow, and Xlib ends the process with exit code 1.
void blockUntilEvent(Duration time, Duration longest) {
    const OpenedWindow& opened = state.open;
    const Duration untilPresent = desktop::waitTimeout(somethingUnshown(), time, opened.unshownSince, opened.refresh);
    const int timeout = desktop::timeoutMilliseconds(std::min(untilPresent, longest));
    if (opened.xConnection < 0) {
        SDL_WaitEventTimeout(nullptr, timeout);
        return;
    }
    SDL_PumpEvents();  // nothing may wait in Xlib's own queue while the socket is watched
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    pollfd server{opened.xConnection, POLLIN, 0};
    ::poll(&server, 1, timeout);  // a signal ends it early, and the next pump sees its SDL_QUIT
}

platform::PolledEvent nextEvent() {
    OpenedWindow& opened = state.open;
    if (opened.quitRequested) return {Kind::quit, {}};
    if (opened.keys.empty()) return {};
    const platform::KeyEvent key = opened.keys.front();
    opened.keys.pop_front();
    return {Kind::key, key};
}

bool readyToAnswer() { return !state.open.keys.empty() || state.open.quitRequested; }

}  // namespace

platform::PolledEvent takeWindowKeyEvent(const std::uint8_t* pixels, bool pictureChanged) {
    OpenedWindow& opened = state.open;
    if (opened.window == nullptr) return {};
    Duration time = now();
    if (pictureChanged) markUnshown(opened.pictureUnshown);
    const bool waiting = platform::waitBegins(pictureChanged, opened.previousPollFoundNothing);
    if (waiting) presentIfDue(pixels, true, time);  // on the screen before the program waits
    if (waiting || desktop::pumpDue(time, opened.lastPump)) pumpEvents(time);
    if (waiting && !readyToAnswer()) {
        blockUntilEvent(time, desktop::idleWaitLimit);
        time = now();
        pumpEvents(time);
    }
    presentIfDue(pixels, waiting, time);
    const platform::PolledEvent event = nextEvent();
    opened.previousPollFoundNothing = event.kind == Kind::nothing;
    return event;
}

bool paceLine(const std::uint8_t* pixels) {
    OpenedWindow& opened = state.open;
    if (opened.window == nullptr || !state.options.linesPerSecond) return true;
    markUnshown(opened.pictureUnshown);
    Duration time = now();
    const desktop::PacedLine line = desktop::scheduleNextLine(opened.pace, time, *state.options.linesPerSecond);
    opened.pace = line.schedule;
    if (desktop::pumpDue(time, opened.lastPump)) pumpEvents(time);
    for (;;) {
        if (opened.quitRequested) return false;
        presentIfDue(pixels, false, time);
        if (time >= line.due) return true;
        blockUntilEvent(time, line.due - time);
        time = now();
        pumpEvents(time);
    }
}

void waitForWindowKey() {
    OpenedWindow& opened = state.open;
    if (opened.window == nullptr) return;
    for (;;) {
        const Duration time = now();
        pumpEvents(time);
        if (opened.quitRequested) return;
        if (!opened.keys.empty()) {
            opened.keys.pop_front();
            return;
        }
        presentIfDue(nullptr, true, time);
        blockUntilEvent(time, desktop::idleWaitLimit);
    }
}

}  // namespace sdlplatform
