// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page's keys: KeyboardEvent.code and the modifier state to BIOS pairs through the shared US
// keyboard table, the layout's characters, the repeat rule and the page's own keys. Also the
// words of its console line.
#include "platform/web/browser_keys.h"
#include "platform/web/page_text.h"

#include <gtest/gtest.h>

#include "tests/case_name.h"

#include <deque>
#include <vector>

namespace platform {
void PrintTo(const KeyEvent& key, std::ostream* out) {
    *out << "(" << int{key.charCode} << ", " << int{key.scanCode} << ")";
}
}  // namespace platform

namespace {

using pckeyboard::Modifiers;
using platform::KeyEvent;
using testing_support::caseName;
using webkeys::PageAction;

constexpr Modifiers plain{};
constexpr Modifiers shift{.shift = true};
constexpr Modifiers ctrl{.ctrl = true};
constexpr Modifiers alt{.alt = true};
constexpr Modifiers ctrlAlt{.ctrl = true, .alt = true};
constexpr Modifiers ctrlShift{.shift = true, .ctrl = true};
constexpr Modifiers numLock{.numLock = true};
constexpr Modifiers capsLock{.capsLock = true};

struct PressCase {
    const char* name;
    webkeys::KeyPress press;
    PageAction action;
    std::vector<KeyEvent> queued;
};

class BrowserKeyPress : public testing::TestWithParam<PressCase> {};

TEST_P(BrowserKeyPress, GivesItsPairAndAction) {
    const PressCase& c = GetParam();
    std::deque<KeyEvent> queue;
    EXPECT_EQ(webkeys::takeKeyPress(c.press, queue), c.action);
    EXPECT_EQ(std::vector<KeyEvent>(queue.begin(), queue.end()), c.queued);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BrowserKeyPress,
    testing::Values(
        PressCase{"LetterWithoutLayoutCharacter", {"KeyA", plain}, PageAction::program, {{'a', 0x1E}}},
        PressCase{"ShiftedLetter", {"KeyA", shift}, PageAction::program, {{'A', 0x1E}}},
        PressCase{"CapsLockLetter", {"KeyA", capsLock}, PageAction::program, {{'A', 0x1E}}},
        PressCase{"CtrlC", {"KeyC", ctrl}, PageAction::program, {{3, 0x2E}}},
        PressCase{"AltWinsOverCtrl", {"KeyQ", ctrlAlt}, PageAction::program, {{0, 0x10}}},
        PressCase{"F1", {"F1", plain}, PageAction::program, {{0, 0x3B}}},
        PressCase{"F10", {"F10", plain}, PageAction::program, {{0, 0x44}}},
        PressCase{"SeparateUpIsE0", {"ArrowUp", plain}, PageAction::program, {{0xE0, 0x48}}},
        PressCase{"KeypadEightNumLockOff", {"Numpad8", plain}, PageAction::program, {{0, 0x48}}},
        PressCase{"KeypadEightNumLockOn", {"Numpad8", numLock}, PageAction::program, {{'8', 0x48}}},
        PressCase{"KeypadEnterScanE0", {"NumpadEnter", plain}, PageAction::program, {{0x0D, 0xE0}}},
        // Discarded by pollKey, not by the page: the program still takes these pairs.
        PressCase{"AltEscape", {"Escape", alt}, PageAction::program, {{0, 0x01}}},
        PressCase{"KeypadFive", {"Numpad5", plain}, PageAction::program, {{0, 0x4C}}},
        PressCase{"CtrlPauseIsBreak", {"Pause", ctrl}, PageAction::program, {{0, 0}}},
        PressCase{"CtrlPrintScreen", {"PrintScreen", ctrl}, PageAction::program, {{0, 0x72}}},
        // Keys that give the BIOS nothing.
        PressCase{"ShiftAlone", {"ShiftLeft", shift}, PageAction::ignore, {}},
        PressCase{"MetaAlone", {"MetaLeft", plain}, PageAction::ignore, {}},
        PressCase{"UnknownCode", {"LaunchMail", plain}, PageAction::ignore, {}},
        PressCase{"EmptyCode", {"", plain}, PageAction::ignore, {}},
        // The page's own keys never reach the program.
        PressCase{"AltEnterFullscreen", {"Enter", alt}, PageAction::toggleFullscreen, {}},
        PressCase{"AltKeypadEnterFullscreen", {"NumpadEnter", alt}, PageAction::toggleFullscreen, {}},
        PressCase{"PrintScreenSaves", {"PrintScreen", plain}, PageAction::saveScreenshot, {}},
        PressCase{"ShiftPrintScreenSaves", {"PrintScreen", shift}, PageAction::saveScreenshot, {}},
        PressCase{"HeldAltEnterActsOnce", {"Enter", alt, true}, PageAction::ignore, {}},
        // The browser's own shortcuts stay the browser's: the program never sees them.
        PressCase{"F5Reloads", {"F5", plain}, PageAction::browser, {}},
        PressCase{"CtrlF5Reloads", {"F5", ctrl}, PageAction::browser, {}},
        PressCase{"CtrlRReloads", {"KeyR", ctrl}, PageAction::browser, {}},
        PressCase{"CtrlShiftRReloads", {"KeyR", ctrlShift}, PageAction::browser, {}},
        PressCase{"CtrlLAddressBar", {"KeyL", ctrl}, PageAction::browser, {}},
        PressCase{"CtrlFFinds", {"KeyF", ctrl}, PageAction::browser, {}},
        PressCase{"CtrlPPrints", {"KeyP", ctrl}, PageAction::browser, {}},
        PressCase{"CtrlShiftTReopensATab", {"KeyT", ctrlShift}, PageAction::browser, {}},
        PressCase{"CtrlOneFirstTab", {"Digit1", ctrl}, PageAction::browser, {}},
        PressCase{"CtrlPageDownNextTab", {"PageDown", ctrl}, PageAction::browser, {}},
        PressCase{"CtrlEqualZooms", {"Equal", ctrl}, PageAction::browser, {}},
        PressCase{"CtrlKeypadMinusZooms", {"NumpadSubtract", ctrl}, PageAction::browser, {}},
        PressCase{"F11FullScreen", {"F11", plain}, PageAction::browser, {}},
        PressCase{"F12DeveloperTools", {"F12", plain}, PageAction::browser, {}},
        PressCase{"CtrlShiftIDeveloperTools", {"KeyI", ctrlShift}, PageAction::browser, {}},
        PressCase{"AltLeftGoesBack", {"ArrowLeft", alt}, PageAction::browser, {}},
        PressCase{"TabMovesTheFocus", {"Tab", plain}, PageAction::browser, {}},
        PressCase{"ShiftTabMovesTheFocusBack", {"Tab", shift}, PageAction::browser, {}},
        PressCase{"MetaWithAnyKey", {"KeyA", plain, false, U'a', false, true}, PageAction::browser, {}},
        PressCase{"MetaWithShiftAndArrow", {"ArrowUp", shift, false, 0, false, true}, PageAction::browser, {}},
        // Near them, keys that are the program's.
        PressCase{"CtrlShiftLIsTheProgramsKey", {"KeyL", ctrlShift}, PageAction::program, {{0x0C, 0x26}}},
        PressCase{"AltFIsTheProgramsKey", {"KeyF", alt}, PageAction::program, {{0, 0x21}}},
        PressCase{"CtrlAltLeftIsTheProgramsKey", {"ArrowLeft", ctrlAlt}, PageAction::program, {{0, 0x9B}}},
        PressCase{"AltTabIsTheProgramsKey", {"Tab", alt}, PageAction::program, {{0, 0xA5}}},
        // The BIOS repeats most keys, but not Ins.
        PressCase{"RepeatedLetter", {"KeyA", plain, true}, PageAction::program, {{'a', 0x1E}}},
        PressCase{"RepeatedInsert", {"Insert", plain, true}, PageAction::ignore, {}},
        // The layout's character with the US scan code: AZERTY's A key types 'q' at the US Q.
        PressCase{"LayoutCharacter", {"KeyQ", plain, false, U'a'}, PageAction::program, {{'a', 0x10}}},
        PressCase{"LayoutAccent", {"Digit2", plain, false, U'\u00E9'}, PageAction::program, {{0x82, 0x03}}},
        // 253 is discarded by pollKey, and 224 next to a scan code would read as a cursor key.
        PressCase{"LayoutSquaredIs253", {"Backquote", plain, false, U'\u00B2'}, PageAction::program, {{0xFD, 0x29}}},
        PressCase{"LayoutAlphaGoesWithScanZero", {"KeyA", plain, false, U'\u03B1'}, PageAction::program, {{0xE0, 0}}},
        PressCase{"LayoutCharacterOutsideCodePage", {"KeyA", plain, false, U'\u20AC'}, PageAction::program, {}},
        PressCase{"DeadKeyWaitsForItsCharacter", {"BracketLeft", plain, false, 0, true}, PageAction::ignore, {}},
        // With Ctrl or Alt the key is a BIOS combination whatever the layout types.
        PressCase{"CtrlIgnoresLayout", {"KeyQ", ctrl, false, U'a'}, PageAction::program, {{0x11, 0x10}}}),
    caseName<PressCase>);

// The code names as the UI Events code values spell them, each to its key.
TEST(BrowserKeyCodes, NameEveryKeyOfTheTableOnce) {
    const std::vector<std::string_view> names{
        "KeyA",          "KeyZ",     "Digit0",       "Digit9",        "Enter",          "Escape",         "Backspace",
        "Tab",           "Space",    "Minus",        "Equal",         "BracketLeft",    "BracketRight",   "Backslash",
        "Semicolon",     "Quote",    "Backquote",    "Comma",         "Period",         "Slash",          "CapsLock",
        "IntlBackslash", "F1",       "F12",          "PrintScreen",   "ScrollLock",     "Pause",          "Insert",
        "Home",          "PageUp",   "Delete",       "End",           "PageDown",       "ArrowRight",     "ArrowLeft",
        "ArrowDown",     "ArrowUp",  "NumLock",      "NumpadDivide",  "NumpadMultiply", "NumpadSubtract", "NumpadAdd",
        "NumpadEnter",   "Numpad0",  "Numpad9",      "NumpadDecimal", "ContextMenu",    "ControlLeft",    "ShiftLeft",
        "AltLeft",       "MetaLeft", "ControlRight", "ShiftRight",    "AltRight",       "MetaRight"};
    for (const std::string_view name : names) EXPECT_TRUE(webkeys::physicalKeyOfCode(name)) << name;
    EXPECT_EQ(webkeys::physicalKeyOfCode("KeyQ"), pckeyboard::PhysicalKey::q);
    EXPECT_EQ(webkeys::physicalKeyOfCode("Numpad7"), pckeyboard::PhysicalKey::keypad7);
    EXPECT_FALSE(webkeys::physicalKeyOfCode("keya"));  // names are case-sensitive
}

// The program's bytes as the PC's console shows them, whatever the page's own encoding.
TEST(PageConsoleText, ShowsCodePage437AsUtf8) {
    const std::vector<std::uint8_t> bytes{'O', 'k', 0x80, 0xE1, 0xDB, 0x01, 0x7F, '\r', '\n'};
    EXPECT_EQ(webtext::consoleText(bytes), "Ok\u00C7\u00DF\u2588\u263A\u2302\r\n");
}

// The address's value as it came, UTF-8 kept, controls escaped, a cut marked.
TEST(PagePaceRefusal, NamesTheAddressValue) {
    const std::string needs = "kestrel4: the address's pace needs a whole number from 1 to 1000000, not ";
    EXPECT_EQ(webtext::paceRefusal("0", false), needs + "'0'");
    EXPECT_EQ(webtext::paceRefusal(std::string_view("5\0x", 3), false), needs + "'5\\x00x'");
    EXPECT_EQ(webtext::paceRefusal("\x1b]0;T\x07\x7f", false), needs + "'\\x1b]0;T\\x07\\x7f'");
    EXPECT_EQ(webtext::paceRefusal("\uFF11", false), needs + "'\uFF11'");
    EXPECT_EQ(webtext::paceRefusal("1234", true), needs + "'1234...'");
}

}  // namespace
