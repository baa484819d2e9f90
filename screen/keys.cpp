// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// pollKey and its filter of key events.
#include "screen/keys.h"

#include "runtime/run_end.h"
#include "runtime/run_trace.h"

namespace screen {
namespace {

// The scan codes that give a two-character key with character code 0.
constexpr bool recognisedScanCode(std::uint8_t scan) {
    return scan == 3 || (scan >= 15 && scan <= 25) || (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50) ||
           (scan >= 59 && scan <= 68) || (scan >= 71 && scan <= 73) || scan == 75 || scan == 77 ||
           (scan >= 79 && scan <= 140);
}

constexpr std::uint8_t discardedCharacter = 253;

platform::PolledEvent takeEvent(Screen& screen) {
    const platform::PolledEvent event = platform::takeKeyEvent(screen.pixels.data(), screen.pictureChanged);
    screen.pictureChanged = false;
    if (event.kind == platform::PolledEvent::Kind::quit) runtime::endProgram();
    return event;
}

// Redirected standard input: the next byte, whatever its value, is the key; no key event is
// examined. The end of the input and a request to quit end the run alike.
[[gnu::noinline]] StringValue pollStandardInput(Screen& screen, runtime::SourceLocation where) {
    const std::optional<std::uint8_t> byte =
        platform::readStandardInputByte(screen.pixels.data(), screen.pictureChanged);
    screen.pictureChanged = false;
    if (!byte) runtime::endProgram();
    return makeTemporary(std::span(&*byte, 1), where);
}

// Out of line, as are pollStandardInput above and keyFromEvents below: a poll mostly finds no
// event (the triangle stage's 4,008 do), and their records and strings made every poll save
// registers for them.
[[gnu::noinline]] void traceKeyPoll() { runtime::runTrace->push_back({.kind = runtime::TraceEvent::Kind::keyPolled}); }

// The events from a first one that is not nothing: the first key with characters, or nothing once
// the events run out.
[[gnu::noinline]] StringValue keyFromEvents(Screen& screen, platform::PolledEvent event,
                                            runtime::SourceLocation where) {
    for (;;) {
        if (const std::optional<KeyCharacters> key = filterKeyEvent(event.key))
            return makeTemporary(std::span(key->codes.data(), key->count), where);
        event = takeEvent(screen);
        if (event.kind == platform::PolledEvent::Kind::nothing) return emptyString;
    }
}

}  // namespace

std::optional<KeyCharacters> filterKeyEvent(platform::KeyEvent event) {
    // The separate cursor and editing keys count as their keypad twins.
    const std::uint8_t character = (event.charCode == 224 || event.charCode == 240) ? 0 : event.charCode;
    if (character == discardedCharacter) return std::nullopt;
    if (character != 0) return KeyCharacters{1, {character, 0}};
    if (event.scanCode == 0 || !recognisedScanCode(event.scanCode)) return std::nullopt;  // 0/0: Ctrl+Break
    return KeyCharacters{2, {0, event.scanCode}};
}

StringValue pollKey(Screen& screen, runtime::SourceLocation where) {
    if (runtime::runTrace) traceKeyPoll();
    if (!runtime::runState().console.inputIsConsole) return pollStandardInput(screen, where);
    const platform::PolledEvent event = takeEvent(screen);
    if (event.kind == platform::PolledEvent::Kind::nothing) return emptyString;
    return keyFromEvents(screen, event, where);
}

}  // namespace screen
