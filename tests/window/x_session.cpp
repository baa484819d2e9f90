// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Xlib and XTEST for the window tests: the same requests a user's desktop would make.
#include "tests/window/x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <thread>

namespace window_testing {
namespace {

// A window that goes away between two requests is normal here, not a reason to end the test.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// The bytes come back as stored in WM_NAME, with no conversion from the property's encoding, so a
// comparison with a title is byte for byte.
std::optional<std::string> titleOf(Display* display, Window window) {
    XTextProperty property{};
    if (!XGetWMName(display, window, &property) || !property.value) return std::nullopt;
    std::string title(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return title;
}

// A window's property of 32-bit cardinals (as longs, as Xlib hands them), at most `most` of them;
// nothing when the window has no such property.
std::optional<std::vector<unsigned long>> cardinalsOf(Display* display, Window window, const char* name, long most) {
    // True asks only for an atom that already exists. A name that no client has interned cannot be
    // a property of this window, and asking creates nothing on the server.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::vector<unsigned long>> items;
    // Success alone does not prove that the property is there: Xlib also returns it for a missing
    // property, with format 0. One of another type can come back with format 32 and no items,
    // which gives an empty vector, so callers check the size as well.
    if (XGetWindowProperty(display, window, atom, 0, most, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
        const auto* first = reinterpret_cast<const unsigned long*>(data);
        items.emplace(first, first + count);
    }
    // Xlib may allocate the buffer even when the format test above rejects it, so it is freed on
    // both paths.
    if (data) XFree(data);
    return items;
}

// Nothing here means that the window does not name its process, which searchTree() accepts, unlike
// a different pid.
std::optional<pid_t> ownerOf(Display* display, Window window) {
    const auto items = cardinalsOf(display, window, "_NET_WM_PID", 1);
    if (!items || items->size() != 1) return std::nullopt;
    return static_cast<pid_t>(items->front());
}

// IsViewable also needs mapped ancestors, so a mapped window inside an unmapped frame does not
// count.
bool viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<Window> childrenOf(Display* display, Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // A window that vanished during the walk yields no children, and the search goes on with its
    // siblings.
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return {};
    std::vector<Window> result(children, children + count);
    if (children) XFree(children);
    return result;
}

// Depth first: with a window manager the program's window sits inside the manager's frame.
std::optional<Window> searchTree(Display* display, Window window, const std::string& title, pid_t pid) {
    // A window is tested before its children, so an outer match wins over an inner one. One with
    // the right title but another process's pid is passed over, yet its children are still
    // searched.
    if (titleOf(display, window) == title && viewable(display, window)) {
        const std::optional<pid_t> owner = ownerOf(display, window);
        if (!owner || *owner == pid) return window;
    }
    for (Window child : childrenOf(display, window))
        if (const std::optional<Window> found = searchTree(display, child, title, pid)) return found;
    return std::nullopt;
}

// One colour channel of a TrueColor pixel, as 0..255.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    // Without this guard a zero mask would shift by the full width of the type and then divide by
    // zero.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long maximum = mask >> shift;
    // Scales the channel's own range to 0..255. For mask 0xF800 the shift is 11 and the maximum
    // 31, so pixel 0x8000 gives 16 * 255 / 31 = 131; an 8-bit channel passes unchanged.
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

XSession::XSession(const std::string& displayName) {
    // The handler belongs to the whole process, not to this connection. Xlib's default one would
    // exit on the first protocol error; this one lets the failed request return its failure value,
    // which the methods here turn into an empty result.
    XSetErrorHandler(ignoreError);
    // A server that another client has just left may be resetting: try again for a moment.
    for (int attempt = 0; attempt < 50 && !display; ++attempt) {
        // Fifty tries with 100 ms after each failure make about 5 s of waiting. After that display
        // stays null and connected() reports it.
        display = XOpenDisplay(displayName.c_str());
        if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!display) return;
    int event = 0, error = 0, major = 0, minor = 0;
    xtest = XTestQueryExtension(display, &event, &error, &major, &minor);
}

XSession::~XSession() { disconnect(); }

void XSession::disconnect() {
    if (display) XCloseDisplay(display);
    // Makes a second call harmless: a test may disconnect before it kills the server, and the
    // destructor then finds nothing to close.
    display = nullptr;
}

std::optional<XWindowId> XSession::findWindow(const std::string& title, pid_t pid) {
    return searchTree(display, DefaultRootWindow(display), title, pid);
}

std::optional<std::string> XSession::windowTitle(XWindowId window) { return titleOf(display, window); }

std::optional<RgbImage> XSession::readWindow(XWindowId window) {
    XWindowAttributes attributes{};
    // XGetImage fails on a window that is not viewable. The image is still checked below, because
    // the window can go between the two requests, and the call also fails when part of the window
    // lies off the screen.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    RgbImage result{attributes.width, attributes.height, {}};
    result.pixels.reserve(static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height));
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Packs 0x00RRGGBB: red 255, green 128 and blue 0 become 0xFF8000.
            result.pixels.push_back(channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                                    channel(pixel, image->blue_mask));
        }
    XDestroyImage(image);
    return result;
}

// The property is 32-bit items as longs: the width, the height, then the ARGB pixels row by row.
std::optional<RgbImage> XSession::windowIcon(XWindowId window) {
    // The limit counts items, not bytes. Icons follow one another in the property and only the
    // first is used, so a cut in a later one does no harm.
    const auto items = cardinalsOf(display, window, "_NET_WM_ICON", 1L << 20);
    if (!items || items->size() < 2) return std::nullopt;
    const std::size_t width = (*items)[0], height = (*items)[1];
    // The size check above keeps the subtraction from wrapping. A 16x16 icon needs 2 + 256 = 258
    // items; a truncated one is refused rather than read past its end.
    if (width == 0 || height == 0 || items->size() - 2 < width * height) return std::nullopt;
    RgbImage icon{static_cast<int>(width), static_cast<int>(height), {}};
    for (std::size_t i = 0; i < width * height; ++i) {
        // Drops whatever the long holds above 32 bits, so that the shift by 24 leaves just the
        // alpha.
        const auto argb = static_cast<std::uint32_t>((*items)[2 + i]);
        icon.pixels.push_back(argb >> 24 == 0xFF ? argb & 0xFFFFFF : argb);
    }
    return icon;
}

// Zero stands for both an unknown name and a keysym that no key carries. The shift level is lost:
// "A" and "a" on one key give the same keycode, so a capital needs a Shift key among the held
// modifiers.
unsigned XSession::keycodeOf(const std::string& keyName) {
    const KeySym symbol = XStringToKeysym(keyName.c_str());
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
}

bool XSession::pressKey(const KeyStroke& key) {
    std::vector<unsigned> modifiers;
    for (const std::string& name : key.heldModifiers) modifiers.push_back(keycodeOf(name));
    const unsigned keycode = keycodeOf(key.keyName);
    // Every name is resolved before the first event goes out, so a failure leaves no modifier
    // pressed.
    if (keycode == 0 || std::find(modifiers.begin(), modifiers.end(), 0u) != modifiers.end()) return false;
    for (unsigned modifier : modifiers) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    // Releases in reverse order: Control_L, Alt_L around a key go down in that order, and Alt_L
    // comes up first.
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        XTestFakeKeyEvent(display, *modifier, False, CurrentTime);
    // Waits until the server has processed the events, not until the program has handled them.
    XSync(display, False);
    return true;
}

void XSession::setNumLock(bool on) {
    const unsigned mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    // Only the bits in the mask are affected, so other locks such as Caps Lock keep their state.
    // The state is set, not toggled, so repeating a call changes nothing.
    XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
    XSync(display, False);
}

void XSession::movePointer(int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    // Without this the motion could stay in Xlib's output buffer until a later request flushes it.
    XSync(display, False);
}

std::optional<bool> XSession::pointerShows() {
    int event = 0, error = 0;
    if (!XFixesQueryExtension(display, &event, &error)) return std::nullopt;
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (!cursor) return std::nullopt;
    // Widened before multiplying, since the two short dimensions would otherwise be multiplied as
    // int.
    const std::size_t count = std::size_t{cursor->width} * cursor->height;
    // A pointer hidden by a fully transparent image has alpha 0 throughout and counts as not
    // showing.
    const bool shows =
        std::any_of(cursor->pixels, cursor->pixels + count, [](unsigned long argb) { return (argb >> 24) != 0; });
    XFree(cursor);
    return shows;
}

void XSession::sendDeleteWindow(XWindowId window) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events it selected. It is a request: the program itself decides to close.
    XSendEvent(display, window, False, NoEventMask, &message);
    XSync(display, False);
}

std::optional<ScreenArea> XSession::frameOf(XWindowId window) {
    const XErrorHandler previous = XSetErrorHandler(ignoreError);
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    Window child = None;
    const bool found = XGetWindowAttributes(display, window, &attributes) &&
                       XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    // Errors still on their way must arrive before the previous handler is put back.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!found) return std::nullopt;
    const auto extents = cardinalsOf(display, window, "_NET_FRAME_EXTENTS", 4);
    std::vector<unsigned long> frame = extents && extents->size() == 4 ? *extents : std::vector<unsigned long>(4, 0);
    const int left = static_cast<int>(frame[0]), right = static_cast<int>(frame[1]);
    const int top = static_cast<int>(frame[2]), bottom = static_cast<int>(frame[3]);
    // The extents come as left, right, top, bottom. A window at (105, 130) of 800x600 with extents
    // 5, 5, 25, 5 gives (100, 105) and 810x630.
    return ScreenArea{x - left, y - top, attributes.width + left + right, attributes.height + top + bottom};
}

void XSession::setMaximised(XWindowId window, bool on) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    message.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    message.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    message.xclient.data.l[3] = 1;  // the request comes from an application
    // Sent to the root with these masks so that it reaches the window manager; the window field
    // names the target. The manager acts in its own time, so the new size may not be there yet on
    // return.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XSync(display, False);
}

}  // namespace window_testing
