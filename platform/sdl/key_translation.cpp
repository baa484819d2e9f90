// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// SDL's key events through the US keyboard table of platform/keyboard, and the rule that lets the
// desktop's layout choose the character of a typing key.
#include "platform/sdl/key_translation.h"

#include <cstring>

#include "platform/keyboard/pc_keyboard.h"

namespace sdlkeys {
namespace {

using platform::KeyEvent;
using Cell = std::optional<KeyEvent>;  // nothing: the BIOS queues nothing for the press

// The characters of UTF-8 text; a byte that starts no well-formed sequence is skipped.
std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> characters;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        bool wellFormed = length != 0 && at + length <= text.size();
        char32_t character = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t next = 1; wellFormed && next < length; ++next) {
            const auto byte = static_cast<unsigned char>(text[at + next]);
            wellFormed = (byte & 0xC0) == 0x80;
            character = (character << 6) | (byte & 0x3Fu);
        }
        if (!wellFormed) {
            ++at;
            continue;
        }
        characters.push_back(character);
        at += length;
    }
    return characters;
}

char32_t lowerCaseAscii(char32_t character) {
    return (character >= 'A' && character <= 'Z') ? character + ('a' - 'A') : character;
}

}  // namespace

std::optional<platform::KeyEvent> usKeyboardPair(SDL_Scancode scancode, Uint16 modifiers) {
    return pckeyboard::usKeyboardPair(physicalKeyOf(scancode), modifiersOf(modifiers));
}

std::vector<SDL_Scancode> knownScancodes() {
    std::vector<SDL_Scancode> scancodes;
    for (const pckeyboard::PhysicalKey key : pckeyboard::knownKeys())
        scancodes.push_back(static_cast<SDL_Scancode>(key));
    return scancodes;
}

void KeyTranslator::feed(const SDL_Event& event, std::deque<platform::KeyEvent>& queue) {
    switch (event.type) {
    case SDL_KEYDOWN: pressKey(event.key, queue); break;
    case SDL_KEYUP: completeWithoutText(queue); break;
    case SDL_TEXTINPUT:
        receiveText(std::string_view(event.text.text, strnlen(event.text.text, sizeof event.text.text)), queue);
        break;
    default: break;
    }
}

void KeyTranslator::endOfPump(std::deque<platform::KeyEvent>& queue) { completeWithoutText(queue); }

void KeyTranslator::pressKey(const SDL_KeyboardEvent& key, std::deque<platform::KeyEvent>& queue) {
    const SDL_Scancode scancode = key.keysym.scancode;
    const Uint16 modifiers = key.keysym.mod;
    const Cell usPair = usKeyboardPair(scancode, modifiers);
    if (key.repeat != 0 && pckeyboard::biosSuppressesRepeat(physicalKeyOf(scancode), usPair)) return;
    // A shift-state or lock key pressed between a key and its late text leaves that key waiting.
    if (pckeyboard::givesNothingEver(physicalKeyOf(scancode))) return;

    completeWithoutText(queue);
    awaitingText.reset();
    // With Ctrl or left Alt the key is a BIOS combination, whatever the layout types for it.
    const bool rightAltHeld = (modifiers & KMOD_RALT) != 0;
    const Cell usCharacter = usKeyboardPair(scancode, static_cast<Uint16>(modifiers & ~KMOD_RALT));
    const bool layoutTypes =
        (modifiers & (KMOD_CTRL | KMOD_LALT)) == 0 && pckeyboard::typesCharacter(usCharacter) &&
        !(rightAltHeld && pckeyboard::isKeypadKey(physicalKeyOf(scancode)));  // right Alt + keypad: Alt-numpad
    if (!layoutTypes) {
        if (usPair) queue.push_back(*usPair);
        return;
    }
    awaitingText = KeyAwaitingText{*usCharacter, rightAltHeld, usPair, key.keysym.sym};
}

void KeyTranslator::receiveText(std::string_view text, std::deque<platform::KeyEvent>& queue) {
    textInputSeen = true;
    if (!awaitingText) return;  // the text of a key already translated as a combination, or of no key
    const KeyAwaitingText key = *awaitingText;
    awaitingText.reset();
    const std::vector<char32_t> characters = decodeUtf8(text);
    // Right Alt that types the key's own character is the US keyboard's Alt, not AltGr.
    const bool typesOwnCharacter = characters.size() == 1 &&
                                   lowerCaseAscii(characters.front()) == static_cast<char32_t>(key.layoutKey);
    if (key.rightAltHeld && typesOwnCharacter) {
        if (key.altPair) queue.push_back(*key.altPair);
        return;
    }
    for (const char32_t character : characters) {
        if (const std::optional<std::uint8_t> code = pckeyboard::codePage437Character(character))
            queue.push_back({*code, pckeyboard::scanCodeForCharacter(*code, key.usCharacter.scanCode)});
    }
}

void KeyTranslator::completeWithoutText(std::deque<platform::KeyEvent>& queue) {
    if (!awaitingText) return;
    if (awaitingText->rightAltHeld) {
        // AltGr that types nothing: the key is a plain Alt combination.
        if (awaitingText->altPair) queue.push_back(*awaitingText->altPair);
    } else if (!textInputSeen) {
        // The window sends no text at all: the US character is the best guess.
        queue.push_back(awaitingText->usCharacter);
    } else {
        // A dead key, or text that comes in a later pump: it is taken until the next key press.
        return;
    }
    awaitingText.reset();
}

}  // namespace sdlkeys
