// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The US keyboard translation in its two stages: window key events to BIOS pairs (and the layout's
// characters), then pairs to the key strings of pollKey.
#include "platform/sdl/key_translation.h"

#include <gtest/gtest.h>

#include "tests/case_name.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "screen/keys.h"

namespace platform {
// Tests sdlkeys::usKeyboardPair, which turns a scancode and modifier bits into a BIOS pair, and
// sdlkeys::KeyTranslator, which merges key and text events into a queue of such pairs. Two tables
// of named rows drive the parameterised tests, and small helpers build the SDL events for them.
// The last test walks every scancode through many modifier states and holds the US table, the
// translator and the list in silentKeys against each other. The translator remembers earlier
// events, so the order of events and of endOfPump calls is part of each case.
void PrintTo(const KeyEvent& key, std::ostream* out) {
    *out << "(" << int{key.charCode} << ", " << int{key.scanCode} << ")";
}
}  // namespace platform

namespace screen {
// gtest finds PrintTo by argument-dependent lookup, so each overload has to sit in the namespace
// of the type it prints. The int conversions make the codes print as numbers; a std::uint8_t would
// go out as a raw character.
void PrintTo(const KeyCharacters& key, std::ostream* out) {
    *out << "[" << int{key.codes[0]};
    // The second code is printed only when count says there is one.
    if (key.count == 2) *out << ", " << int{key.codes[1]};
    *out << "]";
}
}  // namespace screen

namespace {

using testing_support::caseName;

using platform::KeyEvent;
using Pair = std::optional<KeyEvent>;

// Takes ints so that the rows can use plain literals and character constants without narrowing
// errors; the casts keep the low byte of each.
constexpr Pair pair(int charCode, int scanCode) {
    return KeyEvent{static_cast<std::uint8_t>(charCode), static_cast<std::uint8_t>(scanCode)};
}
// No key queued at all, which is not the same as pair(0x00, 0x00), a real entry that Ctrl+Pause
// produces.
constexpr Pair noEvent = std::nullopt;

constexpr Uint16 plain = KMOD_NONE;
constexpr Uint16 shift = KMOD_LSHIFT;
constexpr Uint16 ctrl = KMOD_LCTRL;
constexpr Uint16 alt = KMOD_LALT;
// Separate from alt because the two part ways in the translator: right Alt may type a character of
// the layout, while left Alt ignores the text. For usKeyboardPair both are simply Alt.
constexpr Uint16 altGr = KMOD_RALT;
constexpr Uint16 capsLock = KMOD_CAPS;
constexpr Uint16 numLock = KMOD_NUM;

// Stage 1: key and modifier state to pair ------------------------------------------------------

struct PairCase {
    const char* name;
    SDL_Scancode scancode;
    Uint16 modifiers;
    Pair expected;
};

class UsKeyboardPair : public testing::TestWithParam<PairCase> {};

TEST_P(UsKeyboardPair, GivesTheBiosPair) {
    const PairCase& row = GetParam();
    EXPECT_EQ(sdlkeys::usKeyboardPair(row.scancode, row.modifiers), row.expected);
}

// Shift and Caps Lock cancel out on a letter: A gives 0x61, with Caps Lock 0x41, with both 0x61
// again. Shift and Num Lock do the same on the keypad: 8 gives 0x00, 0x38 with either one, and
// 0x00 with both. Ctrl cuts a letter to its low five bits (C, 0x43, becomes 0x03), and Alt beats
// both Ctrl and Shift. An empty result differs from a pair of zeros: Pause alone queues nothing,
// while Ctrl+Pause queues 00 00.
INSTANTIATE_TEST_SUITE_P(
    Rules, UsKeyboardPair,
    testing::Values(PairCase{"Letter", SDL_SCANCODE_A, plain, pair(0x61, 0x1E)},
                    PairCase{"LetterWithCapsLock", SDL_SCANCODE_A, capsLock, pair(0x41, 0x1E)},
                    PairCase{"ShiftedLetterWithCapsLock", SDL_SCANCODE_A, shift | capsLock, pair(0x61, 0x1E)},
                    PairCase{"CapsLockLeavesDigits", SDL_SCANCODE_1, capsLock, pair(0x31, 0x02)},
                    PairCase{"CtrlLetterIgnoresCapsLock", SDL_SCANCODE_C, ctrl | capsLock, pair(0x03, 0x2E)},
                    PairCase{"RightCtrlIsCtrl", SDL_SCANCODE_C, KMOD_RCTRL, pair(0x03, 0x2E)},
                    PairCase{"CtrlTwoIsNul", SDL_SCANCODE_2, ctrl, pair(0x00, 0x03)},
                    PairCase{"CtrlOneGivesNothing", SDL_SCANCODE_1, ctrl, noEvent},
                    PairCase{"CtrlBackspaceIsDel", SDL_SCANCODE_BACKSPACE, ctrl, pair(0x7F, 0x0E)},
                    PairCase{"ShiftTabIsBackTab", SDL_SCANCODE_TAB, shift, pair(0x00, 0x0F)},
                    PairCase{"AltSpaceIsSpace", SDL_SCANCODE_SPACE, alt, pair(0x20, 0x39)},
                    PairCase{"Keypad8NumLockOff", SDL_SCANCODE_KP_8, plain, pair(0x00, 0x48)},
                    PairCase{"Keypad8NumLockOn", SDL_SCANCODE_KP_8, numLock, pair(0x38, 0x48)},
                    PairCase{"ShiftKeypad8NumLockOff", SDL_SCANCODE_KP_8, shift, pair(0x38, 0x48)},
                    PairCase{"ShiftKeypad8NumLockOn", SDL_SCANCODE_KP_8, shift | numLock, pair(0x00, 0x48)},
                    PairCase{"CtrlKeypad8IgnoresNumLock", SDL_SCANCODE_KP_8, ctrl | numLock, pair(0x00, 0x8D)},
                    PairCase{"CapsLockLeavesKeypad", SDL_SCANCODE_KP_8, capsLock, pair(0x00, 0x48)},
                    PairCase{"AltKeypadDigitGivesNothing", SDL_SCANCODE_KP_7, alt | numLock, noEvent},
                    PairCase{"Keypad5", SDL_SCANCODE_KP_5, plain, pair(0x00, 0x4C)},
                    PairCase{"ShiftKeypad5", SDL_SCANCODE_KP_5, shift, pair(0x35, 0x4C)},
                    PairCase{"SeparateUp", SDL_SCANCODE_UP, plain, pair(0xE0, 0x48)},
                    PairCase{"SeparateUpIgnoresNumLockAndShift", SDL_SCANCODE_UP, shift | numLock, pair(0xE0, 0x48)},
                    PairCase{"CtrlSeparateUp", SDL_SCANCODE_UP, ctrl, pair(0xE0, 0x8D)},
                    PairCase{"AltSeparateUp", SDL_SCANCODE_UP, alt, pair(0x00, 0x98)},
                    PairCase{"CtrlHome", SDL_SCANCODE_HOME, ctrl, pair(0xE0, 0x77)},
                    PairCase{"KeypadEnterScanE0", SDL_SCANCODE_KP_ENTER, plain, pair(0x0D, 0xE0)},
                    PairCase{"CtrlKeypadEnter", SDL_SCANCODE_KP_ENTER, ctrl, pair(0x0A, 0xE0)},
                    PairCase{"KeypadSlashScanE0", SDL_SCANCODE_KP_DIVIDE, numLock, pair(0x2F, 0xE0)},
                    PairCase{"AltKeypadSlash", SDL_SCANCODE_KP_DIVIDE, alt, pair(0x00, 0xA4)},
                    PairCase{"F11", SDL_SCANCODE_F11, plain, pair(0x00, 0x85)},
                    PairCase{"AltF12", SDL_SCANCODE_F12, alt, pair(0x00, 0x8C)},
                    PairCase{"AltEsc", SDL_SCANCODE_ESCAPE, alt, pair(0x00, 0x01)},
                    PairCase{"PrintScreenAlone", SDL_SCANCODE_PRINTSCREEN, plain, noEvent},
                    PairCase{"CtrlPrintScreen", SDL_SCANCODE_PRINTSCREEN, ctrl, pair(0x00, 0x72)},
                    PairCase{"SysReqAloneLikePrintScreen", SDL_SCANCODE_SYSREQ, plain, noEvent},
                    PairCase{"CtrlSysReqLikePrintScreen", SDL_SCANCODE_SYSREQ, ctrl, pair(0x00, 0x72)},
                    PairCase{"PauseAlone", SDL_SCANCODE_PAUSE, plain, noEvent},
                    PairCase{"CtrlPauseIsBreak", SDL_SCANCODE_PAUSE, ctrl, pair(0x00, 0x00)},
                    PairCase{"CtrlScrollLockIsBreak", SDL_SCANCODE_SCROLLLOCK, ctrl, pair(0x00, 0x00)},
                    PairCase{"CtrlAltLetterFollowsAlt", SDL_SCANCODE_Q, ctrl | alt, pair(0x00, 0x10)},
                    PairCase{"ShiftAltDigitFollowsAlt", SDL_SCANCODE_1, shift | alt, pair(0x00, 0x78)},
                    PairCase{"RightAltIsAlt", SDL_SCANCODE_X, altGr, pair(0x00, 0x2D)},
                    PairCase{"NonUsHashIsBackslash", SDL_SCANCODE_NONUSHASH, shift, pair(0x7C, 0x2B)},
                    PairCase{"Iso102ndKey", SDL_SCANCODE_NONUSBACKSLASH, plain, pair(0x5C, 0x56)},
                    PairCase{"KeyUnknownToTheTable", SDL_SCANCODE_F13, plain, noEvent}),
    caseName<PairCase>);

// The separate cursor keys differ from their keypad twins (char E0 against 00), but not for pollKey.
TEST(UsKeyboardPairTwins, SeparateCursorKeysReadAsKeypadTwinsWithNumLockOff) {
    // Each separate key stands first, then the keypad key with the same function. Up gives E0 48
    // and keypad 8 gives 00 48, and filterKeyEvent has to bring both to the same result.
    const std::pair<SDL_Scancode, SDL_Scancode> twins[] = {
        {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0}, {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD},
        {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7},   {SDL_SCANCODE_END, SDL_SCANCODE_KP_1},
        {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9}, {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3},
        {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8},     {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2},
        {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4},   {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6}};
    for (const auto& [separate, keypad] : twins) {
        // Shift and Alt are left out because the keypad has no cursor key to compare with there:
        // Shift turns 8 into the digit 0x38, and Alt with a keypad digit gives nothing.
        for (const Uint16 modifiers : {plain, ctrl}) {
            const Pair keypadPair = sdlkeys::usKeyboardPair(keypad, modifiers);
            // An assertion rather than an expectation, since the pair is dereferenced below and an
            // empty optional must not be.
            ASSERT_TRUE(keypadPair) << SDL_GetScancodeName(keypad);
            // Num Lock varies only for the separate key, which has to ignore it; on the keypad
            // twin it would select the digit.
            for (const Uint16 lock : {plain, numLock}) {
                const Pair separatePair = sdlkeys::usKeyboardPair(separate, static_cast<Uint16>(modifiers | lock));
                ASSERT_TRUE(separatePair) << SDL_GetScancodeName(separate);
                EXPECT_EQ(separatePair->charCode, 0xE0) << SDL_GetScancodeName(separate);
                EXPECT_EQ(screen::filterKeyEvent(*separatePair), screen::filterKeyEvent(*keypadPair))
                    << SDL_GetScancodeName(separate) << " with modifiers " << modifiers << " and lock " << lock;
            }
        }
    }
}

// Stage 2, pair to key string, is tested with pollKey in keys_test.cpp.

// The translator: layouts, text input, repeat ------------------------------------------------

SDL_Event keyDown(SDL_Scancode scancode, Uint16 modifiers = plain, SDL_Keycode layoutKey = SDLK_UNKNOWN,
                  Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    // The scancode is the key's position and sym is what the layout puts there. Position Y with
    // sym 'z' is therefore a layout that has Y and Z swapped against the US one.
    event.key.keysym.sym = layoutKey;
    event.key.keysym.mod = modifiers;
    return event;
}

// SDL reports a held key as further key-down events with repeat set, with no key-up between them.
SDL_Event keyRepeat(SDL_Scancode scancode, Uint16 modifiers = plain, SDL_Keycode layoutKey = SDLK_UNKNOWN) {
    return keyDown(scancode, modifiers, layoutKey, 1);
}

SDL_Event keyUp(SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    return event;
}

SDL_Event text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The texts here are a few bytes of UTF-8, and strncpy fills the rest of its range with zeros,
    // so the string is terminated.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

// Stands for the events that are neither keys nor text, which must leave the queue as it was.
SDL_Event mouseMotion() {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    return event;
}

using Step = std::optional<SDL_Event>;  // nothing: the end of a pump
// Closes a pump in the middle of a row, for keys whose text comes in a later pump or not at all.
const Step pumpEnds = std::nullopt;

struct TranslatorCase {
    const char* name;
    std::vector<Step> steps;  // the last pump ends after the last step
    std::vector<KeyEvent> expected;
};

class KeyTranslatorEvents : public testing::TestWithParam<TranslatorCase> {};

TEST_P(KeyTranslatorEvents, QueuesTheKeysOfTheEvents) {
    // Both are new for each row, because the translator carries what it has seen from one pump to
    // the next and a shared one would let rows affect each other.
    sdlkeys::KeyTranslator translator;
    std::deque<KeyEvent> queue;
    for (const Step& step : GetParam().steps) {
        if (step)
            translator.feed(*step, queue);
        else
            translator.endOfPump(queue);
    }
    // A key that may still get text is held back, so the last pump has to be closed before the
    // queue is compared. The row with right Alt+Q and no text gets its Alt pair 00 10 here.
    translator.endOfPump(queue);
    EXPECT_EQ(std::vector<KeyEvent>(queue.begin(), queue.end()), GetParam().expected);
}

constexpr KeyEvent letterA{0x61, 0x1E};

// The window's text decides the character and the key keeps its US scan code: position Y with text
// z gives 'z', 0x15. Characters are stored in code page 437, so ö is 0x94, € gives nothing, and α,
// whose code 0xE0 is also the cursor keys' marker, gets scan 0. Several rows begin with A and its
// text to show the translator that this window sends text. After that, a key without text waits
// beyond the end of the pump, and a dead key gives nothing; before it, position Y falls back to
// the US 'y'.
INSTANTIATE_TEST_SUITE_P(
    Rules, KeyTranslatorEvents,
    testing::Values(
        TranslatorCase{"UsLetterTakesItsText", {keyDown(SDL_SCANCODE_A, plain, 'a'), text("a")}, {letterA}},
        TranslatorCase{"LayoutCharacterKeepsUsScanCode",
                       {keyDown(SDL_SCANCODE_Y, plain, 'z'), text("z")},
                       {{'z', 0x15}}},
        TranslatorCase{"ShiftedLayoutCharacter", {keyDown(SDL_SCANCODE_7, shift, '7'), text("/")}, {{'/', 0x08}}},
        TranslatorCase{"LayoutCharacterInCodePage437",
                       {keyDown(SDL_SCANCODE_SEMICOLON, plain, 0xF6), text("ö")},
                       {{0x94, 0x27}}},
        TranslatorCase{"CharacterMissingFromCodePageGivesNothing",
                       {keyDown(SDL_SCANCODE_E, altGr, 'e'), text("€")},
                       {}},
        TranslatorCase{"MarkerCodeGoesWithScanZero",
                       {keyDown(SDL_SCANCODE_A, plain, 0x3B1), text("α")},
                       {{0xE0, 0x00}}},
        TranslatorCase{"EveryCharacterOfTheText",
                       {keyDown(SDL_SCANCODE_E, plain, 'e'), text("`e")},
                       {{'`', 0x12}, {'e', 0x12}}},
        TranslatorCase{"MalformedTextBytesSkipped",
                       {keyDown(SDL_SCANCODE_A, plain, 'a'), text("\xFF"
                                                                  "a")},
                       {letterA}},
        TranslatorCase{"KeypadDigitTakesLayoutText",
                       {keyDown(SDL_SCANCODE_KP_PERIOD, numLock, SDLK_KP_PERIOD), text(",")},
                       {{',', 0x53}}},
        TranslatorCase{"AltGrTypesLayoutCharacter", {keyDown(SDL_SCANCODE_Q, altGr, 'q'), text("@")}, {{'@', 0x10}}},
        TranslatorCase{"RightAltTypingTheKeysOwnCharacterIsAlt",
                       {keyDown(SDL_SCANCODE_Q, altGr | shift, 'q'), text("Q")},
                       {{0x00, 0x10}}},
        TranslatorCase{"RightAltWithoutTextIsAlt",
                       {keyDown(SDL_SCANCODE_A, plain, 'a'), text("a"), pumpEnds, keyDown(SDL_SCANCODE_Q, altGr, 'q')},
                       {letterA, {0x00, 0x10}}},
        TranslatorCase{"RightAltKeypadDigitIsAltNumpad",
                       {keyDown(SDL_SCANCODE_KP_8, altGr | numLock, SDLK_KP_8), text("8")},
                       {}},
        TranslatorCase{"CtrlIgnoresText",
                       {keyDown(SDL_SCANCODE_1, ctrl, '1'), text("1"), keyDown(SDL_SCANCODE_C, ctrl, 'c')},
                       {{0x03, 0x2E}}},
        TranslatorCase{"LeftAltIgnoresText", {keyDown(SDL_SCANCODE_A, alt, 'a'), text("a")}, {{0x00, 0x1E}}},
        TranslatorCase{"KeysWithoutCharacterDoNotWaitAndKeepOrder",
                       {keyDown(SDL_SCANCODE_F1), keyDown(SDL_SCANCODE_A, plain, 'a'), text("a"),
                        keyDown(SDL_SCANCODE_RETURN)},
                       {{0x00, 0x3B}, letterA, {0x0D, 0x1C}}},
        TranslatorCase{"WithoutAnyTextTheUsCharacter", {keyDown(SDL_SCANCODE_Y, plain, 'z'), pumpEnds}, {{'y', 0x15}}},
        TranslatorCase{"DeadKeyGivesNothingThenTheComposedCharacter",
                       {keyDown(SDL_SCANCODE_A, plain, 'a'), text("a"), pumpEnds, keyDown(SDL_SCANCODE_EQUALS),
                        pumpEnds, keyUp(SDL_SCANCODE_EQUALS), keyDown(SDL_SCANCODE_E, plain, 'e'), text("é")},
                       {letterA, {0x82, 0x12}}},
        TranslatorCase{"TextInALaterPump",
                       {keyDown(SDL_SCANCODE_A, plain, 'a'), text("a"), pumpEnds, keyDown(SDL_SCANCODE_A, plain, 'a'),
                        pumpEnds, keyUp(SDL_SCANCODE_A), text("a")},
                       {letterA, letterA}},
        TranslatorCase{"ShiftPressedBeforeTheLateTextKeepsTheKeyWaiting",
                       {keyDown(SDL_SCANCODE_A, plain, 'a'), text("a"), pumpEnds, keyDown(SDL_SCANCODE_B, plain, 'b'),
                        pumpEnds, keyDown(SDL_SCANCODE_LSHIFT, shift), text("b")},
                       {letterA, {'b', 0x30}}},
        TranslatorCase{"TextOfNoKeyGivesNothing", {text("a")}, {}},
        TranslatorCase{"KeyUpAloneGivesNothing", {keyUp(SDL_SCANCODE_A)}, {}},
        TranslatorCase{"OtherEventsIgnored", {mouseMotion()}, {}},
        TranslatorCase{"PrintScreenAloneGivesNothing", {keyDown(SDL_SCANCODE_PRINTSCREEN)}, {}},
        TranslatorCase{"CtrlBreak", {keyDown(SDL_SCANCODE_PAUSE, ctrl)}, {{0x00, 0x00}}},
        TranslatorCase{"HeldLetterRepeats",
                       {keyDown(SDL_SCANCODE_A, plain, 'a'), text("a"), keyRepeat(SDL_SCANCODE_A, plain, 'a'),
                        text("a")},
                       {letterA, letterA}},
        TranslatorCase{"HeldDeleteRepeats",
                       {keyDown(SDL_SCANCODE_DELETE), keyRepeat(SDL_SCANCODE_DELETE)},
                       {{0xE0, 0x53}, {0xE0, 0x53}}},
        TranslatorCase{"HeldInsertDoesNotRepeat",
                       {keyDown(SDL_SCANCODE_INSERT), keyRepeat(SDL_SCANCODE_INSERT)},
                       {{0xE0, 0x52}}},
        TranslatorCase{"HeldKeypadInsDoesNotRepeat",
                       {keyDown(SDL_SCANCODE_KP_0), keyRepeat(SDL_SCANCODE_KP_0)},
                       {{0x00, 0x52}}},
        TranslatorCase{"HeldKeypadZeroDigitRepeats",
                       {keyDown(SDL_SCANCODE_KP_0, numLock, SDLK_KP_0), text("0"),
                        keyRepeat(SDL_SCANCODE_KP_0, numLock, SDLK_KP_0), text("0")},
                       {{'0', 0x52}, {'0', 0x52}}}),
    caseName<TranslatorCase>);

// The walk over every key ----------------------------------------------------------------------

enum StateBit : unsigned { inPlain = 1, inShift = 2, inCtrl = 4, inAlt = 8, inEveryState = 15 };

// Alt wins, then Ctrl, then Shift.
unsigned stateOf(Uint16 modifiers) {
    // The masks cover the left and right keys alike. Ctrl+Alt returns inAlt, so such a press is
    // judged by the Alt entries of silentKeys.
    if ((modifiers & KMOD_ALT) != 0) return inAlt;
    if ((modifiers & KMOD_CTRL) != 0) return inCtrl;
    // Caps Lock and Num Lock do not count, so exactly one of the four bits is returned and a
    // single & against a group's states settles the match.
    return (modifiers & KMOD_SHIFT) != 0 ? inShift : inPlain;
}

// The presses for which the BIOS queues nothing.
struct SilentKeys {
    std::vector<SDL_Scancode> scancodes;
    // StateBit values joined with |; the keys are silent in each state named here. inPlain |
    // inShift | inAlt is 11, which leaves only Ctrl.
    unsigned states;
};

const std::vector<SilentKeys>& silentKeys() {
    // Built on the first call and kept, so the reference stays valid through the walk's many
    // calls. The list is written out independently of the table under test, and a change of the
    // silent keys has to be made in both. In the Ctrl group 2, 6 and minus are absent because Ctrl
    // turns them into control characters; Ctrl+2, for instance, gives NUL.
    static const std::vector<SilentKeys> keys = {
        {{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT,
          SDL_SCANCODE_RALT, SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI, SDL_SCANCODE_APPLICATION, SDL_SCANCODE_CAPSLOCK,
          SDL_SCANCODE_NUMLOCKCLEAR},
         inEveryState},
        {{SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_SYSREQ, SDL_SCANCODE_PAUSE},
         inPlain | inShift | inAlt},
        {{SDL_SCANCODE_1, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5, SDL_SCANCODE_7, SDL_SCANCODE_8,
          SDL_SCANCODE_9, SDL_SCANCODE_0, SDL_SCANCODE_EQUALS, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE,
          SDL_SCANCODE_GRAVE, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH},
         inCtrl},
        {{SDL_SCANCODE_NONUSBACKSLASH}, inCtrl | inAlt},
        {{SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
          SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9,
          SDL_SCANCODE_KP_PERIOD},
         inAlt},
    };
    return keys;
}

bool biosQueuesNothing(SDL_Scancode scancode, Uint16 modifiers) {
    for (const SilentKeys& group : silentKeys()) {
        const bool listed = std::find(group.scancodes.begin(), group.scancodes.end(), scancode) !=
                            group.scancodes.end();
        // Both the key and the state have to match. The digit 1 is listed for Ctrl (4), so with
        // Shift (2) the & gives 0 and the search goes on to the next group.
        if (listed && (group.states & stateOf(modifiers)) != 0) return true;
    }
    return false;
}

// These ten are the only keys allowed to carry the 0xE0 marker. Their keypad twins are not among
// them, as those give 0x00 or a digit.
bool isSeparateCursorKey(SDL_Scancode scancode) {
    return scancode == SDL_SCANCODE_INSERT || scancode == SDL_SCANCODE_DELETE || scancode == SDL_SCANCODE_HOME ||
           scancode == SDL_SCANCODE_END || scancode == SDL_SCANCODE_PAGEUP || scancode == SDL_SCANCODE_PAGEDOWN ||
           scancode == SDL_SCANCODE_UP || scancode == SDL_SCANCODE_DOWN || scancode == SDL_SCANCODE_LEFT ||
           scancode == SDL_SCANCODE_RIGHT;
}

// Every combination of both shifts' sides, Ctrl, both Alts, Caps Lock and Num Lock.
std::vector<Uint16> everyModifierState() {
    // Seven bits give 128 states. Right Ctrl is not one of them; the row RightCtrlIsCtrl covers
    // it.
    const Uint16 bits[] = {KMOD_LSHIFT, KMOD_RSHIFT, KMOD_LCTRL, KMOD_LALT, KMOD_RALT, KMOD_CAPS, KMOD_NUM};
    std::vector<Uint16> states;
    // Each bit of subset switches one entry of bits on: 0 is no modifier at all, and 5, binary
    // 101, is left Shift with left Ctrl.
    for (unsigned subset = 0; subset < (1u << std::size(bits)); ++subset) {
        Uint16 modifiers = 0;
        for (std::size_t bit = 0; bit < std::size(bits); ++bit)
            if ((subset & (1u << bit)) != 0) modifiers = static_cast<Uint16>(modifiers | bits[bit]);
        states.push_back(modifiers);
    }
    return states;
}

TEST(KeyTranslationWalk, EveryKeyInEveryModifierState) {
    const std::vector<SDL_Scancode> known = sdlkeys::knownScancodes();
    // The set drops duplicates, so it is smaller than the vector when a scancode occurs twice. It
    // also answers the membership question in the loop below.
    const std::set<SDL_Scancode> knownSet(known.begin(), known.end());
    EXPECT_EQ(knownSet.size(), known.size()) << "a key has two rows";
    // Runs over the whole range of scancodes, not just the known ones, so codes without a table
    // row are shown to give nothing too.
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        const auto scancode = static_cast<SDL_Scancode>(code);
        for (const Uint16 modifiers : everyModifierState()) {
            // Names the key and the modifiers in the message of a failure below, which would
            // otherwise not tell which turn of the loops it came from.
            SCOPED_TRACE(testing::Message() << "scancode " << code << " (" << SDL_GetScancodeName(scancode)
                                            << "), modifiers " << modifiers);
            const Pair usPair = sdlkeys::usKeyboardPair(scancode, modifiers);
            // Two reasons for an empty result: the table has no row for the key, or silentKeys
            // lists it for this state. F13 falls under the first, Ctrl+1 under the second.
            if (!knownSet.contains(scancode) || biosQueuesNothing(scancode, modifiers)) {
                EXPECT_FALSE(usPair);
            }
            // A US keyboard gives ASCII, 0, or the E0 marker of the separate cursor keys.
            if (usPair && usPair->charCode >= 0x80) {
                // ASCII ends at 0x7F, which Ctrl+Backspace gives, so from 0x80 on only the marker
                // is left. Alt with a cursor key gives 0x00 and does not come this far.
                EXPECT_TRUE(usPair->charCode == 0xE0 && isSeparateCursorKey(scancode));
            }
            // Without any text from the window, the translator gives the US table, press and repeat.
            for (const Uint8 repeat : {Uint8{0}, Uint8{1}}) {
                // A new translator for each press has seen no text yet, and that is the condition
                // for falling back to the US table. One kept over the loop would also carry
                // waiting keys from one press to the next.
                sdlkeys::KeyTranslator translator;
                std::deque<KeyEvent> queue;
                translator.feed(keyDown(scancode, modifiers, SDLK_UNKNOWN, repeat), queue);
                // Character keys wait for their text until the pump ends, so without this call the
                // queue would still be empty for them.
                translator.endOfPump(queue);
                // One press gives at most one pair, and more than one stops the test, as only the
                // front is compared.
                ASSERT_LE(queue.size(), 1u);
                // front() on an empty queue is undefined, so emptiness is turned into noEvent
                // first.
                const Pair translated = queue.empty() ? noEvent : Pair(queue.front());
                // A first press has to equal the table even where that is empty. A repeat may be
                // dropped, as a held Insert is, but if it does queue something, it has to be the
                // same pair.
                if (repeat == 0 || translated) {
                    EXPECT_EQ(translated, usPair);
                }
            }
        }
    }
}

}  // namespace
