// Screenshots: the 640×480 picture, exact through the palette, as kestrel4-NNNN.png. No SDL here.
#pragma once

#include <cstdint>
#include <string>

namespace desktop {

inline constexpr int lastScreenshotNumber = 9999;

// "kestrel4-0001.png" for 1.
std::string screenshotName(int number);

struct ScreenshotOutcome {
    bool written = false;
    std::string path;     // the file written, when written
    std::string failure;  // why nothing was written, otherwise
};

// Writes `picture` (640×480 colour indices, row by row) into `directory` under the first free
// number, never over an existing file. A failure leaves no file behind.
ScreenshotOutcome writeScreenshot(const std::string& directory, const std::uint8_t* picture);

}  // namespace desktop
