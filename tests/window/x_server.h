// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// An X server of a test's own, on a display that Xvfb picks itself, for the tests that kill it
// (the suite's shared server must outlive them) and for those that need a screen of another size
// or another window manager.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace window_testing {

class XServerProcess {
public:
    XServerProcess() = default;
    XServerProcess(const XServerProcess&) = delete;
    XServerProcess& operator=(const XServerProcess&) = delete;
    ~XServerProcess();  // stops a server still running

    // Starts Xvfb with a screen of `size` ("WIDTHxHEIGHT") and waits until it takes connections;
    // false with `error()` set when it does not.
    bool start(const std::string& size = "1600x1200");
    // Starts openbox on the server and waits until it manages windows; false with `error()` set.
    bool startWindowManager();
    // ":N" once started, else empty.
    const std::string& display() const { return name; }
    // Sends `signal` and returns at once (SIGSTOP, SIGCONT).
    void signal(int signal) const;
    // Sends `signal` and waits for the server's end; leaves no socket file behind.
    void kill(int signal);
    const std::string& error() const { return failure; }

private:
    pid_t server = -1;
    pid_t windowManager = -1;
    int number = -1;
    std::optional<ino_t> socket;  // the inode of its socket file, /tmp/.X11-unix/XN
    std::string name, failure;
};

}  // namespace window_testing
