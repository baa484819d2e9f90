// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4.exe: the program's entry on Windows, with the options of kestrel4 on Linux. Its
// arguments come in UTF-8 and its standard streams are bytes, as there.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop/console.h"
#include "platform/desktop/window_start.h"
#include "platform/win32/win32_platform.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    desktop::useBinaryStandardStreams();
    const std::vector<std::string> words = desktop::commandLineArguments(argc, argv);
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    desktop::WindowStart start = desktop::startWindowProgram(arguments);
    if (start.exitCode) return *start.exitCode;
    win32platform::configure(start.options, std::move(start.recordingFile));
    return runtime::runProgram();
}
