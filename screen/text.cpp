// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// locateCursor and printText: glyphs in the 8×16 cells, line ends and the scroll of the text
// window, the control codes, print zones, and text written as bytes to redirected output.
#include "screen/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/platform.h"
#include "runtime/run_end.h"
#include "screen/font.h"

namespace screen {
namespace {

static_assert(std::tuple_size_v<Glyph> == cellHeight);

constexpr int fullRowColumn = textColumns + 1;  // 81: the row is full
constexpr int highestScanLine = 31;
constexpr int tabWidth = 8;
constexpr int zoneWidth = 14;
constexpr int lastZoneStart = (textColumns - zoneWidth) / zoneWidth * zoneWidth + 1;  // 57
constexpr std::uint8_t largestOutputColumn = 255;

enum ControlCode : std::uint8_t {
    bell = 7,
    tab = 9,
    lineFeed = 10,
    home = 11,
    formFeed = 12,
    carriageReturn = 13,
    cursorRight = 28,
    cursorLeft = 29,
    cursorUp = 30,
    cursorDown = 31,
};
constexpr std::uint8_t space = 32;

bool isValid(std::optional<int> value, int low, int high) { return !value || (*value >= low && *value <= high); }

// A string that does not fit on the rest of the row starts on a fresh one. (A string of 256 or
// more never fits, so it needs no rule of its own.)
bool needsLineEndFirst(std::size_t length, int column) {
    return length > 0 && column != 1 && static_cast<int>(length) > fullRowColumn - column;
}

// The column where the next whole print zone begins, or nothing when no whole zone is left.
std::optional<int> nextZoneStart(int column) {
    const int start = (column - 1) / zoneWidth * zoneWidth + zoneWidth + 1;
    if (start > lastZoneStart) return std::nullopt;
    return start;
}

// Cells on the screen -------------------------------------------------------------------------

// A glyph row's eight bits as eight bytes in memory order, 0xFF where the bit is set, bit 7 first:
// a row of a cell is then one word store, where a loop over its bits took 21 instructions.
static_assert(std::endian::native == std::endian::little && cellWidth == 8);
constexpr std::array<std::uint64_t, 256> glyphRowMasks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned x = 0; x < 8; ++x)
            if (bits & (0x80U >> x)) masks[bits] |= std::uint64_t{0xFF} << (8 * x);
    return masks;
}();

void writeGlyphRow(std::uint8_t* out, std::uint8_t bits, std::uint64_t colorBytes) {
    const std::uint64_t row = glyphRowMasks[bits] & colorBytes;
    std::memcpy(out, &row, sizeof row);
}

// Draws `text` into consecutive cells of the cursor's row from the cursor on, one pixel row at a
// time across the whole run; the caller has made sure it fits.
void drawRun(Screen& screen, std::span<const std::uint8_t> text) {
    const int top = (screen.cursorRow - 1) * cellHeight;
    const int left = (screen.cursorColumn - 1) * cellWidth;
    const std::uint64_t colorBytes = 0x0101010101010101 * screen.currentColor;
    for (int y = 0; y < cellHeight; ++y) {
        std::uint8_t* out = &screen.pixel(left, top + y);
        for (const std::uint8_t code : text) {
            writeGlyphRow(out, glyphs[code][static_cast<std::size_t>(y)], colorBytes);
            out += cellWidth;
        }
    }
    screen.pictureChanged = true;
}

// Rows 2..29 move up into rows 1..28, graphics included; row 29 becomes colour 0; row 30 stays.
void scrollTextWindow(Screen& screen) {
    const auto rowStart = [&](int row) { return screen.pixels.begin() + (row - 1) * cellHeight * width; };
    std::copy(rowStart(screen.textWindowTop + 1), rowStart(screen.textWindowBottom + 1),
              rowStart(screen.textWindowTop));
    std::fill(rowStart(screen.textWindowBottom), rowStart(screen.textWindowBottom + 1), std::uint8_t{0});
    screen.pictureChanged = true;
}

void lineEnd(Screen& screen) {
    screen.cursorColumn = 1;
    if (screen.cursorRow == textRows) screen.cursorRow = screen.textWindowBottom;
    if (screen.cursorRow == screen.textWindowBottom)
        scrollTextWindow(screen);
    else
        ++screen.cursorRow;
}

void drawCharacter(Screen& screen, std::uint8_t code) {
    if (screen.cursorColumn == fullRowColumn) lineEnd(screen);
    drawRun(screen, std::span(&code, 1));
    ++screen.cursorColumn;
}

void drawSpacesUntil(Screen& screen, int column) {
    do drawCharacter(screen, space);
    while (screen.cursorColumn != column);
}

void moveHome(Screen& screen) {
    screen.cursorRow = 1;
    screen.cursorColumn = 1;
}

void moveRight(Screen& screen) {
    if (screen.cursorColumn < textColumns) {
        ++screen.cursorColumn;
    } else if (screen.cursorRow <= textRows - 2) {  // rows 1..28 go on to the next row
        ++screen.cursorRow;
        screen.cursorColumn = 1;
    }
}

void moveLeft(Screen& screen) {
    if (screen.cursorColumn > 1) {
        --screen.cursorColumn;
    } else if (screen.cursorRow >= 2 && screen.cursorRow <= textRows - 1) {  // rows 2..29 go back a row
        --screen.cursorRow;
        screen.cursorColumn = textColumns;
    }
}

void moveUp(Screen& screen) {
    if (screen.cursorRow >= 2 && screen.cursorRow <= textRows - 1) --screen.cursorRow;  // rows 2..29
}

void moveDown(Screen& screen) {
    if (screen.cursorRow <= textRows - 2) ++screen.cursorRow;  // rows 1..28
}

void tabOnScreen(Screen& screen) {
    do drawCharacter(screen, space);
    while ((screen.cursorColumn - 1) % tabWidth != 0);  // stops at 9, 17, .., 81
}

// The whole surface, row 30 included, not only the text window.
void clearWholeSurface(Screen& screen) {
    screen.pixels.fill(0);
    screen.pictureChanged = true;
    moveHome(screen);
}

void printCharacterOnScreen(Screen& screen, std::uint8_t code) {
    switch (code) {
    case bell: platform::ringBell(); return;
    case tab: tabOnScreen(screen); return;
    case lineFeed:
    case carriageReturn: lineEnd(screen); return;
    case home: moveHome(screen); return;
    case formFeed: clearWholeSurface(screen); return;
    case cursorRight: moveRight(screen); return;
    case cursorLeft: moveLeft(screen); return;
    case cursorUp: moveUp(screen); return;
    case cursorDown: moveDown(screen); return;
    default: drawCharacter(screen, code);
    }
}

void printOnScreen(Screen& screen, std::span<const std::uint8_t> text) {
    if (text.empty()) return;
    if (needsLineEndFirst(text.size(), screen.cursorColumn)) lineEnd(screen);
    const bool fitsOnRow = static_cast<int>(text.size()) <= fullRowColumn - screen.cursorColumn;
    const bool plain = std::none_of(text.begin(), text.end(), [](std::uint8_t code) { return code < space; });
    if (fitsOnRow && plain) {
        // The common case, a prompt: one pass over the cells and one move of the cursor.
        drawRun(screen, text);
        screen.cursorColumn = static_cast<std::uint8_t>(screen.cursorColumn + text.size());
        return;
    }
    for (const std::uint8_t code : text) printCharacterOnScreen(screen, code);
}

void endOnScreen(Screen& screen, TextEnding ending) {
    if (ending == TextEnding::lineEnd) {
        lineEnd(screen);
    } else if (ending == TextEnding::nextZone) {
        if (const std::optional<int> zone = nextZoneStart(screen.cursorColumn))
            drawSpacesUntil(screen, *zone);
        else
            lineEnd(screen);
    }
}

// Redirected standard output ------------------------------------------------------------------

// The bytes of one print, gathered so that they go out in a few writes rather than one per byte.
class OutputBytes {
public:
    void put(std::uint8_t byte) {
        if (count_ == buffer_.size()) flush();
        buffer_[count_++] = byte;
    }
    void flush() {
        if (count_ > 0) platform::writeStandardOutput(buffer_.data(), count_);
        count_ = 0;
    }

private:
    std::array<std::uint8_t, 256> buffer_{};
    std::size_t count_ = 0;
};

// The output column is held at its largest value rather than wrapping round to look like a fresh
// line.
void advanceOutputColumn(Screen& screen, int columns) {
    screen.outputColumn = static_cast<std::uint8_t>(std::min<int>(screen.outputColumn + columns, largestOutputColumn));
}

void writeLineEnd(Screen& screen, OutputBytes& out) {
    out.put(carriageReturn);
    out.put(lineFeed);
    screen.outputColumn = 1;
}

void writeCharacter(Screen& screen, OutputBytes& out, std::uint8_t code) {
    if (code == lineFeed || code == carriageReturn) {
        writeLineEnd(screen, out);
        return;
    }
    out.put(code);
    if (code == home || code == formFeed) {
        screen.outputColumn = 1;
    } else if (code == tab) {
        const int column = screen.outputColumn;
        advanceOutputColumn(screen, tabWidth - (column - 1) % tabWidth);  // to 9, 17, 25, ..
    } else {
        advanceOutputColumn(screen, 1);
    }
}

void writeText(Screen& screen, OutputBytes& out, std::span<const std::uint8_t> text) {
    if (needsLineEndFirst(text.size(), screen.outputColumn)) writeLineEnd(screen, out);
    for (const std::uint8_t code : text) writeCharacter(screen, out, code);
}

void writeEnding(Screen& screen, OutputBytes& out, TextEnding ending) {
    if (ending == TextEnding::lineEnd) {
        writeLineEnd(screen, out);
    } else if (ending == TextEnding::nextZone) {
        if (const std::optional<int> zone = nextZoneStart(screen.outputColumn))
            while (screen.outputColumn < *zone) writeCharacter(screen, out, space);
        else
            writeLineEnd(screen, out);
    }
}

}  // namespace

void locateCursor(Screen& screen, std::optional<int> row, std::optional<int> column, std::optional<int> cursorVisible,
                  std::optional<int> firstScanLine, std::optional<int> lastScanLine, runtime::SourceLocation where) {
    const bool valid = isValid(row, 1, textRows) && isValid(column, 1, textColumns) && isValid(cursorVisible, 0, 1) &&
                       isValid(firstScanLine, 0, highestScanLine) && isValid(lastScanLine, 0, highestScanLine) &&
                       !(lastScanLine && !firstScanLine);
    if (!valid) runtime::raiseRunTimeError(runtime::illegalFunctionCall, where);
    // The cursor shape has no visible effect: no cursor mark is shown in the graphics mode.
    if (row) screen.cursorRow = static_cast<std::uint8_t>(*row);
    if (column) screen.cursorColumn = static_cast<std::uint8_t>(*column);
}

void printText(Screen& screen, const StringValue& text, TextEnding ending) {
    if (runtime::runState().console.outputIsConsole) {
        printOnScreen(screen, text.view());
        releaseIfTemporary(text);
        endOnScreen(screen, ending);
        return;
    }
    OutputBytes out;
    writeText(screen, out, text.view());
    releaseIfTemporary(text);
    writeEnding(screen, out, ending);
    out.flush();
}

}  // namespace screen
