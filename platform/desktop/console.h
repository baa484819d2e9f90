// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The terminal side of kestrel4: standard input and output, the stop signals, the bell, the
// environment, and the end-of-run key wait when no window is open. No SDL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

class ReleaseStack;

// SIGINT, SIGTERM and SIGHUP (stop_signals.h; on Windows Ctrl+C, Ctrl+Break and the console's
// close) end the run in order at any time: the first sets the stop request,
// which every wait and every write that has to wait looks at; the handlers found are given back
// by `releases`. A second stop signal ends the process at once, with exit code 0 and the terminal
// given back, and so does the first one once endAtOnceOnTheNextStop has been called (a teardown
// that may wait on a server that no longer answers). Every other signal whose default action ends
// the process gives the terminal back and removes the files not kept yet (removeUnkeptFilesNow),
// then ends it by that action; SIGXFSZ is ignored, so that a write over the file size limit fails.
void catchStopSignals(ReleaseStack& releases);
// For a program that has no end in order by signal (kestrel4-headless): every signal whose
// default action ends the process, the stop signals too, removes the files not kept yet first;
// SIGXFSZ is ignored.
void endCleanlyOnEverySignal(ReleaseStack& releases);
bool stopRequested();
void endAtOnceOnTheNextStop();

// A closed pipe on standard output must lose the text, never end the program.
void ignoreBrokenPipes();
// Opens /dev/null on standard input, output or error where the program was started without
// them: else the next descriptor opened, the X server's connection, would take that number, and
// the program would read its keys from the server or write its text into the server's stream.
void fillClosedStandardDescriptors();

inline constexpr int standardInputDescriptor = 0;
inline constexpr int standardOutputDescriptor = 1;

bool standardInputIsTerminal();
bool standardOutputIsTerminal();

// One look at standard input, which never blocks: its next byte when one is there, its end, or
// nothing yet. One byte per look: the bytes never polled stay in the input for its next reader.
struct InputLook {
    bool decided = false;              // false: no byte yet, and not the end (a slow writer)
    std::optional<std::uint8_t> byte;  // when decided: the byte, or nothing at the end
};
InputLook lookAtStandardInput();
// Sleeps until standard input has a byte or its end, a signal arrives, or a tenth of a second
// passes (the stop request may have come just before).
void waitForStandardInput();
// One offer to standard output, which never blocks: how many bytes it took, all of them when it
// failed (the rest is lost), 0 when it takes none yet (a full pipe).
std::size_t offerToStandardOutput(const std::uint8_t* bytes, std::size_t count);
// All of the bytes, or as many as standard output takes before it fails or, while it waits for
// a reader, the stop request comes.
void writeStandardOutput(const std::uint8_t* bytes, std::size_t count);
// Writes one line to standard error, printable: whatever it quotes reaches the terminal as text.
void writeDiagnostic(const std::string& line);
// Rings the terminal's bell; false when there is no terminal to ring.
bool ringTerminalBell();

// The end-of-run wait on the terminal: drop what was typed, then one key in raw mode, not echoed,
// with Ctrl+C an ordinary key. The terminal is restored on return, also when the stop request
// ends the wait early, and before a signal ends the process; a stop (SIGTSTP, SIGTTIN, SIGTTOU)
// gives it back while the process is stopped and takes raw mode again on SIGCONT.
void discardTerminalKeys();
void waitForTerminalKey();

std::vector<std::string> environmentEntries();

// The program's arguments after its name, in UTF-8: argv itself on POSIX; on Windows the
// command line's own UTF-16 words, whatever the code page.
std::vector<std::string> commandLineArguments(int argc, char** argv);
// Standard input, output and error as bytes for the C library too: msvcrt's text mode would
// write "\r\n" as "\r\r\n". Nothing to do on POSIX.
void useBinaryStandardStreams();

}  // namespace desktop
