// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Xvfb as a child of the test: it chooses a free display and names it through -displayfd, so two
// suites on one machine never race for a number.
#include "tests/window/x_server.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "tests/window/kestrel_process.h"

extern char** environ;

namespace window_testing {
namespace {

using namespace std::chrono_literals;

constexpr int startTimeoutMilliseconds = 10'000;

// The display number that the server writes once it takes connections, or -1.
int readDisplayNumber(int descriptor) {
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd ready{descriptor, POLLIN, 0};
        if (::poll(&ready, 1, startTimeoutMilliseconds) <= 0) return -1;
        char buffer[16];
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count <= 0) return -1;  // the server ended before it was ready
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return std::atoi(text.c_str());
}

std::filesystem::path socketOf(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

// The server's listening socket, to tell it from one that another server makes later.
std::optional<ino_t> socketIdentity(int number) {
    struct stat status {};
    if (::stat(socketOf(number).c_str(), &status) != 0) return std::nullopt;
    return status.st_ino;
}

// Starts `arguments` quietly, with the parent's environment but for DISPLAY when `display` names
// one; 0, or the error number.
int spawnQuietly(std::vector<std::string> arguments, const std::string& display, pid_t& child) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int quiet : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, quiet, "/dev/null", O_RDWR, 0);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (display.empty() || !std::string_view(*entry).starts_with("DISPLAY=")) environment.emplace_back(*entry);
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) child = -1;
    return spawned;
}

// A window manager that follows the desktop conventions names its check window on the root.
bool windowManagerRunning(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) return false;
    const Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = check != None &&
                       XGetWindowProperty(connection, DefaultRootWindow(connection), check, 0, 1, False,
                                          AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data) XFree(data);
    XCloseDisplay(connection);
    return named;
}

void stopChild(pid_t& child, int signal) {
    if (child <= 0) return;
    ::kill(child, signal);
    int status = 0;
    if (!waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 5s)) {
        ::kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    child = -1;
}

}  // namespace

XServerProcess::~XServerProcess() {
    if (server > 0) kill(SIGTERM);
}

bool XServerProcess::start(const std::string& size) {
    // The writing end stays open across the exec: the server writes its display number there.
    int ends[2];
    if (pipe(ends) != 0) {
        failure = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    const int spawned = spawnQuietly({"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", size + "x24", "-r",
                                      "-noreset", "-nolisten", "tcp"},
                                     "", server);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        server = -1;
        failure = std::string("Xvfb: ") + std::strerror(spawned);
        return false;
    }
    number = readDisplayNumber(ends[0]);
    close(ends[0]);
    if (number < 0) {
        kill(SIGKILL);
        failure = "Xvfb named no display within " + std::to_string(startTimeoutMilliseconds / 1000) + " s";
        return false;
    }
    name = std::string(":").append(std::to_string(number));
    socket = socketIdentity(number);
    return true;
}

void XServerProcess::signal(int signal) const {
    if (server > 0) ::kill(server, signal);
}

bool XServerProcess::startWindowManager() {
    if (const int spawned = spawnQuietly({"openbox"}, name, windowManager); spawned != 0) {
        failure = std::string("openbox: ") + std::strerror(spawned);
        return false;
    }
    if (!waitUntil([&] { return windowManagerRunning(name); }, 10s)) {
        stopChild(windowManager, SIGKILL);
        failure = "openbox did not take the screen within 10 s";
        return false;
    }
    return true;
}

void XServerProcess::kill(int signal) {
    if (server <= 0) return;
    ::kill(server, SIGCONT);  // a stopped server would take the signal only when it goes on
    stopChild(windowManager, SIGTERM);
    stopChild(server, signal);
    // A server killed outright leaves its socket file behind.
    if (socket && socketIdentity(number) == socket) {
        std::error_code ignored;
        std::filesystem::remove(socketOf(number), ignored);
    }
}

}  // namespace window_testing
