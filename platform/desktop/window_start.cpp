// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4's start before its window, for both entry points.
#include "platform/desktop/window_start.h"

#include <cstdio>
#include <string>

#include "platform/desktop/screenshot.h"

namespace desktop {
namespace {

// Shared by a refused command line, an unusable screenshot folder and a recording file that did
// not open: only the text on standard error tells them apart.
constexpr int wrongUsageExitCode = 2;

void print(std::FILE* stream, const std::string& text) { std::fputs(text.c_str(), stream); }

// Only the exit code is set; the options stay at their defaults and there is no recording file, so
// a caller must look at exitCode first.
WindowStart endingWith(int exitCode) {
    WindowStart start;
    start.exitCode = exitCode;
    return start;
}

}  // namespace

WindowStart startWindowProgram(std::span<const std::string_view> arguments) {
    using Action = CommandLine::Action;
    const CommandLine command = parseCommandLine(arguments);
    switch (command.action) {
    case Action::showHelp: print(stdout, usageText()); return endingWith(0);
    case Action::showVersion: print(stdout, versionText()); return endingWith(0);
    case Action::refuse:
        print(stderr, command.error + "\n" + tryHelpText("kestrel4"));
        return endingWith(wrongUsageExitCode);
    case Action::run: break;
    }
    // Checked ahead of the recording, so that a bad folder ends the program before RecordingFile
    // is constructed.
    if (command.options.screenshotDirectory) {
        if (const std::optional<std::string> problem =
                screenshotDirectoryProblem(*command.options.screenshotDirectory)) {
            print(stderr, *problem + "\n");
            return endingWith(wrongUsageExitCode);
        }
    }
    WindowStart start;
    start.options = command.options;
    if (command.options.recordingPath) {
        start.recordingFile.emplace(*command.options.recordingPath);
        if (!start.recordingFile->isOpen()) {
            print(stderr, "kestrel4: " + start.recordingFile->problem() + "\n");
            // Returns a fresh result: the local start, with the RecordingFile that failed to open,
            // is destroyed here.
            return endingWith(wrongUsageExitCode);
        }
    }
    // exitCode is still empty, which tells the caller to carry on.
    return start;
}

}  // namespace desktop
