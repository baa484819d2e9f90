// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Starting kestrel4 on a pseudo-terminal of its own, and watching it until it ends.
#include "tests/window/kestrel_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

namespace window_testing {
namespace {

// Leaves -1 behind, so a member already closed by closeInput, closeTerminal or closeOutputPipe is
// passed over by the destructor; the old number could by then belong to another open file.
void closeIfOpen(int& descriptor) {
    if (descriptor >= 0) close(descriptor);
    descriptor = -1;
}

// Expects a non-blocking descriptor: the loop ends only when read gives 0 or -1, so on a blocking
// one it would wait for the child to write again. A descriptor of -1 adds nothing, which lets
// drain name pipes that this run does not have.
void appendAvailable(int descriptor, std::string& into) {
    if (descriptor < 0) return;
    char buffer[4096];
    while (true) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count <= 0) return;  // nothing more now, the end, or the child gone (EIO)
        into.append(buffer, static_cast<std::size_t>(count));
    }
}

void makeNonBlocking(int descriptor) { fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK); }

// The child's environment: the parent's, less the names given.
std::vector<std::string> environmentWithout(const std::vector<std::string_view>& names) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        // Whole names are compared, so removing DISPLAY leaves WAYLAND_DISPLAY in place.
        if (std::find(names.begin(), names.end(), name) == names.end()) entries.emplace_back(text);
    }
    return entries;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// closing null is how execve finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

void closeOnExec(int descriptor) { fcntl(descriptor, F_SETFD, FD_CLOEXEC); }

// The child's descriptors: the pseudo-terminal's device side, what its standard input and output
// lead to instead (-1: the terminal), the writing end of its error pipe.
struct ChildStreams {
    int device = -1;
    int errorWriter = -1;
    int input = -1;
    int output = -1;
    bool inputClosed = false;
    bool outputClosed = false;
    bool unprivileged = false;
};

constexpr uid_t nobody = 65534;

// In the child, between fork and exec: only async-signal-safe calls, then exec or _exit.
[[noreturn]] void becomeKestrel(char* const* argv, char* const* envp, const char* directory,
                                const ChildStreams& streams) {
    // Only a session leader without a controlling terminal can take one with TIOCSCTTY, so setsid
    // comes first. The terminal can then turn a typed Ctrl+C into SIGINT for the child.
    setsid();
    ioctl(streams.device, TIOCSCTTY, 0);
    // Copies made by dup2 do not inherit close-on-exec, so the standard descriptors survive the
    // exec while the originals, marked so by start, close by themselves.
    dup2(streams.input >= 0 ? streams.input : streams.device, STDIN_FILENO);
    dup2(streams.output >= 0 ? streams.output : streams.device, STDOUT_FILENO);
    dup2(streams.errorWriter, STDERR_FILENO);
    if (streams.inputClosed) close(STDIN_FILENO);
    if (streams.outputClosed) close(STDOUT_FILENO);
    // An ignored signal stays ignored across exec, so the default has to be put back here.
    signal(SIGPIPE, SIG_DFL);  // the test ignores it for its own writes into the input pipe
    // Done while still privileged, since the directory may be closed to nobody (mkdtemp makes it
    // mode 700). A relative argv[0] such as ./kestrel4 is looked up from here.
    if (*directory && chdir(directory) != 0) _exit(126);
    // The groups go before the user: after setuid the process no longer has the right to change
    // them. When the test does not run as root, this step is skipped and the child keeps the
    // test's user.
    if (streams.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
        _exit(125);
    // No PATH search takes place, so argv[0] must be a path, the launcher's too when there is one.
    // Exit codes 125, 126 and 127 tell a failed change of user, chdir or exec apart.
    execve(argv[0], argv, envp);
    _exit(127);
}

// A descriptor that the test opens for the child's standard input: -1 for the terminal or nothing.
int openInputFor(const LaunchSettings& settings, std::string& failure) {
    const char* path = settings.input == Stream::file   ? settings.inputFile.c_str()
                       : settings.input == Stream::null ? "/dev/null"
                                                        : nullptr;
    // Also -1, but with `failure` left empty: start tells an error from "no file needed" by the
    // text, not by the descriptor.
    if (!path) return -1;
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) failure = std::string(path) + ": " + std::strerror(errno);
    return descriptor;
}

}  // namespace

// Calling running() first reaps a child that has already ended, so SIGKILL goes only to one not
// yet waited for. The waitpid after it blocks until the child is gone and leaves no zombie.
KestrelProcess::~KestrelProcess() {
    if (running()) {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
    closeIfOpen(terminal);
    closeIfOpen(terminalDevice);
    closeIfOpen(errorPipe);
    closeIfOpen(outputPipe);
    closeIfOpen(unreadPipe);
    closeIfOpen(inputPipe);
    closeIfOpen(inputFile);
}

bool KestrelProcess::start(const std::string& program, const LaunchSettings& settings) {
    if (settings.output == Stream::file || settings.input == Stream::unreadPipe) {
        failure = "a file is for standard input only, an unread pipe for standard output";
        return false;
    }
    if (openpty(&terminal, &terminalDevice, nullptr, nullptr, nullptr) != 0) {
        failure = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    // Output processing off, so that the bytes read back are the bytes the program wrote.
    termios modes{};
    tcgetattr(terminalDevice, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(terminalDevice, TCSANOW, &modes);
    // Taken after OPOST is cleared, so that the comparison at the end of a run does not count the
    // test's own change.
    startModes = terminalModes();

    int errorEnds[2];
    if (pipe2(errorEnds, O_CLOEXEC) != 0) {
        failure = std::string("pipe2: ") + std::strerror(errno);
        return false;
    }
    int outputEnds[2] = {-1, -1};
    int inputEnds[2] = {-1, -1};
    int outputNull = -1;
    const bool outputPiped = settings.output == Stream::pipe || settings.output == Stream::unreadPipe;
    // The chain stops at its first failure, which leaves errno for the message below. Pipes not
    // asked for keep their ends at -1, and the later code takes that to mean "absent".
    const bool pipesMade = (!outputPiped || pipe2(outputEnds, O_CLOEXEC) == 0) &&
                           (settings.output != Stream::unreadPipe || fcntl(outputEnds[1], F_SETPIPE_SZ, 4096) >= 0) &&
                           (settings.input != Stream::pipe || pipe2(inputEnds, O_CLOEXEC) == 0);
    if (!pipesMade) failure = std::string("pipe2: ") + std::strerror(errno);
    if (pipesMade && settings.output == Stream::null && (outputNull = open("/dev/null", O_WRONLY | O_CLOEXEC)) < 0)
        failure = std::string("/dev/null: ") + std::strerror(errno);
    inputFile = pipesMade && failure.empty() ? openInputFor(settings, failure) : -1;
    if (!failure.empty()) {
        for (int end :
             {errorEnds[0], errorEnds[1], outputEnds[0], outputEnds[1], inputEnds[0], inputEnds[1], outputNull})
            closeIfOpen(end);
        return false;
    }
    // The file status flags belong to the pipe's open file, which the child shares.
    if (settings.nonBlockingInput && inputEnds[0] >= 0) makeNonBlocking(inputEnds[0]);
    std::signal(SIGPIPE, SIG_IGN);  // a write into the input of a child that has ended fails, no more
    const ChildStreams streams{terminalDevice,
                               errorEnds[1],
                               inputEnds[0] >= 0 ? inputEnds[0] : inputFile,
                               outputEnds[1] >= 0 ? outputEnds[1] : outputNull,
                               settings.input == Stream::closed,
                               settings.output == Stream::closed,
                               settings.unprivileged};
    // The launcher comes first: launcher {L}, program P and arguments {--scale, 1} give L P
    // --scale 1.
    std::vector<std::string> arguments = settings.launcher;
    arguments.push_back(program);
    arguments.insert(arguments.end(), settings.arguments.begin(), settings.arguments.end());
    std::vector<std::string_view> removed{"NO87", "DISPLAY"};  // the headless reference runs have no NO87
    if (settings.display.empty()) removed.insert(removed.end(), {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    std::vector<std::string> environment = environmentWithout(removed);
    if (!settings.display.empty()) environment.push_back("DISPLAY=" + settings.display);
    environment.insert(environment.end(), settings.environment.begin(), settings.environment.end());
    // All that allocates is built before the fork, because the child may make only
    // async-signal-safe calls. The strings must not change from here on.
    const std::vector<char*> argv = pointersTo(arguments);
    const std::vector<char*> envp = pointersTo(environment);
    const std::string directory = settings.workingDirectory.string();
    closeOnExec(terminal);
    closeOnExec(terminalDevice);

    child = fork();
    if (child < 0) {
        failure = std::string("fork: ") + std::strerror(errno);
        for (int end :
             {errorEnds[0], errorEnds[1], outputEnds[0], outputEnds[1], inputEnds[0], inputEnds[1], outputNull})
            closeIfOpen(end);
        return false;
    }
    if (child == 0) becomeKestrel(argv.data(), envp.data(), directory.c_str(), streams);
    // The parent gives up its copies of the child's ends. With a writing end still open here the
    // readers would never see the end of the output, and with the input's reading end open a write
    // after the child's end would not fail.
    close(errorEnds[1]);
    closeIfOpen(outputEnds[1]);
    closeIfOpen(inputEnds[0]);
    closeIfOpen(outputNull);
    errorPipe = errorEnds[0];
    (settings.output == Stream::unreadPipe ? unreadPipe : outputPipe) = outputEnds[0];
    inputPipe = inputEnds[1];
    makeNonBlocking(terminal);
    makeNonBlocking(errorPipe);
    if (outputPipe >= 0) makeNonBlocking(outputPipe);
    return true;
}

// Keeps the raw wait status, to be read with WIFEXITED and the like. Once it is set, running() no
// longer calls waitpid, and the drain collects the child's last words.
void KestrelProcess::reap(int status) {
    exitStatus = status;
    drain();
}

bool KestrelProcess::running() {
    if (child < 0 || exitStatus) return false;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
        reap(status);
        return false;
    }
    return true;
}

// Drains at every poll, since a child blocked on a full pipe or terminal would never end. A
// timeout of zero still checks once, so it serves to fetch the status of a child that has ended.
std::optional<int> KestrelProcess::waitForExit(Seconds timeout) {
    waitUntil(
        [&] {
            drain();
            return !running();
        },
        timeout);
    return exitStatus;
}

void KestrelProcess::sendSignal(int signal) const {
    // With no child the pid is -1, and kill would take that as every process the test may signal.
    if (child > 0) kill(child, signal);
}

void KestrelProcess::type(const std::string& bytes) const {
    if (write(terminal, bytes.data(), bytes.size()) < 0) return;  // the child gone: nothing to type into
}

void KestrelProcess::writeInput(const std::string& bytes) const {
    if (write(inputPipe, bytes.data(), bytes.size()) < 0) return;  // the child gone: nobody reads it
}

void KestrelProcess::closeInput() { closeIfOpen(inputPipe); }

// The child's standard input is a duplicate of this descriptor and shares its offset; moving by 0
// only reads it.
off_t KestrelProcess::inputOffset() const { return lseek(inputFile, 0, SEEK_CUR); }

void KestrelProcess::closeTerminal() {
    // Output not yet read is lost once this side closes.
    drain();
    closeIfOpen(terminal);
}

TerminalModes KestrelProcess::terminalModes() const {
    termios modes{};
    tcgetattr(terminalDevice, &modes);
    return {modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag,
            std::vector<cc_t>(std::begin(modes.c_cc), std::end(modes.c_cc))};
}

// The unread pipe is left out on purpose: its page has to fill for the child's write to wait.
void KestrelProcess::drain() {
    appendAvailable(terminal, written);
    appendAvailable(errorPipe, writtenToError);
    appendAvailable(outputPipe, writtenToPipe);
}

const std::string& KestrelProcess::terminalOutput() {
    drain();
    return written;
}

const std::string& KestrelProcess::errorOutput() {
    drain();
    return writtenToError;
}

const std::string& KestrelProcess::pipedOutput() {
    drain();
    return writtenToPipe;
}

void KestrelProcess::closeOutputPipe() {
    drain();
    closeIfOpen(outputPipe);
}

// The wait also ends when the child does, and running() may drain its last output after the
// search, so the text is looked for once more.
bool KestrelProcess::waitForTerminalText(const std::string& text, Seconds timeout) {
    return waitUntil([&] { return terminalOutput().find(text) != std::string::npos || !running(); }, timeout) &&
           written.find(text) != std::string::npos;
}

std::optional<KestrelProcess::Scheduling> KestrelProcess::scheduling() const {
    const std::string process = "/proc/" + std::to_string(child);
    std::ifstream stat(process + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t nameEnd = line.rfind(')');  // the state follows the name, which may hold spaces
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return std::nullopt;
    // In "42 (kestrel4) S 1" the last parenthesis is at 12 and the state at 14.
    const char state = line[nameEnd + 2];
    std::ifstream status(process + "/status");
    constexpr std::string_view field = "voluntary_ctxt_switches:";
    for (std::string entry; std::getline(status, entry);)
        if (entry.starts_with(field))
            return Scheduling{state == 'S' || state == 'D', std::stol(entry.substr(field.size()))};
    return std::nullopt;
}

bool KestrelProcess::signalPending(int signal) const {
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    // Signal n is bit n-1 of the hexadecimal mask: SIGTERM, 15, is 0x4000. SigPnd holds what is
    // pending for the thread, ShdPnd for the whole process, where kill puts it.
    const unsigned long long bit = 1ULL << (signal - 1);
    for (std::string entry; std::getline(status, entry);)
        if (entry.starts_with("SigPnd:") || entry.starts_with("ShdPnd:"))
            if (std::stoull(entry.substr(entry.find(':') + 1), nullptr, 16) & bit) return true;
    return false;
}

}  // namespace window_testing
