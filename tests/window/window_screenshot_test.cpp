// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Screenshots: the file written and named, the title that reports it, and a screenshot directory
// refused at the start.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/window/window_fixture.h"

namespace {

using namespace window_testing;

TEST_F(KestrelWindow, PrintScreenSavesThePictureAsPngAndNamesIt) {
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "2"}, 2));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    press({"Print", {}});
    const std::filesystem::path file = workingDirectory / "kestrel4-0001.png";
    std::optional<RgbImage> saved;
    waitUntil([&] { return (saved = pictures::readPng(file.string())).has_value(); }, pictureTimeout);
    ASSERT_TRUE(saved) << file << " was not written, or is no PNG file; error output: " << process->errorOutput();
    const Sampled sampled = samplePicture(*saved);
    ASSERT_EQ(sampled.problem, "");
    EXPECT_TRUE(pictures::picturesEqual(headlessPictures()[0], sampled.picture, pictures::currentTestName()));
    // By its whole path: the working directory of a launcher's start means nothing to its user.
    const std::string note = "screenshot saved as " + std::filesystem::canonical(file).string();
    EXPECT_TRUE(
        waitUntil([&] { return process->errorOutput().find("kestrel4: " + note + "\n") != std::string::npos; }, 2s))
        << "the file's whole path is not in the error output: " << process->errorOutput();
    EXPECT_TRUE(waitUntil([&] { return x.windowTitle(*window) == std::string(windowTitle) + ": " + note; }, 2s))
        << "title: " << x.windowTitle(*window).value_or("(none)");
    EXPECT_TRUE(keepsShowing(Wait::firstPrompt, 300ms)) << "PrintScreen is no key for the program";
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

// After a screenshot the title names the file, or why there is none, for a few seconds: a user
// without a terminal learns of it there. Shift+PrintScreen, for the desktops that keep PrintScreen.
struct ScreenshotCase {
    const char* name;
    bool directoryRemoved;  // after the start, so the screenshot fails
    const char* titleNames;
};

void PrintTo(const ScreenshotCase& c, std::ostream* out) { *out << c.name; }

class ScreenshotTitle : public KestrelWindow, public ::testing::WithParamInterface<ScreenshotCase> {};

TEST_P(ScreenshotTitle, NamesTheOutcomeThenReturnsToTheProgramsName) {
    const std::filesystem::path shots = workingDirectory / "shots";
    std::filesystem::create_directory(shots);
    ASSERT_NO_FATAL_FAILURE(launch({"--scale", "1", "--screenshot-dir", shots.string()}, 1));
    ASSERT_TRUE(shows(Wait::firstPrompt));
    if (GetParam().directoryRemoved) std::filesystem::remove(shots);
    press({"Print", {"Shift_L"}});
    std::optional<std::string> title;
    const bool named = waitUntil(
        [&] {
            title = x.windowTitle(*window);
            return title && title->find(GetParam().titleNames) != std::string::npos;
        },
        pictureTimeout);
    EXPECT_TRUE(named) << "title: " << title.value_or("(none)") << "; error output: " << process->errorOutput();
    EXPECT_TRUE(waitUntil([&] { return x.windowTitle(*window) == windowTitle; }, 10s))
        << "the title stays " << x.windowTitle(*window).value_or("(none)");
    EXPECT_TRUE(keepsShowing(Wait::firstPrompt, 300ms)) << "Shift+PrintScreen is no key for the program";
    process->sendSignal(SIGTERM);
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ScreenshotTitle,
                         ::testing::Values(ScreenshotCase{"Saved", false, "kestrel4-0001.png"},
                                           ScreenshotCase{"DirectoryGone", true, "No such file or directory"}),
                         [](const auto& c) { return std::string(c.param.name); });

// A screenshot directory that cannot take a file is refused at the start, as a wrong option is:
// one line on standard error, exit code 2, no window.
struct DirectoryFault {
    const char* name;
    const char* path;  // inside the test's directory
    bool isFile;       // made as a file, not a directory
    bool readOnly;     // made as a directory without write permission
};

void PrintTo(const DirectoryFault& c, std::ostream* out) { *out << c.name; }

class ScreenshotDirectory : public KestrelWindow, public ::testing::WithParamInterface<DirectoryFault> {};

TEST_P(ScreenshotDirectory, IsRefusedAtTheStartInOneLineWithExitCodeTwo) {
    const DirectoryFault fault = GetParam();
    const std::filesystem::path path = workingDirectory / fault.path;
    if (fault.isFile) std::fclose(std::fopen(path.c_str(), "w"));
    if (fault.readOnly) {
        std::filesystem::create_directory(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                               std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
        std::filesystem::permissions(workingDirectory, std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
    }
    LaunchSettings settings;
    settings.arguments = {"--screenshot-dir", fault.path};
    settings.unprivileged = fault.readOnly;  // root writes anywhere
    ASSERT_NO_FATAL_FAILURE(start(std::move(settings)));
    const std::string error = expectRefusedBeforeAnyWindow({windowTitle});
    EXPECT_TRUE(error.find(fault.path) != std::string::npos && error.find('\n') == error.size() - 1)
        << "one line that names the directory: " << ::testing::PrintToString(error);
    EXPECT_EQ(process->terminalOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, ScreenshotDirectory,
                         ::testing::Values(DirectoryFault{"Missing", "missing", false, false},
                                           DirectoryFault{"NotADirectory", "file", true, false},
                                           DirectoryFault{"NotWritable", "read-only", false, true}),
                         [](const auto& fault) { return std::string(fault.param.name); });

}  // namespace
