// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4-headless: one whole run against the headless platform, a key at each wait; writes what
// the run printed to standard output and, with --picture FILE, the final picture as a PNG; with
// --wait-pictures DIR, the picture at each wait as DIR/wait-N.png; with --record FILE.gif, the
// run as an animated GIF on a virtual clock (--pace N: N lines a second of picture time), the same
// bytes on every machine.
// Used for the README's pictures, for checking whole runs under valgrind, and as the reference of
// the page's tests.
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/console.h"
#include "platform/desktop/options.h"
#include "platform/desktop/png_file.h"
#include "platform/desktop/printable.h"
#include "platform/desktop/recording_file.h"
#include "platform/desktop/release_stack.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "startup/startup.h"

namespace {

constexpr const char* programName = "kestrel4-headless";
constexpr int wrongUsageExitCode = 2;

constexpr const char* usageText =
    "Usage: kestrel4-headless [OPTION]...\n"
    "Runs kestrel4 once without a display, a key at each of its three waits, and writes what it\n"
    "printed to standard output.\n"
    "\n"
    "Options:\n"
    "  --picture FILE.png    write the final picture as a PNG (an existing FILE is replaced)\n"
    "  --wait-pictures DIR   write the picture at each wait as DIR/wait-N.png (existing files are\n"
    "                        replaced)\n"
    "  --record FILE.gif     record the run as an animated GIF on a virtual clock, the same bytes\n"
    "                        on every machine (an existing FILE is replaced)\n"
    "  --pace N              with --record: N lines a second of picture time (1 to 1000000;\n"
    "                        default: the lines take no time)\n"
    "  -h, --help            show this text and end\n";

struct CommandLine {
    bool showHelp = false;
    std::string picturePath;            // empty: no picture
    std::string waitPicturesDirectory;  // empty: no pictures of the waits
    std::optional<std::string> recordingPath;
    std::optional<int> linesPerSecond;
    std::string error;  // one line; empty when the command line is right
};

// Every argument is checked: --help wins only over a command line that is right, as kestrel4's.
CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLine command;
    for (std::size_t i = 0; i < arguments.size() && command.error.empty(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            command.showHelp = true;
            continue;
        }
        if (argument != "--picture" && argument != "--wait-pictures" && argument != "--record" &&
            argument != "--pace") {
            const bool option = argument.starts_with('-') && argument != "-";
            command.error = (option ? "unknown option " : "unexpected argument ") + desktop::quoted(argument);
        } else if (i + 1 == arguments.size()) {
            command.error = "option " + desktop::quoted(argument) + " needs a value";
        } else {
            const std::string_view value = arguments[++i];
            // An empty value (an unset variable in a script) would mean no picture, or the root folder.
            if (value.empty() && argument != "--pace")
                command.error = "option " + desktop::quoted(argument) + " needs " +
                                (argument == "--wait-pictures" ? "a directory" : "a file");
            else if (argument == "--picture")
                command.picturePath = value;
            else if (argument == "--wait-pictures")
                command.waitPicturesDirectory = value;
            else if (argument == "--record")
                command.recordingPath = value;
            else if (!(command.linesPerSecond = desktop::wholeNumber(value, desktop::fastestPace)))
                command.error = "option '--pace' needs a whole number from 1 to " +
                                std::to_string(desktop::fastestPace) + ", not " + desktop::quoted(value);
        }
    }
    if (command.error.empty() && command.linesPerSecond && !command.recordingPath)
        command.error = "--pace sets the clock of a recording: it needs --record";
    return command;
}

constexpr int waitCount = 3;  // the program's three prompts, each answered by one key

// A picture the run will replace: its file is made before the run, so that a path that cannot
// take it ends the program first, as --record's does.
struct PictureFile {
    std::string path;
    desktop::OutputFile file;
};

std::string pictureProblem(const std::string& path, const std::string& reason) {
    return "cannot write the picture " + desktop::quoted(path) + ": " + reason;
}

// `taken`: the files made so far, which one of the same name would replace.
std::optional<PictureFile> startPicture(const std::string& path, const std::vector<const desktop::OutputFile*>& taken) {
    PictureFile picture{path, desktop::OutputFile::replacing(path)};
    std::string reason = picture.file.isOpen() ? "" : picture.file.reason();
    for (const desktop::OutputFile* other : taken)
        if (reason.empty() && picture.file.replacesTheSameAs(*other)) reason = "another file of this run has that name";
    if (reason.empty()) return picture;
    std::fprintf(stderr, "kestrel4-headless: %s\n", pictureProblem(path, reason).c_str());
    return std::nullopt;
}

bool writePng(PictureFile& picture, const std::uint8_t* pixels) {
    std::string error;
    if (pngfile::completePicture(picture.file, pixels, screen::width, screen::height, platform::defaultPalette, error))
        return true;
    std::fprintf(stderr, "kestrel4-headless: %s\n", pictureProblem(picture.path, error).c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    desktop::useBinaryStandardStreams();
    const std::vector<std::string> words = desktop::commandLineArguments(argc, argv);
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    const CommandLine command = parseCommandLine(arguments);
    if (!command.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", programName, command.error.c_str(),
                     desktop::tryHelpText(programName).c_str());
        return wrongUsageExitCode;
    }
    if (command.showHelp) {
        std::fputs(usageText, stdout);
        return 0;
    }
    // A signal ends the run at once, with the new file removed and whatever was at its path left.
    desktop::ReleaseStack releases;
    desktop::endCleanlyOnEverySignal(releases);
    // The files are made first, so that a path one cannot go to ends the program before the run.
    std::optional<desktop::RecordingFile> recordingFile;
    if (command.recordingPath) {
        recordingFile.emplace(*command.recordingPath);
        if (!recordingFile->isOpen()) {
            std::fprintf(stderr, "kestrel4-headless: %s\n", recordingFile->problem().c_str());
            return wrongUsageExitCode;
        }
    }
    std::vector<const desktop::OutputFile*> taken;
    if (recordingFile) taken.push_back(&recordingFile->file());
    std::optional<PictureFile> finalPicture = command.picturePath.empty() ? std::nullopt
                                                                          : startPicture(command.picturePath, taken);
    if (!command.picturePath.empty() && !finalPicture) return wrongUsageExitCode;
    if (finalPicture) taken.push_back(&finalPicture->file);
    std::vector<PictureFile> waitPictures;
    waitPictures.reserve(waitCount);  // `taken` points into it
    for (int wait = 1; !command.waitPicturesDirectory.empty() && wait <= waitCount; ++wait) {
        std::optional<PictureFile> picture =
            startPicture(command.waitPicturesDirectory + "/wait-" + std::to_string(wait) + ".png", taken);
        if (!picture) return wrongUsageExitCode;
        taken.push_back(&waitPictures.emplace_back(std::move(*picture)).file);
    }

    headless::ScriptedRun script;
    script.keysAtWaits.assign(waitCount, {{'a', 30}});
    script.keepPictures = !command.waitPicturesDirectory.empty();
    // Without --pace the lines take no picture time: each figure appears at once, as at full speed.
    if (command.recordingPath) script.recordingPace = headless::VirtualPace{command.linesPerSecond.value_or(0)};
    headless::resetScriptedRun(std::move(script));
    const int exitCode = runtime::runProgram();
    const std::uint8_t* finalPixels = screen::runScreen().pixels.data();
    const headless::ScriptedRun& run = headless::scriptedRun();
    std::fwrite(run.output.data(), 1, run.output.size(), stdout);
    // A recording that fails (a full disk, the file size limit) leaves what was at its path, and
    // the pictures are still written.
    bool recorded = true;
    if (recordingFile) {
        const gif::Bytes bytes = headless::finishRecording(finalPixels);
        recorded = recordingFile->append(bytes.data(), bytes.size()) && recordingFile->keep();
        const std::string note = recorded ? recordingFile->savedNote() : recordingFile->problem();
        std::fprintf(stderr, "kestrel4-headless: %s\n", note.c_str());
    }
    if (finalPicture && !writePng(*finalPicture, finalPixels)) return 1;
    // A run that ended before a wait leaves no picture of it: its file goes, what was there stays.
    for (std::size_t wait = 0; wait < waitPictures.size() && wait < run.picturesAtWaits.size(); ++wait)
        if (!writePng(waitPictures[wait], run.picturesAtWaits[wait].data())) return 1;
    return recorded ? exitCode : 1;
}
