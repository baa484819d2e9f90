// Screenshots: a free name taken with O_EXCL, then the shared PNG writer fills the file.
#include "platform/desktop/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/desktop/png_file.h"
#include "platform/desktop/presentation.h"

namespace desktop {
namespace {

std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

ScreenshotOutcome failure(const std::string& path, const std::string& reason) {
    return {false, {}, path + ": " + reason};
}

}  // namespace

std::string screenshotName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "kestrel4-%04d.png", number);
    return name;
}

ScreenshotOutcome writeScreenshot(const std::string& directory, const std::uint8_t* picture) {
    for (int number = 1; number <= lastScreenshotNumber; ++number) {
        const std::string path = joinPath(directory, screenshotName(number));
        // Taking the name with O_EXCL first: two screenshots, of this run or another, never share one.
        const int reserved = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (reserved < 0 && errno == EEXIST) continue;
        if (reserved < 0) return failure(path, std::strerror(errno));
        ::close(reserved);

        std::string reason;
        if (!pngfile::writePicture(path, picture, pictureSize.width, pictureSize.height, platform::palette, reason)) {
            ::unlink(path.c_str());
            return failure(path, reason);
        }
        return {true, path, {}};
    }
    return failure(joinPath(directory, screenshotName(lastScreenshotNumber)),
                   "every number up to " + std::to_string(lastScreenshotNumber) + " is taken");
}

}  // namespace desktop
