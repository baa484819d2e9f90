// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The run-time messages, keyed by 16-bit numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

// Run-time error n is entry 1000 hex + n; a bare number below 256 is looked up that way.
inline constexpr std::uint16_t entryForError(std::uint16_t number) {
    return number < 0x100 ? static_cast<std::uint16_t>(0x1000 + number) : number;
}

// The text of an entry; a missing number gives the text of 10FF, "Unprintable error".
std::string_view lookupMessage(std::uint16_t entry);

inline constexpr std::uint16_t hitAnyKeyToReturn = 0x8007;
inline constexpr std::uint16_t inPiece = 0x8008;
inline constexpr std::uint16_t modulePiece = 0x800B;
inline constexpr std::uint16_t atAddressPiece = 0x800C;

inline constexpr std::string_view moduleName = "KESTREL4";  // always 8 characters

}  // namespace runtime
