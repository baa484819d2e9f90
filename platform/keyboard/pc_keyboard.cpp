// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The US keyboard table of the PC keyboard BIOS, indexed by the physical key.
#include "platform/keyboard/pc_keyboard.h"

#include <algorithm>
#include <array>

#include "platform/code_page_437.h"

namespace pckeyboard {
namespace {

using platform::KeyEvent;
using Key = PhysicalKey;
using Cell = std::optional<KeyEvent>;  // nothing: the BIOS queues nothing for the press

// Answers what the BIOS would queue for a key press, from a constant table with one row per
// physical key and one column per modifier state. Small builder functions fill the rows, each for
// a family of keys whose columns follow the same pattern. A lookup finds the row, lets the
// modifiers choose the column and returns that cell, which may be empty. The remaining functions
// classify keys and pairs, or fit a character typed under another layout to a PC code and scan
// code. Nothing here changes after construction, so calls can come in any order.
constexpr Cell pair(int charCode, int scanCode) {
    return KeyEvent{static_cast<std::uint8_t>(charCode), static_cast<std::uint8_t>(scanCode)};
}
// Not the same as pair(0, 0), which is a real event with both bytes zero, as Ctrl+Pause gives.
constexpr Cell nothing = std::nullopt;

// The lock that swaps a key's plain and shifted rows.
enum class Lock : std::uint8_t { none, capsLock, numLock };

// The four cells are complete answers: an empty one means no event and does not fall back to
// another column. `lock` affects only the choice between `plain` and `shifted`.
struct KeyRow {
    Key key;
    Lock lock;
    Cell plain, shifted, withCtrl, withAlt;
};

// For keys that neither lock changes: with Caps Lock on, the 1 key still gives '1' and needs Shift
// for '!'.
constexpr KeyRow key(Key physical, Cell plain, Cell shifted, Cell withCtrl, Cell withAlt) {
    return {physical, Lock::none, plain, shifted, withCtrl, withAlt};
}

constexpr KeyRow letter(Key physical, char lower, int scan) {
    // Relies on ASCII, so `lower` must be a lowercase letter: for 'q' (113), subtracting 32 gives
    // 'Q' (81) and subtracting 96 gives Ctrl+Q (17). The scan code stays the same in all four
    // cells, and Alt is marked by character 0.
    return {physical, Lock::capsLock, pair(lower, scan), pair(lower - 32, scan), pair(lower - 96, scan), pair(0, scan)};
}

// Keypad 0–9 and point: the cursor or editing key, or with Num Lock the digit. Alt with them is
// Alt-numpad entry, which queues nothing at the press.
constexpr KeyRow keypadKey(Key physical, char digit, int scan, int ctrlScan) {
    // The cursor meaning is the plain cell, so Num Lock alone selects the digit and Num Lock with
    // Shift returns to the cursor key. Keypad 7 is (0, 47h) plain, ('7', 47h) shifted and (0, 77h)
    // with Ctrl.
    return {physical, Lock::numLock, pair(0, scan), pair(digit, scan), pair(0, ctrlScan), nothing};
}

// The separate cursor and editing keys: character E0h marks them, the scan is their keypad twin's.
constexpr KeyRow cursorKey(Key physical, int scan, int ctrlScan, int altScan) {
    // Shift makes no difference here, and Alt drops the E0h mark for character 0 with a scan code
    // of its own: Left gives (E0h, 4Bh), with Ctrl (E0h, 73h), with Alt (0, 9Bh).
    return key(physical, pair(0xE0, scan), pair(0xE0, scan), pair(0xE0, ctrlScan), pair(0, altScan));
}

// The character is 0 in all four states, so only the scan code tells them apart: F1 gives 3Bh,
// with Shift 54h, with Ctrl 5Eh, with Alt 68h.
constexpr KeyRow functionKey(Key physical, int scan, int shiftScan, int ctrlScan, int altScan) {
    return key(physical, pair(0, scan), pair(0, shiftScan), pair(0, ctrlScan), pair(0, altScan));
}

// Shift-state and lock keys, and the keys a 101/102-key keyboard lacks.
constexpr KeyRow silentKey(Key physical) { return key(physical, nothing, nothing, nothing, nothing); }

// Keep one row per key: the search stops at the first match, so a second row for the same key
// would never be used. Row order matters only to knownKeys(), which returns the keys in this
// order. The array takes its length from the list, so a new row needs no count changed.
constexpr std::array usKeyboard{
    key(Key::escape, pair(0x1B, 0x01), pair(0x1B, 0x01), pair(0x1B, 0x01), pair(0, 0x01)),
    key(Key::digit1, pair('1', 0x02), pair('!', 0x02), nothing, pair(0, 0x78)),
    key(Key::digit2, pair('2', 0x03), pair('@', 0x03), pair(0, 0x03), pair(0, 0x79)),
    key(Key::digit3, pair('3', 0x04), pair('#', 0x04), nothing, pair(0, 0x7A)),
    key(Key::digit4, pair('4', 0x05), pair('$', 0x05), nothing, pair(0, 0x7B)),
    key(Key::digit5, pair('5', 0x06), pair('%', 0x06), nothing, pair(0, 0x7C)),
    key(Key::digit6, pair('6', 0x07), pair('^', 0x07), pair(0x1E, 0x07), pair(0, 0x7D)),
    key(Key::digit7, pair('7', 0x08), pair('&', 0x08), nothing, pair(0, 0x7E)),
    key(Key::digit8, pair('8', 0x09), pair('*', 0x09), nothing, pair(0, 0x7F)),
    key(Key::digit9, pair('9', 0x0A), pair('(', 0x0A), nothing, pair(0, 0x80)),
    key(Key::digit0, pair('0', 0x0B), pair(')', 0x0B), nothing, pair(0, 0x81)),
    key(Key::minus, pair('-', 0x0C), pair('_', 0x0C), pair(0x1F, 0x0C), pair(0, 0x82)),
    key(Key::equals, pair('=', 0x0D), pair('+', 0x0D), nothing, pair(0, 0x83)),
    key(Key::backspace, pair(0x08, 0x0E), pair(0x08, 0x0E), pair(0x7F, 0x0E), pair(0, 0x0E)),
    key(Key::tab, pair(0x09, 0x0F), pair(0, 0x0F), pair(0, 0x94), pair(0, 0xA5)),
    letter(Key::q, 'q', 0x10),
    letter(Key::w, 'w', 0x11),
    letter(Key::e, 'e', 0x12),
    letter(Key::r, 'r', 0x13),
    letter(Key::t, 't', 0x14),
    letter(Key::y, 'y', 0x15),
    letter(Key::u, 'u', 0x16),
    letter(Key::i, 'i', 0x17),
    letter(Key::o, 'o', 0x18),
    letter(Key::p, 'p', 0x19),
    key(Key::leftBracket, pair('[', 0x1A), pair('{', 0x1A), pair(0x1B, 0x1A), pair(0, 0x1A)),
    key(Key::rightBracket, pair(']', 0x1B), pair('}', 0x1B), pair(0x1D, 0x1B), pair(0, 0x1B)),
    key(Key::enter, pair(0x0D, 0x1C), pair(0x0D, 0x1C), pair(0x0A, 0x1C), pair(0, 0x1C)),
    letter(Key::a, 'a', 0x1E),
    letter(Key::s, 's', 0x1F),
    letter(Key::d, 'd', 0x20),
    letter(Key::f, 'f', 0x21),
    letter(Key::g, 'g', 0x22),
    letter(Key::h, 'h', 0x23),
    letter(Key::j, 'j', 0x24),
    letter(Key::k, 'k', 0x25),
    letter(Key::l, 'l', 0x26),
    key(Key::semicolon, pair(';', 0x27), pair(':', 0x27), nothing, pair(0, 0x27)),
    key(Key::apostrophe, pair('\'', 0x28), pair('"', 0x28), nothing, pair(0, 0x28)),
    key(Key::grave, pair('`', 0x29), pair('~', 0x29), nothing, pair(0, 0x29)),
    key(Key::backslash, pair('\\', 0x2B), pair('|', 0x2B), pair(0x1C, 0x2B), pair(0, 0x2B)),
    // The ISO keyboard's key beside Enter, which USB reports apart from the backslash key.
    key(Key::nonUsHash, pair('\\', 0x2B), pair('|', 0x2B), pair(0x1C, 0x2B), pair(0, 0x2B)),
    letter(Key::z, 'z', 0x2C),
    letter(Key::x, 'x', 0x2D),
    letter(Key::c, 'c', 0x2E),
    letter(Key::v, 'v', 0x2F),
    letter(Key::b, 'b', 0x30),
    letter(Key::n, 'n', 0x31),
    letter(Key::m, 'm', 0x32),
    key(Key::comma, pair(',', 0x33), pair('<', 0x33), nothing, pair(0, 0x33)),
    key(Key::period, pair('.', 0x34), pair('>', 0x34), nothing, pair(0, 0x34)),
    key(Key::slash, pair('/', 0x35), pair('?', 0x35), nothing, pair(0, 0x35)),
    key(Key::space, pair(' ', 0x39), pair(' ', 0x39), pair(' ', 0x39), pair(' ', 0x39)),
    // The ISO 102nd key, between left Shift and Z.
    key(Key::nonUsBackslash, pair('\\', 0x56), pair('|', 0x56), nothing, nothing),
    functionKey(Key::f1, 0x3B, 0x54, 0x5E, 0x68),
    functionKey(Key::f2, 0x3C, 0x55, 0x5F, 0x69),
    functionKey(Key::f3, 0x3D, 0x56, 0x60, 0x6A),
    functionKey(Key::f4, 0x3E, 0x57, 0x61, 0x6B),
    functionKey(Key::f5, 0x3F, 0x58, 0x62, 0x6C),
    functionKey(Key::f6, 0x40, 0x59, 0x63, 0x6D),
    functionKey(Key::f7, 0x41, 0x5A, 0x64, 0x6E),
    functionKey(Key::f8, 0x42, 0x5B, 0x65, 0x6F),
    functionKey(Key::f9, 0x43, 0x5C, 0x66, 0x70),
    functionKey(Key::f10, 0x44, 0x5D, 0x67, 0x71),
    functionKey(Key::f11, 0x85, 0x87, 0x89, 0x8B),
    functionKey(Key::f12, 0x86, 0x88, 0x8A, 0x8C),
    keypadKey(Key::keypad7, '7', 0x47, 0x77),
    keypadKey(Key::keypad8, '8', 0x48, 0x8D),
    keypadKey(Key::keypad9, '9', 0x49, 0x84),
    keypadKey(Key::keypad4, '4', 0x4B, 0x73),
    keypadKey(Key::keypad5, '5', 0x4C, 0x8F),
    keypadKey(Key::keypad6, '6', 0x4D, 0x74),
    keypadKey(Key::keypad1, '1', 0x4F, 0x75),
    keypadKey(Key::keypad2, '2', 0x50, 0x91),
    keypadKey(Key::keypad3, '3', 0x51, 0x76),
    keypadKey(Key::keypad0, '0', 0x52, 0x92),
    keypadKey(Key::keypadPoint, '.', 0x53, 0x93),
    // Keypad / and Enter return E0h in the scan byte, not in the character byte.
    key(Key::keypadDivide, pair('/', 0xE0), pair('/', 0xE0), pair(0, 0x95), pair(0, 0xA4)),
    key(Key::keypadMultiply, pair('*', 0x37), pair('*', 0x37), pair(0, 0x96), pair(0, 0x37)),
    key(Key::keypadMinus, pair('-', 0x4A), pair('-', 0x4A), pair(0, 0x8E), pair(0, 0x4A)),
    key(Key::keypadPlus, pair('+', 0x4E), pair('+', 0x4E), pair(0, 0x90), pair(0, 0x4E)),
    key(Key::keypadEnter, pair(0x0D, 0xE0), pair(0x0D, 0xE0), pair(0x0A, 0xE0), pair(0, 0xA6)),
    cursorKey(Key::insert, 0x52, 0x92, 0xA2),
    cursorKey(Key::deleteKey, 0x53, 0x93, 0xA3),
    cursorKey(Key::home, 0x47, 0x77, 0x97),
    cursorKey(Key::end, 0x4F, 0x75, 0x9F),
    cursorKey(Key::pageUp, 0x49, 0x84, 0x99),
    cursorKey(Key::pageDown, 0x51, 0x76, 0xA1),
    cursorKey(Key::up, 0x48, 0x8D, 0x98),
    cursorKey(Key::down, 0x50, 0x91, 0xA0),
    cursorKey(Key::left, 0x4B, 0x73, 0x9B),
    cursorKey(Key::right, 0x4D, 0x74, 0x9D),
    // PrtSc alone prints the screen and Alt+PrtSc is SysReq: neither queues anything.
    key(Key::printScreen, nothing, nothing, pair(0, 0x72), nothing),
    // Some drivers report the PrtSc key as SysReq.
    key(Key::sysReq, nothing, nothing, pair(0, 0x72), nothing),
    // Pause waits inside the BIOS; Ctrl+Pause is Break, the word 0000.
    key(Key::pause, nothing, nothing, pair(0, 0), nothing),
    // Ctrl+Scroll Lock is Break too; some systems report Ctrl+Pause as this key.
    key(Key::scrollLock, nothing, nothing, pair(0, 0), nothing),
    silentKey(Key::numLock),
    silentKey(Key::capsLock),
    silentKey(Key::leftShift),
    silentKey(Key::rightShift),
    silentKey(Key::leftCtrl),
    silentKey(Key::rightCtrl),
    silentKey(Key::leftAlt),
    silentKey(Key::rightAlt),
    silentKey(Key::leftGui),
    silentKey(Key::rightGui),
    silentKey(Key::application),
};

// The pointer leads into the constant table and stays valid for the whole program. It is null for
// a key without a row, which callers have to test before reading a cell.
const KeyRow* findRow(Key physical) {
    const auto row = std::find_if(usKeyboard.begin(), usKeyboard.end(),
                                  [physical](const KeyRow& candidate) { return candidate.key == physical; });
    return row == usKeyboard.end() ? nullptr : &*row;
}

}  // namespace

// An empty result has two causes that look alike here: the key has no row, or its row has an empty
// cell for this state.
std::optional<KeyEvent> usKeyboardPair(PhysicalKey physical, Modifiers modifiers) {
    const KeyRow* row = findRow(physical);
    if (row == nullptr) return std::nullopt;
    // Alt wins over Ctrl, Ctrl over Shift.
    if (modifiers.alt) return row->withAlt;
    if (modifiers.ctrl) return row->withCtrl;
    // Shift and the matching lock cancel each other. With Caps Lock on, A gives 'A' and Shift+A
    // gives 'a'; a row has one lock at most, so only one of the two flips can happen.
    bool shifted = modifiers.shift;
    if (row->lock == Lock::capsLock && modifiers.capsLock) shifted = !shifted;
    if (row->lock == Lock::numLock && modifiers.numLock) shifted = !shifted;
    return shifted ? row->shifted : row->plain;
}

std::vector<PhysicalKey> knownKeys() {
    std::vector<PhysicalKey> keys;
    for (const KeyRow& row : usKeyboard) keys.push_back(row.key);
    return keys;
}

bool givesNothingEver(PhysicalKey physical) {
    const KeyRow* row = findRow(physical);
    // Tests whether the cells are present, not what they hold, so Pause does not count as silent:
    // its Ctrl cell holds the pair (0, 0). A key without a row gives false, which keeps unknown
    // keys apart from those known to be silent.
    return row != nullptr && !row->plain && !row->shifted && !row->withCtrl && !row->withAlt;
}

bool biosSuppressesRepeat(PhysicalKey physical, const Cell& usPair) {
    switch (physical) {
    case Key::leftShift:
    case Key::rightShift:
    case Key::leftCtrl:
    case Key::rightCtrl:
    case Key::leftAlt:
    case Key::rightAlt:
    case Key::numLock:
    case Key::scrollLock:
    case Key::capsLock:
    case Key::insert: return true;
    // The pair decides, not the lock state. Keypad 0 as Ins is (0, 52h) and does not repeat; as
    // the digit it is ('0', 52h) and does. With Alt there is no pair, so the answer is false.
    case Key::keypad0: return usPair && usPair->charCode != '0';
    default: return false;
    }
}

// Depends on the enumerators staying in USB order: the range runs from 54h to 63h, leaving out Num
// Lock just below it and the ISO backslash key just above.
bool isKeypadKey(PhysicalKey physical) { return physical >= Key::keypadDivide && physical <= Key::keypadPoint; }

// The range is 20h to 7Eh. It leaves out control characters such as Enter's 0Dh, the 7Fh of
// Ctrl+Backspace, and the character 0 or E0h of function and cursor keys. Space passes even with
// Alt, since its cell still holds ' '.
bool typesCharacter(const Cell& pair) { return pair && pair->charCode >= 0x20 && pair->charCode < 0x7F; }

std::optional<std::uint8_t> codePage437Character(char32_t character) {
    if (character == 0) return std::nullopt;
    const auto& table = platform::codePage437;
    // The search skips entry 0, but the code is still counted from the start of the table, so the
    // position found is the PC code itself: é is found at 130.
    const auto found = std::find(table.begin() + 1, table.end(), character);  // code 0 has no character
    if (found == table.end()) return std::nullopt;
    return static_cast<std::uint8_t>(found - table.begin());
}

std::uint8_t scanCodeForCharacter(std::uint8_t character, std::uint8_t keyScanCode) {
    // For example, code 224 on the key with scan code 1Eh gives 0, while 'a' on that key keeps
    // 1Eh.
    return (character == 0xE0 || character == 0xF0) ? 0 : keyScanCode;
}

bool isFullscreenKey(PhysicalKey physical, Modifiers modifiers) {
    // Only Alt is tested, so Shift or Ctrl held as well still makes this the fullscreen key, in
    // line with Alt taking precedence in the table.
    return modifiers.alt && (physical == Key::enter || physical == Key::keypadEnter);
}

bool isScreenshotKey(PhysicalKey physical, Modifiers modifiers) {
    const bool printScreen = physical == Key::printScreen || physical == Key::sysReq;
    // Ctrl alone is refused because that state has a pair, (0, 72h), which the program should
    // receive. With Ctrl and Alt together the lookup reads the empty Alt cell, so taking the key
    // for the screenshot costs no event.
    return printScreen && (!modifiers.ctrl || modifiers.alt);  // Alt wins over Ctrl
}

}  // namespace pckeyboard
