// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Text in the cells of the graphics screen: the cursor, printing and its fit rule, line ends and
// scrolling, control codes, print zones, and printing to redirected standard output.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "screen/font.h"
#include "screen/screen.h"
#include "screen/shown_text.h"
#include "screen/strings.h"
#include "screen/text.h"
#include "tests/case_name.h"
#include "tests/pictures/picture_assert.h"
#include "tests/run_support.h"

namespace {

using testing_support::caseName;

using screen::TextEnding;
using testing_support::freshRun;
using testing_support::runEndOf;
using Picture = std::array<std::uint8_t, screen::width * screen::height>;

// Checks printing by whole pictures: a test fills the screen with a backdrop, places the cursor
// and prints, then builds the picture the rules call for and compares all pixels and the cursor.
// The value 9 differs from both 0, the paper of a drawn cell, and 15, the usual ink, so a cell
// drawn as blank still shows against it. Tables of start cells and outcomes feed the parameterised
// suites. The redirected tests switch the console flag before they print, and compare bytes and
// the output column instead. The last test goes the other way and reads words back from drawn
// pixels.
constexpr std::uint8_t backdrop = 9;  // what the cells held before printing, to see what changed

// Column 81 is not a cell to draw in: it is the cursor's state once column 80 is filled, a full
// row whose line end has not happened yet. Characters land in columns 1..80.
struct Cell {
    int row = 1;     // 1..30
    int column = 1;  // 1..81
    friend bool operator==(const Cell&, const Cell&) = default;
};

// GoogleTest prints a failed comparison through this operator. It finds it by argument-dependent
// lookup, so the operator has to stay in the same namespace as Cell.
std::ostream& operator<<(std::ostream& out, const Cell& cell) {
    return out << "(row " << cell.row << ", column " << cell.column << ")";
}

// The picture the rules call for, built cell by cell from the glyph bits themselves.
struct ExpectedPicture {
    Picture pixels{};

    explicit ExpectedPicture(std::uint8_t fill) { pixels.fill(fill); }
    explicit ExpectedPicture(const Picture& from) : pixels(from) {}

    // Pixels lie row after row from the top left, counted from 0. There is no bounds check, so a
    // caller must keep x and y inside the screen.
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * screen::width + x)]; }

    // A character replaces its whole cell: pixels without ink become 0 and do not let the old
    // picture through. Cell {5, 2} covers pixel columns 8..15 and pixel rows 64..79, since rows
    // and columns count from 1 but pixels from 0.
    void glyph(Cell cell, std::uint8_t code, std::uint8_t color) {
        for (int y = 0; y < screen::cellHeight; ++y)
            for (int x = 0; x < screen::cellWidth; ++x) {
                // The high bit is the leftmost pixel, so the byte 0xF0 inks x = 0..3 and leaves x
                // = 4..7 at 0.
                const bool ink = (screen::glyphs[code][static_cast<std::size_t>(y)] >> (7 - x)) & 1;
                at((cell.column - 1) * screen::cellWidth + x, (cell.row - 1) * screen::cellHeight + y) =
                    ink ? color : std::uint8_t{0};
            }
    }
    // Both end columns are included. The colour passed on does not matter, because the glyph of a
    // space has no ink; what counts is that the cells turn from backdrop to 0.
    void blank(int row, int fromColumn, int toColumn) {
        for (int column = fromColumn; column <= toColumn; ++column) glyph({row, column}, ' ', 0);
    }
};

// Reading order from `start`: column by column, a full row continuing in column 1 of the next.
Cell cellAfter(Cell start, int characters) {
    // From {5, 1}, 80 characters on: the index is 4 * 80 + 0 + 80 = 400, which gives row 400 / 80
    // + 1 = 6, column 1. The result is a cell to draw in, so it is never column 81, and it knows
    // nothing of scrolling. That is why the tables spell out the cursor instead of computing it
    // here.
    const int index = (start.row - 1) * screen::textColumns + (start.column - 1) + characters;
    return {index / screen::textColumns + 1, index % screen::textColumns + 1};
}

// Letters that differ from their neighbours, so a shifted cell shows.
std::string lettering(int length) {
    std::string text;
    // The alphabet repeats after 26, and 80 % 26 is 2, so a letter also differs from the one a
    // full row below it: 'A' at index 0 stands over 'C' at index 80. A text moved by one row shows
    // as well as one moved by one column.
    for (int i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
    return text;
}

// Here `screen` alone is the pointer the fixture inherits, while in `screen::` the lookup passes
// over that member and finds the namespace.
class TextTest : public testing_support::GraphicsScreenTest {
protected:
    void print(const std::string& text, TextEnding ending = TextEnding::none) {
        screen::printText(*screen, screen::constantString(text), ending);
    }
    // Writes the cursor fields directly and not through locateCursor, which refuses column 81; the
    // tests need to start on a full row too.
    void placeCursor(Cell cell) {
        screen->cursorRow = static_cast<std::uint8_t>(cell.row);
        screen->cursorColumn = static_cast<std::uint8_t>(cell.column);
    }
    Cell cursor() const { return {screen->cursorRow, screen->cursorColumn}; }
};

// --- The fit rule: where a string starts and where each of its characters lands. -------------

struct FitCase {
    const char* name;
    Cell start;
    int length;
    // Differs from `start` when the string does not fit and a line end comes first.
    Cell firstCharacter;  // where the rule puts the first character
    Cell cursorAfter;
};

// TextTest brings the screen and the helpers, WithParamInterface brings GetParam; TEST_P needs
// both in one class. The other parameterised suites are built the same way.
class FitRule : public TextTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitRule, CharactersLandInReadingOrderAndNothingElseChanges) {
    const FitCase& c = GetParam();
    screen->pixels.fill(backdrop);
    placeCursor(c.start);
    const std::string text = lettering(c.length);
    print(text);

    ExpectedPicture expected(backdrop);
    // The test leaves the current colour as the fixture set it up, and that colour is 15.
    for (int i = 0; i < c.length; ++i)
        expected.glyph(cellAfter(c.firstCharacter, i), static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]),
                       15);
    EXPECT_TRUE(pictures::picturesEqual(expected.pixels, screen->pixels));
    EXPECT_EQ(cursor(), c.cursorAfter);
}

// A string that is longer than the rest of its row starts on the next row, unless it already
// starts in column 1. Column 71 leaves 80 - 71 + 1 = 10 cells: ten characters stay and end at
// column 81, eleven move down. A hundred from column 1 put 80 on row 5 and 20 on row 6, so the
// cursor is at column 21; from column 2 they begin on row 6 and end on row 7.
INSTANTIATE_TEST_SUITE_P(
    Text, FitRule,
    ::testing::Values(FitCase{"EightyFromColumnOneFillTheRow", {5, 1}, 80, {5, 1}, {5, 81}},
                      FitCase{"TenAtColumn75StartTheNextRow", {5, 75}, 10, {6, 1}, {6, 11}},
                      FitCase{"TenAtColumn71EndInColumn80", {5, 71}, 10, {5, 71}, {5, 81}},
                      FitCase{"ElevenAtColumn71StartTheNextRow", {5, 71}, 11, {6, 1}, {6, 12}},
                      FitCase{"HundredFromColumnOneWrapWithoutALineEndFirst", {5, 1}, 100, {5, 1}, {6, 21}},
                      FitCase{"HundredFromColumnTwoStartTheNextRow", {5, 2}, 100, {6, 1}, {7, 21}},
                      FitCase{"OneAtColumn81GoesToTheNextRow", {5, 81}, 1, {6, 1}, {6, 2}},
                      FitCase{"OnRow30", {30, 1}, 5, {30, 1}, {30, 6}}),
    caseName<FitCase>);

TEST_F(TextTest, EightyCharactersThenALineEndMoveOneRowOnly) {
    placeCursor({5, 1});
    // The 80th character leaves the cursor at column 81 without moving down, so the line end has
    // just one row to go. If filling the row already moved the cursor, this would end on row 7.
    print(lettering(80), TextEnding::lineEnd);
    EXPECT_EQ(cursor(), (Cell{6, 1}));
}

TEST_F(TextTest, HundredCharactersOnRow29ScrollTheirFirstEightyUp) {
    screen->pixels.fill(backdrop);
    placeCursor({29, 1});
    const std::string text = lettering(100);
    print(text);

    ExpectedPicture expected(backdrop);
    expected.blank(29, 1, 80);  // the row that the scroll emptied, before the last 20 land in it
    // The first 80 letters fill row 29, and the 81st forces the scroll that lifts them to row 28.
    // Letter 80 then lands in column 80 - 79 = 1 and letter 99 in column 20. Row 30 is outside the
    // scroll and keeps the backdrop.
    for (int i = 0; i < 100; ++i)
        expected.glyph(i < 80 ? Cell{28, i + 1} : Cell{29, i - 79},
                       static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), 15);
    EXPECT_TRUE(pictures::picturesEqual(expected.pixels, screen->pixels));
    EXPECT_EQ(cursor(), (Cell{29, 21}));
}

// Codes below 32 that are not control codes, backspace among them, are drawn as glyphs; a control
// code inside a string acts in place.
TEST_F(TextTest, GlyphCodesBelow32AreDrawnAndControlCodesActInPlace) {
    screen->pixels.fill(backdrop);
    placeCursor({5, 1});
    // The braces pick the constructor that takes a list of characters, so the final '\0' is a
    // seventh character to print and not a terminator.
    print(std::string{'\x01', '\b', '\x1b', 'A', '\r', 'B', '\0'});

    ExpectedPicture expected(backdrop);
    expected.glyph({5, 1}, 1, 15);
    expected.glyph({5, 2}, 8, 15);
    expected.glyph({5, 3}, 27, 15);
    expected.glyph({5, 4}, 'A', 15);
    expected.glyph({6, 1}, 'B', 15);
    // Code 0 has a blank glyph but still takes a cell: its pixels go from backdrop to 0 and the
    // cursor moves on to column 3.
    expected.glyph({6, 2}, 0, 15);
    EXPECT_TRUE(pictures::picturesEqual(expected.pixels, screen->pixels));
    EXPECT_EQ(cursor(), (Cell{6, 3}));
}

// --- Empty strings. ----------------------------------------------------------------------------

struct EmptyCase {
    const char* name;
    Cell start;
    TextEnding ending;
    Cell cursorAfter;
};

class EmptyString : public TextTest, public ::testing::WithParamInterface<EmptyCase> {};

// Nothing to print always fits, so even at column 81 an empty string brings no line end of its
// own. With TextEnding::lineEnd the full row moves down once, {7, 81} to {8, 1}, not twice.
TEST_P(EmptyString, ChangesNoPixelAndMovesOnlyForALineEnd) {
    const EmptyCase& c = GetParam();
    screen->pixels.fill(backdrop);
    placeCursor(c.start);
    print("", c.ending);
    EXPECT_TRUE(pictures::picturesEqual(ExpectedPicture(backdrop).pixels, screen->pixels));
    EXPECT_EQ(cursor(), c.cursorAfter);
}

INSTANTIATE_TEST_SUITE_P(Text, EmptyString,
                         ::testing::Values(EmptyCase{"AloneMidRow", {7, 40}, TextEnding::none, {7, 40}},
                                           EmptyCase{"AloneOnAFullRow", {7, 81}, TextEnding::none, {7, 81}},
                                           EmptyCase{"WithALineEnd", {7, 40}, TextEnding::lineEnd, {8, 1}},
                                           EmptyCase{"WithALineEndOnAFullRow", {7, 81}, TextEnding::lineEnd, {8, 1}}),
                         caseName<EmptyCase>);

// --- Line ends and the scroll of the text window. ----------------------------------------------

struct LineEndCase {
    const char* name;
    Cell start;
    bool scrolls;
    Cell cursorAfter;
};

class LineEnd : public TextTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEnd, ScrollsRowsOneTo29OnlyFromTheBottomRows) {
    const LineEndCase& c = GetParam();
    // A different colour on every pixel row, graphics as much as text, so a move by 16 shows.
    for (int y = 0; y < screen::height; ++y)
        for (int x = 0; x < screen::width; ++x) screen->pixel(x, y) = static_cast<std::uint8_t>((x / 8 + y) % 16);
    // This has to be a copy taken before the print, because the scroll rewrites screen->pixels in
    // place.
    const Picture before = screen->pixels;
    placeCursor(c.start);
    print("", TextEnding::lineEnd);

    ExpectedPicture expected(before);
    if (c.scrolls) {
        // The text window is rows 1..29, pixel rows 0..463. Pixel rows 0..447 take what stood 16
        // lower, the last 16 become 0, and row 30, pixel rows 464..479, stays as it was.
        for (int y = 0; y < 464; ++y)
            for (int x = 0; x < screen::width; ++x)
                expected.at(x, y) = y < 448 ? before[static_cast<std::size_t>((y + 16) * screen::width + x)] : 0;
    }
    EXPECT_TRUE(pictures::picturesEqual(expected.pixels, screen->pixels));
    EXPECT_EQ(cursor(), c.cursorAfter);
}

// Row 28 is the last row that moves down without a scroll. A line end on row 30 scrolls the window
// above it as well and brings the cursor back to row 29, not to row 30.
INSTANTIATE_TEST_SUITE_P(Text, LineEnd,
                         ::testing::Values(LineEndCase{"OnRow12MovesDown", {12, 5}, false, {13, 1}},
                                           LineEndCase{"OnRow28MovesDown", {28, 81}, false, {29, 1}},
                                           LineEndCase{"OnRow29Scrolls", {29, 5}, true, {29, 1}},
                                           LineEndCase{"OnRow30Scrolls", {30, 5}, true, {29, 1}}),
                         caseName<LineEndCase>);

// --- The prompts and their erasure. ------------------------------------------------------------

TEST_F(TextTest, SpacesOverAPromptLeaveExactlyTheirCellsBlank) {
    screen->pixels.fill(backdrop);
    screen->currentColor = 6;
    const std::string prompt = "First, just a triangle";
    placeCursor({12, 1});
    print(prompt, TextEnding::lineEnd);

    ExpectedPicture expected(backdrop);
    for (int i = 0; i < 22; ++i)
        expected.glyph({12, i + 1}, static_cast<std::uint8_t>(prompt[static_cast<std::size_t>(i)]), 6);
    EXPECT_TRUE(pictures::picturesEqual(expected.pixels, screen->pixels));
    EXPECT_EQ(cursor(), (Cell{13, 1}));

    // The line end left the cursor on row 13, so it must go back to the prompt's first cell before
    // the spaces can cover it.
    placeCursor({12, 1});
    // The parentheses matter: braces would make a string of two characters, code 22 and a space.
    print(std::string(22, ' '), TextEnding::lineEnd);
    ExpectedPicture erased(backdrop);
    erased.blank(12, 1, 22);  // pixel columns 0..175 of pixel rows 176..191
    EXPECT_TRUE(pictures::picturesEqual(erased.pixels, screen->pixels));
    EXPECT_EQ(cursor(), (Cell{13, 1}));
}

TEST_F(TextTest, TextInColourZeroLeavesItsCellsWhollyZero) {
    screen->pixels.fill(backdrop);
    screen->currentColor = 0;
    placeCursor({3, 10});
    print("Hit any key");
    ExpectedPicture expected(backdrop);
    // "Hit any key" has 11 characters, columns 10..20. Ink and paper are both 0, so the result
    // cannot be told from printed spaces.
    expected.blank(3, 10, 20);
    EXPECT_TRUE(pictures::picturesEqual(expected.pixels, screen->pixels));
}

TEST_F(TextTest, PrintingMarksThePictureChanged) {
    placeCursor({3, 10});
    // An empty print must come first here: once a character has set the flag, this could no longer
    // show that printing nothing leaves it alone.
    print("");
    EXPECT_FALSE(screen->pictureChanged);
    print("x");
    EXPECT_TRUE(screen->pictureChanged);
}

TEST_F(TextTest, PrintingATemporaryReleasesIt) {
    const std::uint8_t key = 'k';
    const screen::StringValue temporary = screen::makeTemporary(std::span(&key, 1));
    // Stops the test if the temporary was not counted, since a count of 0 after the print would
    // then prove nothing. The count is not tied to a screen; printText is what brings it down, so
    // the value is not to be used after that call.
    ASSERT_EQ(screen::aliveTemporaries(), 1);
    screen::printText(*screen, temporary, TextEnding::lineEnd);
    EXPECT_EQ(screen::aliveTemporaries(), 0);
    EXPECT_EQ(screen->cursorRow, 2);
}

// --- The glyphs. -------------------------------------------------------------------------------

TEST(Glyphs, BlankCodesAreBlankAndPrintingOnesAreNot) {
    for (const int code : {0, 32, 255})
        EXPECT_EQ(screen::glyphs[static_cast<std::size_t>(code)], screen::Glyph{}) << code;
    for (int code = 1; code < 255; ++code) {
        if (code == 32) continue;
        EXPECT_NE(screen::glyphs[static_cast<std::size_t>(code)], screen::Glyph{}) << code;
    }
}

// The block elements have only one sound shape each, so they show that the upper codes take the
// PC's characters: full block, lower half, left half, right half, upper half.
TEST(Glyphs, BlockElementsSitAtTheirPcCodes) {
    // Builds a glyph of two halves: pixel rows 0..7 take `top`, pixel rows 8..15 take `bottom`.
    // With the high bit on the left, 0xF0 in both halves is the left half block.
    const auto rows = [](std::uint8_t top, std::uint8_t bottom) {
        screen::Glyph glyph{};
        for (std::size_t row = 0; row < glyph.size(); ++row) glyph[row] = row < 8 ? top : bottom;
        return glyph;
    };
    EXPECT_EQ(screen::glyphs[219], rows(0xFF, 0xFF));
    EXPECT_EQ(screen::glyphs[220], rows(0x00, 0xFF));
    EXPECT_EQ(screen::glyphs[221], rows(0xF0, 0xF0));
    EXPECT_EQ(screen::glyphs[222], rows(0x0F, 0x0F));
    EXPECT_EQ(screen::glyphs[223], rows(0xFF, 0x00));
}

// --- locateCursor. -----------------------------------------------------------------------------

struct LocateCase {
    const char* name;
    Cell start;
    // An empty optional is an argument left out, which is not the same as 0: 0 is out of range for
    // a row or column, while an omitted one keeps its present value.
    std::optional<int> row, column, visible, firstScanLine, lastScanLine;
    bool valid;
    Cell cursorAfter;  // for a valid call
};

class LocateCursor : public TextTest, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(LocateCursor, MovesOrFailsWithIllegalFunctionCallLeavingTheCursor) {
    const LocateCase& c = GetParam();
    screen->pixels.fill(backdrop);
    placeCursor(c.start);
    // No value means the call returned normally; otherwise `ended` holds the error that ended the
    // run.
    const auto ended =
        runEndOf([&] { screen::locateCursor(*screen, c.row, c.column, c.visible, c.firstScanLine, c.lastScanLine); });
    if (c.valid) {
        EXPECT_EQ(ended, std::nullopt);
        EXPECT_EQ(cursor(), c.cursorAfter);
    } else {
        EXPECT_EQ(ended, runtime::illegalFunctionCall);
        // Neither part of the cursor may move on failure. In "Column0" the row argument 1 is
        // valid, yet the cursor must stay at {7, 9}, so the checks have to be finished before the
        // first write.
        EXPECT_EQ(cursor(), c.start);
    }
    EXPECT_TRUE(pictures::picturesEqual(ExpectedPicture(backdrop).pixels, screen->pixels));
}

constexpr std::optional<int> omitted = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Text, LocateCursor,
    ::testing::Values(
        LocateCase{"Row30Column80", {7, 9}, 30, 80, omitted, omitted, omitted, true, {30, 80}},
        LocateCase{"Row1Column1", {7, 9}, 1, 1, omitted, omitted, omitted, true, {1, 1}},
        LocateCase{"RowOnlyKeepsColumn81", {7, 81}, 12, omitted, omitted, omitted, omitted, true, {12, 81}},
        LocateCase{"ColumnOnlyKeepsTheRow", {7, 9}, omitted, 32, omitted, omitted, omitted, true, {7, 32}},
        LocateCase{"NeitherKeepsBoth", {7, 9}, omitted, omitted, omitted, omitted, omitted, true, {7, 9}},
        LocateCase{"Row0", {7, 9}, 0, 1, omitted, omitted, omitted, false, {}},
        LocateCase{"Row31", {7, 9}, 31, 1, omitted, omitted, omitted, false, {}},
        LocateCase{"Row256", {7, 9}, 256, 1, omitted, omitted, omitted, false, {}},
        LocateCase{"RowNegative", {7, 9}, -1, 1, omitted, omitted, omitted, false, {}},
        LocateCase{"Column0", {7, 9}, 1, 0, omitted, omitted, omitted, false, {}},
        LocateCase{"Column81", {7, 9}, 1, 81, omitted, omitted, omitted, false, {}},
        LocateCase{"Column257", {7, 9}, 1, 257, omitted, omitted, omitted, false, {}},
        LocateCase{"ColumnOnlyOutOfRange", {7, 9}, omitted, 0, omitted, omitted, omitted, false, {}},
        LocateCase{"ShapeInRange", {7, 9}, 3, 4, 1, 0, 31, true, {3, 4}},
        LocateCase{"ShapeFirstLineAlone", {7, 9}, 3, 4, 0, 7, omitted, true, {3, 4}},
        LocateCase{"VisibleFlag2", {7, 9}, 3, 4, 2, omitted, omitted, false, {}},
        LocateCase{"FirstLine32", {7, 9}, 3, 4, 1, 32, omitted, false, {}},
        LocateCase{"LastLineNegative", {7, 9}, 3, 4, 1, 0, -1, false, {}},
        LocateCase{"LastLineWithoutFirst", {7, 9}, 3, 4, 1, omitted, 7, false, {}}),
    caseName<LocateCase>);

// --- Control codes. ----------------------------------------------------------------------------

struct ControlCase {
    const char* name;
    std::uint8_t code;
    Cell start;
    Cell cursorAfter;
    int blankRow = 0;  // cells blanked by spaces: row 0 for none
    int blankFrom = 0, blankTo = 0;
    int bells = 0;
};

class ControlCode : public TextTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCode, ActsInsteadOfDrawing) {
    const ControlCase& c = GetParam();
    screen->pixels.fill(backdrop);
    placeCursor(c.start);
    // A string of just this one code, so the fit rule can bring a line end first only from column
    // 81; no case in this table starts there.
    print(std::string(1, static_cast<char>(c.code)));

    ExpectedPicture expected(backdrop);
    if (c.blankRow) expected.blank(c.blankRow, c.blankFrom, c.blankTo);
    EXPECT_TRUE(pictures::picturesEqual(expected.pixels, screen->pixels));
    EXPECT_EQ(cursor(), c.cursorAfter);
    // The count is compared for the other codes too, where the default of 0 requires silence.
    EXPECT_EQ(headless::scriptedRun().bells, c.bells);
}

// Tab stops are columns 1, 9, 17 and so on, and a tab prints spaces up to the next one: from
// column 9 it blanks 9..16. From column 80 one space fills the row and the cursor rests at 81. The
// cursor codes neither scroll nor cross between rows 29 and 30: a step that would do so leaves the
// cursor where it is, as does Left from {1, 1} or Up on row 1.
INSTANTIATE_TEST_SUITE_P(
    Text, ControlCode,
    ::testing::Values(
        ControlCase{"BellRingsAndStays", 7, {5, 10}, {5, 10}, 0, 0, 0, 1},
        ControlCase{"TabFromColumn1", 9, {5, 1}, {5, 9}, 5, 1, 8},
        ControlCase{"TabFromAStopGoesToTheNext", 9, {5, 9}, {5, 17}, 5, 9, 16},
        ControlCase{"TabFromColumn80", 9, {5, 80}, {5, 81}, 5, 80, 80}, ControlCase{"LineFeed", 10, {5, 10}, {6, 1}},
        ControlCase{"CarriageReturn", 13, {5, 10}, {6, 1}}, ControlCase{"Home", 11, {5, 10}, {1, 1}},
        ControlCase{"Right", 28, {5, 10}, {5, 11}}, ControlCase{"RightFrom80", 28, {5, 80}, {6, 1}},
        ControlCase{"RightFrom80OnRow28", 28, {28, 80}, {29, 1}},
        ControlCase{"RightFrom80OnRow29Stays", 28, {29, 80}, {29, 80}},
        ControlCase{"RightFrom80OnRow30Stays", 28, {30, 80}, {30, 80}}, ControlCase{"Left", 29, {5, 10}, {5, 9}},
        ControlCase{"LeftFrom1", 29, {5, 1}, {4, 80}}, ControlCase{"LeftFrom1OnRow2", 29, {2, 1}, {1, 80}},
        ControlCase{"LeftFrom1OnRow1Stays", 29, {1, 1}, {1, 1}},
        ControlCase{"LeftFrom1OnRow30Stays", 29, {30, 1}, {30, 1}}, ControlCase{"Up", 30, {5, 10}, {4, 10}},
        ControlCase{"UpOnRow1Stays", 30, {1, 10}, {1, 10}}, ControlCase{"UpOnRow30Stays", 30, {30, 10}, {30, 10}},
        ControlCase{"Down", 31, {5, 10}, {6, 10}}, ControlCase{"DownOnRow28", 31, {28, 10}, {29, 10}},
        ControlCase{"DownOnRow29Stays", 31, {29, 10}, {29, 10}},
        ControlCase{"DownOnRow30Stays", 31, {30, 10}, {30, 10}}),
    caseName<ControlCase>);

// A code that meets a full row inside a string: 80 letters from column 1 fill row `row`, then the
// code acts at column 81.
struct FullRowCase {
    const char* name;
    std::uint8_t code;
    int row;
    Cell cursorAfter;
    bool tabSpaces = false;  // the tab's spaces blank columns 1..8 of the next row
};

class ControlCodeOnAFullRow : public TextTest, public ::testing::WithParamInterface<FullRowCase> {};

TEST_P(ControlCodeOnAFullRow, ActsFromColumn81) {
    const FullRowCase& c = GetParam();
    screen->pixels.fill(backdrop);
    placeCursor({c.row, 1});
    const std::string letters = lettering(80);
    // Letters and code go out as one string of 81 characters from column 1, so the fit rule adds
    // no line end before it. Printed on its own, the code would meet that rule at column 81 and
    // act from the next row.
    print(letters + static_cast<char>(c.code));

    ExpectedPicture expected(backdrop);
    for (int i = 0; i < 80; ++i)
        expected.glyph({c.row, i + 1}, static_cast<std::uint8_t>(letters[static_cast<std::size_t>(i)]), 15);
    if (c.tabSpaces) expected.blank(c.row + 1, 1, 8);
    EXPECT_TRUE(pictures::picturesEqual(expected.pixels, screen->pixels));
    EXPECT_EQ(cursor(), c.cursorAfter);
}

// The tab has no cell left on row 5, so its eight spaces go to columns 1..8 of row 6 and the
// cursor ends at column 9. Up and Down keep column 81, so the row they reach counts as full too.
// Right on row 29 does not scroll and stays at 81.
INSTANTIATE_TEST_SUITE_P(Text, ControlCodeOnAFullRow,
                         ::testing::Values(FullRowCase{"TabGoesOnToTheNextRow", 9, 5, {6, 9}, true},
                                           FullRowCase{"RightGoesToTheNextRow", 28, 5, {6, 1}},
                                           FullRowCase{"RightOnRow29Stays", 28, 29, {29, 81}},
                                           FullRowCase{"LeftGoesToColumn80", 29, 5, {5, 80}},
                                           FullRowCase{"UpKeepsTheColumn", 30, 5, {4, 81}},
                                           FullRowCase{"DownKeepsTheColumn", 31, 5, {6, 81}}),
                         caseName<FullRowCase>);

// The fit rule counts characters, not what they do: one code alone on a full row comes after a
// line end, so Up from row 5, column 81 lands on row 5, column 1.
TEST_F(TextTest, ControlCodeAloneOnAFullRowComesAfterALineEnd) {
    placeCursor({5, 81});
    // Had the code acted straight from column 81, the cursor would be at {4, 81}, as in
    // "UpKeepsTheColumn".
    print("\x1e");
    EXPECT_EQ(cursor(), (Cell{5, 1}));
}

TEST_F(TextTest, FormFeedBlanksTheWholeSurfaceRow30IncludedAndHomes) {
    screen->pixels.fill(backdrop);
    placeCursor({30, 40});
    print("\f");
    // All 480 pixel rows must be 0. The scroll of a line end spares row 30; the form feed does
    // not.
    EXPECT_TRUE(pictures::picturesEqual(ExpectedPicture(0).pixels, screen->pixels));
    EXPECT_EQ(cursor(), (Cell{1, 1}));
}

// --- The print-zone form. ----------------------------------------------------------------------

struct ZoneCase {
    const char* name;
    Cell start;
    Cell cursorAfter;
    int blankFrom = 0, blankTo = 0;  // on the start row; 0 for none
};

class PrintZone : public TextTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(PrintZone, FillsTheGapWithSpacesOrEndsTheLine) {
    const ZoneCase& c = GetParam();
    screen->pixels.fill(backdrop);
    placeCursor(c.start);
    print("", TextEnding::nextZone);

    ExpectedPicture expected(backdrop);
    if (c.blankFrom) expected.blank(c.start.row, c.blankFrom, c.blankTo);
    EXPECT_TRUE(pictures::picturesEqual(expected.pixels, screen->pixels));
    EXPECT_EQ(cursor(), c.cursorAfter);
}

// Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. The next would start at 71 with
// only 10 columns left, so from column 57 on the line ends instead. From column 56 one space
// reaches 57. In the row 29 case the blank range 1..80 is the row the scroll emptied, not spaces
// that were printed.
INSTANTIATE_TEST_SUITE_P(Text, PrintZone,
                         ::testing::Values(ZoneCase{"FromColumn1", {5, 1}, {5, 15}, 1, 14},
                                           ZoneCase{"FromColumn14", {5, 14}, {5, 15}, 14, 14},
                                           ZoneCase{"FromAZoneStart", {5, 15}, {5, 29}, 15, 28},
                                           ZoneCase{"IntoTheLastWholeZone", {5, 56}, {5, 57}, 56, 56},
                                           ZoneCase{"FromTheLastWholeZone", {5, 57}, {6, 1}},
                                           ZoneCase{"FromAFullRow", {5, 81}, {6, 1}},
                                           ZoneCase{"FromTheLastWholeZoneOnRow29Scrolls", {29, 60}, {29, 1}, 1, 80}),
                         caseName<ZoneCase>);

TEST_F(TextTest, ZoneAfterTextStartsWhereTheNextZoneBegins) {
    screen->pixels.fill(backdrop);
    placeCursor({5, 1});
    print("abc", TextEnding::nextZone);
    // The text ends at column 4, so the zone needs 11 spaces, columns 4..14, and this letter shows
    // that the next print really starts at 15.
    print("d");
    ExpectedPicture expected(backdrop);
    expected.glyph({5, 1}, 'a', 15);
    expected.glyph({5, 2}, 'b', 15);
    expected.glyph({5, 3}, 'c', 15);
    expected.blank(5, 4, 14);
    expected.glyph({5, 15}, 'd', 15);
    EXPECT_TRUE(pictures::picturesEqual(expected.pixels, screen->pixels));
}

// --- Redirected standard output. ---------------------------------------------------------------

struct Print {
    std::string text;
    TextEnding ending = TextEnding::none;
};

struct RedirectedCase {
    const char* name;
    // Redirected output keeps its own column, apart from the screen's cursor; it decides line
    // ends, tabs and zones for the bytes.
    int outputColumn;
    std::vector<Print> prints;
    std::string bytes;
    int outputColumnAfter;
};

class RedirectedOutput : public TextTest, public ::testing::WithParamInterface<RedirectedCase> {};

TEST_P(RedirectedOutput, WritesBytesAndDrawsNothing) {
    const RedirectedCase& c = GetParam();
    // Has to be set before the first print, which then writes bytes instead of drawing.
    runtime::runState().console.outputIsConsole = false;
    screen->pixels.fill(backdrop);
    placeCursor({5, 10});
    screen->outputColumn = static_cast<std::uint8_t>(c.outputColumn);
    // The prints share one output column, so a later one starts where the earlier one stopped.
    for (const Print& p : c.prints) print(p.text, p.ending);

    EXPECT_EQ(headless::scriptedRun().output, c.bytes);
    EXPECT_EQ(screen->outputColumn, c.outputColumnAfter);
    EXPECT_TRUE(pictures::picturesEqual(ExpectedPicture(backdrop).pixels, screen->pixels));
    EXPECT_FALSE(screen->pictureChanged);
    EXPECT_EQ(cursor(), (Cell{5, 10}));
    // The bell code goes out as a byte like the others and must not ring here.
    EXPECT_EQ(headless::scriptedRun().bells, 0);
}

const std::string hundred = lettering(100);
// 300 characters take the column past 255. Wrapped to a byte, 1 + 300 would read as 45, and a
// following "x" would seem to fit; the table expects a line end before it.
const std::string threeHundred = lettering(300);

// The fit rule is the same as on the screen, with "\r\n" as the line end: ten bytes at column 75
// go to a new line, at column 71 they stay and leave 81. A string from column 1 is not split at
// 80, so a hundred end at column 101. A lone '\n' or '\r' comes out as "\r\n". A tab is one byte
// but moves the column to the next stop, so after it a zone needs only the six spaces from 9 to
// 15. The other cursor codes, bell and backspace count one column each.
INSTANTIATE_TEST_SUITE_P(
    Text, RedirectedOutput,
    ::testing::Values(
        RedirectedCase{"PromptWithALineEnd",
                       1,
                       {{"First, just a triangle", TextEnding::lineEnd}},
                       "First, just a triangle\r\n",
                       1},
        RedirectedCase{"PromptWithoutALineEnd", 1, {{"HIT ANY KEY TO END"}}, "HIT ANY KEY TO END", 19},
        RedirectedCase{"ErasingSpaces", 1, {{"    ", TextEnding::lineEnd}}, "    \r\n", 1},
        RedirectedCase{"EmptyWithALineEnd", 40, {{"", TextEnding::lineEnd}}, "\r\n", 1},
        RedirectedCase{"EmptyAlone", 75, {{""}}, "", 75},
        RedirectedCase{"LineFeedAndReturnAsReturnLineFeed", 1, {{"a\nb\rc"}}, "a\r\nb\r\nc", 2},
        RedirectedCase{"OtherControlCodesAsTheirBytes", 1, {{"\a\x1c\x1d\x1e\x1f\b"}}, "\a\x1c\x1d\x1e\x1f\b", 7},
        RedirectedCase{"HomeAndFormFeedResetTheColumn", 1, {{"ab\v"}, {"cd\f"}}, "ab\vcd\f", 1},
        RedirectedCase{"TabToTheNextStop", 1, {{"ab\t"}}, "ab\t", 9},
        RedirectedCase{"TabFromAStop", 9, {{"\t"}}, "\t", 17},
        RedirectedCase{"TenAtColumn75StartANewLine", 75, {{"0123456789"}}, "\r\n0123456789", 11},
        RedirectedCase{"TenAtColumn71StayOnTheLine", 71, {{"0123456789"}}, "0123456789", 81},
        RedirectedCase{"OneAtColumn81StartsANewLine", 81, {{"x"}}, "\r\nx", 2},
        RedirectedCase{"HundredFromColumnOneGoOutWhole", 1, {{hundred}}, hundred, 101},
        RedirectedCase{"ALongLineNeverLooksFresh", 1, {{threeHundred}, {"x"}}, threeHundred + "\r\nx", 2},
        RedirectedCase{"ZoneFillsWithSpaces", 1, {{"ab", TextEnding::nextZone}}, "ab" + std::string(12, ' '), 15},
        RedirectedCase{"ZoneAfterATab", 1, {{"\t", TextEnding::nextZone}}, "\t      ", 15},
        RedirectedCase{"ZoneFromTheLastWholeZone", 57, {{"", TextEnding::nextZone}}, "\r\n", 1}),
    caseName<RedirectedCase>);

TEST_F(TextTest, RedirectedOutputReleasesATemporary) {
    // Redirected printing has to release the temporary as well, and still write its byte.
    runtime::runState().console.outputIsConsole = false;
    const std::uint8_t key = 'k';
    const screen::StringValue temporary = screen::makeTemporary(std::span(&key, 1));
    screen::printText(*screen, temporary, TextEnding::none);
    EXPECT_EQ(screen::aliveTemporaries(), 0);
    EXPECT_EQ(headless::scriptedRun().output, "k");
}

// The page's text alternative: the words on the screen, not a figure's cells that look like glyphs.
TEST(ShownText, ReadsThePromptsWordsBackFromThePixels) {
    ExpectedPicture picture(0);
    // `column` is a copy, so stepping it per character leaves the caller's value alone. The text
    // must fit its row, as there is no wrapping here.
    const auto print = [&picture](int row, int column, std::string_view text, std::uint8_t color) {
        for (const char character : text) picture.glyph({row, column++}, static_cast<std::uint8_t>(character), color);
    };
    print(12, 30, "First, just a triangle", 6);
    print(13, 30, "Hit any key to start", 6);
    print(12, 10, "/", 3);       // a lone cell that looks like a glyph
    print(13, 60, "ab  cd", 5);  // two spaces part words, and "cd" alone has two letters
    print(13, 51, "xy", 7);
    // Pixel (403, 194) lies in column 403 / 8 + 1 = 51 of row 194 / 16 + 1 = 13. With "x" no
    // longer readable, "y" is left as a lone letter and must not appear either.
    picture.at(50 * 8 + 3, 12 * 16 + 2) = 2;  // the cell of "x" in a second colour: no glyph
    // Rows are joined by a line end, and a gap of any width here, the ten blank or unread cells
    // before "ab" or the two inside "ab  cd", becomes one space.
    EXPECT_EQ(screen::shownText(picture.pixels), "First, just a triangle\nHit any key to start ab cd");
}

}  // namespace
