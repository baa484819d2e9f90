// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The set-1 scan codes of a 101/102-key keyboard, by the keys' places, into the US table.
#include "platform/win32/win32_keys.h"

#include <utility>

namespace win32keys {
namespace {

using pckeyboard::PhysicalKey;
using Key = PhysicalKey;

// Codes without the prefix.
constexpr std::pair<std::uint8_t, PhysicalKey> plainCodes[] = {
    {0x01, Key::escape},
    {0x02, Key::digit1},
    {0x03, Key::digit2},
    {0x04, Key::digit3},
    {0x05, Key::digit4},
    {0x06, Key::digit5},
    {0x07, Key::digit6},
    {0x08, Key::digit7},
    {0x09, Key::digit8},
    {0x0A, Key::digit9},
    {0x0B, Key::digit0},
    {0x0C, Key::minus},
    {0x0D, Key::equals},
    {0x0E, Key::backspace},
    {0x0F, Key::tab},
    {0x10, Key::q},
    {0x11, Key::w},
    {0x12, Key::e},
    {0x13, Key::r},
    {0x14, Key::t},
    {0x15, Key::y},
    {0x16, Key::u},
    {0x17, Key::i},
    {0x18, Key::o},
    {0x19, Key::p},
    {0x1A, Key::leftBracket},
    {0x1B, Key::rightBracket},
    {0x1C, Key::enter},
    {0x1D, Key::leftCtrl},
    {0x1E, Key::a},
    {0x1F, Key::s},
    {0x20, Key::d},
    {0x21, Key::f},
    {0x22, Key::g},
    {0x23, Key::h},
    {0x24, Key::j},
    {0x25, Key::k},
    {0x26, Key::l},
    {0x27, Key::semicolon},
    {0x28, Key::apostrophe},
    {0x29, Key::grave},
    {0x2A, Key::leftShift},
    {0x2B, Key::backslash},
    {0x2C, Key::z},
    {0x2D, Key::x},
    {0x2E, Key::c},
    {0x2F, Key::v},
    {0x30, Key::b},
    {0x31, Key::n},
    {0x32, Key::m},
    {0x33, Key::comma},
    {0x34, Key::period},
    {0x35, Key::slash},
    {0x36, Key::rightShift},
    {0x37, Key::keypadMultiply},
    {0x38, Key::leftAlt},
    {0x39, Key::space},
    {0x3A, Key::capsLock},
    {0x3B, Key::f1},
    {0x3C, Key::f2},
    {0x3D, Key::f3},
    {0x3E, Key::f4},
    {0x3F, Key::f5},
    {0x40, Key::f6},
    {0x41, Key::f7},
    {0x42, Key::f8},
    {0x43, Key::f9},
    {0x44, Key::f10},
    {0x45, Key::pause},
    {0x46, Key::scrollLock},
    {0x47, Key::keypad7},
    {0x48, Key::keypad8},
    {0x49, Key::keypad9},
    {0x4A, Key::keypadMinus},
    {0x4B, Key::keypad4},
    {0x4C, Key::keypad5},
    {0x4D, Key::keypad6},
    {0x4E, Key::keypadPlus},
    {0x4F, Key::keypad1},
    {0x50, Key::keypad2},
    {0x51, Key::keypad3},
    {0x52, Key::keypad0},
    {0x53, Key::keypadPoint},
    {0x54, Key::sysReq},
    {0x56, Key::nonUsBackslash},
    {0x57, Key::f11},
    {0x58, Key::f12},
};

// Codes after the prefix E0. Windows sends Num Lock as E0 45 and Pause as a plain 45 (the
// keyboard's own E1 1D 45), the other way round from the keyboard's codes; Ctrl+Pause, which the
// keyboard sends as E0 46, is Break.
constexpr std::pair<std::uint8_t, PhysicalKey> extendedCodes[] = {
    {0x1C, Key::keypadEnter}, {0x1D, Key::rightCtrl}, {0x35, Key::keypadDivide}, {0x37, Key::printScreen},
    {0x38, Key::rightAlt},    {0x45, Key::numLock},   {0x46, Key::pause},        {0x47, Key::home},
    {0x48, Key::up},          {0x49, Key::pageUp},    {0x4B, Key::left},         {0x4D, Key::right},
    {0x4F, Key::end},         {0x50, Key::down},      {0x51, Key::pageDown},     {0x52, Key::insert},
    {0x53, Key::deleteKey},   {0x5B, Key::leftGui},   {0x5C, Key::rightGui},     {0x5D, Key::application},
};

// Linear search through one of the two tables. Taking the array by reference lets `count` be
// deduced, so tables of different lengths share this code and a new row needs no size changed
// elsewhere. Row order does not matter, but if a code stood twice the first row would win.
template <std::size_t count>
std::optional<PhysicalKey> find(const std::pair<std::uint8_t, PhysicalKey> (&codes)[count], std::uint8_t code) {
    for (const auto& [scan, key] : codes)
        if (scan == code) return key;
    // A gap in a table ends here, such as plain 0x55, between sysReq and nonUsBackslash.
    return std::nullopt;
}

}  // namespace

ScanCode scanCodeOf(std::uint32_t lParam) {
    // For lParam 0x01480001 the shift by 16 leaves 0x0148, the mask keeps 0x48, and bit 24 is 1:
    // code 0x48 after E0, the up arrow. With 0x00480001 the same code comes without the prefix and
    // is keypad 8. The mask also drops bit 24 from the code and holds it to 0..0x7F.
    return {static_cast<std::uint8_t>((lParam >> 16) & 0x7F), ((lParam >> 24) & 1) != 0};
}

// Bit 30 of a key-down message is the key's previous state: 0x40480001 is a repeat, 0x00480001 a
// first press.
bool isRepeat(std::uint32_t lParam) { return ((lParam >> 30) & 1) != 0; }

std::optional<PhysicalKey> physicalKeyOf(ScanCode scanCode) {
    // The prefix must choose the table, because both hold some of the same codes: 0x1C is Enter
    // without it and the keypad's Enter with it. A prefixed code missing from its table does not
    // fall back to the plain one, so E0 2A gives nothing rather than the left Shift.
    return scanCode.extended ? find(extendedCodes, scanCode.code) : find(plainCodes, scanCode.code);
}

std::optional<platform::KeyEvent> keyPair(ScanCode scanCode, const pckeyboard::Modifiers& modifiers, bool repeat) {
    const std::optional<PhysicalKey> key = physicalKeyOf(scanCode);
    // Both calls below dereference `key`, so an unknown code has to leave first.
    if (!key) return std::nullopt;
    const std::optional<platform::KeyEvent> pair = pckeyboard::usKeyboardPair(*key, modifiers);
    // The test needs the translated pair as well as the key, so it follows the translation. A
    // first press skips it.
    if (repeat && pckeyboard::biosSuppressesRepeat(*key, pair)) return std::nullopt;
    // Still empty when the US table gave no pair for this key and modifiers.
    return pair;
}

}  // namespace win32keys
