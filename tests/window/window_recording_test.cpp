// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Recording the window: the file decoded by giflib after each way a run ends, the mark in the
// title, and the faults: a target refused at the start, a write that fails during the run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "tests/gif_reading.h"
#include "tests/window/window_fixture.h"

namespace {

using namespace window_testing;

const std::string recordingTitle = "KESTREL4 \u25CF REC";

std::vector<std::string> folderContents(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class WindowRecording : public KestrelWindow {
protected:
    using KestrelWindow::KestrelWindow;

    // Starts a recording run and finds its window by the title that carries the mark.
    void launchRecording(LaunchSettings settings) {
        settings.arguments.insert(settings.arguments.end(), {"--scale", "1", "--record", gifPath().string()});
        expectedScale = 1;
        ASSERT_NO_FATAL_FAILURE(start(std::move(settings)));
        ASSERT_NO_FATAL_FAILURE(findWindowTitled(recordingTitle));
    }

    // The file holds each wait's picture in order, ends on `last`, and keeps every rule of the format.
    void expectRecordingOf(std::vector<Wait> waits, const Picture& last) {
        ASSERT_EQ(folderContents(workingDirectory), std::vector<std::string>{"run.gif"}) << "a file was left beside it";
        const gif_reading::DecodedFile decoded = gif_reading::decodeFile(gifPath().string());
        ASSERT_FALSE(decoded.frames.empty());
        EXPECT_EQ(decoded.colours,
                  std::vector<std::uint32_t>(platform::defaultPalette.begin(), platform::defaultPalette.end()));
        EXPECT_TRUE(decoded.loops);
        std::size_t next = 0;
        for (std::size_t i = 0; i < decoded.frames.size(); ++i) {
            EXPECT_GE(decoded.frames[i].delayCentiseconds, 2) << "frame " << i;
            EXPECT_LE(decoded.frames[i].delayCentiseconds, 200) << "frame " << i;
            if (next < waits.size() && decoded.frames[i].composed == expectedAt(waits[next])) ++next;
        }
        EXPECT_EQ(next, waits.size()) << "the file shows only " << next << " of the waits in order";
        EXPECT_TRUE(pictures::picturesEqual(last, decoded.frames.back().composed, pictures::currentTestName()));
        EXPECT_EQ(decoded.frames.back().delayCentiseconds, 200) << "the last picture is held";
    }

    std::filesystem::path gifPath() const { return workingDirectory / "run.gif"; }

    // The line that names the file once it is complete, by its whole path, as a screenshot's does.
    std::string savedLine() const {
        return "kestrel4: recording saved as " + std::filesystem::canonical(gifPath()).string() + "\n";
    }

    void putOldFile() {
        std::ofstream old(gifPath());
        old << "the file from before";
    }

    void expectTheOldFileAlone() {
        EXPECT_EQ(folderContents(workingDirectory), std::vector<std::string>{"run.gif"}) << "a file was left beside it";
        std::ifstream old(gifPath());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the file from before");
    }
};

// Paced, so that the fans last seconds, and ended by SIGTERM while they are drawn.
TEST_F(WindowRecording, StoppedBySigtermDuringTheFansLeavesAValidFile) {
    LaunchSettings settings;
    settings.arguments = {"--pace", "4000"};
    ASSERT_NO_FATAL_FAILURE(launchRecording(settings));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press(keyA);
    ASSERT_TRUE(shows(Wait::patternPrompt, 10s));
    press(keyA);
    ASSERT_TRUE(departureFrom(Wait::patternPrompt, pictureTimeout)) << "the fans never began";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(process->running()) << "the paced fans should take over a second";
    process->sendSignal(SIGTERM);
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd());
    const gif_reading::DecodedFile decoded = gif_reading::decodeFile(gifPath().string());
    ASSERT_FALSE(decoded.frames.empty());
    const Picture& last = decoded.frames.back().composed;
    EXPECT_NE(last, expectedAt(Wait::patternPrompt)) << "the fans' first lines are in the file";
    EXPECT_NE(last, expectedAt(Wait::finalPrompt)) << "the file ends where the run was stopped";
    expectRecordingOf({Wait::firstPrompt, Wait::patternPrompt}, last);
    EXPECT_EQ(process->errorOutput(), savedLine());
}

// Every other way a run ends also finishes the file: one row each.
enum class RecordingEnd { closeWindow, interrupt, endOfRun };

struct RecordingEndCase {
    const char* name;
    RecordingEnd end;
};

void PrintTo(const RecordingEndCase& c, std::ostream* out) { *out << c.name; }

class RecordingEnds : public WindowRecording, public ::testing::WithParamInterface<RecordingEndCase> {};

TEST_P(RecordingEnds, WithACompleteFile) {
    ASSERT_NO_FATAL_FAILURE(launchRecording({}));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press(keyA);
    ASSERT_TRUE(shows(Wait::patternPrompt));
    switch (GetParam().end) {
    case RecordingEnd::closeWindow: x.sendDeleteWindow(*window); break;
    case RecordingEnd::interrupt: process->sendSignal(SIGINT); break;
    case RecordingEnd::endOfRun:
        press(keyA);
        ASSERT_TRUE(shows(Wait::finalPrompt));
        press(keyA);
        break;
    }
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd());
    EXPECT_EQ(process->errorOutput(), savedLine());
    if (GetParam().end == RecordingEnd::endOfRun)
        expectRecordingOf({Wait::firstPrompt, Wait::patternPrompt, Wait::finalPrompt}, expectedAt(Wait::finalPrompt));
    else
        expectRecordingOf({Wait::firstPrompt, Wait::patternPrompt}, expectedAt(Wait::patternPrompt));
}

INSTANTIATE_TEST_SUITE_P(Ends, RecordingEnds,
                         ::testing::Values(RecordingEndCase{"CloseTheWindow", RecordingEnd::closeWindow},
                                           RecordingEndCase{"Sigint", RecordingEnd::interrupt},
                                           RecordingEndCase{"TheLastKey", RecordingEnd::endOfRun}),
                         [](const auto& c) { return std::string(c.param.name); });

// A target that cannot be made, or that may not be replaced, is refused before any window: one
// line, exit code 2. Before, a FIFO at the path (a reader waiting for the GIF) was replaced.
struct RefusedTargetCase {
    const char* name;
    const char* path;
    bool fifo;  // a FIFO is made at the path first
    const char* reason;
};

void PrintTo(const RefusedTargetCase& c, std::ostream* out) { *out << c.name; }

class RefusedTarget : public KestrelWindow, public ::testing::WithParamInterface<RefusedTargetCase> {};

TEST_P(RefusedTarget, AtTheStart) {
    const RefusedTargetCase& c = GetParam();
    if (c.fifo) {
        ASSERT_EQ(::mkfifo((workingDirectory / c.path).c_str(), 0644), 0);
    }
    LaunchSettings settings;
    settings.arguments = {"--record", c.path};
    ASSERT_NO_FATAL_FAILURE(start(std::move(settings)));
    const std::string shown = c.fifo ? (workingDirectory / c.path).string() : c.path;
    EXPECT_EQ(expectRefusedBeforeAnyWindow({recordingTitle, windowTitle}),
              "kestrel4: cannot write the recording '" + shown + "': " + c.reason + "\n");
    if (c.fifo) {
        EXPECT_EQ(std::filesystem::status(workingDirectory / c.path).type(), std::filesystem::file_type::fifo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedTarget,
    ::testing::Values(RefusedTargetCase{"MissingFolder", "missing/run.gif", false, "No such file or directory"},
                      RefusedTargetCase{"Fifo", "run.gif", true,
                                        "not a regular file, and only a regular file is replaced"}),
    [](const auto& c) { return std::string(c.param.name); });

// A file size limit stands for a full disk: the write fails during the triangle. The recording
// stops with one line and a note in the title, the run goes on, and the file that was there stays.
TEST_F(WindowRecording, AWriteThatFailsStopsTheRecordingAndTheRunGoesOn) {
    putOldFile();
    LaunchSettings settings;
    settings.arguments = {"--pace", "4000"};
    // 64 blocks of 512 bytes, SIGXFSZ as the shell leaves it: it ended the program (exit 153) with
    // the new file left, until the program ignored it for the write's EFBIG.
    settings.launcher = {"/bin/sh", "-c", "trap - XFSZ; ulimit -f 64; exec \"$@\"", "sh"};
    ASSERT_NO_FATAL_FAILURE(launchRecording(settings));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press(keyA);
    const std::string line = "kestrel4: cannot write the recording '" + gifPath().string() +
                             "': File too large; recording stopped\n";
    EXPECT_TRUE(waitUntil([&] { return process->errorOutput().find(line) != std::string::npos; }, 10s))
        << "error output: " << process->errorOutput();
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto title = x.windowTitle(*window);
            return title && title->starts_with("KESTREL4: recording stopped: ");
        },
        2s))
        << "title: " << x.windowTitle(*window).value_or("(none)");
    ASSERT_TRUE(shows(Wait::patternPrompt, 10s)) << "the run goes on";
    EXPECT_TRUE(waitUntil([&] { return x.windowTitle(*window) == windowTitle; }, 10s))
        << "the title keeps " << x.windowTitle(*window).value_or("(none)");
    process->sendSignal(SIGTERM);
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd());
    EXPECT_EQ(process->errorOutput(), line) << "one line, once";
    expectTheOldFileAlone();
}

// SIGQUIT (the terminal's quit key) ends the process by its default action, a core dump: the old file stays, and
// no new file beside it. Before, every such run left one more hidden file.
TEST_F(WindowRecording, SigquitLeavesTheOldFileAndNoNewOne) {
    putOldFile();
    LaunchSettings settings;
    settings.launcher = {"/bin/sh", "-c", "ulimit -c 0; exec \"$@\"", "sh"};
    ASSERT_NO_FATAL_FAILURE(launchRecording(settings));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    process->sendSignal(SIGQUIT);
    const std::optional<int> status = process->waitForExit(exitTimeout);
    ASSERT_TRUE(status) << "kestrel4 still runs after SIGQUIT";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGQUIT) << describeStatus(*status);
    expectTheOldFileAlone();
}

// The X server lost: Xlib's end of the process left the recording unfinished, as a hidden file.
class RecordingOnADyingXServer : protected OwnXServer, public WindowRecording {
protected:
    RecordingOnADyingXServer()
        : WindowRecording(ownServer.display(), "no X server of the test's own: " + ownServer.error()) {}
};

TEST_F(RecordingOnADyingXServer, FinishesTheFileWhenTheServerIsKilled) {
    ASSERT_NO_FATAL_FAILURE(launchRecording({}));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press(keyA);
    ASSERT_TRUE(shows(Wait::patternPrompt));
    x.disconnect();
    ownServer.kill(SIGKILL);
    const std::optional<int> status = process->waitForExit(exitTimeout);
    ASSERT_TRUE(status) << "kestrel4 still runs " << exitTimeout.count() << " s after its X server ended";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describeStatus(*status);
    expectRecordingOf({Wait::firstPrompt, Wait::patternPrompt}, expectedAt(Wait::patternPrompt));
    EXPECT_EQ(process->errorOutput(), "kestrel4: the connection to the X server was lost\n" + savedLine());
}

// The recording is renamed over its path at the end: a screenshot saved under that name first was
// replaced by it, after it had been reported as saved.
TEST_F(KestrelWindow, AScreenshotNeverTakesTheRecordingsName) {
    LaunchSettings settings;
    settings.arguments = {"--scale", "1", "--record", "kestrel4-0001.png"};
    expectedScale = 1;
    ASSERT_NO_FATAL_FAILURE(start(std::move(settings)));
    ASSERT_NO_FATAL_FAILURE(findWindowTitled(recordingTitle));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press({"Print", {}});
    const std::filesystem::path screenshot = workingDirectory / "kestrel4-0002.png";
    EXPECT_TRUE(waitUntil([&] { return pictures::readPng(screenshot.string()).has_value(); }, pictureTimeout))
        << "no screenshot under the next name; error output: " << process->errorOutput();
    process->sendSignal(SIGTERM);
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd());
    EXPECT_TRUE(pictures::readPng(screenshot.string()).has_value()) << "the screenshot was replaced";
    EXPECT_FALSE(gif_reading::decodeFile((workingDirectory / "kestrel4-0001.png").string()).frames.empty());
}

}  // namespace
