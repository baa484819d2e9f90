// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4: the program's entry. Its options are about presentation, and where the console is;
// without any, the run is exactly the program's own.
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop/window_start.h"
#include "platform/sdl/sdl_platform.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    desktop::WindowStart start = desktop::startWindowProgram(arguments);
    if (start.exitCode) return *start.exitCode;
    sdlplatform::configure(start.options, std::move(start.recordingFile));
    return runtime::runProgram();
}
