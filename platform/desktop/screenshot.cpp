// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Screenshots: a free name taken with O_EXCL, then the shared PNG writer fills that file.
#include "platform/desktop/screenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/desktop/output_file.h"
#include "platform/desktop/png_file.h"
#include "platform/desktop/presentation.h"
#include "platform/desktop/printable.h"
#include "platform/platform.h"

namespace desktop {
namespace {

ScreenshotOutcome failure(const std::string& path, const std::string& reason) {
    return {false, {}, printable(path) + ": " + reason};
}

}  // namespace

std::string screenshotName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "kestrel4-%04d.png", number);
    return name;
}

std::optional<std::string> screenshotDirectoryProblem(const std::string& directory) {
    struct stat status {};
    int error = 0;
    if (::stat(directory.c_str(), &status) != 0)
        error = errno;
    else if (!S_ISDIR(status.st_mode))
        error = ENOTDIR;
    else if (::access(directory.c_str(), W_OK | X_OK) != 0)
        error = errno;
    if (error == 0) return std::nullopt;
    return "kestrel4: no screenshot can be written into " + quoted(directory) + ": " + std::strerror(error);
}

ScreenshotOutcome writeScreenshot(const std::string& directory, const std::uint8_t* picture,
                                  const std::optional<std::string>& recordingPath) {
    // O_EXCL: two screenshots, of this run or another, never share a name, and nothing put at the
    // name is opened. The recording's name is not free: its file will be renamed over it.
    OutputFile file = OutputFile::createFirstFree(directory, screenshotName, lastScreenshotNumber, recordingPath);
    if (!file.isOpen() && file.error() == EEXIST)
        return failure(file.path(), "every number up to " + std::to_string(lastScreenshotNumber) + " is taken");
    if (!file.isOpen()) return failure(file.path(), file.reason());
    std::string reason;
    if (!pngfile::writePicture(file, picture, pictureSize.width, pictureSize.height, platform::defaultPalette, reason))
        return failure(file.path(), reason);
    if (!file.keep()) return failure(file.path(), file.reason());
    return {true, file.path(), {}};
}

std::string screenshotNote(const ScreenshotOutcome& outcome) {
    return outcome.written ? "screenshot saved as " + printable(outcome.path)
                           : "screenshot not saved: " + outcome.failure;
}

}  // namespace desktop
