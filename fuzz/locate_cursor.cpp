// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Fuzzes locateCursor with any arguments, each given or omitted. Promise: with every given argument
// in range (row 1..30, column 1..80, visibility 0 or 1, scan lines 0..31, no last line without a
// first) the cursor moves to the given row and column, an omitted one kept, and nothing else
// changes; otherwise error 5 ends the run with the screen as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>

#include "fuzz/fuzz_support.h"
#include "screen/text.h"

namespace {

using fuzzing::require;

std::optional<int> consumeArgument(FuzzedDataProvider& data) {
    if (!data.ConsumeBool()) return std::nullopt;
    return data.ConsumeIntegral<int>();
}

bool inRange(std::optional<int> value, int low, int high) { return !value || (*value >= low && *value <= high); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    screen::Screen& before = fuzzing::freshPatternedScreen();
    static screen::Screen s;
    FuzzedDataProvider data(bytes, size);
    before.cursorRow = data.ConsumeIntegralInRange<std::uint8_t>(1, 30);
    before.cursorColumn = data.ConsumeIntegralInRange<std::uint8_t>(1, 81);
    const std::optional<int> row = consumeArgument(data);
    const std::optional<int> column = consumeArgument(data);
    const std::optional<int> visible = consumeArgument(data);
    const std::optional<int> firstScanLine = consumeArgument(data);
    const std::optional<int> lastScanLine = consumeArgument(data);
    s = before;

    const bool valid = inRange(row, 1, 30) && inRange(column, 1, 80) && inRange(visible, 0, 1) &&
                       inRange(firstScanLine, 0, 31) && inRange(lastScanLine, 0, 31) &&
                       (firstScanLine || !lastScanLine);
    const std::optional<std::uint16_t> end =
        fuzzing::runEndOf([&] { screen::locateCursor(s, row, column, visible, firstScanLine, lastScanLine); });
    if (end) {
        require(!valid, "locateCursor accepts every argument in range");
        require(*end == runtime::illegalFunctionCall, "a bad argument is error 5");
        require(fuzzing::sameScreen(s, before), "a failed locateCursor leaves the screen as it was");
        return 0;
    }
    require(valid, "locateCursor refuses every argument out of range");
    fuzzing::Fields moved = fuzzing::fieldsOf(before);
    if (row) moved.cursorRow = static_cast<std::uint8_t>(*row);
    if (column) moved.cursorColumn = static_cast<std::uint8_t>(*column);
    require(fuzzing::fieldsOf(s) == moved && s.pixels == before.pixels,
            "the cursor moves to the given cell, an omitted coordinate kept, and nothing else changes");
    return 0;
}
