// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The real kestrel4 as a child process: a pseudo-terminal as its standard input and output (or a
// pipe, a file, /dev/null or nothing in their place), a pipe for its standard error, and every wait
// bounded so that a test never hangs.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace window_testing {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Where a standard descriptor of the child leads. The pseudo-terminal stays its controlling
// terminal whatever these say. A pipe's other end stays with the test; file: standard input only,
// opened from LaunchSettings::inputFile; unreadPipe: standard output only, a pipe of one page
// (4,096 bytes) that the test never reads, so that a write waits once the page is taken.
enum class Stream { terminal, pipe, file, null, closed, unreadPipe };

struct LaunchSettings {
    std::vector<std::string> arguments;      // after the program name
    std::filesystem::path workingDirectory;  // empty: the test's own
    std::string display;                     // empty: none (DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER unset)
    Stream input = Stream::terminal;
    Stream output = Stream::terminal;
    std::filesystem::path inputFile;       // for Stream::file
    bool nonBlockingInput = false;         // O_NONBLOCK on the input pipe, as some launchers leave it
    std::vector<std::string> environment;  // "NAME=value" entries added to the test's own
    std::vector<std::string> launcher;     // a command that runs kestrel4 in its own process (setarch)
    bool unprivileged = false;             // run as nobody when the test runs as root
};

// The terminal settings that a program may change and must give back.
struct TerminalModes {
    tcflag_t input = 0, output = 0, control = 0, local = 0;
    std::vector<cc_t> controlCharacters;
    friend bool operator==(const TerminalModes&, const TerminalModes&) = default;
};

class KestrelProcess {
public:
    KestrelProcess() = default;
    KestrelProcess(const KestrelProcess&) = delete;
    KestrelProcess& operator=(const KestrelProcess&) = delete;
    ~KestrelProcess();  // kills a child still running, closes the descriptors

    // Starts `program`; false with `error()` set when the pseudo-terminal or the fork fails.
    bool start(const std::string& program, const LaunchSettings& settings);

    pid_t pid() const { return child; }
    bool running();
    // The exit status once the child has ended within `timeout`; nothing if it is still running.
    std::optional<int> waitForExit(Seconds timeout);
    void sendSignal(int signal) const;
    // Bytes typed into the terminal, as a user at the keyboard would.
    void type(const std::string& bytes) const;
    // Bytes into the input pipe of Stream::pipe; `closeInput` is the end of that input.
    void writeInput(const std::string& bytes) const;
    void closeInput();
    // How far the child (and whoever shares the file with it) has read the file of Stream::file.
    off_t inputOffset() const;
    // Closes the terminal's controlling side, as a terminal window that goes away does: the child
    // is sent SIGHUP, and the terminal's settings can no longer be read.
    void closeTerminal();
    bool terminalOpen() const { return terminal >= 0; }
    TerminalModes terminalModes() const;
    const TerminalModes& modesAtStart() const { return startModes; }

    // Everything the child wrote so far; reading also keeps its writes from ever blocking.
    const std::string& terminalOutput();
    const std::string& errorOutput();
    // What the child wrote into the pipe of Stream::pipe until `closeOutputPipe`, which makes every
    // later write of the child fail with EPIPE.
    const std::string& pipedOutput();
    void closeOutputPipe();
    // Waits until the terminal output contains `text`; false after `timeout` or the child's end.
    bool waitForTerminalText(const std::string& text, Seconds timeout);

    // Whether the child's main thread is asleep, as opposed to running or waiting for a processor,
    // and how often it has gone to sleep of its own accord so far, from /proc; nothing once it
    // has ended.
    struct Scheduling {
        bool asleep = false;
        long voluntarySwitches = 0;
    };
    std::optional<Scheduling> scheduling() const;
    // Whether `signal` was sent to the child and not yet delivered (or taken from its mask), from
    // /proc; false once it has ended.
    bool signalPending(int signal) const;
    const std::string& error() const { return failure; }

private:
    void drain();
    void reap(int status);

    pid_t child = -1;
    int terminal = -1;        // the pseudo-terminal's controlling side
    int terminalDevice = -1;  // its device side, kept open to read the settings after the child ends
    int errorPipe = -1;
    int outputPipe = -1;  // the reading end, for Stream::pipe
    int unreadPipe = -1;  // the reading end, for Stream::unreadPipe
    int inputPipe = -1;   // the writing end, for Stream::pipe
    int inputFile = -1;   // for Stream::file
    std::optional<int> exitStatus;
    TerminalModes startModes;
    std::string written, writtenToError, writtenToPipe, failure;
};

// Polls `condition` every few milliseconds until it holds or `timeout` passes.
template <class Condition>
bool waitUntil(Condition&& condition, Seconds timeout) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    while (true) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace window_testing
