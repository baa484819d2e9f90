// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The one contract between the core and the outside world: display, keyboard, console, host.
// The platform rooms of cmake/rooms.cmake implement it, and each program links one of them, chosen
// at link time. Nothing here calls back into the core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The surface: the one definition of its size and colours, for the core and every platform.
inline constexpr int surfaceWidth = 640;
inline constexpr int surfaceHeight = 480;
// The 16 colours, as 0xRRGGBB: the standard IBM PC palette, which the graphics mode sets and never
// changes. Index bits: b3 intensity, b2 red, b1 green, b0 blue, on the levels 00, 55, AA, FF; index 6
// is brown, not dark yellow.
inline constexpr std::array<std::uint32_t, 16> defaultPalette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A key event in the PC keyboard BIOS convention.
struct KeyEvent {
    std::uint8_t charCode = 0;
    std::uint8_t scanCode = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct PolledEvent {
    enum class Kind : std::uint8_t { nothing, key, quit };  // quit: window closed or a stop signal
    Kind kind = Kind::nothing;
    KeyEvent key;
};

// Display -----------------------------------------------------------------------------------
// Opens the 640×480 surface of 16 indexed colours; false when no display can provide it.
bool openDisplay();
// Back to the display state found at start-up; harmless when nothing is open.
void closeDisplay();

// Keyboard ----------------------------------------------------------------------------------
// Takes the next waiting key event, if any, without waiting for one. `pixels` is the picture
// (640×480 colour indices, row by row); `pictureChanged` says whether it changed since the
// previous call. The platform presents from here, and may block briefly when polls come back to
// back with nothing changed (the program is waiting for a key).
PolledEvent takeKeyEvent(const std::uint8_t* pixels, bool pictureChanged);
// The rule every platform uses to tell that a wait has begun: a poll with nothing changed follows a
// poll that found no key.
constexpr bool waitBegins(bool pictureChanged, bool previousPollFoundNothing) {
    return !pictureChanged && previousPollFoundNothing;
}
// Called after each line is drawn. Returns at once unless the user asked to watch the drawing
// (then it paces the lines and presents as it goes). False when the user asked to quit.
bool continueAfterLine(const std::uint8_t* pixels);
// For the end-of-run prompt: drop every waiting key, then wait for one key, not echoed. Uses the
// window when one is open, else the terminal.
void discardWaitingKeys();
void waitForOneKey();

// Console -----------------------------------------------------------------------------------
bool standardInputIsConsole();
bool standardOutputIsConsole();
// The next byte of standard input, or nothing at its end or when the user asked to quit (the
// window closed, a stop signal). When no byte is there yet it waits for one, and meanwhile serves
// the window as takeKeyEvent does: `pixels` and `pictureChanged` as there, the picture on the
// screen at once when the wait begins.
std::optional<std::uint8_t> readStandardInputByte(const std::uint8_t* pixels, bool pictureChanged);
// Writes bytes to standard output; bytes that cannot be written are lost.
void writeStandardOutput(const std::uint8_t* bytes, std::size_t count);
void ringBell();

// Host --------------------------------------------------------------------------------------
struct HostVersion {
    int major = 0;
    int minor = 0;
};
HostVersion hostVersion();
// The bytes of memory the host can give the program's data area.
std::size_t memoryForDataArea();
// The environment entries ("NAME=value"), in order.
std::vector<std::string> environmentEntries();

}  // namespace platform
