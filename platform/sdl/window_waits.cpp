// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The SDL window's waits and pacing: the program's polls, which present, pump and, once the
// program waits, sleep until an event or the next present; the paced lines; the end-of-run wait.
#include <SDL.h>
#include <poll.h>

#include <algorithm>

#include "platform/desktop/console.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {
namespace {

using Kind = platform::PolledEvent::Kind;

// Sleeps until an event arrives, `input` (a descriptor, or -1 for none) is ready for `events`
// (readable, or writable), or the next present is due. On X11 it sleeps on the server's socket itself: SDL's own wait
// wakes itself with a message to the window over a second connection, which can reach the server after the window is
// gone at the end of a run; the server then answers BadWindow, and Xlib ends the process with exit code 1. Elsewhere an
// input is watched alone, within the same timeout.
void blockUntilEvent(const OpenedWindow& opened, Duration time, Duration longest, int input = -1,
                     short events = POLLIN) {
    const Duration untilPresent =
        desktop::waitTimeout(somethingUnshown(opened), time, opened.unshownSince, opened.refresh);
    const int timeout = desktop::timeoutMilliseconds(std::min(untilPresent, longest));
    if (opened.xConnection < 0 && input < 0) {
        SDL_WaitEventTimeout(nullptr, timeout);
        return;
    }
    if (opened.xConnection >= 0) {
        SDL_PumpEvents();  // nothing may wait in Xlib's own queue while the socket is watched
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    }
    pollfd watched[] = {{opened.xConnection, POLLIN, 0}, {input, events, 0}};  // poll skips a -1
    ::poll(watched, 2, timeout);  // a signal ends it early, and the next pump sees its flag
}

// How one of the window's waits goes round.
struct WaitTurns {
    const std::uint8_t* pixels = nullptr;  // the picture to present; nothing: the texture's again
    Duration start{};
    bool pumpFirst = true;                         // false: the first turn pumps only when a pump is due anyway
    bool presentsAsWaiting = true;                 // a wait for the user presents at once; paced drawing at the refresh
    std::optional<Duration> until = std::nullopt;  // a deadline for each block; otherwise the idle limit
    int input = -1;                                // a descriptor watched beside the window, or -1
    short inputEvents = POLLIN;                    // what is awaited of it: readable, or writable
};

// Every wait of the window goes round the same way: pump the events, end on a quit request, look
// for the wait's answer, present what is due, and block until an event, the input, the next
// present or the deadline. `look` takes the time of the turn and gives the answer, or nothing
// yet; a quit request gives nothing.
template <typename Look>
auto waitInTurns(WindowState& window, const WaitTurns& turns, Look look) -> decltype(look(Duration{})) {
    OpenedWindow& opened = window.open;
    Duration time = turns.start;
    bool pumpNow = turns.pumpFirst || desktop::pumpDue(time, opened.lastPump);
    for (;;) {
        if (pumpNow) pumpEvents(opened, window.options, time);
        if (opened.quitRequested) return {};
        auto answer = look(time);
        presentIfDue(window, turns.pixels, turns.presentsAsWaiting && !answer, time);
        if (answer) return answer;
        blockUntilEvent(opened, time, turns.until ? *turns.until - time : desktop::idleWaitLimit, turns.input,
                        turns.inputEvents);
        time = now();
        pumpNow = true;
    }
}

platform::PolledEvent nextEvent(OpenedWindow& opened) {
    if (opened.quitRequested) return {Kind::quit, {}};
    if (opened.keys.empty()) return {};
    const platform::KeyEvent key = opened.keys.front();
    opened.keys.pop_front();
    return {Kind::key, key};
}

// Standard input is read here only while it is no terminal and the window is not the console.
// Started from a launcher, with /dev/null, the run ends at its first prompt: that is the
// redirected console's rule, and a user who sees the window vanish learns why.
void noteInputEndedAtTheFirstWait() {
    desktop::writeDiagnostic(
        "kestrel4: standard input is not a terminal and ended at the first prompt; "
        "--window-console takes the keys from the window");
}

bool readyToAnswer(const OpenedWindow& opened) { return !opened.keys.empty() || opened.quitRequested; }

}  // namespace

// A poll, not a wait: it blocks once at most, when the program has begun to wait, and otherwise
// only pumps and presents when they are due.
platform::PolledEvent takeWindowKeyEvent(WindowState& window, const std::uint8_t* pixels, bool pictureChanged) {
    OpenedWindow& opened = window.open;
    if (opened.window == nullptr) return {};
    opened.pixels = pixels;
    Duration time = now();
    if (pictureChanged) markUnshown(opened, opened.pictureUnshown);
    const bool waiting = platform::waitBegins(pictureChanged, opened.previousPollFoundNothing);
    if (waiting) presentIfDue(window, pixels, true, time);  // on the screen before the program waits
    if (waiting || desktop::pumpDue(time, opened.lastPump)) pumpEvents(opened, window.options, time);
    if (waiting && !readyToAnswer(opened)) {
        blockUntilEvent(opened, time, desktop::idleWaitLimit);
        time = now();
        pumpEvents(opened, window.options, time);
    }
    presentIfDue(window, pixels, waiting, time);
    const platform::PolledEvent event = nextEvent(opened);
    opened.previousPollFoundNothing = event.kind == Kind::nothing;
    return event;
}

std::optional<std::uint8_t> takeStandardInputByte(WindowState& window, const std::uint8_t* pixels,
                                                  bool pictureChanged) {
    OpenedWindow& opened = window.open;
    if (opened.window == nullptr) {
        while (!desktop::stopRequested()) {  // a stop is the end of the input
            const desktop::InputLook input = desktop::lookAtStandardInput();
            if (input.decided) return input.byte;
            desktop::waitForStandardInput();
        }
        return std::nullopt;
    }
    opened.pixels = pixels;
    const Duration time = now();
    if (pictureChanged) markUnshown(opened, opened.pictureUnshown);
    const WaitTurns turns{.pixels = pixels,
                          .start = time,
                          .pumpFirst = false,
                          .input = desktop::standardInputDescriptor};
    const auto byteOrEnd = waitInTurns(window, turns, [&](Duration) -> std::optional<std::optional<std::uint8_t>> {
        opened.keys.clear();  // typed into the window: not the program's keys while its input is redirected
        const desktop::InputLook input = desktop::lookAtStandardInput();
        if (!input.decided) return std::nullopt;
        return input.byte;
    });
    const std::optional<std::uint8_t> byte = byteOrEnd.value_or(std::nullopt);
    if (byteOrEnd && !byte && !opened.standardInputRead && videoDriverShowsTheWindow()) noteInputEndedAtTheFirstWait();
    opened.standardInputRead = true;
    return byte;
}

bool paceLine(WindowState& window, const std::uint8_t* pixels) {
    OpenedWindow& opened = window.open;
    if (opened.window == nullptr || !window.options.linesPerSecond) return true;
    opened.pixels = pixels;
    markUnshown(opened, opened.pictureUnshown);
    const Duration time = now();
    const desktop::PacedLine line = desktop::scheduleNextLine(opened.pace, time, *window.options.linesPerSecond);
    opened.pace = line.schedule;
    const WaitTurns turns{
        .pixels = pixels, .start = time, .pumpFirst = false, .presentsAsWaiting = false, .until = line.due};
    return waitInTurns(window, turns,
                       [&](Duration turn) { return turn >= line.due ? std::optional{true} : std::nullopt; })
        .has_value();
}

void writeStandardOutput(WindowState& window, const std::uint8_t* bytes, std::size_t count) {
    OpenedWindow& opened = window.open;
    if (opened.window == nullptr) {
        desktop::writeStandardOutput(bytes, count);
        return;
    }
    while (count > 0) {
        std::size_t taken = desktop::offerToStandardOutput(bytes, count);
        if (taken == 0) {  // nobody reads it now: the window is still served, and a stop heard
            const WaitTurns turns{.pixels = opened.pixels,
                                  .start = now(),
                                  .pumpFirst = false,
                                  .input = desktop::standardOutputDescriptor,
                                  .inputEvents = POLLOUT};
            const std::optional<std::size_t> offered =
                waitInTurns(window, turns, [&](Duration) -> std::optional<std::size_t> {
                    const std::size_t written = desktop::offerToStandardOutput(bytes, count);
                    return written > 0 ? std::optional{written} : std::nullopt;
                });
            if (!offered) return;  // the user asked to quit: the rest is lost
            taken = *offered;
        }
        bytes += taken;
        count -= taken;
    }
}

void waitForWindowKey(WindowState& window) {
    OpenedWindow& opened = window.open;
    if (opened.window == nullptr) return;
    waitInTurns(window, {.start = now()}, [&](Duration) -> std::optional<bool> {
        if (opened.keys.empty()) return std::nullopt;
        opened.keys.pop_front();
        return true;
    });
}

}  // namespace sdlplatform
