// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Text from outside the program (an argument, a file name, a library's error that quotes one) as
// a message shows it, so that nothing in it reaches the terminal as a command.
#pragma once

#include <string>
#include <string_view>

namespace desktop {

// Each control byte (C0, DEL, C1) and each byte that is no part of valid UTF-8 as \xNN, the rest
// as it is: a file name in any language stays readable, and an escape sequence that would set the
// terminal's title or colours shows as text. Printable text comes back unchanged, so that a
// message escaped twice reads the same.
std::string printable(std::string_view text);
// 'text', printable: a value quoted in a message.
std::string quoted(std::string_view text);

}  // namespace desktop
