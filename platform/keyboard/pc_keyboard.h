// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The US keyboard of the PC keyboard BIOS (INT 16h, AH=10h): the pair each physical key gives in
// each modifier state. One table for every platform; each maps its own key codes onto PhysicalKey.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace pckeyboard {

// A key by its place on the keyboard, numbered as the USB keyboard usage page numbers it. SDL's
// scancodes are these numbers; the browser's KeyboardEvent.code names map onto them.
enum class PhysicalKey : std::uint16_t {
    a = 0x04,
    b,
    c,
    d,
    e,
    f,
    g,
    h,
    i,
    j,
    k,
    l,
    m,
    n,
    o,
    p,
    q,
    r,
    s,
    t,
    u,
    v,
    w,
    x,
    y,
    z,
    digit1 = 0x1E,
    digit2,
    digit3,
    digit4,
    digit5,
    digit6,
    digit7,
    digit8,
    digit9,
    digit0,
    enter = 0x28,
    escape,
    backspace,
    tab,
    space,
    minus,
    equals,
    leftBracket,
    rightBracket,
    backslash,
    nonUsHash,
    semicolon,
    apostrophe,
    grave,
    comma,
    period,
    slash,
    capsLock,
    f1 = 0x3A,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    printScreen = 0x46,
    scrollLock,
    pause,
    insert,
    home,
    pageUp,
    deleteKey,
    end,
    pageDown,
    right,
    left,
    down,
    up,
    numLock,
    keypadDivide = 0x54,
    keypadMultiply,
    keypadMinus,
    keypadPlus,
    keypadEnter,
    keypad1,
    keypad2,
    keypad3,
    keypad4,
    keypad5,
    keypad6,
    keypad7,
    keypad8,
    keypad9,
    keypad0,
    keypadPoint,
    nonUsBackslash = 0x64,
    application,
    sysReq = 0x9A,
    leftCtrl = 0xE0,
    leftShift,
    leftAlt,
    leftGui,
    rightCtrl,
    rightShift,
    rightAlt,
    rightGui,
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;  // either Alt key
    bool capsLock = false;
    bool numLock = false;
};

// The pair a US keyboard gives for the key in this state, or nothing (the BIOS queues nothing).
std::optional<platform::KeyEvent> usKeyboardPair(PhysicalKey key, Modifiers modifiers);

// Every key the table has rows for.
std::vector<PhysicalKey> knownKeys();

// Keys of the table that never give a pair: the shift-state and lock keys, and the keys a
// 101/102-key keyboard lacks.
bool givesNothingEver(PhysicalKey key);

// The BIOS does not repeat the shift-state and lock keys, nor Ins (the separate key, or keypad 0
// while it acts as Ins). `usPair` is the key's pair in the current state.
bool biosSuppressesRepeat(PhysicalKey key, const std::optional<platform::KeyEvent>& usPair);

bool isKeypadKey(PhysicalKey key);

// A pair whose character is printable ASCII: the layout may type another character on that key.
bool typesCharacter(const std::optional<platform::KeyEvent>& pair);

// The PC code of a character that the layout types, or nothing when code page 437 lacks it.
std::optional<std::uint8_t> codePage437Character(char32_t character);

// The scan code that goes with a character the layout types on a key with this scan code. Codes
// 224 and 240 next to a key's scan code would read as a separate cursor key; they go with scan
// code 0, as when the code is typed on the keypad with Alt held.
std::uint8_t scanCodeForCharacter(std::uint8_t character, std::uint8_t keyScanCode);

// The keys a window or a page keeps for itself. They sit where the PC gives no key or one that
// pollKey discards, so the program loses nothing: Alt+Enter (0, 28) toggles fullscreen;
// PrintScreen (no event; but Ctrl+PrintScreen is 0, 114) saves the picture.
bool isFullscreenKey(PhysicalKey key, Modifiers modifiers);
bool isScreenshotKey(PhysicalKey key, Modifiers modifiers);

}  // namespace pckeyboard
