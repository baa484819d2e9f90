// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// KeyboardEvent.code names, as the UI Events code values name the keys of a PC keyboard.
#include "platform/web/browser_keys.h"

#include <algorithm>
#include <array>
#include <utility>

namespace webkeys {
namespace {

using pckeyboard::PhysicalKey;
using Key = PhysicalKey;

// Pairs each code name with its key for the linear search in physicalKeyOfCode. The array's length
// is written out, so it must grow with each new row: a row too many does not compile, while a
// length too large leaves entries with an empty name, which a press with an empty code would then
// match.
constexpr std::array<std::pair<std::string_view, PhysicalKey>, 107> codeNames{{
    {"KeyA", Key::a},
    {"KeyB", Key::b},
    {"KeyC", Key::c},
    {"KeyD", Key::d},
    {"KeyE", Key::e},
    {"KeyF", Key::f},
    {"KeyG", Key::g},
    {"KeyH", Key::h},
    {"KeyI", Key::i},
    {"KeyJ", Key::j},
    {"KeyK", Key::k},
    {"KeyL", Key::l},
    {"KeyM", Key::m},
    {"KeyN", Key::n},
    {"KeyO", Key::o},
    {"KeyP", Key::p},
    {"KeyQ", Key::q},
    {"KeyR", Key::r},
    {"KeyS", Key::s},
    {"KeyT", Key::t},
    {"KeyU", Key::u},
    {"KeyV", Key::v},
    {"KeyW", Key::w},
    {"KeyX", Key::x},
    {"KeyY", Key::y},
    {"KeyZ", Key::z},
    {"Digit1", Key::digit1},
    {"Digit2", Key::digit2},
    {"Digit3", Key::digit3},
    {"Digit4", Key::digit4},
    {"Digit5", Key::digit5},
    {"Digit6", Key::digit6},
    {"Digit7", Key::digit7},
    {"Digit8", Key::digit8},
    {"Digit9", Key::digit9},
    {"Digit0", Key::digit0},
    {"Enter", Key::enter},
    {"Escape", Key::escape},
    {"Backspace", Key::backspace},
    {"Tab", Key::tab},
    {"Space", Key::space},
    {"Minus", Key::minus},
    {"Equal", Key::equals},
    {"BracketLeft", Key::leftBracket},
    {"BracketRight", Key::rightBracket},
    {"Backslash", Key::backslash},
    {"Semicolon", Key::semicolon},
    {"Quote", Key::apostrophe},
    {"Backquote", Key::grave},
    {"Comma", Key::comma},
    {"Period", Key::period},
    {"Slash", Key::slash},
    {"CapsLock", Key::capsLock},
    {"IntlBackslash", Key::nonUsBackslash},
    {"F1", Key::f1},
    {"F2", Key::f2},
    {"F3", Key::f3},
    {"F4", Key::f4},
    {"F5", Key::f5},
    {"F6", Key::f6},
    {"F7", Key::f7},
    {"F8", Key::f8},
    {"F9", Key::f9},
    {"F10", Key::f10},
    {"F11", Key::f11},
    {"F12", Key::f12},
    {"PrintScreen", Key::printScreen},
    {"ScrollLock", Key::scrollLock},
    {"Pause", Key::pause},
    {"Insert", Key::insert},
    {"Home", Key::home},
    {"PageUp", Key::pageUp},
    {"Delete", Key::deleteKey},
    {"End", Key::end},
    {"PageDown", Key::pageDown},
    {"ArrowRight", Key::right},
    {"ArrowLeft", Key::left},
    {"ArrowDown", Key::down},
    {"ArrowUp", Key::up},
    {"NumLock", Key::numLock},
    {"NumpadDivide", Key::keypadDivide},
    {"NumpadMultiply", Key::keypadMultiply},
    {"NumpadSubtract", Key::keypadMinus},
    {"NumpadAdd", Key::keypadPlus},
    {"NumpadEnter", Key::keypadEnter},
    {"Numpad1", Key::keypad1},
    {"Numpad2", Key::keypad2},
    {"Numpad3", Key::keypad3},
    {"Numpad4", Key::keypad4},
    {"Numpad5", Key::keypad5},
    {"Numpad6", Key::keypad6},
    {"Numpad7", Key::keypad7},
    {"Numpad8", Key::keypad8},
    {"Numpad9", Key::keypad9},
    {"Numpad0", Key::keypad0},
    {"NumpadDecimal", Key::keypadPoint},
    {"ContextMenu", Key::application},
    {"ControlLeft", Key::leftCtrl},
    {"ShiftLeft", Key::leftShift},
    {"AltLeft", Key::leftAlt},
    {"MetaLeft", Key::leftGui},
    {"ControlRight", Key::rightCtrl},
    {"ShiftRight", Key::rightShift},
    {"AltRight", Key::rightAlt},
    {"MetaRight", Key::rightGui},
    // Older browsers name the logo keys so.
    {"OSLeft", Key::leftGui},
    {"OSRight", Key::rightGui},
}};

// A modifier that a shortcut needs held, needs released, or takes either way.
enum class Held { no, yes, either };

// One row of the table below: it matches when the key is the same and all three modifier rules
// hold. Meta has no field, since isBrowserShortcut answers for it before the table is searched.
struct Shortcut {
    PhysicalKey key;
    Held ctrl;
    Held shift;
    // Rows that give only Ctrl and Shift need Alt released, so Ctrl+T matches its row but
    // Ctrl+Alt+T does not.
    Held alt = Held::no;
};

// Short names so that a row reads as key, Ctrl, Shift and, where given, Alt.
constexpr Held no = Held::no, yes = Held::yes, either = Held::either;

// The browsers' well-known shortcuts on Linux and Windows (Cmd's on a Mac come with Meta).
constexpr std::array browserShortcuts{
    // reload, and reload past the cache
    Shortcut{Key::f5, either, either},
    Shortcut{Key::r, yes, either},
    // the address bar
    Shortcut{Key::l, yes, no},
    Shortcut{Key::d, no, no, yes},
    Shortcut{Key::f6, either, either},
    // find, find again, print
    Shortcut{Key::f, yes, no},
    Shortcut{Key::g, yes, either},
    Shortcut{Key::f3, no, either},
    Shortcut{Key::p, yes, either},
    // new and closed tabs and windows, and closing them
    Shortcut{Key::t, yes, either},
    Shortcut{Key::n, yes, either},
    Shortcut{Key::w, yes, either},
    Shortcut{Key::f4, yes, no},
    // tab switching
    Shortcut{Key::tab, yes, either},
    Shortcut{Key::pageUp, yes, either},
    Shortcut{Key::pageDown, yes, either},
    Shortcut{Key::digit1, yes, no},
    Shortcut{Key::digit2, yes, no},
    Shortcut{Key::digit3, yes, no},
    Shortcut{Key::digit4, yes, no},
    Shortcut{Key::digit5, yes, no},
    Shortcut{Key::digit6, yes, no},
    Shortcut{Key::digit7, yes, no},
    Shortcut{Key::digit8, yes, no},
    Shortcut{Key::digit9, yes, no},
    // zoom in, out and back
    Shortcut{Key::equals, yes, either},
    Shortcut{Key::minus, yes, either},
    Shortcut{Key::digit0, yes, no},
    Shortcut{Key::keypadPlus, yes, no},
    Shortcut{Key::keypadMinus, yes, no},
    Shortcut{Key::keypad0, yes, no},
    // full screen
    Shortcut{Key::f11, no, either},
    // developer tools and the page's source
    Shortcut{Key::f12, either, either},
    Shortcut{Key::i, yes, yes},
    Shortcut{Key::j, yes, yes},
    Shortcut{Key::c, yes, yes},
    Shortcut{Key::k, yes, yes},
    Shortcut{Key::u, yes, no},
    // back and forward
    Shortcut{Key::left, no, no, yes},
    Shortcut{Key::right, no, no, yes},
    // the focus to the next or the previous control: no keyboard trap
    Shortcut{Key::tab, no, either},
};

// With `either` the state is not looked at; otherwise the rule's yes or no must equal it. For `no`
// and a released modifier this compares false with false and holds; for `yes` and a released one
// it compares true with false and fails.
bool holds(Held rule, bool held) { return rule == Held::either || (rule == Held::yes) == held; }

}  // namespace

// One matching row is enough, so the order of rows does not matter and a key may have several, as
// Tab does. Ctrl+Shift+C matches the row for C, but Ctrl+C fails its Shift rule and stays
// available to the program.
bool isBrowserShortcut(PhysicalKey key, const KeyPress& press) {
    // With Meta held, whatever the key and the other modifiers, the press is the browser's.
    if (press.meta) return true;
    const pckeyboard::Modifiers& held = press.modifiers;
    return std::any_of(browserShortcuts.begin(), browserShortcuts.end(), [&](const Shortcut& shortcut) {
        return shortcut.key == key && holds(shortcut.ctrl, held.ctrl) && holds(shortcut.shift, held.shift) &&
               holds(shortcut.alt, held.alt);
    });
}

// The name stands for a key's position, not for what the user's layout prints on it. The
// comparison is exact, including case, and an unlisted name gives nothing.
std::optional<PhysicalKey> physicalKeyOfCode(std::string_view code) {
    const auto found =
        std::find_if(codeNames.begin(), codeNames.end(), [code](const auto& entry) { return entry.first == code; });
    if (found == codeNames.end()) return std::nullopt;
    return found->second;
}

// Sorts one press, and the order of the tests is the priority: browser, full screen, screenshot,
// then the program. At most one event joins the queue, and only when the result is `program`.
PageAction takeKeyPress(const KeyPress& press, std::deque<platform::KeyEvent>& queue) {
    const std::optional<PhysicalKey> key = physicalKeyOfCode(press.code);
    if (!key) return PageAction::ignore;
    // This comes before the page's own hotkeys, so a combination in the browser's table never
    // reaches them or the queue. Repeats of a held shortcut go to the browser too.
    if (isBrowserShortcut(*key, press)) return PageAction::browser;
    // A held key repeats, and acting on each repeat would switch full screen back and forth. The
    // repeats end here as ignored, so they do not fall through to the program either.
    if (pckeyboard::isFullscreenKey(*key, press.modifiers))
        return press.repeat ? PageAction::ignore : PageAction::toggleFullscreen;
    // Holding the key saves one screenshot, not one for each repeat.
    if (pckeyboard::isScreenshotKey(*key, press.modifiers))
        return press.repeat ? PageAction::ignore : PageAction::saveScreenshot;
    // What a US keyboard gives for this position and these modifiers. It is queued as it stands
    // for keys that type no character, and otherwise supplies a scan code for the character typed.
    const std::optional<platform::KeyEvent> pair = pckeyboard::usKeyboardPair(*key, press.modifiers);
    // The suppression rule is asked only about repeats, so the first press of such a key still
    // gets through.
    if (!pair || (press.repeat && pckeyboard::biosSuppressesRepeat(*key, pair))) return PageAction::ignore;
    // The user's layout decides the character only without Ctrl and Alt; with either held, the US
    // pair is used.
    const bool layoutTypes = !press.modifiers.ctrl && !press.modifiers.alt && pckeyboard::typesCharacter(pair);
    if (!layoutTypes || press.character == 0) {
        // Queuing the US pair here would add a character the user did not type. With Ctrl or Alt
        // held, a dead key composes nothing here and its pair is queued below.
        if (press.deadKey && layoutTypes) return PageAction::ignore;  // its character comes with the next key
        queue.push_back(*pair);
        return PageAction::program;
    }
    // On a French layout the key named KeyQ types an a, so the program receives a, not the q of
    // the US pair.
    if (const std::optional<std::uint8_t> code = pckeyboard::codePage437Character(press.character))
        queue.push_back({*code, pckeyboard::scanCodeForCharacter(*code, pair->scanCode)});
    // Also reached when code page 437 lacks the character, such as the euro sign: nothing is
    // queued, rather than the US character of that key, but the press still counts as the
    // program's.
    return PageAction::program;
}

}  // namespace webkeys
