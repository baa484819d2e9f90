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
#include <string>
#include <string_view>

#include "platform/desktop/console.h"
#include "platform/desktop/options.h"
#include "platform/desktop/png_file.h"
#include "platform/desktop/printable.h"
#include "platform/desktop/recording_file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "startup/startup.h"

namespace {

constexpr const char* usage = "usage: %s [--picture FILE.png] [--wait-pictures DIR] [--record FILE.gif [--pace N]]\n";

bool writePng(const std::string& path, const std::uint8_t* pixels) {
    std::string error;
    if (pngfile::replacePicture(path, pixels, screen::width, screen::height, platform::defaultPalette, error))
        return true;
    std::fprintf(stderr, "kestrel4-headless: cannot write %s: %s\n", desktop::printable(path).c_str(), error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    desktop::useBinaryStandardStreams();
    std::string picturePath;
    std::string waitPicturesDirectory;
    std::optional<std::string> recordingPath;
    std::optional<int> linesPerSecond;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--picture" && i + 1 < argc) {
            picturePath = argv[++i];
        } else if (argument == "--wait-pictures" && i + 1 < argc) {
            waitPicturesDirectory = argv[++i];
        } else if (argument == "--record" && i + 1 < argc) {
            recordingPath = argv[++i];
        } else if (argument == "--pace" && i + 1 < argc &&
                   (linesPerSecond = desktop::wholeNumber(argv[i + 1], desktop::fastestPace))) {
            ++i;
        } else {
            std::fprintf(stderr, usage, argv[0]);
            return 2;
        }
    }
    if (linesPerSecond && !recordingPath) {
        std::fprintf(stderr, "kestrel4-headless: --pace sets the clock of a recording: it needs --record\n");
        return 2;
    }
    // The file is made first, so that a folder it cannot go into ends the program before the run.
    std::optional<desktop::RecordingFile> recordingFile;
    if (recordingPath) {
        recordingFile.emplace(*recordingPath);
        if (!recordingFile->isOpen()) {
            std::fprintf(stderr, "kestrel4-headless: %s\n", recordingFile->problem().c_str());
            return 2;
        }
    }

    headless::ScriptedRun script;
    script.keysAtWaits = {{{'a', 30}}, {{'a', 30}}, {{'a', 30}}};
    script.keepPictures = !waitPicturesDirectory.empty();
    // Without --pace the lines take no picture time: each figure appears at once, as at full speed.
    if (recordingPath) script.recordingPace = headless::VirtualPace{linesPerSecond.value_or(0)};
    headless::resetScriptedRun(std::move(script));
    const int exitCode = runtime::runProgram();
    const std::uint8_t* finalPixels = screen::runScreen().pixels.data();
    const headless::ScriptedRun& run = headless::scriptedRun();
    std::fwrite(run.output.data(), 1, run.output.size(), stdout);
    if (recordingFile) {
        const gif::Bytes bytes = headless::finishRecording(finalPixels);
        if (!recordingFile->append(bytes.data(), bytes.size()) || !recordingFile->keep()) {
            std::fprintf(stderr, "kestrel4-headless: %s\n", recordingFile->problem().c_str());
            return 1;
        }
    }
    if (!picturePath.empty() && !writePng(picturePath, finalPixels)) return 1;
    for (std::size_t wait = 0; wait < run.picturesAtWaits.size(); ++wait) {
        const std::string path = waitPicturesDirectory + "/wait-" + std::to_string(wait + 1) + ".png";
        if (!writePng(path, run.picturesAtWaits[wait].data())) return 1;
    }
    return exitCode;
}
