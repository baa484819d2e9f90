// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4's command line: options about presentation only, none of them changing what is drawn,
// printed or read. Parsed by a pure function so that tests feed it literal argument lists.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace desktop {

inline constexpr int largestScale = 16;
inline constexpr int fastestPace = 1'000'000;  // lines per second

struct Options {
    std::optional<int> scale;  // 1..largestScale; nothing: the largest that fits
    bool fitScale = false;     // --scale fit: the picture fills the window at any size
    bool fullscreen = false;
    std::optional<int> linesPerSecond;               // 1..fastestPace; nothing: as fast as the machine allows
    std::optional<std::string> screenshotDirectory;  // nothing: the current directory
    std::optional<std::string> recordingPath;        // --record: the GIF file; nothing: no recording
    bool windowConsole = false;  // the window is the console, whatever standard input and output are
    friend bool operator==(const Options&, const Options&) = default;
};

struct CommandLine {
    enum class Action { run, showHelp, showVersion, refuse };
    Action action = Action::run;
    Options options;
    std::string error;  // one line, for refuse
};

// A whole number in [1, largest], written in plain decimal digits (no sign, no spaces).
std::optional<int> wholeNumber(std::string_view text, int largest);

// `arguments` excludes the program name.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

std::string usageText();
std::string versionText();
// What a refused command line prints after its one-line error, as GNU programs do: the whole
// usage would bury that line. "Try 'PROGRAM --help' for more information." and a line end.
std::string tryHelpText(std::string_view program);

}  // namespace desktop
