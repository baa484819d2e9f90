// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Windows' key messages as PC keys: the set-1 scan code (with its E0 prefix bit) of each place,
// the modifiers and repeats, and the whole table checked against the BIOS's own scan codes.
#include "platform/win32/win32_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/case_name.h"

namespace platform {
void PrintTo(const KeyEvent& key, std::ostream* out) {
    *out << "(" << int{key.charCode} << ", " << int{key.scanCode} << ")";
}
}  // namespace platform

namespace {

using platform::KeyEvent;
using testing_support::caseName;
using Key = pckeyboard::PhysicalKey;
using Pair = std::optional<KeyEvent>;

constexpr Pair pair(int charCode, int scanCode) {
    return KeyEvent{static_cast<std::uint8_t>(charCode), static_cast<std::uint8_t>(scanCode)};
}

// A key message's lParam as Windows builds it: the scan code in bits 16-23, E0 in bit 24, and
// bit 30 when the key was already down.
constexpr std::uint32_t lParamOf(int scanCode, bool extended, bool repeat = false) {
    return 1u | static_cast<std::uint32_t>(scanCode) << 16 | (extended ? 1u << 24 : 0u) | (repeat ? 1u << 30 : 0u);
}

constexpr pckeyboard::Modifiers plain{};
constexpr pckeyboard::Modifiers shift{.shift = true};
constexpr pckeyboard::Modifiers ctrl{.ctrl = true};
constexpr pckeyboard::Modifiers alt{.alt = true};
constexpr pckeyboard::Modifiers numLock{.numLock = true};

struct MessageCase {
    const char* name;
    std::uint32_t lParam;
    pckeyboard::Modifiers modifiers;
    Pair expected;
};

class KeyMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(KeyMessage, GivesThePcPair) {
    const MessageCase& row = GetParam();
    EXPECT_EQ(win32keys::keyPair(win32keys::scanCodeOf(row.lParam), row.modifiers, win32keys::isRepeat(row.lParam)),
              row.expected);
}

// Pairs from the BIOS's tables; each row is a place that a near miss would confuse.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyMessage,
    ::testing::Values(MessageCase{"LetterA", lParamOf(0x1E, false), plain, pair('a', 0x1E)},
                      MessageCase{"ShiftedA", lParamOf(0x1E, false), shift, pair('A', 0x1E)},
                      MessageCase{"CtrlA", lParamOf(0x1E, false), ctrl, pair(1, 0x1E)},
                      MessageCase{"AltA", lParamOf(0x1E, false), alt, pair(0, 0x1E)},
                      MessageCase{"Enter", lParamOf(0x1C, false), plain, pair(13, 0x1C)},
                      // The same code after E0 is the keypad's Enter, which the enhanced BIOS marks with E0.
                      MessageCase{"KeypadEnter", lParamOf(0x1C, true), plain, pair(13, 0xE0)},
                      MessageCase{"KeypadSevenWithNumLock", lParamOf(0x47, false), numLock, pair('7', 0x47)},
                      MessageCase{"KeypadSevenIsHomeWithout", lParamOf(0x47, false), plain, pair(0, 0x47)},
                      // E0 47 is the separate Home key, whatever Num Lock says.
                      MessageCase{"SeparateHome", lParamOf(0x47, true), numLock, pair(0xE0, 0x47)},
                      MessageCase{"UpArrow", lParamOf(0x48, true), plain, pair(0xE0, 0x48)},
                      MessageCase{"KeypadDivide", lParamOf(0x35, true), plain, pair('/', 0xE0)},
                      MessageCase{"Slash", lParamOf(0x35, false), plain, pair('/', 0x35)},
                      MessageCase{"F11", lParamOf(0x57, false), plain, pair(0, 0x85)},
                      MessageCase{"F12", lParamOf(0x58, false), plain, pair(0, 0x86)},
                      MessageCase{"NonUsBackslash", lParamOf(0x56, false), plain, pair('\\', 0x56)},
                      MessageCase{"RepeatedLetterRepeats", lParamOf(0x1E, false, true), plain, pair('a', 0x1E)},
                      // The BIOS repeats no Ins (the separate key): a held Ins toggles once.
                      MessageCase{"RepeatedInsertGivesNothing", lParamOf(0x52, true, true), plain, std::nullopt},
                      MessageCase{"LeftShiftGivesNothing", lParamOf(0x2A, false), shift, std::nullopt},
                      // Windows sends Num Lock after E0 and Pause without it.
                      MessageCase{"NumLockGivesNothing", lParamOf(0x45, true), plain, std::nullopt},
                      MessageCase{"CtrlBreak", lParamOf(0x46, true), ctrl, pair(0, 0)},
                      MessageCase{"UnknownCodeGivesNothing", lParamOf(0x55, false), plain, std::nullopt},
                      MessageCase{"UnknownExtendedCodeGivesNothing", lParamOf(0x1E, true), plain, std::nullopt}),
    caseName<MessageCase>);

TEST(KeyMessageBits, TakeTheScanCodeTheE0BitAndTheRepeatFromLParam) {
    // Bit 23 is the code's own top bit, unused by set-1 make codes; bits 25-29 and 31 say other things.
    const std::uint32_t lParam = 0xBE9E0001u;  // 1011 1110 1001 1110 ...: code 0x1E, bit 24 clear, bit 30 clear
    EXPECT_EQ(win32keys::scanCodeOf(lParam).code, 0x1E);
    EXPECT_FALSE(win32keys::scanCodeOf(lParam).extended);
    EXPECT_FALSE(win32keys::isRepeat(lParam));
    EXPECT_TRUE(win32keys::scanCodeOf(lParamOf(0x48, true)).extended);
    EXPECT_TRUE(win32keys::isRepeat(lParamOf(0x48, true, true)));
}

// Every set-1 code, plain and after E0.
std::map<Key, win32keys::ScanCode> placesOfEveryCode() {
    std::map<Key, win32keys::ScanCode> places;
    for (int code = 0; code < 0x80; ++code)
        for (const bool extended : {false, true}) {
            const win32keys::ScanCode scan{static_cast<std::uint8_t>(code), extended};
            if (const std::optional<Key> key = win32keys::physicalKeyOf(scan)) {
                // Ctrl+Pause's E0 46 is Pause's second code; every other key has one.
                if (places.count(*key) == 0 || extended) places[*key] = scan;
            }
        }
    return places;
}

// Every key of the US table that gives a pair is reached by some code, and the BIOS's scan code
// of its unshifted pair is that very code: the BIOS's codes are set 1's. The exceptions are the
// keys that the enhanced keyboard added, which the BIOS moved.
TEST(KeyTable, ReachesEveryKeyAtTheBiosScanCode) {
    const std::map<Key, win32keys::ScanCode> places = placesOfEveryCode();
    const std::set<Key> movedByTheBios = {Key::f11, Key::f12, Key::keypadEnter, Key::keypadDivide};
    for (const Key key : pckeyboard::knownKeys()) {
        // The ISO keyboard's key beside Enter sends the US backslash's code, 2B.
        if (pckeyboard::givesNothingEver(key) || key == Key::nonUsHash) continue;
        const auto place = places.find(key);
        ASSERT_NE(place, places.end()) << "no scan code reaches key " << static_cast<int>(key);
        const Pair unshifted = pckeyboard::usKeyboardPair(key, {});
        if (!unshifted || movedByTheBios.count(key) != 0) continue;
        EXPECT_EQ(unshifted->scanCode, place->second.code) << "key " << static_cast<int>(key);
    }
}

}  // namespace
