// make_icon: the program's icon. The triangle stage itself draws its subdivided triangle against the
// headless platform, with corners in the program's own proportions at the icon's size, and the
// square around it is written as a PNG in the palette's colours.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/figures.h"
#include "numeric/random.h"
#include "platform/desktop/png_file.h"
#include "platform/headless/headless.h"
#include "runtime/run/run_end.h"
#include "screen/screen.h"
#include "screen/strings.h"

namespace {

// The icon's square ends at the stage's bottom row, 460, so it fits the screen up to 461 pixels.
constexpr int smallestSize = 16;
constexpr int largestSize = 461;

std::int16_t int16(int value) { return static_cast<std::int16_t>(value); }

// The stage's picture at `size`: its rows 461 - size to 460 hold the triangle, centred.
std::vector<std::uint8_t> drawIcon(int size) {
    headless::resetScriptedRun();
    runtime::resetRunState();
    screen::resetStrings(1024);
    screen::Screen& s = screen::runScreen();
    s = screen::Screen{};
    screen::setGraphicsMode(s, screen::graphicsMode);
    numeric::resetRandom();

    // The program's corners are (0, 0), (319, 460) and (639, 1): the same shape, lifted by the
    // bottom margin. The stage shows a Point at row 460 - y.
    const int height = 460 * (size - 1) / 639;
    const int margin = (size - 1 - height) / 2;
    app::subdivideTriangle({0, int16(margin)}, {int16(size / 2 - 1), int16(margin + height)},
                           {int16(size - 1), int16(margin + 1)});

    std::vector<std::uint8_t> icon;
    icon.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int row = 461 - size; row <= 460; ++row) {
        const auto rowStart = s.pixels.begin() + row * screen::width;
        icon.insert(icon.end(), rowStart, rowStart + size);
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < smallestSize || size > largestSize) {
        std::fprintf(stderr, "usage: make_icon SIZE FILE.png  (SIZE from %d to %d)\n", smallestSize, largestSize);
        return 2;
    }
    std::vector<std::uint8_t> icon;
    try {
        icon = drawIcon(size);
    } catch (const runtime::RunEnded&) {
        std::fprintf(stderr, "make_icon: the triangle stage ended the run\n");
        return 1;
    }
    std::string error;
    if (!pngfile::writePicture(argv[2], icon.data(), size, size, screen::defaultPalette, error)) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
