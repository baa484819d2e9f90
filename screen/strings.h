// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The system's string: a 16-bit length and that many 8-bit codes, constant or temporary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/source_location.h"

namespace screen {

struct StringValue {
    std::uint16_t length = 0;
    const std::uint8_t* characters = nullptr;
    std::int8_t temporarySlot = -1;  // -1: a constant, which lives for the whole run

    std::span<const std::uint8_t> view() const { return {characters, length}; }
    bool isTemporary() const { return temporarySlot >= 0; }
};

// A constant over characters that live for the whole run (string literals).
StringValue constantString(std::string_view text);
// The one shared empty string.
inline constexpr StringValue emptyString{};

// The string storage: the room for temporaries, sized at start-up, at most 20 alive.
struct StringStorage {
    static constexpr int maxTemporaries = 20;
    static constexpr std::size_t maxTemporaryLength = 2;
    static constexpr std::size_t headerBytes = 4;  // each temporary's length and back link

    struct Temporary {
        bool alive = false;
        std::uint16_t length = 0;
        std::array<std::uint8_t, maxTemporaryLength> characters{};
    };

    std::size_t capacityBytes = 0;
    std::size_t usedBytes = 0;
    std::array<Temporary, maxTemporaries> temporaries{};
};

StringStorage& runStrings();
// Empties the storage and gives it `capacityBytes` of room.
void resetStrings(std::size_t capacityBytes);

// A new temporary holding `characters` (at most 2): error 16 with 20 alive, 14 without room.
StringValue makeTemporary(std::span<const std::uint8_t> characters,
                          runtime::SourceLocation where = runtime::SourceLocation::current());
// Releases `value` if it is a temporary; a constant is left alone.
void releaseIfTemporary(const StringValue& value);
int aliveTemporaries();

enum class Ordering : std::int8_t { less, equal, greater };

// Unsigned comparison over the shorter length, then the shorter is the lesser; releases the
// temporaries among its operands, left first.
Ordering compareStrings(const StringValue& left, const StringValue& right);

}  // namespace screen
