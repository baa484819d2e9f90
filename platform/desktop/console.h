// The terminal side of kestrel4: standard input and output, the bell, the environment, and the
// end-of-run key wait when no window is open. No SDL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// A closed pipe on standard output must lose the text, never end the program.
void ignoreBrokenPipes();
// Opens /dev/null on standard input, output or error where the program was started without
// them: else the next descriptor opened, the X server's connection, would take that number, and
// the program would read its keys from the server or write its text into the server's stream.
void fillClosedStandardDescriptors();

inline constexpr int standardInputDescriptor = 0;

bool standardInputIsTerminal();
bool standardOutputIsTerminal();

// One look at standard input, which never blocks: its next byte when one is there, its end, or
// nothing yet. One byte per look: the bytes never polled stay in the input for its next reader.
struct InputLook {
    bool decided = false;              // false: no byte yet, and not the end (a slow writer)
    std::optional<std::uint8_t> byte;  // when decided: the byte, or nothing at the end
};
InputLook lookAtStandardInput();
// Sleeps until standard input has a byte or its end, or a signal arrives.
void waitForStandardInput();
// All of the bytes, or as many as standard output takes before it fails.
void writeStandardOutput(const std::uint8_t* bytes, std::size_t count);
// Writes one line to standard error, printable: whatever it quotes reaches the terminal as text.
void writeDiagnostic(const std::string& line);
// Rings the terminal's bell; false when there is no terminal to ring.
bool ringTerminalBell();

// The end-of-run wait on the terminal: drop what was typed, then one key in raw mode, not echoed,
// with Ctrl+C an ordinary key. The terminal is restored on return, also when SIGINT, SIGTERM or
// SIGHUP ends the wait early.
void discardTerminalKeys();
void waitForTerminalKey();

std::vector<std::string> environmentEntries();

}  // namespace desktop
