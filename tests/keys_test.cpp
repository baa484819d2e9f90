// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// pollKey's filter and queue, the string temporaries and compareStrings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "screen/strings.h"
#include "tests/case_name.h"
#include "tests/run_support.h"

namespace {

using platform::KeyEvent;
using screen::KeyCharacters;
using testing_support::caseName;
using testing_support::freshRun;
using testing_support::runEndOf;

// Checks the path from a raw key event to the string a program sees, and then how such strings are
// compared. Table cases feed single events to the filter. Polling cases load a scripted queue or
// scripted standard input and poll until the text, the empty string or the end of the run comes
// out. Polled keys are temporaries drawn from limited string storage shared by the run, so the
// count still alive is checked beside the text. A temporary must be released, or consumed by a
// comparison, before the limit is reached.
struct FilterCase {
    const char* name;
    KeyEvent event;
    std::optional<KeyCharacters> result;
};

constexpr std::optional<KeyCharacters> one(std::uint8_t code) { return KeyCharacters{1, {code, 0}}; }
// Two characters, a zero and then the scan code, so F1 (scan 59) becomes 0, 59.
constexpr std::optional<KeyCharacters> extended(std::uint8_t scan) { return KeyCharacters{2, {0, scan}}; }
constexpr std::optional<KeyCharacters> discarded = std::nullopt;

class KeyFilter : public ::testing::TestWithParam<FilterCase> {};

// Both sides are optionals, so a discarded event must give no value at all; a result of length
// zero would not match.
TEST_P(KeyFilter, GivesItsCharacters) { EXPECT_EQ(screen::filterKeyEvent(GetParam().event), GetParam().result); }

// The character code decides first: 13 with scan 224 stays the single character 13. Codes 0, 224
// and 240 turn to the scan code instead, so {0, 72} and {224, 72} both give 0, 72. Only some scans
// are accepted: 3 passes while its neighbours 2 and 4 are discarded.
INSTANTIATE_TEST_SUITE_P(
    Rules, KeyFilter,
    ::testing::Values(FilterCase{"LetterA", {97, 30}, one(97)}, FilterCase{"CtrlC", {3, 46}, one(3)},
                      FilterCase{"Character253", {253, 0}, discarded}, FilterCase{"Character254", {254, 0}, one(254)},
                      FilterCase{"CtrlBreak", {0, 0}, discarded}, FilterCase{"F1", {0, 59}, extended(59)},
                      FilterCase{"KeypadUp", {0, 72}, extended(72)}, FilterCase{"SeparateUp", {224, 72}, extended(72)},
                      FilterCase{"CtrlHomeSeparate", {224, 119}, extended(119)},
                      FilterCase{"KeypadEnterWithScanE0", {13, 224}, one(13)},
                      FilterCase{"KeypadSlashWithScanE0", {47, 224}, one(47)},
                      FilterCase{"AltKeypadSlash", {0, 164}, discarded},
                      FilterCase{"Code240CountsAsZero", {240, 80}, extended(80)},
                      FilterCase{"SeparateKeyWithScanZero", {224, 0}, discarded},
                      FilterCase{"CtrlUpSeparate", {224, 141}, discarded}, FilterCase{"F11", {0, 133}, extended(133)},
                      FilterCase{"AltF12", {0, 140}, extended(140)}, FilterCase{"AltEsc", {0, 1}, discarded},
                      FilterCase{"Scan2", {0, 2}, discarded}, FilterCase{"CtrlTwo", {0, 3}, extended(3)},
                      FilterCase{"Scan4", {0, 4}, discarded}, FilterCase{"AltBackspace", {0, 14}, discarded},
                      FilterCase{"ShiftTab", {0, 15}, extended(15)}, FilterCase{"AltP", {0, 25}, extended(25)},
                      FilterCase{"AltLeftBracket", {0, 26}, discarded}, FilterCase{"AltSemicolon", {0, 39}, discarded},
                      FilterCase{"AltZ", {0, 44}, extended(44)}, FilterCase{"AltM", {0, 50}, extended(50)},
                      FilterCase{"AltComma", {0, 51}, discarded}, FilterCase{"F10", {0, 68}, extended(68)},
                      FilterCase{"Scan69", {0, 69}, discarded}, FilterCase{"Scan74", {0, 74}, discarded},
                      FilterCase{"Keypad5", {0, 76}, discarded}, FilterCase{"Scan78", {0, 78}, discarded},
                      FilterCase{"CtrlPrtSc", {0, 114}, extended(114)}),
    caseName<FilterCase>);

class KeyPolling : public testing_support::GraphicsScreenTest {
protected:
    // Polls once and returns the characters, releasing the temporary as the program does.
    std::string poll() {
        const screen::StringValue key = screen::pollKey(*screen);
        // Built from a range rather than a C string, so the leading zero of an extended key
        // survives. The copy must come before the release, after which the key's storage may be
        // reused.
        std::string text(key.view().begin(), key.view().end());
        screen::releaseIfTemporary(key);
        return text;
    }
};

TEST_F(KeyPolling, OneKeyThenNothing) {
    EXPECT_EQ(poll(), "");
    headless::scriptedRun().pendingKeys = {{'a', 30}};
    EXPECT_EQ(poll(), "a");
    EXPECT_EQ(poll(), "");
    // Holds after empty results as well as after a key, so polling without input leaves no
    // temporary behind.
    EXPECT_EQ(screen::aliveTemporaries(), 0);
}

TEST_F(KeyPolling, DiscardedEventsAreSkippedInTheSameCall) {
    headless::scriptedRun().pendingKeys = {{0, 0}, {0, 1}, {253, 0}, {0, 76}, {0, 59}, {'x', 45}};
    // The first four events are dropped and {0, 59} answers this call; 59 is the code of ';'. The
    // explicit length 2 keeps the text from ending at its zero.
    EXPECT_EQ(poll(), std::string("\0;", 2));
    EXPECT_EQ(poll(), "x");
    EXPECT_EQ(poll(), "");
}

TEST_F(KeyPolling, OnlyDiscardedEventsGiveTheEmptyString) {
    headless::scriptedRun().pendingKeys = {{0, 0}, {0, 1}};
    // Polled directly, since the value itself is examined; it is no temporary, so nothing needs
    // releasing.
    const screen::StringValue key = screen::pollKey(*screen);
    EXPECT_EQ(key.length, 0);
    EXPECT_FALSE(key.isTemporary());
    EXPECT_TRUE(headless::scriptedRun().pendingKeys.empty());
}

TEST_F(KeyPolling, QuitFromTheWindowEndsTheRunInOrder) {
    // No batch is scripted for the first wait: the headless window is "closed" there.
    EXPECT_EQ(poll(), "");
    // The end code is optional, so matching 0 also proves that the run ended; a poll that simply
    // returned would fail here.
    EXPECT_EQ(runEndOf([&] { poll(); }), 0);
    EXPECT_TRUE(headless::scriptedRun().quitRequested);
}

TEST_F(KeyPolling, TwentyTemporariesAreTheLimit) {
    // One event more than the limit, so the last poll still finds a key and fails for want of a
    // temporary, not of input.
    headless::scriptedRun().pendingKeys = std::deque<KeyEvent>(21, KeyEvent{'k', 37});
    // Calls pollKey itself because poll() would release each key and the limit would never be
    // reached.
    for (int i = 0; i < screen::StringStorage::maxTemporaries; ++i) screen::pollKey(*screen);
    EXPECT_EQ(runEndOf([&] { screen::pollKey(*screen); }), runtime::stringFormulaTooComplex);
}

TEST_F(KeyPolling, NoRoomInStringStorageIsOutOfStringSpace) {
    // One byte beyond a header is too little for F1, which needs two characters.
    screen::resetStrings(screen::StringStorage::headerBytes + 1);
    headless::scriptedRun().pendingKeys = {{0, 59}};
    EXPECT_EQ(runEndOf([&] { screen::pollKey(*screen); }), runtime::outOfStringSpace);
    // The failed request must not leave a temporary counted as alive.
    EXPECT_EQ(screen::aliveTemporaries(), 0);
}

TEST_F(KeyPolling, RedirectedInputGivesEveryByteAsOneCharacterThenEnds) {
    // The literal is split because a hex escape takes every hex digit that follows, so an unbroken
    // \xE0a would swallow the 'a'. The length 3 is given because the first byte is zero.
    headless::scriptedRun().standardInput = std::string(
        "\0\xE0"
        "a",
        3);
    runtime::runState().console.inputIsConsole = false;
    headless::scriptedRun().pendingKeys = {{0, 59}};  // the window's keys are not examined
    // As a key event, code 0 would be dropped or start an extended key; from redirected input it
    // is an ordinary character.
    EXPECT_EQ(poll(), std::string(1, '\0'));
    EXPECT_EQ(poll(), "\xE0");
    EXPECT_EQ(poll(), "a");
    EXPECT_EQ(runEndOf([&] { poll(); }), 0);
    // Running out of input ends the run with code 0, as closing the window does, but without a
    // quit request.
    EXPECT_FALSE(headless::scriptedRun().quitRequested);
}

struct CompareCase {
    const char* name;
    std::string left, right;
    screen::Ordering result;
};

class StringComparison : public ::testing::TestWithParam<CompareCase> {};

TEST_P(StringComparison, OrdersByUnsignedCodesThenLength) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(screen::compareStrings(screen::constantString(c.left), screen::constantString(c.right)), c.result);
}

// "\xFF" against "a" compares 255 with 97; signed characters would make it -1 and reverse the
// result. "b" beats "az" at the first character, so length counts only when one text is the start
// of the other.
INSTANTIATE_TEST_SUITE_P(Cases, StringComparison,
                         ::testing::Values(CompareCase{"EmptyEqualsEmpty", "", "", screen::Ordering::equal},
                                           CompareCase{"KeyIsNotEmpty", "a", "", screen::Ordering::greater},
                                           CompareCase{"ExtendedKeyIsNotEmpty", std::string("\0;", 2), "",
                                                       screen::Ordering::greater},
                                           CompareCase{"ShorterIsLesser", "ab", "abc", screen::Ordering::less},
                                           CompareCase{"CodesAreUnsigned", "\xFF", "a", screen::Ordering::greater},
                                           CompareCase{"FirstDifferenceDecides", "b", "az", screen::Ordering::greater},
                                           CompareCase{"SameTextIsEqual", "key", "key", screen::Ordering::equal}),
                         caseName<CompareCase>);

TEST(StringTemporaries, ComparisonReleasesItsTemporaryOperands) {
    freshRun();
    screen::resetStrings(1024);
    const std::uint8_t codes[] = {0, 59};
    const screen::StringValue left = screen::makeTemporary(codes);
    // Takes only the first code, so the operands are {0, 59} and {0}: equal up to the shorter
    // one's end, then 2 characters against 1 make the left greater.
    const screen::StringValue right = screen::makeTemporary(std::span(codes, 1));
    EXPECT_EQ(screen::aliveTemporaries(), 2);
    EXPECT_EQ(screen::compareStrings(left, right), screen::Ordering::greater);
    EXPECT_EQ(screen::aliveTemporaries(), 0);
    // The storage itself must be given back, not just the count of temporaries lowered.
    EXPECT_EQ(screen::runStrings().usedBytes, 0U);
}

}  // namespace
