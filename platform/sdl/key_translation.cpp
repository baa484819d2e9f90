// The US keyboard table of the PC keyboard BIOS (INT 16h, AH=10h) indexed by the physical key, and
// the rule that lets the desktop's layout choose the character of a typing key.
#include "platform/sdl/key_translation.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/code_page_437.h"

namespace sdlkeys {
namespace {

using platform::KeyEvent;
using Cell = std::optional<KeyEvent>;  // nothing: the BIOS queues nothing for the press

constexpr Cell pair(int charCode, int scanCode) {
    return KeyEvent{static_cast<std::uint8_t>(charCode), static_cast<std::uint8_t>(scanCode)};
}
constexpr Cell nothing = std::nullopt;

// The lock that swaps a key's plain and shifted rows.
enum class Lock : std::uint8_t { none, capsLock, numLock };

struct KeyRow {
    SDL_Scancode scancode;
    Lock lock;
    Cell plain, shifted, withCtrl, withAlt;
};

constexpr KeyRow key(SDL_Scancode scancode, Cell plain, Cell shifted, Cell withCtrl, Cell withAlt) {
    return {scancode, Lock::none, plain, shifted, withCtrl, withAlt};
}

constexpr KeyRow letter(SDL_Scancode scancode, char lower, int scan) {
    return {scancode, Lock::capsLock, pair(lower, scan), pair(lower - 32, scan), pair(lower - 96, scan),
            pair(0, scan)};
}

// Keypad 0–9 and point: the cursor or editing key, or with Num Lock the digit. Alt with them is
// Alt-numpad entry, which queues nothing at the press.
constexpr KeyRow keypadKey(SDL_Scancode scancode, char digit, int scan, int ctrlScan) {
    return {scancode, Lock::numLock, pair(0, scan), pair(digit, scan), pair(0, ctrlScan), nothing};
}

// The separate cursor and editing keys: character E0h marks them, the scan is their keypad twin's.
constexpr KeyRow cursorKey(SDL_Scancode scancode, int scan, int ctrlScan, int altScan) {
    return key(scancode, pair(0xE0, scan), pair(0xE0, scan), pair(0xE0, ctrlScan), pair(0, altScan));
}

constexpr KeyRow functionKey(SDL_Scancode scancode, int scan, int shiftScan, int ctrlScan, int altScan) {
    return key(scancode, pair(0, scan), pair(0, shiftScan), pair(0, ctrlScan), pair(0, altScan));
}

// Shift-state and lock keys, and the keys a 101/102-key keyboard lacks.
constexpr KeyRow silentKey(SDL_Scancode scancode) { return key(scancode, nothing, nothing, nothing, nothing); }

constexpr std::array usKeyboard{
    key(SDL_SCANCODE_ESCAPE, pair(0x1B, 0x01), pair(0x1B, 0x01), pair(0x1B, 0x01), pair(0, 0x01)),
    key(SDL_SCANCODE_1, pair('1', 0x02), pair('!', 0x02), nothing, pair(0, 0x78)),
    key(SDL_SCANCODE_2, pair('2', 0x03), pair('@', 0x03), pair(0, 0x03), pair(0, 0x79)),
    key(SDL_SCANCODE_3, pair('3', 0x04), pair('#', 0x04), nothing, pair(0, 0x7A)),
    key(SDL_SCANCODE_4, pair('4', 0x05), pair('$', 0x05), nothing, pair(0, 0x7B)),
    key(SDL_SCANCODE_5, pair('5', 0x06), pair('%', 0x06), nothing, pair(0, 0x7C)),
    key(SDL_SCANCODE_6, pair('6', 0x07), pair('^', 0x07), pair(0x1E, 0x07), pair(0, 0x7D)),
    key(SDL_SCANCODE_7, pair('7', 0x08), pair('&', 0x08), nothing, pair(0, 0x7E)),
    key(SDL_SCANCODE_8, pair('8', 0x09), pair('*', 0x09), nothing, pair(0, 0x7F)),
    key(SDL_SCANCODE_9, pair('9', 0x0A), pair('(', 0x0A), nothing, pair(0, 0x80)),
    key(SDL_SCANCODE_0, pair('0', 0x0B), pair(')', 0x0B), nothing, pair(0, 0x81)),
    key(SDL_SCANCODE_MINUS, pair('-', 0x0C), pair('_', 0x0C), pair(0x1F, 0x0C), pair(0, 0x82)),
    key(SDL_SCANCODE_EQUALS, pair('=', 0x0D), pair('+', 0x0D), nothing, pair(0, 0x83)),
    key(SDL_SCANCODE_BACKSPACE, pair(0x08, 0x0E), pair(0x08, 0x0E), pair(0x7F, 0x0E), pair(0, 0x0E)),
    key(SDL_SCANCODE_TAB, pair(0x09, 0x0F), pair(0, 0x0F), pair(0, 0x94), pair(0, 0xA5)),
    letter(SDL_SCANCODE_Q, 'q', 0x10),
    letter(SDL_SCANCODE_W, 'w', 0x11),
    letter(SDL_SCANCODE_E, 'e', 0x12),
    letter(SDL_SCANCODE_R, 'r', 0x13),
    letter(SDL_SCANCODE_T, 't', 0x14),
    letter(SDL_SCANCODE_Y, 'y', 0x15),
    letter(SDL_SCANCODE_U, 'u', 0x16),
    letter(SDL_SCANCODE_I, 'i', 0x17),
    letter(SDL_SCANCODE_O, 'o', 0x18),
    letter(SDL_SCANCODE_P, 'p', 0x19),
    key(SDL_SCANCODE_LEFTBRACKET, pair('[', 0x1A), pair('{', 0x1A), pair(0x1B, 0x1A), pair(0, 0x1A)),
    key(SDL_SCANCODE_RIGHTBRACKET, pair(']', 0x1B), pair('}', 0x1B), pair(0x1D, 0x1B), pair(0, 0x1B)),
    key(SDL_SCANCODE_RETURN, pair(0x0D, 0x1C), pair(0x0D, 0x1C), pair(0x0A, 0x1C), pair(0, 0x1C)),
    letter(SDL_SCANCODE_A, 'a', 0x1E),
    letter(SDL_SCANCODE_S, 's', 0x1F),
    letter(SDL_SCANCODE_D, 'd', 0x20),
    letter(SDL_SCANCODE_F, 'f', 0x21),
    letter(SDL_SCANCODE_G, 'g', 0x22),
    letter(SDL_SCANCODE_H, 'h', 0x23),
    letter(SDL_SCANCODE_J, 'j', 0x24),
    letter(SDL_SCANCODE_K, 'k', 0x25),
    letter(SDL_SCANCODE_L, 'l', 0x26),
    key(SDL_SCANCODE_SEMICOLON, pair(';', 0x27), pair(':', 0x27), nothing, pair(0, 0x27)),
    key(SDL_SCANCODE_APOSTROPHE, pair('\'', 0x28), pair('"', 0x28), nothing, pair(0, 0x28)),
    key(SDL_SCANCODE_GRAVE, pair('`', 0x29), pair('~', 0x29), nothing, pair(0, 0x29)),
    key(SDL_SCANCODE_BACKSLASH, pair('\\', 0x2B), pair('|', 0x2B), pair(0x1C, 0x2B), pair(0, 0x2B)),
    // SDL's header asks for this one to be treated as the backslash key.
    key(SDL_SCANCODE_NONUSHASH, pair('\\', 0x2B), pair('|', 0x2B), pair(0x1C, 0x2B), pair(0, 0x2B)),
    letter(SDL_SCANCODE_Z, 'z', 0x2C),
    letter(SDL_SCANCODE_X, 'x', 0x2D),
    letter(SDL_SCANCODE_C, 'c', 0x2E),
    letter(SDL_SCANCODE_V, 'v', 0x2F),
    letter(SDL_SCANCODE_B, 'b', 0x30),
    letter(SDL_SCANCODE_N, 'n', 0x31),
    letter(SDL_SCANCODE_M, 'm', 0x32),
    key(SDL_SCANCODE_COMMA, pair(',', 0x33), pair('<', 0x33), nothing, pair(0, 0x33)),
    key(SDL_SCANCODE_PERIOD, pair('.', 0x34), pair('>', 0x34), nothing, pair(0, 0x34)),
    key(SDL_SCANCODE_SLASH, pair('/', 0x35), pair('?', 0x35), nothing, pair(0, 0x35)),
    key(SDL_SCANCODE_SPACE, pair(' ', 0x39), pair(' ', 0x39), pair(' ', 0x39), pair(' ', 0x39)),
    // The ISO 102nd key, between left Shift and Z.
    key(SDL_SCANCODE_NONUSBACKSLASH, pair('\\', 0x56), pair('|', 0x56), nothing, nothing),
    functionKey(SDL_SCANCODE_F1, 0x3B, 0x54, 0x5E, 0x68),
    functionKey(SDL_SCANCODE_F2, 0x3C, 0x55, 0x5F, 0x69),
    functionKey(SDL_SCANCODE_F3, 0x3D, 0x56, 0x60, 0x6A),
    functionKey(SDL_SCANCODE_F4, 0x3E, 0x57, 0x61, 0x6B),
    functionKey(SDL_SCANCODE_F5, 0x3F, 0x58, 0x62, 0x6C),
    functionKey(SDL_SCANCODE_F6, 0x40, 0x59, 0x63, 0x6D),
    functionKey(SDL_SCANCODE_F7, 0x41, 0x5A, 0x64, 0x6E),
    functionKey(SDL_SCANCODE_F8, 0x42, 0x5B, 0x65, 0x6F),
    functionKey(SDL_SCANCODE_F9, 0x43, 0x5C, 0x66, 0x70),
    functionKey(SDL_SCANCODE_F10, 0x44, 0x5D, 0x67, 0x71),
    functionKey(SDL_SCANCODE_F11, 0x85, 0x87, 0x89, 0x8B),
    functionKey(SDL_SCANCODE_F12, 0x86, 0x88, 0x8A, 0x8C),
    keypadKey(SDL_SCANCODE_KP_7, '7', 0x47, 0x77),
    keypadKey(SDL_SCANCODE_KP_8, '8', 0x48, 0x8D),
    keypadKey(SDL_SCANCODE_KP_9, '9', 0x49, 0x84),
    keypadKey(SDL_SCANCODE_KP_4, '4', 0x4B, 0x73),
    keypadKey(SDL_SCANCODE_KP_5, '5', 0x4C, 0x8F),
    keypadKey(SDL_SCANCODE_KP_6, '6', 0x4D, 0x74),
    keypadKey(SDL_SCANCODE_KP_1, '1', 0x4F, 0x75),
    keypadKey(SDL_SCANCODE_KP_2, '2', 0x50, 0x91),
    keypadKey(SDL_SCANCODE_KP_3, '3', 0x51, 0x76),
    keypadKey(SDL_SCANCODE_KP_0, '0', 0x52, 0x92),
    keypadKey(SDL_SCANCODE_KP_PERIOD, '.', 0x53, 0x93),
    // Keypad / and Enter return E0h in the scan byte, not in the character byte.
    key(SDL_SCANCODE_KP_DIVIDE, pair('/', 0xE0), pair('/', 0xE0), pair(0, 0x95), pair(0, 0xA4)),
    key(SDL_SCANCODE_KP_MULTIPLY, pair('*', 0x37), pair('*', 0x37), pair(0, 0x96), pair(0, 0x37)),
    key(SDL_SCANCODE_KP_MINUS, pair('-', 0x4A), pair('-', 0x4A), pair(0, 0x8E), pair(0, 0x4A)),
    key(SDL_SCANCODE_KP_PLUS, pair('+', 0x4E), pair('+', 0x4E), pair(0, 0x90), pair(0, 0x4E)),
    key(SDL_SCANCODE_KP_ENTER, pair(0x0D, 0xE0), pair(0x0D, 0xE0), pair(0x0A, 0xE0), pair(0, 0xA6)),
    cursorKey(SDL_SCANCODE_INSERT, 0x52, 0x92, 0xA2),
    cursorKey(SDL_SCANCODE_DELETE, 0x53, 0x93, 0xA3),
    cursorKey(SDL_SCANCODE_HOME, 0x47, 0x77, 0x97),
    cursorKey(SDL_SCANCODE_END, 0x4F, 0x75, 0x9F),
    cursorKey(SDL_SCANCODE_PAGEUP, 0x49, 0x84, 0x99),
    cursorKey(SDL_SCANCODE_PAGEDOWN, 0x51, 0x76, 0xA1),
    cursorKey(SDL_SCANCODE_UP, 0x48, 0x8D, 0x98),
    cursorKey(SDL_SCANCODE_DOWN, 0x50, 0x91, 0xA0),
    cursorKey(SDL_SCANCODE_LEFT, 0x4B, 0x73, 0x9B),
    cursorKey(SDL_SCANCODE_RIGHT, 0x4D, 0x74, 0x9D),
    // PrtSc alone prints the screen and Alt+PrtSc is SysReq: neither queues anything.
    key(SDL_SCANCODE_PRINTSCREEN, nothing, nothing, pair(0, 0x72), nothing),
    // The evdev-based drivers report the PrtSc key under this name.
    key(SDL_SCANCODE_SYSREQ, nothing, nothing, pair(0, 0x72), nothing),
    // Pause waits inside the BIOS; Ctrl+Pause is Break, the word 0000.
    key(SDL_SCANCODE_PAUSE, nothing, nothing, pair(0, 0), nothing),
    // Ctrl+Scroll Lock is Break too; some SDL versions report Ctrl+Pause as this key.
    key(SDL_SCANCODE_SCROLLLOCK, nothing, nothing, pair(0, 0), nothing),
    silentKey(SDL_SCANCODE_NUMLOCKCLEAR),
    silentKey(SDL_SCANCODE_CAPSLOCK),
    silentKey(SDL_SCANCODE_LSHIFT),
    silentKey(SDL_SCANCODE_RSHIFT),
    silentKey(SDL_SCANCODE_LCTRL),
    silentKey(SDL_SCANCODE_RCTRL),
    silentKey(SDL_SCANCODE_LALT),
    silentKey(SDL_SCANCODE_RALT),
    silentKey(SDL_SCANCODE_LGUI),
    silentKey(SDL_SCANCODE_RGUI),
    silentKey(SDL_SCANCODE_APPLICATION),
};

const KeyRow* findRow(SDL_Scancode scancode) {
    const auto row = std::find_if(usKeyboard.begin(), usKeyboard.end(),
                                  [scancode](const KeyRow& candidate) { return candidate.scancode == scancode; });
    return row == usKeyboard.end() ? nullptr : &*row;
}

bool givesNothingEver(const KeyRow& row) {
    return !row.plain && !row.shifted && !row.withCtrl && !row.withAlt;
}

// The BIOS does not repeat the shift-state and lock keys, nor Ins (the separate key, or keypad 0
// while it acts as Ins).
bool biosSuppressesRepeat(SDL_Scancode scancode, const Cell& usPair) {
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK: case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_INSERT:
        return true;
    case SDL_SCANCODE_KP_0:
        return usPair && usPair->charCode != '0';
    default:
        return false;
    }
}

bool typesCharacter(const Cell& pair) { return pair && pair->charCode >= 0x20 && pair->charCode < 0x7F; }

bool isKeypadKey(SDL_Scancode scancode) {
    return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
}

std::optional<std::uint8_t> codePage437Character(char32_t character) {
    if (character == 0) return std::nullopt;
    const auto& table = platform::codePage437;
    const auto found = std::find(table.begin() + 1, table.end(), character);  // code 0 has no character
    if (found == table.end()) return std::nullopt;
    return static_cast<std::uint8_t>(found - table.begin());
}

// The characters of UTF-8 text; a byte that starts no well-formed sequence is skipped.
std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> characters;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                 : (lead >> 3) == 0x1E ? 4 : 0;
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

// Codes 224 and 240 next to a key's scan code would read as a separate cursor key; they go with
// scan code 0, as when the code is typed on the keypad with Alt held.
std::uint8_t scanCodeForCharacter(std::uint8_t character, std::uint8_t keyScanCode) {
    return (character == 0xE0 || character == 0xF0) ? 0 : keyScanCode;
}

char32_t lowerCaseAscii(char32_t character) {
    return (character >= 'A' && character <= 'Z') ? character + ('a' - 'A') : character;
}

}  // namespace

std::optional<platform::KeyEvent> usKeyboardPair(SDL_Scancode scancode, Uint16 modifiers) {
    const KeyRow* row = findRow(scancode);
    if (row == nullptr) return std::nullopt;
    // Alt wins over Ctrl, Ctrl over Shift.
    if ((modifiers & KMOD_ALT) != 0) return row->withAlt;
    if ((modifiers & KMOD_CTRL) != 0) return row->withCtrl;
    bool shifted = (modifiers & KMOD_SHIFT) != 0;
    if (row->lock == Lock::capsLock && (modifiers & KMOD_CAPS) != 0) shifted = !shifted;
    if (row->lock == Lock::numLock && (modifiers & KMOD_NUM) != 0) shifted = !shifted;
    return shifted ? row->shifted : row->plain;
}

std::vector<SDL_Scancode> knownScancodes() {
    std::vector<SDL_Scancode> scancodes;
    for (const KeyRow& row : usKeyboard) scancodes.push_back(row.scancode);
    return scancodes;
}

void KeyTranslator::feed(const SDL_Event& event, std::deque<platform::KeyEvent>& queue) {
    switch (event.type) {
    case SDL_KEYDOWN:
        pressKey(event.key, queue);
        break;
    case SDL_KEYUP:
        completeWithoutText(queue);
        break;
    case SDL_TEXTINPUT:
        receiveText(std::string_view(event.text.text, strnlen(event.text.text, sizeof event.text.text)), queue);
        break;
    default:
        break;
    }
}

void KeyTranslator::endOfPump(std::deque<platform::KeyEvent>& queue) { completeWithoutText(queue); }

void KeyTranslator::pressKey(const SDL_KeyboardEvent& key, std::deque<platform::KeyEvent>& queue) {
    const SDL_Scancode scancode = key.keysym.scancode;
    const Uint16 modifiers = key.keysym.mod;
    const Cell usPair = usKeyboardPair(scancode, modifiers);
    if (key.repeat != 0 && biosSuppressesRepeat(scancode, usPair)) return;
    // A shift-state or lock key pressed between a key and its late text leaves that key waiting.
    const KeyRow* row = findRow(scancode);
    if (row != nullptr && givesNothingEver(*row)) return;

    completeWithoutText(queue);
    awaitingText.reset();
    // With Ctrl or left Alt the key is a BIOS combination, whatever the layout types for it.
    const bool rightAltHeld = (modifiers & KMOD_RALT) != 0;
    const Cell usCharacter = usKeyboardPair(scancode, static_cast<Uint16>(modifiers & ~KMOD_RALT));
    const bool layoutTypes = (modifiers & (KMOD_CTRL | KMOD_LALT)) == 0 && typesCharacter(usCharacter) &&
                             !(rightAltHeld && isKeypadKey(scancode));  // right Alt + keypad: Alt-numpad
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
        if (const std::optional<std::uint8_t> code = codePage437Character(character))
            queue.push_back({*code, scanCodeForCharacter(*code, key.usCharacter.scanCode)});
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
