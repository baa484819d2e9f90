// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// String constants, the temporaries in string storage, and their comparison.
#include "screen/strings.h"

#include <algorithm>

#include "runtime/run_end.h"

namespace screen {
namespace {

// Keeps the run's temporary strings in a fixed table of slots and counts the bytes they would take
// against a set capacity. A temporary's value points into its slot and carries the slot's number,
// by which it is later released; a constant points at its own characters and takes no room.
// Capacity starts at 0, so resetStrings must run before the first temporary is made. Comparing two
// strings uses up their temporaries.
StringStorage storage;

// A two-character temporary costs 2 + 4 = 6 bytes, and an empty one still costs 4.
std::size_t costOf(std::size_t length) { return length + StringStorage::headerBytes; }

// The first differing code decides, as unsigned; without one, the shorter string is the lesser.
// By hand, as the web build's libc++ has no lexicographical_compare_three_way.
Ordering orderOf(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (inA != a.end() && inB != b.end()) return *inA < *inB ? Ordering::less : Ordering::greater;
    if (a.size() == b.size()) return Ordering::equal;
    return a.size() < b.size() ? Ordering::less : Ordering::greater;
}

}  // namespace

// Nothing is copied: the value points at the caller's characters, and slot -1 makes
// releaseIfTemporary pass it by.
StringValue constantString(std::string_view text) {
    return {static_cast<std::uint16_t>(text.size()), reinterpret_cast<const std::uint8_t*>(text.data()), -1};
}

StringStorage& runStrings() { return storage; }

// Every slot becomes free at once, so temporaries made earlier must not be used or released
// afterwards.
void resetStrings(std::size_t capacityBytes) {
    storage = StringStorage{};
    storage.capacityBytes = capacityBytes;
}

StringValue makeTemporary(std::span<const std::uint8_t> characters, runtime::SourceLocation where) {
    auto free = std::find_if(storage.temporaries.begin(), storage.temporaries.end(),
                             [](const StringStorage::Temporary& t) { return !t.alive; });
    if (free == storage.temporaries.end()) runtime::raiseRunTimeError(runtime::stringFormulaTooComplex, where);
    // With 10 bytes of capacity and 6 used, an empty string still fits (6 + 4 = 10), but one
    // character does not (11).
    if (storage.usedBytes + costOf(characters.size()) > storage.capacityBytes)
        runtime::raiseRunTimeError(runtime::outOfStringSpace, where);
    free->alive = true;
    free->length = static_cast<std::uint16_t>(characters.size());
    std::copy(characters.begin(), characters.end(), free->characters.begin());
    storage.usedBytes += costOf(characters.size());
    const auto slot = static_cast<std::int8_t>(free - storage.temporaries.begin());
    // The characters stay in the slot, so the value holds good only until the slot is released and
    // reused.
    return {free->length, free->characters.data(), slot};
}

void releaseIfTemporary(const StringValue& value) {
    if (!value.isTemporary()) return;
    StringStorage::Temporary& temporary = storage.temporaries[static_cast<std::size_t>(value.temporarySlot)];
    // Releasing twice must not give the room back twice; this holds until the slot is handed out
    // again.
    if (!temporary.alive) return;
    temporary.alive = false;
    storage.usedBytes -= costOf(temporary.length);
}

int aliveTemporaries() {
    return static_cast<int>(std::count_if(storage.temporaries.begin(), storage.temporaries.end(),
                                          [](const StringStorage::Temporary& t) { return t.alive; }));
}

Ordering compareStrings(const StringValue& left, const StringValue& right) {
    // Ordered before the releases, while both operands still own their slots.
    const Ordering order = orderOf(left.view(), right.view());
    releaseIfTemporary(left);
    releaseIfTemporary(right);
    return order;
}

}  // namespace screen
