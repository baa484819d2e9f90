// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Windows' key messages as the PC keyboard's keys: their scan codes are the PC's own set-1 codes
// (lParam bits 16-23, bit 24 for the E0 prefix), which name the key by its place, as the US
// table of platform/keyboard wants it. No Windows header here, so that the table is tested alone.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard/pc_keyboard.h"
#include "platform/platform.h"

namespace win32keys {

// The parts of a WM_KEYDOWN or WM_SYSKEYDOWN's lParam that name the key.
struct ScanCode {
    std::uint8_t code = 0;  // the set-1 make code, 0..0x7F
    bool extended = false;  // sent after the prefix E0
};
ScanCode scanCodeOf(std::uint32_t lParam);
// Whether the key was already down: a repeat.
bool isRepeat(std::uint32_t lParam);

// The key at that place, or nothing for a code no key of a 101/102-key keyboard sends.
std::optional<pckeyboard::PhysicalKey> physicalKeyOf(ScanCode scanCode);

// The pair the PC gives for the key in this state, or nothing; a repeat of a key the BIOS does not
// repeat gives nothing too.
std::optional<platform::KeyEvent> keyPair(ScanCode scanCode, const pckeyboard::Modifiers& modifiers, bool repeat);

}  // namespace win32keys
