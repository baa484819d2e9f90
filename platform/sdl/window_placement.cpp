// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Where the SDL window goes and how it looks: its size on the desktop, centred on its display,
// fullscreen on request, with or without a window manager, and its icon.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "platform/desktop/console.h"
#include "platform/sdl/palette.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {
namespace {

// The display the window is on; the first one when SDL cannot say.
int displayOf(SDL_Window* window) { return std::max(SDL_GetWindowDisplayIndex(window), 0); }

Size windowSizeOf(SDL_Window* window) {
    Size size;
    SDL_GetWindowSize(window, &size.width, &size.height);
    return size;
}

// The decorations that a window manager puts around the window, in window coordinates: none
// before the window is mapped, nor without a window manager.
struct Frame {
    int top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const Frame&, const Frame&) = default;
};

Frame frameOf(SDL_Window* window) {
    Frame frame;
    if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) return {};
    return frame;
}

// The desktop's usable area less the frame, in window coordinates; nothing when SDL cannot say.
std::optional<SDL_Rect> areaInside(int display, const Frame& frame) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return std::nullopt;
    return SDL_Rect{usable.x + frame.left, usable.y + frame.top, usable.w - frame.left - frame.right,
                    usable.h - frame.top - frame.bottom};
}

// The usable area within the frame in drawable pixels, so that HiDPI displays get their full scale.
Size usableArea(int display, const Frame& frame, Size windowSize, Size drawable) {
    const std::optional<SDL_Rect> inside = areaInside(display, frame);
    if (!inside || inside->w < 1 || inside->h < 1) return desktop::pictureSize;
    return desktop::convertSize({inside->w, inside->h}, windowSize, drawable);
}

void noteLoweredScale(int asked, const desktop::WindowSize& size, Size usable) {
    desktop::writeDiagnostic("kestrel4: --scale " + std::to_string(asked) + " does not fit the desktop (" +
                             std::to_string(usable.width) + "x" + std::to_string(usable.height) + "): scale " +
                             std::to_string(size.scale));
}

// The window that a window manager names on the root as its own check window, if any.
std::optional<Window> checkWindowNamedBy(Display* display, Window window, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<Window> named;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && count == 1 && format == 32)
        named = *reinterpret_cast<Window*>(data);
    if (data != nullptr) XFree(data);
    return named;
}

int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Whether a window manager runs that takes fullscreen requests: the check window it names on the
// root names itself (one that has ended leaves a stale name behind, whose window is gone: an
// error, ignored here). Off X11 the display server itself takes them.
bool windowManagerTakesFullscreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreXError);
    const std::optional<Window> named = checkWindowNamedBy(display, DefaultRootWindow(display), check);
    const bool running = named && checkWindowNamedBy(display, *named, check) == named;
    XSync(display, False);
    XSetErrorHandler(previous);
    return running;
}

// Without a window manager SDL 2.26 asks for fullscreen all the same, takes the screen's size for
// the window's while the window keeps its own, and draws the picture shifted and cropped. There
// the window covers the screen by itself, and the X server gives it that size at once.
void fillTheScreenByItself(OpenedWindow& opened, bool on) {
    SDL_Window* window = opened.window;
    SDL_Rect bounds{};
    if (on) {
        if (SDL_GetDisplayBounds(displayOf(window), &bounds) != 0) return;
        SDL_Rect windowed{};
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        opened.windowedBounds = windowed;
    } else {
        bounds = *opened.windowedBounds;
        opened.windowedBounds.reset();
    }
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_RaiseWindow(window);
}

// The pointer is hidden over the picture in fullscreen, where it has nothing to point at.
void setFullscreen(OpenedWindow& opened, bool on) {
    if (!on && opened.windowedBounds) {
        fillTheScreenByItself(opened, false);
    } else if (on && !windowManagerTakesFullscreen(opened.window)) {
        fillTheScreenByItself(opened, true);
    } else if (SDL_SetWindowFullscreen(opened.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        desktop::writeDiagnostic(std::string("kestrel4: fullscreen not switched: ") + SDL_GetError());
        return;
    }
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    markUnshown(opened, opened.windowUnshown);
}

}  // namespace

void setIcon(SDL_Window* window) {
    std::array<std::uint32_t, iconSide * iconSide> pixels{};
    std::transform(iconIndices.begin(), iconIndices.end(), pixels.begin(), opaqueColour);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), iconSide, iconSide, 32, iconSide * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;  // the window works without its icon
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

Size drawableSizeOf(SDL_Renderer* renderer) {
    Size size;
    if (SDL_GetRendererOutputSize(renderer, &size.width, &size.height) != 0) return {};
    return size;
}

// The decorations are not known before the window is mapped: it is sized for the whole usable
// area here, and again for the area within its frame once mapped (fitWithFrame).
void placeWindow(OpenedWindow& opened, const desktop::Options& options) {
    SDL_Window* window = opened.window;
    const int display = displayOf(window);
    const Size windowSize = windowSizeOf(window);
    const Size drawable = drawableSizeOf(opened.renderer);
    const Size usable = usableArea(display, {}, windowSize, drawable);
    const desktop::WindowSize start = desktop::windowSizeOn(usable, options.scale, options.fitScale);
    if (start.lowered) noteLoweredScale(*options.scale, start, usable);
    const Size size = desktop::convertSize(start.size, drawable, windowSize);
    SDL_SetWindowSize(window, size.width, size.height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    if (options.fullscreen) setFullscreen(opened, true);
}

// A window that, with its frame, would run off the usable area is made smaller and centred there;
// the scale it loses is noted as at the start.
void fitWithFrame(OpenedWindow& opened, const desktop::Options& options) {
    SDL_Window* window = opened.window;
    const Frame frame = frameOf(window);
    if (frame == Frame{} || isFullscreen(opened)) return;
    opened.fittedWithFrame = true;
    const int display = displayOf(window);
    const std::optional<SDL_Rect> inside = areaInside(display, frame);
    if (!inside || inside->w < 1 || inside->h < 1) return;
    const Size windowSize = windowSizeOf(window);
    const Size drawable = drawableSizeOf(opened.renderer);
    const Size usable = usableArea(display, {}, windowSize, drawable);
    const desktop::WindowSize unframed = desktop::windowSizeOn(usable, options.scale, options.fitScale);
    const desktop::WindowSize framed =
        desktop::windowSizeOn(usableArea(display, frame, windowSize, drawable), options.scale, options.fitScale);
    const Size size = desktop::convertSize(framed.size, drawable, windowSize);
    if (size == windowSize) return;
    if (framed.lowered && framed.scale != unframed.scale) noteLoweredScale(*options.scale, framed, usable);
    SDL_SetWindowSize(window, size.width, size.height);
    SDL_SetWindowPosition(window, inside->x + (inside->w - size.width) / 2, inside->y + (inside->h - size.height) / 2);
}

bool isFullscreen(const OpenedWindow& opened) {
    return opened.windowedBounds || (SDL_GetWindowFlags(opened.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void toggleFullscreen(OpenedWindow& opened) { setFullscreen(opened, !isFullscreen(opened)); }

int refreshRateOf(SDL_Window* window) {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(displayOf(window), &mode) != 0) return 0;
    return mode.refresh_rate;
}

}  // namespace sdlplatform
