// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Key polling: the next waiting key as a string of one or two characters, never waiting.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "runtime/source_location.h"
#include "screen/screen.h"
#include "screen/strings.h"

namespace screen {

// What pollKey makes of one key event: its one or two characters, or nothing (discarded).
struct KeyCharacters {
    std::uint8_t count = 0;  // 1 or 2
    std::array<std::uint8_t, 2> codes{};
    friend bool operator==(const KeyCharacters&, const KeyCharacters&) = default;
};
std::optional<KeyCharacters> filterKeyEvent(platform::KeyEvent event);

// The next pending key, or the shared empty string. Ends the run when the user closes the window
// or stops the program, and at the end of redirected standard input.
StringValue pollKey(Screen& screen, runtime::SourceLocation where = runtime::SourceLocation::current());

}  // namespace screen
