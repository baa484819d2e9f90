// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Escaping for messages, by bytes: what a terminal would take as a control stays visible as text.
#include "platform/desktop/printable.h"

#include <cstdint>

namespace desktop {
namespace {

// The length of the valid UTF-8 sequence of a printable character at the start of `text`, or 0:
// an overlong form, a surrogate, a value beyond U+10FFFF or a C1 control (U+0080..U+009F, which
// some terminals obey as they do ESC [) is none.
std::size_t printableSequenceAt(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead >= 0x20 && lead < 0x7f) return 1;
    // F8..FF lead nothing: taken as 4-byte leads, F8 9B 80 80 would pass with its 9B (CSI).
    const std::size_t length = lead >= 0xf8 ? 0 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || text.size() < length) return 0;
    std::uint32_t value = lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        value = value << 6 | (byte(i) & 0x3f);
    }
    constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = value >= smallest[length] && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
    return valid && value >= 0xa0 ? length : 0;
}

}  // namespace

std::string printable(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = printableSequenceAt(text);
        if (length > 0) {
            shown.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        const auto byte = static_cast<std::uint8_t>(text.front());
        shown += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
        text.remove_prefix(1);
    }
    return shown;
}

std::string quoted(std::string_view text) { return "'" + printable(text) + "'"; }

}  // namespace desktop
