// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Reading a 640×480 window back from the X server fast enough to time what it shows: one
// XGetImage, compared word by word with the picture's expected pixel values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace bench {

using Picture = std::vector<std::uint8_t>;  // 640×480 colour indices, row by row

class WindowReader {
public:
    explicit WindowReader(const std::string& displayName);
    ~WindowReader();
    WindowReader(const WindowReader&) = delete;
    WindowReader& operator=(const WindowReader&) = delete;

    bool connected() const { return display != nullptr; }
    // Whether the window's top-left 640×480 pixels show `picture` through the PC palette; false
    // also when the window cannot be read.
    bool shows(unsigned long window, const Picture& picture);

private:
    ::_XDisplay* display = nullptr;
};

}  // namespace bench
