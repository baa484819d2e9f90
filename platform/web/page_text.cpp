// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/web/page_text.h"

#include <array>

#include "platform/code_page_437.h"
#include "platform/desktop/options.h"

namespace webtext {
namespace {

void appendUtf8(std::string& text, char32_t character) {
    const auto byte = [&text](std::uint32_t bits) { text.push_back(static_cast<char>(bits)); };
    if (character < 0x80) {
        byte(character);
    } else if (character < 0x800) {
        byte(0xC0 | (character >> 6));
        byte(0x80 | (character & 0x3F));
    } else {
        // Code page 437 reaches no further than the Basic Multilingual Plane.
        byte(0xE0 | (character >> 12));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    }
}

// A control character as \xNN, so that a NUL or an escape in the address is seen, not obeyed.
void appendShown(std::string& text, std::string_view value) {
    constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    for (const char character : value) {
        const auto code = static_cast<unsigned char>(character);
        if (code >= 0x20 && code != 0x7F) {
            text.push_back(character);
        } else {
            text += "\\x";
            text.push_back(digits[code >> 4]);
            text.push_back(digits[code & 0x0F]);
        }
    }
}

}  // namespace

std::string consoleText(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const std::uint8_t code : bytes) {
        if (code == '\n' || code == '\r')
            text.push_back(static_cast<char>(code));
        else
            appendUtf8(text, platform::codePage437[code]);
    }
    return text;
}

std::string paceRefusal(std::string_view value, bool cut) {
    std::string line = "kestrel4: the address's pace needs a whole number from 1 to " +
                       std::to_string(desktop::fastestPace) + ", not '";
    appendShown(line, value);
    line += cut ? "...'" : "'";
    return line;
}

}  // namespace webtext
