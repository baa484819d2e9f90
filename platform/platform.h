// The one contract between the core and the outside world: display, keyboard, console, host.
// Two implementations exist, chosen at link time: platform/sdl (the real window and terminal)
// and platform/headless (in memory, for tests). Nothing here calls back into the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr int surfaceWidth = 640;
inline constexpr int surfaceHeight = 480;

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
// The next byte of standard input, or nothing at its end.
std::optional<std::uint8_t> readStandardInputByte();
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
