// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// One request per look: the window's image as the server holds it, in its own pixel format.
#include "bench/window_reader.h"
#include "platform/platform.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstring>

#include "screen/screen.h"

namespace bench {
namespace {

// A colour's pixel value in the image's format, from its channel masks.
unsigned long pixelValue(const XImage& image, std::uint32_t rgb) {
    const auto place = [](std::uint32_t level, unsigned long mask) {
        if (mask == 0) return 0UL;
        const int shift = std::countr_zero(mask);
        return ((static_cast<unsigned long>(level) * (mask >> shift) / 255) << shift) & mask;
    };
    return place(rgb >> 16 & 0xFF, image.red_mask) | place(rgb >> 8 & 0xFF, image.green_mask) |
           place(rgb & 0xFF, image.blue_mask);
}

bool imageShows(XImage& image, const Picture& picture) {
    unsigned long palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = pixelValue(image, platform::defaultPalette[static_cast<std::size_t>(i)]);
    const unsigned long colourBits = image.red_mask | image.green_mask | image.blue_mask;
    const bool wordsInOrder = image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
                              std::endian::native == std::endian::little;
    for (int y = 0; y < screen::height; ++y) {
        const std::uint8_t* expected = picture.data() + static_cast<std::ptrdiff_t>(y) * screen::width;
        const char* row = image.data + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
        for (int x = 0; x < screen::width; ++x) {
            unsigned long actual = 0;
            if (wordsInOrder) {
                std::uint32_t word = 0;
                std::memcpy(&word, row + 4 * x, 4);
                actual = word;
            } else {
                actual = XGetPixel(&image, x, y);
            }
            if ((actual & colourBits) != palette[expected[x]]) return false;
        }
    }
    return true;
}

// A window that goes away between two looks is no reason to end the measurement.
int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

WindowReader::WindowReader(const std::string& displayName) : display(XOpenDisplay(displayName.c_str())) {
    XSetErrorHandler(ignoreError);
}

WindowReader::~WindowReader() {
    if (display != nullptr) XCloseDisplay(display);
}

bool WindowReader::shows(unsigned long window, const Picture& picture) {
    XImage* image = XGetImage(display, window, 0, 0, screen::width, screen::height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;  // gone, unmapped, or smaller than the picture
    const bool same = imageShows(*image, picture);
    XDestroyImage(image);
    return same;
}

}  // namespace bench
