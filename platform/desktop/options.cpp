// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Parsing kestrel4's options, and the texts of --help and --version.
#include "platform/desktop/options.h"

#include <charconv>

#include "platform/desktop/printable.h"

namespace desktop {
namespace {

using Action = CommandLine::Action;

// One spelling that the parser accepts. takesValue decides, before apply() is called, whether a
// value must be found for the option or an attached one is refused.
struct OptionForm {
    std::string_view name;
    bool takesValue;
};

// An option needs an entry here and, unless the parser handles it itself, a branch in apply():
// with the entry alone it would be accepted and change nothing. -h has its own entry because names
// are compared whole.
constexpr OptionForm knownOptions[] = {
    {"--scale", true},          {"--fullscreen", false}, {"--pace", true},
    {"--screenshot-dir", true}, {"--record", true},      {"--window-console", false},
    {"--help", false},          {"-h", false},           {"--version", false},
};

// The options stay at their defaults, so nothing applied before the bad argument reaches the
// caller.
CommandLine refusal(std::string error) { return {Action::refuse, {}, "kestrel4: " + std::move(error)}; }

// Applies one option with its value; an error text when the value does not fit.
std::optional<std::string> apply(std::string_view name, std::string_view value, Options& options) {
    // Tested before the numeric branch, which would refuse "fit" as not a number.
    if (name == "--scale" && value == "fit") {
        // Drops the number of an earlier --scale, so that the last one given wins: "--scale 3
        // --scale fit" leaves no number behind.
        options.scale.reset();
        options.fitScale = true;
    } else if (name == "--scale" || name == "--pace") {
        const int largest = name == "--scale" ? largestScale : fastestPace;
        // An empty value, as from "--pace=", holds no digits and is refused here too.
        const std::optional<int> number = wholeNumber(value, largest);
        if (!number)
            return "option " + quoted(name) + " needs a whole number from 1 to " + std::to_string(largest) +
                   (name == "--scale" ? " or 'fit'" : "") + ", not " + quoted(value);
        (name == "--scale" ? options.scale : options.linesPerSecond) = number;
        // The reverse case: "--scale fit --scale 3" ends with scale 3 and fitScale false.
        if (name == "--scale") options.fitScale = false;
    } else if (name == "--screenshot-dir") {
        if (value.empty()) return "option " + quoted(name) + " needs a directory";
        options.screenshotDirectory = std::string(value);
    } else if (name == "--record") {
        if (value.empty()) return "option " + quoted(name) + " needs a file";
        options.recordingPath = std::string(value);
    } else if (name == "--fullscreen") {
        options.fullscreen = true;
    } else if (name == "--window-console") {
        options.windowConsole = true;
    }
    return std::nullopt;
}

// The whole name must match, so an abbreviation such as "--full" is unknown. The pointer leads
// into the constant table and stays valid.
const OptionForm* findOption(std::string_view name) {
    for (const OptionForm& option : knownOptions)
        if (option.name == name) return &option;
    return nullptr;
}

}  // namespace

std::optional<int> wholeNumber(std::string_view text, int largest) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Stopping short of the end means trailing characters: "12x" parses as 12 but stops at the x.
    // A number too large for int sets the error, and "-5" parses but falls below 1. Leading zeros
    // pass: "007" is 7.
    if (error != std::errc{} || stop != end || value < 1 || value > largest) return std::nullopt;
    return value;
}

// Every argument is checked, whatever comes first: --help or --version wins only over a command
// line that is right.
CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!argument.starts_with('-') || argument == "-") return refusal("unexpected argument " + quoted(argument));
        // Only long options take an attached value: "-h=1" is looked up whole and is unknown. The
        // first '=' splits, so "--record=a=b.gif" gives the value "a=b.gif".
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
        // Without an '=' the count is npos, and substr() then yields the whole argument.
        const std::string_view name = argument.substr(0, equals);
        const OptionForm* option = findOption(name);
        if (!option) return refusal("unknown option " + quoted(name));

        std::string_view value;
        if (equals != std::string_view::npos) {
            if (!option->takesValue) return refusal("option " + quoted(name) + " takes no value");
            value = argument.substr(equals + 1);
        } else if (option->takesValue) {
            // Must come before the read below, which would otherwise run past the end of the
            // arguments.
            if (i + 1 == arguments.size()) return refusal("option " + quoted(name) + " needs a value");
            // Consumes the next argument whatever it looks like, even one with a leading dash:
            // "--scale --fullscreen" is refused because "--fullscreen" is no number. In "--scale 4
            // --pace 9", i moves from 0 to 1 here and the loop goes on at 2.
            value = arguments[++i];
        }
        if (name == "--help" || name == "-h" || name == "--version") {
            // The first of these options decides: "--version --help" shows the version. Parsing
            // goes on, so a later mistake still refuses the line.
            if (result.action == Action::run)
                result.action = name == "--version" ? Action::showVersion : Action::showHelp;
            continue;
        }
        if (const std::optional<std::string> error = apply(name, value, result.options)) return refusal(*error);
    }
    // Options given beside --help or --version are checked but not handed on.
    if (result.action != Action::run) return {result.action, {}, {}};
    return result;
}

std::string usageText() {
    // The limits 16 and 1000000 are written out in this text, so a change to largestScale or
    // fastestPace must be repeated here.
    return "Usage: kestrel4 [OPTION]...\n"
           "Draws a subdivided triangle, then a pattern of line fans, in a 640x480 window of 16 colours.\n"
           "\n"
           "Options (how the run is shown; --window-console: where the console is):\n"
           "  --scale N             open the window at N times 640x480 (1 to 16; default: the largest\n"
           "                        that fits the desktop; a larger one is lowered to that)\n"
           "  --scale fit           fill the window at any size, sharp but not at a whole scale\n"
           "                        (fullscreen does so where no whole scale fills the screen)\n"
           "  --fullscreen          start in fullscreen\n"
           "  --pace N              draw N lines per second, to watch the figures build up\n"
           "                        (1 to 1000000; default: as fast as the machine allows)\n"
           "  --screenshot-dir DIR  write screenshots into DIR (default: the current directory)\n"
           "  --record FILE.gif     record the run as an animated GIF, each frame the exact picture\n"
           "                        (an existing FILE is replaced when the run ends)\n"
           "  --window-console      the window is the console whatever standard input and output\n"
           "                        are: keys from the window, prompts drawn (for desktop launchers)\n"
           "  -h, --help            show this text and end\n"
           "  --version             show the version and end\n"
           "\n"
           "Keys in the window:\n"
           "  Alt+Enter             fullscreen on or off\n"
           "  PrintScreen           save the picture as kestrel4-NNNN.png; Shift+PrintScreen does the\n"
           "                        same where the desktop takes PrintScreen for itself\n"
           "  any other key         answers the prompts; while the triangle is drawn, ends the program\n"
           "Closing the window, Ctrl+C in the terminal or SIGTERM ends the program at any time.\n";
}

std::string tryHelpText(std::string_view program) {
    return "Try '" + std::string(program) + " --help' for more information.\n";
}

std::string versionText() {
    // KESTREL_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    return "kestrel4 " KESTREL_VERSION
           "\n"
           "Copyright (C) 2026 The KESTREL4 developers\n"
           "License GPLv2+: GNU GPL version 2 or later <https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace desktop
