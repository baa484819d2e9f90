// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Standard input and output on POSIX descriptors, the stop signals, and the terminal's raw-mode
// key wait.
#include "platform/desktop/console.h"
#include "platform/desktop/stop_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "platform/desktop/output_file.h"
#include "platform/desktop/printable.h"
#include "platform/desktop/release_stack.h"

extern char** environ;

namespace desktop {
namespace {

constexpr int inputDescriptor = standardInputDescriptor;
constexpr int outputDescriptor = standardOutputDescriptor;
constexpr int errorDescriptor = 2;
constexpr int stopCheckMilliseconds = 100;  // how soon a stop signal taken by another thread is seen
// A writable pipe takes this many bytes in one write without blocking.
constexpr std::size_t writeThatCannotBlock = PIPE_BUF;

volatile std::sig_atomic_t stopAsked = 0;
volatile std::sig_atomic_t endingAtOnce = 0;
volatile std::sig_atomic_t terminalRaw = 0;  // 1 while the terminal holds the raw settings
termios terminalAsFound{};                   // while the terminal is raw: the settings to give back
termios terminalRawSettings{};               // and the raw ones, to take again after a stop

void giveTheTerminalBack() {
    if (terminalRaw) ::tcsetattr(inputDescriptor, TCSANOW, &terminalAsFound);
}

// The first stop signal asks for the end in order; a second one, or any once the end has begun,
// ends the process at once with the run's exit code, the terminal given back: the end may be held
// by a reader of standard output that reads nothing, or by an X server that no longer answers.
void onStopSignal(int) {
    if (stopAsked || endingAtOnce) {
        giveTheTerminalBack();
        removeUnkeptFilesNow();
        ::_exit(0);
    }
    stopAsked = 1;
}

// A signal that would end the process: the terminal back first, and no new file left beside the
// one it would have replaced, then the signal's own end (its default action, a core dump
// included, from the handler's SA_RESETHAND).
void onFatalSignal(int signal) {
    giveTheTerminalBack();
    removeUnkeptFilesNow();
    ::raise(signal);
}

// Whether this process may change the terminal's settings: it is in the terminal's foreground,
// or the terminal is not its controlling terminal, where no job control applies. From the
// background it would change them under the job that has the terminal now.
bool terminalIsOurs() {
    const pid_t foreground = ::tcgetpgrp(inputDescriptor);
    return foreground == ::getpgrp() || (foreground < 0 && errno == ENOTTY);
}

// Stops the process by the signal's default action, and returns once SIGCONT continues it.
void stopByDefault(int signal) {
    struct sigaction byDefault {
    }, ours{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, &ours);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::raise(signal);                             // waits, blocked while this handler runs
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);  // and stops the process here
    ::sigprocmask(SIG_BLOCK, &only, nullptr);
    ::sigaction(signal, &ours, nullptr);
}

// A stop while the terminal is raw (kill -TSTP; TTIN or TTOU in the background): the terminal back
// first, so that the shell is usable while the process is stopped; then the stop; on SIGCONT the
// raw settings again once the terminal is the process's own.
void onSuspendSignal(int signal) {
    const int savedError = errno;
    if (terminalIsOurs()) giveTheTerminalBack();
    stopByDefault(signal);
    if (terminalRaw && terminalIsOurs()) ::tcsetattr(inputDescriptor, TCSANOW, &terminalRawSettings);
    errno = savedError;
}

// As many bytes as `descriptor` takes now, all of them when it fails (what it refuses is lost),
// 0 when it takes none yet. It never blocks, so that a wait for it can watch the stop request and
// the window too.
std::size_t offerTo(int descriptor, const std::uint8_t* bytes, std::size_t count) {
    pollfd ready{descriptor, POLLOUT, 0};
    const int result = ::poll(&ready, 1, 0);
    if (result == 0 || (result < 0 && errno == EINTR)) return 0;
    if (result < 0 || (ready.revents & POLLNVAL) != 0) return count;
    const ssize_t written = ::write(descriptor, bytes, std::min(count, writeThatCannotBlock));
    if (written > 0) return static_cast<std::size_t>(written);
    if (written < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return count;
}

void waitToWrite(int descriptor) {
    pollfd ready{descriptor, POLLOUT, 0};
    ::poll(&ready, 1, stopCheckMilliseconds);
}

// All bytes to a descriptor. A write that has to wait gives up on the stop request: the rest is
// lost, and the run goes on to its end.
void writeAll(int descriptor, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const std::size_t taken = offerTo(descriptor, bytes, count);
        bytes += taken;
        count -= taken;
        if (taken > 0) continue;
        if (stopAsked) return;
        waitToWrite(descriptor);
    }
}

// Every signal whose default action ends the process, but the stop signals, which end the wait,
// and SIGXFSZ, which is ignored. SIGPIPE is taken only where it is not ignored: the window ignores
// it, the headless program ends by it.
std::vector<int> fatalSignals() {
    std::vector<int> signals{SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
                             SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

// Which signals a catcher may take: a signal that the user ignores stays ignored, and one that
// has a handler of its own (a sanitizer's, say) keeps it where only the default gives way.
enum class Takes { unlessIgnored, onlyTheDefault };

struct Catcher {
    void (*handler)(int);
    int flags = 0;
    bool holdsTheOthers = false;  // the signals it catches are blocked while the handler runs
};

// Installs `catcher` for each signal it may take, and the action found for `releases` to give back.
void catchSignals(const std::vector<int>& signals, const Catcher& catcher, Takes takes, ReleaseStack& releases) {
    struct sigaction action {};
    action.sa_handler = catcher.handler;
    action.sa_flags = catcher.flags;
    sigemptyset(&action.sa_mask);
    if (catcher.holdsTheOthers)
        for (const int held : signals) sigaddset(&action.sa_mask, held);
    for (const int signal : signals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0) continue;
        if (previous.sa_handler == SIG_IGN || (takes == Takes::onlyTheDefault && previous.sa_handler != SIG_DFL))
            continue;
        if (::sigaction(signal, &action, nullptr) != 0) continue;
        releases.add([signal, previous] { ::sigaction(signal, &previous, nullptr); });
    }
}

// The raise in the handler takes the default action at once.
void endCleanlyOnFatalSignals(ReleaseStack& releases) {
    catchSignals(fatalSignals(), {onFatalSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER)}, Takes::onlyTheDefault,
                 releases);
}

// The handler's own tcsetattr from the background would raise SIGTTOU: held back, it is allowed.
void giveTheTerminalBackWhileStopped(ReleaseStack& releases) {
    catchSignals({SIGTSTP, SIGTTIN, SIGTTOU}, {onSuspendSignal, 0, true}, Takes::onlyTheDefault, releases);
}

// A write beyond the file size limit (ulimit -f) then fails with EFBIG, which each writer reports
// as it does a full disk, instead of ending the process in the middle of a file.
void ignoreTheFileSizeLimitSignal(ReleaseStack& releases) {
    catchSignals({SIGXFSZ}, {SIG_IGN}, Takes::onlyTheDefault, releases);
}

void enterRawMode(ReleaseStack& releases) {
    termios saved{};
    if (::tcgetattr(inputDescriptor, &saved) != 0) return;
    terminalAsFound = saved;
    endCleanlyOnFatalSignals(releases);
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminalRawSettings = raw;
    giveTheTerminalBackWhileStopped(releases);
    if (::tcsetattr(inputDescriptor, TCSANOW, &raw) != 0) return;
    terminalRaw = 1;
    releases.add([saved] {
        terminalRaw = 0;
        ::tcsetattr(inputDescriptor, TCSANOW, &saved);
    });
}

// One key: everything that one read brings, so that the rest of an escape sequence does not
// reach the shell after the program.
void readOneKey() {
    while (!stopAsked) {
        pollfd ready{inputDescriptor, POLLIN, 0};
        const int result = ::poll(&ready, 1, stopCheckMilliseconds);
        if (result < 0 && errno != EINTR) return;
        if (result <= 0) continue;
        std::array<std::uint8_t, 64> key{};
        const ssize_t got = ::read(inputDescriptor, key.data(), key.size());
        if (got >= 0 || errno != EINTR) return;
    }
}

}  // namespace

// SIGINT, SIGTERM and SIGHUP (the terminal going away); no SA_RESTART: a blocked poll returns at once.
void catchStopSignals(ReleaseStack& releases) {
    stopAsked = 0;
    endingAtOnce = 0;
    catchSignals({stopSignals.begin(), stopSignals.end()}, {onStopSignal}, Takes::unlessIgnored, releases);
    endCleanlyOnFatalSignals(releases);
    ignoreTheFileSizeLimitSignal(releases);
}

void endCleanlyOnEverySignal(ReleaseStack& releases) {
    catchSignals({stopSignals.begin(), stopSignals.end()}, {onFatalSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER)},
                 Takes::unlessIgnored, releases);
    endCleanlyOnFatalSignals(releases);
    ignoreTheFileSizeLimitSignal(releases);
}

bool stopRequested() { return stopAsked != 0; }

void endAtOnceOnTheNextStop() { endingAtOnce = 1; }

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void fillClosedStandardDescriptors() {
    for (const int descriptor : {inputDescriptor, outputDescriptor, errorDescriptor}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        ::open("/dev/null", O_RDWR);  // the lowest free number, this one: the lower ones are open by now
    }
}

bool standardInputIsTerminal() { return ::isatty(inputDescriptor) == 1; }

bool standardOutputIsTerminal() { return ::isatty(outputDescriptor) == 1; }

// Only readability or the end decides: a non-blocking input answers EAGAIN until its writer
// writes, and that is no end. A read of 0 is the end, and so is any other error.
InputLook lookAtStandardInput() {
    pollfd ready{inputDescriptor, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return {};  // nothing yet, or a signal first
    std::uint8_t byte = 0;
    const ssize_t got = ::read(inputDescriptor, &byte, 1);
    if (got == 1) return {true, byte};
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return {};
    return {true, std::nullopt};
}

void waitForStandardInput() {
    pollfd ready{inputDescriptor, POLLIN, 0};
    ::poll(&ready, 1, stopCheckMilliseconds);
}

std::size_t offerToStandardOutput(const std::uint8_t* bytes, std::size_t count) {
    return offerTo(outputDescriptor, bytes, count);
}

void writeStandardOutput(const std::uint8_t* bytes, std::size_t count) { writeAll(outputDescriptor, bytes, count); }

void writeDiagnostic(const std::string& line) {
    const std::string text = printable(line) + "\n";
    writeAll(errorDescriptor, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool ringTerminalBell() {
    static constexpr std::uint8_t bell[] = {7};
    if (::isatty(errorDescriptor) == 1) {
        writeAll(errorDescriptor, bell, sizeof bell);
        return true;
    }
    const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return false;
    writeAll(terminal, bell, sizeof bell);
    ::close(terminal);
    return true;
}

void discardTerminalKeys() { ::tcflush(inputDescriptor, TCIFLUSH); }

void waitForTerminalKey() {
    ReleaseStack releases;
    enterRawMode(releases);
    readOneKey();
}

std::vector<std::string> environmentEntries() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void useBinaryStandardStreams() {}

}  // namespace desktop
