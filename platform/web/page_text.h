// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The words of the page's console line, made where the bytes are known: the program's standard
// output as the PC's console shows it, and the page's refusal of a wrong address value. Both are
// UTF-8, which the page decodes. No browser header: tested natively.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace webtext {

// The program's bytes as code page 437 shows them; line feeds and carriage returns stay the
// line's controls.
std::string consoleText(std::span<const std::uint8_t> bytes);

// The one line that refuses the address's `pace` value (UTF-8, as the address gave it, control
// characters shown escaped); `cut`: the page kept only the start of a longer value.
std::string paceRefusal(std::string_view value, bool cut);

}  // namespace webtext
