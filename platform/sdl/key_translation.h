// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The window's key events as the key events of a PC keyboard BIOS (US 101/102-key keyboard), with
// the characters of the desktop's own layout for the keys that type one.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/keyboard/pc_keyboard.h"
#include "platform/platform.h"

namespace sdlkeys {

class KeyTranslator {
public:
    // Feeds one event of the window (SDL_KEYDOWN, SDL_KEYUP, SDL_TEXTINPUT; others are ignored) and
    // appends to `queue` the key events it completes, in order.
    void feed(const SDL_Event& event, std::deque<platform::KeyEvent>& queue);
    // Called after each pump of the event queue: completes a key still waiting for its text.
    void endOfPump(std::deque<platform::KeyEvent>& queue);

private:
    // A key that types a character; the layout's text, normally in the same pump, says which.
    struct KeyAwaitingText {
        platform::KeyEvent usCharacter;  // its scan code goes with the layout's character
        bool rightAltHeld = false;
        std::optional<platform::KeyEvent> altPair;  // right Alt acting as plain Alt
        SDL_Keycode layoutKey = SDLK_UNKNOWN;       // the layout's unshifted character of the key
    };

    void pressKey(const SDL_KeyboardEvent& key, std::deque<platform::KeyEvent>& queue);
    void receiveText(std::string_view text, std::deque<platform::KeyEvent>& queue);
    void completeWithoutText(std::deque<platform::KeyEvent>& queue);

    std::optional<KeyAwaitingText> awaitingText;
    bool textInputSeen = false;  // false while the window has sent no text at all (text input off)
};

// SDL numbers its scancodes as the USB keyboard usage page does, as PhysicalKey does.
inline pckeyboard::PhysicalKey physicalKeyOf(SDL_Scancode scancode) {
    return static_cast<pckeyboard::PhysicalKey>(scancode);
}

inline pckeyboard::Modifiers modifiersOf(Uint16 modifiers) {
    return {(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0, (modifiers & KMOD_ALT) != 0,
            (modifiers & KMOD_CAPS) != 0, (modifiers & KMOD_NUM) != 0};
}

// The pair a US keyboard gives for a key and modifier state (SDL_Keymod bits incl. KMOD_NUM, KMOD_CAPS), or nothing.
std::optional<platform::KeyEvent> usKeyboardPair(SDL_Scancode scancode, Uint16 modifiers);

// Every physical key the US table has rows for.
std::vector<SDL_Scancode> knownScancodes();

}  // namespace sdlkeys
