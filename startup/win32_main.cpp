// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4.exe: the program's entry on Windows, with the options of kestrel4 on Linux. Its
// standard streams are bytes, as there.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/console.h"
#include "platform/desktop/options.h"
#include "platform/desktop/recording_file.h"
#include "platform/desktop/screenshot.h"
#include "platform/win32/win32_platform.h"
#include "startup/startup.h"

namespace {

constexpr int wrongUsageExitCode = 2;

void print(std::FILE* stream, const std::string& text) { std::fputs(text.c_str(), stream); }

}  // namespace

int main(int argc, char** argv) {
    using Action = desktop::CommandLine::Action;
    desktop::useBinaryStandardStreams();
    const std::vector<std::string> words = desktop::commandLineArguments(argc, argv);
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    const desktop::CommandLine command = desktop::parseCommandLine(arguments);
    switch (command.action) {
    case Action::showHelp: print(stdout, desktop::usageText()); return 0;
    case Action::showVersion: print(stdout, desktop::versionText()); return 0;
    case Action::refuse:
        print(stderr, command.error + "\n" + desktop::tryHelpText("kestrel4"));
        return wrongUsageExitCode;
    case Action::run: break;
    }
    if (command.options.screenshotDirectory) {
        if (const std::optional<std::string> problem =
                desktop::screenshotDirectoryProblem(*command.options.screenshotDirectory)) {
            print(stderr, *problem + "\n");
            return wrongUsageExitCode;
        }
    }
    // Made before the window, so that a folder that cannot take it ends the program with none.
    std::optional<desktop::RecordingFile> recordingFile;
    if (command.options.recordingPath) {
        recordingFile.emplace(*command.options.recordingPath);
        if (!recordingFile->isOpen()) {
            print(stderr, "kestrel4: " + recordingFile->problem() + "\n");
            return wrongUsageExitCode;
        }
    }
    win32platform::configure(command.options, std::move(recordingFile));
    return runtime::runProgram();
}
