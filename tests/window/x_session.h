// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The test's own connection to the X server: finding kestrel4's window, reading its pixels back,
// typing keys and moving the pointer through XTEST, and closing the window as a window manager would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/pictures/picture_check.h"

struct _XDisplay;  // Xlib's Display, kept out of the tests' own headers

namespace window_testing {

using XWindowId = unsigned long;

using pictures::RgbImage;  // a window's pixels

// Where a window lies on the screen, in its pixels.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// A key by the name of its keysym ("a", "F1", "Escape", "Pause", "Print", "KP_Begin" for keypad 5),
// with the modifier keys held around it ("Alt_L", "Control_L"). It goes out as the key's keycode,
// so that nothing changes Num Lock on the way.
struct KeyStroke {
    std::string keyName;
    std::vector<std::string> heldModifiers;
};

class XSession {
public:
    explicit XSession(const std::string& displayName);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool connected() const { return display != nullptr; }
    // Closes the connection now, while the server still answers: Xlib ends the whole test process
    // when it finds its server gone. Nothing else may be asked afterwards.
    void disconnect();
    bool hasXTest() const { return xtest; }

    // The visible top-level window titled `title` that belongs to `pid` (by _NET_WM_PID, where set).
    std::optional<XWindowId> findWindow(const std::string& title, pid_t pid);
    // The window's title (WM_NAME), or nothing when it has none or is gone.
    std::optional<std::string> windowTitle(XWindowId window);
    // The window's pixels, or nothing when it cannot be read (gone, unmapped).
    std::optional<RgbImage> readWindow(XWindowId window);
    // The window's first icon (_NET_WM_ICON), or nothing when it has none. A pixel that is not
    // opaque keeps its alpha in the top byte, so that it matches no pixel of an RGB image.
    std::optional<RgbImage> windowIcon(XWindowId window);
    // Presses and releases the key through XTEST, modifiers around it; false if a name is unknown.
    bool pressKey(const KeyStroke& key);
    void setNumLock(bool on);
    // Moves the pointer through XTEST to (x, y) on the screen.
    void movePointer(int x, int y);
    // Whether the pointer's image shows any pixel where it is now (XFIXES); nothing when the
    // server cannot tell.
    std::optional<bool> pointerShows();
    // The WM_DELETE_WINDOW message that a window manager's close button sends.
    void sendDeleteWindow(XWindowId window);
    // The window with the decorations that its window manager names (_NET_FRAME_EXTENTS, none
    // without one), or nothing when it is gone.
    std::optional<ScreenArea> frameOf(XWindowId window);
    // Asks the window manager to maximise the window or to size it back, as its title bar's button does.
    void setMaximised(XWindowId window, bool on);

private:
    unsigned keycodeOf(const std::string& keyName);
    ::_XDisplay* display = nullptr;
    bool xtest = false;
};

}  // namespace window_testing
