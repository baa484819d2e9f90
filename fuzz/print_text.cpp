// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Fuzzes printText and its control codes with any bytes, from any cursor, with each ending, on the
// screen and to redirected output.
// On the screen: the cursor stays within rows 1..30 and columns 1..81, nothing but the pixels and
// the cursor changes, row 30 changes only when the cursor starts on it or a form feed clears the
// surface, the bell rings once for each code 7, and a string without control codes that fits on the
// rest of its row writes only its own cells, in the current colour and 0, and leaves the cursor
// right after them.
// Redirected: nothing but the output column changes, and the bytes written are the text with each
// 10 and 13 as 13 10, after a line end when the text does not fit on the output row, then the ending.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "screen/text.h"

namespace {

using fuzzing::require;
using screen::TextEnding;

constexpr int fullRowColumn = 81;
constexpr int belowWindowRow = 30;
constexpr std::uint8_t bell = 7;
constexpr std::uint8_t formFeed = 12;

constexpr bool isControlCode(std::uint8_t code) {
    return code == bell || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

bool rowUnchanged(const screen::Screen& before, const screen::Screen& after, int row) {
    const auto first = static_cast<std::size_t>((row - 1) * screen::cellHeight * screen::width);
    const auto last = first + screen::cellHeight * screen::width;
    return std::equal(before.pixels.begin() + first, before.pixels.begin() + last, after.pixels.begin() + first);
}

// A plain string that fits: only the cells from the cursor on, in the colour and 0.
void checkPlainRun(const screen::Screen& before, const screen::Screen& after, std::size_t length) {
    const int row = before.cursorRow, firstColumn = before.cursorColumn;
    const int lastColumn = firstColumn + static_cast<int>(length) - 1;
    require(after.cursorRow == row && after.cursorColumn == lastColumn + 1,
            "a plain string that fits leaves the cursor right after it");
    for (int y = 0; y < screen::height; ++y) {
        for (int x = 0; x < screen::width; ++x) {
            const int cellRow = y / screen::cellHeight + 1, cellColumn = x / screen::cellWidth + 1;
            if (cellRow == row && cellColumn >= firstColumn && cellColumn <= lastColumn)
                require(after.pixel(x, y) == before.currentColor || after.pixel(x, y) == 0,
                        "a glyph's cell holds only the current colour and 0");
            else
                require(after.pixel(x, y) == before.pixel(x, y), "a plain string that fits writes only its own cells");
        }
    }
}

void checkOnScreen(const screen::Screen& before, const screen::Screen& after, const std::vector<std::uint8_t>& text,
                   TextEnding ending) {
    require(after.cursorRow >= 1 && after.cursorRow <= belowWindowRow && after.cursorColumn >= 1 &&
                after.cursorColumn <= fullRowColumn,
            "the cursor stays within rows 1..30 and columns 1..81");
    fuzzing::Fields unchanged = fuzzing::fieldsOf(before);
    unchanged.cursorRow = after.cursorRow;
    unchanged.cursorColumn = after.cursorColumn;
    require(fuzzing::fieldsOf(after) == unchanged, "printText changes no field but the cursor");
    const bool clears = std::find(text.begin(), text.end(), formFeed) != text.end();
    if (before.cursorRow != belowWindowRow && !clears)
        require(rowUnchanged(before, after, belowWindowRow), "row 30 never scrolls");
    require(headless::scriptedRun().bells == std::count(text.begin(), text.end(), bell), "each code 7 rings the bell");
    const bool plain = std::none_of(text.begin(), text.end(), isControlCode);
    if (plain && ending == TextEnding::none && !text.empty() &&
        static_cast<int>(text.size()) <= fullRowColumn - before.cursorColumn)
        checkPlainRun(before, after, text.size());
}

void checkRedirected(const screen::Screen& before, const screen::Screen& after, const std::vector<std::uint8_t>& text,
                     TextEnding ending) {
    fuzzing::Fields unchanged = fuzzing::fieldsOf(before);
    unchanged.outputColumn = after.outputColumn;
    require(fuzzing::fieldsOf(after) == unchanged && after.pixels == before.pixels,
            "redirected output changes nothing on the screen");
    require(after.outputColumn >= 1, "the output column counts from 1");

    const int column = before.outputColumn;
    const bool lineEndFirst = !text.empty() && column != 1 && static_cast<int>(text.size()) > fullRowColumn - column;
    std::string expected = lineEndFirst ? "\r\n" : "";
    for (const std::uint8_t code : text) {
        if (code == 10 || code == 13)
            expected += "\r\n";
        else
            expected += static_cast<char>(code);
    }
    const std::string& output = headless::scriptedRun().output;
    require(output.starts_with(expected), "the text goes out as its bytes, line ends as 13 10");
    const std::string rest = output.substr(expected.size());
    if (ending == TextEnding::none) require(rest.empty(), "no ending writes nothing more");
    if (ending == TextEnding::lineEnd) require(rest == "\r\n", "a line end goes out as 13 10");
    if (ending == TextEnding::nextZone)
        require(rest == "\r\n" || (!rest.empty() && rest.size() <= 14 && rest.find_first_not_of(' ') == rest.npos),
                "the next zone is reached with spaces, or a line end when none is left");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const screen::Screen start = fuzzing::patternedScreen();
    static screen::Screen before, s;
    FuzzedDataProvider data(bytes, size);
    const bool toScreen = data.ConsumeBool();
    fuzzing::freshRun({.inputIsConsole = false, .outputIsConsole = toScreen});
    const auto ending = static_cast<TextEnding>(data.ConsumeIntegralInRange<int>(0, 2));
    before = start;
    before.cursorRow = data.ConsumeIntegralInRange<std::uint8_t>(1, belowWindowRow);
    before.cursorColumn = data.ConsumeIntegralInRange<std::uint8_t>(1, fullRowColumn);
    before.currentColor = data.ConsumeIntegralInRange<std::uint8_t>(0, 15);
    before.outputColumn = data.ConsumeIntegralInRange<std::uint8_t>(1, 255);
    const std::vector<std::uint8_t> text = data.ConsumeRemainingBytes<std::uint8_t>();
    s = before;

    const std::string_view characters(reinterpret_cast<const char*>(text.data()), text.size());
    screen::printText(s, screen::constantString(characters), ending);
    if (toScreen)
        checkOnScreen(before, s, text, ending);
    else
        checkRedirected(before, s, text, ending);
    return 0;
}
