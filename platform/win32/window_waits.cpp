// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The Windows window's waits and pacing: the program's polls, which present, pump and, once the
// program waits, sleep on the message queue until a message or the next present; the paced
// lines; the end-of-run wait.
// windows.h first: timeapi.h needs its types.
#include <windows.h>

#include <timeapi.h>

#include <algorithm>
#include <chrono>

#include "platform/desktop/console.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/window_state.h"

namespace win32platform {
namespace {

using Kind = platform::PolledEvent::Kind;

// Windows cannot wait on a pipe: a wait for standard input or output looks again this often.
constexpr Duration inputLookInterval = std::chrono::milliseconds(5);

// Sleeps on the message queue until a message arrives or the next present is due, `longest` at
// most. MWMO_INPUTAVAILABLE: a message that came before the wait, not yet taken, ends it too.
void blockUntilMessage(const WindowState& window, Duration time, Duration longest) {
    const Duration untilPresent =
        desktop::waitTimeout(somethingUnshown(window), time, window.unshownSince, window.refresh);
    const auto timeout = static_cast<DWORD>(desktop::timeoutMilliseconds(std::min(untilPresent, longest)));
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// How one of the window's waits goes round.
struct WaitTurns {
    const std::uint8_t* pixels = nullptr;  // the picture to present; nothing: the one shown again
    Duration start{};
    bool pumpFirst = true;                         // false: the first turn pumps only when a pump is due anyway
    bool presentsAsWaiting = true;                 // a wait for the user presents at once; paced drawing at the refresh
    std::optional<Duration> until = std::nullopt;  // a deadline for each block; otherwise longestBlock
    Duration longestBlock = desktop::idleWaitLimit;
};

// Every wait of the window goes round the same way: pump, end on a quit request, look for the
// wait's answer, present what is due, and sleep until a message, the next present or the deadline.
template <typename Look>
auto waitInTurns(WindowState& window, const WaitTurns& turns, Look look) -> decltype(look(Duration{})) {
    Duration time = turns.start;
    bool pumpNow = turns.pumpFirst || desktop::pumpDue(time, window.lastPump);
    for (;;) {
        if (pumpNow) pumpMessages(window, time);
        if (window.quitRequested) return {};
        auto answer = look(time);
        presentIfDue(window, turns.pixels, turns.presentsAsWaiting && !answer, time);
        if (answer) return answer;
        blockUntilMessage(window, time, turns.until ? *turns.until - time : turns.longestBlock);
        time = now();
        pumpNow = true;
    }
}

platform::PolledEvent nextEvent(WindowState& window) {
    if (window.quitRequested) return {Kind::quit, {}};
    if (window.keys.empty()) return {};
    const platform::KeyEvent key = window.keys.front();
    window.keys.pop_front();
    return {Kind::key, key};
}

bool readyToAnswer(const WindowState& window) { return !window.keys.empty() || window.quitRequested; }

// The system's timer ticks every 15.6 ms unless asked otherwise: paced lines ask for 1 ms while
// the window is open.
void raiseTimerPeriod(WindowState& window) {
    if (window.timerPeriodRaised || timeBeginPeriod(1) != TIMERR_NOERROR) return;
    window.timerPeriodRaised = true;
    window.releases.add([&window] {
        timeEndPeriod(1);
        window.timerPeriodRaised = false;
    });
}

}  // namespace

platform::PolledEvent takeWindowKeyEvent(WindowState& window, const std::uint8_t* pixels, bool pictureChanged) {
    if (window.window == nullptr) return {};
    window.pixels = pixels;
    Duration time = now();
    if (pictureChanged) markUnshown(window, window.pictureUnshown);
    const bool waiting = platform::waitBegins(pictureChanged, window.previousPollFoundNothing);
    if (waiting) presentIfDue(window, pixels, true, time);  // on the screen before the program waits
    if (waiting || desktop::pumpDue(time, window.lastPump)) pumpMessages(window, time);
    if (waiting && !readyToAnswer(window)) {
        blockUntilMessage(window, time, desktop::idleWaitLimit);
        time = now();
        pumpMessages(window, time);
    }
    presentIfDue(window, pixels, waiting, time);
    const platform::PolledEvent event = nextEvent(window);
    window.previousPollFoundNothing = event.kind == Kind::nothing;
    return event;
}

std::optional<std::uint8_t> takeStandardInputByte(WindowState& window, const std::uint8_t* pixels,
                                                  bool pictureChanged) {
    if (window.window == nullptr) {
        while (!desktop::stopRequested()) {  // a stop is the end of the input
            const desktop::InputLook input = desktop::lookAtStandardInput();
            if (input.decided) return input.byte;
            desktop::waitForStandardInput();
        }
        return std::nullopt;
    }
    window.pixels = pixels;
    const Duration time = now();
    if (pictureChanged) markUnshown(window, window.pictureUnshown);
    const WaitTurns turns{.pixels = pixels, .start = time, .pumpFirst = false, .longestBlock = inputLookInterval};
    const auto byteOrEnd = waitInTurns(window, turns, [&](Duration) -> std::optional<std::optional<std::uint8_t>> {
        window.keys.clear();  // typed into the window: not the program's keys while its input is redirected
        const desktop::InputLook input = desktop::lookAtStandardInput();
        if (!input.decided) return std::nullopt;
        return input.byte;
    });
    const std::optional<std::uint8_t> byte = byteOrEnd.value_or(std::nullopt);
    if (byteOrEnd && !byte && !window.standardInputRead)
        desktop::writeDiagnostic(
            "kestrel4: standard input is not a terminal and ended at the first prompt; "
            "--window-console takes the keys from the window");
    window.standardInputRead = true;
    return byte;
}

bool paceLine(WindowState& window, const std::uint8_t* pixels) {
    if (window.window == nullptr || !window.options.linesPerSecond) return true;
    raiseTimerPeriod(window);
    window.pixels = pixels;
    markUnshown(window, window.pictureUnshown);
    const Duration time = now();
    const desktop::PacedLine line = desktop::scheduleNextLine(window.pace, time, *window.options.linesPerSecond);
    window.pace = line.schedule;
    const WaitTurns turns{
        .pixels = pixels, .start = time, .pumpFirst = false, .presentsAsWaiting = false, .until = line.due};
    return waitInTurns(window, turns,
                       [&](Duration turn) { return turn >= line.due ? std::optional{true} : std::nullopt; })
        .has_value();
}

void writeStandardOutput(WindowState& window, const std::uint8_t* bytes, std::size_t count) {
    if (window.window == nullptr) {
        desktop::writeStandardOutput(bytes, count);
        return;
    }
    while (count > 0) {
        std::size_t taken = desktop::offerToStandardOutput(bytes, count);
        if (taken == 0) {  // nobody reads it now: the window is still served, and a stop heard
            const std::optional<std::size_t> offered = waitInTurns(
                window,
                {.pixels = window.pixels, .start = now(), .pumpFirst = false, .longestBlock = inputLookInterval},
                [&](Duration) -> std::optional<std::size_t> {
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
    if (window.window == nullptr) return;
    waitInTurns(window, {.start = now()}, [&](Duration) -> std::optional<bool> {
        if (window.keys.empty()) return std::nullopt;
        window.keys.pop_front();
        return true;
    });
}

}  // namespace win32platform
