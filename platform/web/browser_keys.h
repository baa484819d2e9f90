// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page's key presses as the key events of a PC keyboard BIOS: the physical key named by
// KeyboardEvent.code and the modifier state, through the US keyboard table, so that every layout
// gives the US codes. No browser header: the translation is tested natively.
#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "platform/keyboard/pc_keyboard.h"
#include "platform/platform.h"

namespace webkeys {

// The key of a KeyboardEvent.code name, or nothing for a name the table has no key for.
std::optional<pckeyboard::PhysicalKey> physicalKeyOfCode(std::string_view code);

struct KeyPress {
    std::string_view code;  // KeyboardEvent.code
    pckeyboard::Modifiers modifiers;
    bool repeat = false;
    // The layout's character (KeyboardEvent.key when it is one character), 0 when it names none;
    // deadKey: KeyboardEvent.key is "Dead", the first half of a composed character.
    char32_t character = 0;
    bool deadKey = false;
    bool meta = false;  // the logo key or Cmd held: the PC has no such modifier
};

// What the page does with a key press. browser: one of the browser's own shortcuts, which the
// page leaves to the browser and never gives the program.
enum class PageAction { ignore, program, toggleFullscreen, saveScreenshot, browser };

// Whether the press is one of the browser's well-known shortcuts (reload, address bar, find,
// print, tabs and windows, zoom, full screen, developer tools, back and forward, focus to the
// next control, and anything with Meta or Cmd held).
bool isBrowserShortcut(pckeyboard::PhysicalKey key, const KeyPress& press);

// Appends the pair the press gives to `queue` (a pair that pollKey discards included: that is
// pollKey's decision) and says what the page does with the press. A key that types a character
// without Ctrl or Alt gives the layout's character with the US scan code, as in the window.
PageAction takeKeyPress(const KeyPress& press, std::deque<platform::KeyEvent>& queue);

}  // namespace webkeys
