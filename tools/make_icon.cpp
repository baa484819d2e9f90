// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// make_icon: the program's icon. The triangle stage itself draws its subdivided triangle against the
// headless platform, with corners in the program's own proportions at the icon's size, and the
// square around it is written as a PNG in the palette's colours, or as the window's icon: a source
// file of its colour indices for platform/sdl.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/figures.h"
#include "numeric/random.h"
#include "platform/desktop/png_file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "runtime/run_end.h"
#include "screen/screen.h"
#include "screen/strings.h"

namespace {

// The icon's square ends at the stage's bottom row, 460, so it fits the screen up to 461 pixels;
// an even size up to twice that is the half-size icon with every pixel doubled (the page's 512).
constexpr int smallestSize = 16;
constexpr int largestDrawnSize = 461;
constexpr int largestSize = 2 * largestDrawnSize;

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

// Each pixel of the `size`×`size` icon as two by two.
std::vector<std::uint8_t> doubled(const std::vector<std::uint8_t>& icon, int size) {
    std::vector<std::uint8_t> larger;
    larger.reserve(4 * icon.size());
    for (int row = 0; row < 2 * size; ++row)
        for (int column = 0; column < 2 * size; ++column)
            larger.push_back(icon[static_cast<std::size_t>((row / 2) * size + column / 2)]);
    return larger;
}

// The definition that platform/sdl/window_icon.h declares. Its array's size is the drawn one, so a
// size other than the header's fails to compile rather than leaving pixels zero.
std::string iconSource(const std::vector<std::uint8_t>& icon, int size) {
    std::ostringstream out;
    out << "// Generated at build time by tools/make_icon: the " << size << "x" << size
        << " icon's colour indices; not to be edited.\n"
           "#include \"platform/sdl/window_icon.h\"\n\n"
           "namespace sdlplatform {\n\n"
           "const std::array<std::uint8_t, "
        << size << " * " << size << "> iconIndices{{\n";
    for (int row = 0; row < size; ++row) {
        out << "   ";
        for (int column = 0; column < size; ++column)
            out << ' ' << static_cast<int>(icon[static_cast<std::size_t>(row * size + column)]) << ',';
        out << '\n';
    }
    out << "}};\n\n}  // namespace sdlplatform\n";
    return out.str();
}

bool writeSource(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (out.flush()) return true;
    error = "the file cannot be written";
    return false;
}

// A maskable icon: a launcher cuts it to any shape that holds the circle of 40 % of its size
// around its centre, so the triangle, drawn at 64 % of the size, keeps its corners (at 0.62 of
// its own size from its centre) inside that circle on black.
constexpr int maskableShare = 64;  // percent

std::vector<std::uint8_t> maskable(int size) {
    const int drawnSize = size * maskableShare / 100;
    const std::vector<std::uint8_t> drawn = drawIcon(drawnSize);
    std::vector<std::uint8_t> icon(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
    const int offset = (size - drawnSize) / 2;
    for (int row = 0; row < drawnSize; ++row)
        std::copy_n(drawn.begin() + static_cast<std::ptrdiff_t>(row) * drawnSize, drawnSize,
                    icon.begin() + static_cast<std::ptrdiff_t>(row + offset) * size + offset);
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    // make_icon [--maskable] SIZE FILE
    const bool maskableForm = argc == 4 && std::string_view(argv[1]) == "--maskable";
    if (maskableForm) ++argv, --argc;
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    const std::string path = argc == 3 ? argv[2] : "";
    const bool png = path.ends_with(".png");
    const bool drawnDoubled = size > largestDrawnSize;
    if (size < smallestSize || size > largestSize || (drawnDoubled && size % 2 != 0) ||
        (!png && !path.ends_with(".cpp")) || (maskableForm && !png)) {
        std::fprintf(stderr,
                     "usage: make_icon [--maskable] SIZE FILE.png|FILE.cpp  (SIZE from %d to %d, even above %d; "
                     "--maskable: a PNG)\n",
                     smallestSize, largestSize, largestDrawnSize);
        return 2;
    }
    std::vector<std::uint8_t> icon;
    try {
        if (maskableForm)
            icon = maskable(size);
        else
            icon = drawnDoubled ? doubled(drawIcon(size / 2), size / 2) : drawIcon(size);
    } catch (const runtime::RunEnded&) {
        std::fprintf(stderr, "make_icon: the triangle stage ended the run\n");
        return 1;
    }
    std::string error;
    const bool written = png ? pngfile::replacePicture(path, icon.data(), size, size, platform::defaultPalette, error)
                             : writeSource(path, iconSource(icon, size), error);
    if (!written) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
