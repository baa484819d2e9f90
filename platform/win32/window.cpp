// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The Windows window's lifetime, place and messages: its class and window acquired in order and
// released newest first, the largest whole scale of the work area, Alt+Enter's borderless
// fullscreen, and the keys and hotkeys that its messages bring.
#include <windows.h>

#include <chrono>
#include <string>

#include "platform/desktop/console.h"
#include "platform/desktop/screenshot.h"
#include "platform/desktop/utf16.h"
#include "platform/win32/win32_keys.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/window_state.h"

namespace win32platform {
namespace {

// Registering, creating and unregistering all use this one name, so they must keep agreeing.
constexpr const wchar_t* className = L"KESTREL4";
// openWindow creates with this style, frameAround measures with it and toggleFullscreen restores
// it; a different style in one of them would give the client area the wrong size.
constexpr DWORD windowedStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD fullscreenStyle = WS_POPUP;
constexpr int iconResource = 1;  // kestrel4.rc
constexpr Duration titleNoteLasts = std::chrono::seconds(4);

// GetKeyState answers as of the message being handled, not the keyboard's present state, so a key
// queued with Shift down still counts as shifted. The high bit means held, the low bit toggled on.
pckeyboard::Modifiers currentModifiers() {
    const auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    const auto on = [](int key) { return (GetKeyState(key) & 1) != 0; };
    return {held(VK_SHIFT), held(VK_CONTROL), held(VK_MENU), on(VK_CAPITAL), on(VK_NUMLOCK)};
}

// cbSize must be set or the call fails. A failure leaves every rectangle zero, which placeWindow
// meets with its fallback size.
MONITORINFO monitorOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
    return info;
}

Size sizeOf(const RECT& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

// The frame that Windows puts around a client area of the windowed style.
RECT frameAround(const RECT& client) {
    RECT outer = client;
    AdjustWindowRectEx(&outer, windowedStyle, FALSE, 0);
    return outer;
}

// The window at the largest whole scale (or --scale, or fit) whose frame fits the work area,
// centred there.
void placeWindow(WindowState& window) {
    const RECT work = monitorOf(window.window).rcWork;
    // An empty client area leaves the frame alone: with 8 pixels at each side it runs from -8 to
    // 8, so 16 are taken from the usable width.
    const RECT frame = frameAround(RECT{0, 0, 0, 0});
    const Size usable{sizeOf(work).width - sizeOf(frame).width, sizeOf(work).height - sizeOf(frame).height};
    // A work area smaller than the frame would give a size of zero or less, so the picture's own
    // size stands in for it.
    const desktop::WindowSize start =
        desktop::windowSizeOn(usable.width > 0 && usable.height > 0 ? usable : desktop::pictureSize,
                              window.options.scale, window.options.fitScale);
    // The scale is read without a test, so this relies on lowered being set only when --scale was
    // given.
    if (start.lowered)
        desktop::writeDiagnostic("kestrel4: --scale " + std::to_string(*window.options.scale) +
                                 " does not fit the desktop (" + std::to_string(usable.width) + "x" +
                                 std::to_string(usable.height) + "): scale " + std::to_string(start.scale));
    const Size outer = sizeOf(frameAround(RECT{0, 0, start.size.width, start.size.height}));
    // Adding the work area's own corner matters where it does not start at 0,0. A window 1296 wide
    // in a work area 1920 wide starts (1920 - 1296) / 2 = 312 from its left edge.
    SetWindowPos(window.window, nullptr, work.left + (sizeOf(work).width - outer.width) / 2,
                 work.top + (sizeOf(work).height - outer.height) / 2, outer.width, outer.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The picture on the screen, so the file shows what the user saw. The outcome goes to standard
// error and, for a few seconds, into the title, for a user who has no terminal.
void saveScreenshot(WindowState& window) {
    const desktop::ScreenshotOutcome outcome =
        desktop::writeScreenshot(window.options.screenshotDirectory.value_or("."), window.shownPicture.data());
    const std::string note = desktop::screenshotNote(outcome);
    desktop::writeDiagnostic("kestrel4: " + note);
    showTitleNote(window, note);
}

// Only pumpMessages calls this, so a note stays past its time until the next pump.
void endTitleNoteWhenDue(WindowState& window, Duration time) {
    if (!window.titleNoteUntil || time < *window.titleNoteUntil) return;
    SetWindowTextW(window.window, window.title.c_str());
    window.titleNoteUntil.reset();
}

// A key pressed: the window's own Alt+Enter, or the pair the PC gives. PrintScreen is taken when
// it is released: Windows keeps its press for itself.
void pressKey(WindowState& window, LPARAM lParam) {
    const win32keys::ScanCode scan = win32keys::scanCodeOf(static_cast<std::uint32_t>(lParam));
    const std::optional<pckeyboard::PhysicalKey> key = win32keys::physicalKeyOf(scan);
    if (!key) return;
    const pckeyboard::Modifiers modifiers = currentModifiers();
    const bool repeat = win32keys::isRepeat(static_cast<std::uint32_t>(lParam));
    // Tested before the pair is made, so Alt+Enter never reaches the program. Repeats are
    // swallowed too: a held key would otherwise flip the window back and forth.
    if (pckeyboard::isFullscreenKey(*key, modifiers)) {
        if (!repeat) toggleFullscreen(window);
        return;
    }
    if (pckeyboard::isScreenshotKey(*key, modifiers)) return;
    if (const std::optional<platform::KeyEvent> pair = win32keys::keyPair(scan, modifiers, repeat))
        window.keys.push_back(*pair);
}

void releaseKey(WindowState& window, LPARAM lParam) {
    const std::optional<pckeyboard::PhysicalKey> key =
        win32keys::physicalKeyOf(win32keys::scanCodeOf(static_cast<std::uint32_t>(lParam)));
    if (key && pckeyboard::isScreenshotKey(*key, currentModifiers())) saveScreenshot(window);
}

bool isAltF4(WPARAM virtualKey) { return virtualKey == VK_F4 && (GetKeyState(VK_MENU) & 0x8000) != 0; }

// Runs inside DispatchMessageW, but also inside calls such as SetWindowPos and DestroyWindow,
// which send messages directly; the state must therefore be usable whenever one of those is
// called.
LRESULT CALLBACK windowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // The pointer is the WindowState that openWindow passed to CreateWindowExW. WM_NCCREATE
        // then goes on to DefWindowProcW, whose answer lets the creation proceed.
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* window = reinterpret_cast<WindowState*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    // Some messages arrive before WM_NCCREATE, when no state is attached yet.
    if (window == nullptr) return DefWindowProcW(handle, message, wParam, lParam);
    switch (message) {
    // Only the flag is set: DefWindowProcW would destroy the window here, while the waits and
    // closeWindow still use it.
    case WM_CLOSE: window->quitRequested = true; return 0;
    // BeginPaint validates the exposed region; without it Windows would keep sending WM_PAINT and
    // the pump's loop would not run dry.
    case WM_PAINT: {
        PAINTSTRUCT paintStruct;
        HDC target = BeginPaint(handle, &paintStruct);
        paint(*window, target);
        EndPaint(handle, &paintStruct);
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // paint draws the black around the picture itself
    case WM_SIZE: markUnshown(*window, window->windowUnshown); return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes as everywhere on Windows; no other Alt key opens the window's menu.
        if (isAltF4(wParam)) break;
        pressKey(*window, lParam);
        return 0;
    case WM_KEYDOWN: pressKey(*window, lParam); return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP: releaseKey(*window, lParam); return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && isFullscreen(*window)) {
            SetCursor(nullptr);  // the pointer has nothing to point at over the fullscreen picture
            return TRUE;
        }
        break;
    default: break;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

// Windows reports 0 or 1 for the hardware's default rate, which is no usable number; both become
// 0, as a failure does.
int refreshRate() {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) || mode.dmDisplayFrequency <= 1) return 0;
    return static_cast<int>(mode.dmDisplayFrequency);
}

void setUpBitmap(PictureBitmap& bitmap) {
    bitmap.header.biSize = sizeof bitmap.header;
    bitmap.header.biWidth = pictureWidth;
    bitmap.header.biHeight = -pictureHeight;  // top-down, as the picture's rows
    bitmap.header.biPlanes = 1;
    bitmap.header.biBitCount = 8;
    bitmap.header.biCompression = BI_RGB;
    // Without this count, 8 bits a pixel would mean a table of 256 colours, and GDI would read
    // past the 16 that PictureBitmap holds.
    bitmap.header.biClrUsed = 16;
    for (std::size_t index = 0; index < 16; ++index) {
        const std::uint32_t rgb = platform::defaultPalette[index];
        // RGBQUAD starts with blue, so the lowest byte goes first: 0xAA5500 becomes blue 0x00,
        // green 0x55, red 0xAA.
        bitmap.colours[index] =
            RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
    }
}

}  // namespace

// A steady clock, so deadlines survive a change of the system's time. Its epoch is arbitrary: only
// differences between two values mean anything.
Duration now() { return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch()); }

// Each thing acquired adds its release at once, so a failure later on undoes just what was done. A
// second call with the window open changes nothing.
bool openWindow(WindowState& window) {
    if (window.window != nullptr) return true;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(iconResource));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    if (RegisterClassExW(&windowClass) == 0) {
        desktop::writeDiagnostic("kestrel4: no window: RegisterClassEx failed with error " +
                                 std::to_string(GetLastError()));
        return false;
    }
    window.releases.add([instance] { UnregisterClassW(className, instance); });
    if (window.recording) window.title = recordingTitle;
    // The window keeps this address, so the WindowState must not move while the window exists. The
    // size is provisional: placeWindow sets the real one.
    window.window = CreateWindowExW(0, className, window.title.c_str(), windowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                    pictureWidth, pictureHeight, nullptr, nullptr, instance, &window);
    if (window.window == nullptr) {
        desktop::writeDiagnostic("kestrel4: no window: CreateWindowEx failed with error " +
                                 std::to_string(GetLastError()));
        window.releases.releaseAll();
        return false;
    }
    // Added after the class's release, so it runs before it: a class cannot be unregistered while
    // a window of it exists.
    window.releases.add([handle = window.window] { DestroyWindow(handle); });
    setUpBitmap(window.bitmap);
    window.shownPicture.assign(pictureBytes, 0);
    window.refresh = desktop::refreshInterval(refreshRate());
    // Placed while still hidden, and before fullscreen, so that the placement toggleFullscreen
    // saves is the centred one.
    placeWindow(window);
    if (window.options.fullscreen) toggleFullscreen(window);
    ShowWindow(window.window, SW_SHOW);
    SetForegroundWindow(window.window);
    // The recording's first frame is the blank picture, timed at the opening.
    recordPresent(window, window.shownPicture.data(), now());
    UpdateWindow(window.window);
    pumpMessages(window, now());
    return true;
}

// The recording is finished first. The handle is cleared only after the releases, since
// DestroyWindow still sends messages to windowProcedure; clearing it then makes the other calls
// treat the window as closed.
void closeWindow(WindowState& window) {
    finishRecording(window);
    window.releases.releaseAll();
    window.window = nullptr;
    window.keys.clear();
    window.windowedPlacement.reset();
}

bool isFullscreen(const WindowState& window) { return window.windowedPlacement.has_value(); }

// Borderless over the whole monitor, taskbar included; back to the place and size it had.
void toggleFullscreen(WindowState& window) {
    HWND handle = window.window;
    if (!isFullscreen(window)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        // With no placement to return to, the window stays as it is.
        if (!GetWindowPlacement(handle, &placement)) return;
        // Stored before the style changes, because the calls below send messages whose handlers
        // ask isFullscreen.
        window.windowedPlacement = placement;
        const RECT screen = monitorOf(handle).rcMonitor;
        // The call replaces the whole style, so WS_VISIBLE has to be given again. Windows applies
        // the new frame only at a SetWindowPos with SWP_FRAMECHANGED.
        SetWindowLongPtrW(handle, GWL_STYLE, static_cast<LONG_PTR>(fullscreenStyle | WS_VISIBLE));
        SetWindowPos(handle, HWND_TOP, screen.left, screen.top, sizeOf(screen).width, sizeOf(screen).height,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        SetWindowLongPtrW(handle, GWL_STYLE, static_cast<LONG_PTR>(windowedStyle | WS_VISIBLE));
        SetWindowPlacement(handle, &*window.windowedPlacement);
        window.windowedPlacement.reset();
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
    markUnshown(window, window.windowUnshown);
}

// window.title itself stays untouched, so it can be put back later. A new note replaces the one
// showing and starts its time afresh: shown at 10 s, it goes at the first pump from 14 s on.
void showTitleNote(WindowState& window, const std::string& note) {
    if (window.window == nullptr) return;
    SetWindowTextW(window.window, (window.title + L": " + desktop::utf16Of(note)).c_str());
    window.titleNoteUntil = now() + titleNoteLasts;
}

// TranslateMessage is not needed, as pressKey works from scan codes and not from characters.
// Ctrl+C brings no window message, so the stop is looked up here and becomes the same quit request
// as closing the window.
void pumpMessages(WindowState& window, Duration time) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (desktop::stopRequested()) window.quitRequested = true;
    endTitleNoteWhenDue(window, time);
    window.lastPump = time;
}

// Pumping first brings in keys that still wait as messages; clearing alone would let them turn up
// at the next poll. A close or Alt+Enter among them still takes effect.
void discardWindowKeys(WindowState& window) {
    if (window.window == nullptr) return;
    pumpMessages(window, now());
    window.keys.clear();
}

void flashWindow(const WindowState& window) {
    if (window.window != nullptr) FlashWindow(window.window, TRUE);
}

}  // namespace win32platform
