// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Presenting: the picture's colour indices drawn through the 16 colours by StretchDIBits where the
// present rules place it, on black, when they say it is due; and the recording of each new picture.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/desktop/console.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/window_state.h"

namespace win32platform {
namespace {

Size clientSizeOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

// A window that the user makes larger (maximised, or dragged) follows the fullscreen rule: the
// whole scale while it is 90 % of the fit's at least, else fit.
desktop::Scaling currentScaling(const WindowState& window) {
    if (window.options.fitScale && !isFullscreen(window)) return desktop::Scaling::fit;
    return desktop::Scaling::wholeNearFit;
}

// COLORONCOLOR: each pixel of the picture repeated, never blended.
void drawAt(const WindowState& window, HDC target, const desktop::Rectangle& area) {
    SetStretchBltMode(target, COLORONCOLOR);
    StretchDIBits(target, area.x, area.y, area.width, area.height, 0, 0, pictureWidth, pictureHeight,
                  window.shownPicture.data(), reinterpret_cast<const BITMAPINFO*>(&window.bitmap), DIB_RGB_COLORS,
                  SRCCOPY);
}

// Fit's two steps: nearest-neighbour to the whole multiple, then HALFTONE's smooth step to the area.
void drawSmoothed(const WindowState& window, HDC target, const desktop::Placement& placement) {
    const desktop::Rectangle whole{0, 0, pictureWidth * placement.multiple, pictureHeight * placement.multiple};
    HDC memory = CreateCompatibleDC(target);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(target, whole.width, whole.height) : nullptr;
    if (bitmap == nullptr) {
        if (memory != nullptr) DeleteDC(memory);
        drawAt(window, target, placement.area);  // less even, but whole
        return;
    }
    HGDIOBJ previous = SelectObject(memory, bitmap);
    drawAt(window, memory, whole);
    SetStretchBltMode(target, HALFTONE);
    SetBrushOrgEx(target, 0, 0, nullptr);
    const desktop::Rectangle& area = placement.area;
    StretchBlt(target, area.x, area.y, area.width, area.height, memory, 0, 0, whole.width, whole.height, SRCCOPY);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

bool writeWhatIsMade(WindowRecording& recording) {
    const gif::Bytes bytes = recording.gif.takeBytes();
    return recording.file.append(bytes.data(), bytes.size());
}

// The file not kept is removed (what was at its path stays as it was); the run goes on.
void stopRecording(WindowState& window) {
    const std::string problem = window.recording->file.problem();
    window.recording.reset();
    desktop::writeDiagnostic("kestrel4: " + problem + "; recording stopped");
    window.title = windowTitle;
    showTitleNote(window, "recording stopped: " + problem);
}

}  // namespace

bool somethingUnshown(const WindowState& window) { return window.pictureUnshown || window.windowUnshown; }

void markUnshown(WindowState& window, bool& unshown) {
    if (!somethingUnshown(window)) window.unshownSince = now();
    unshown = true;
}

void paint(WindowState& window, HDC target) {
    const Size client = clientSizeOf(window.window);
    if (client.width <= 0 || client.height <= 0) {  // minimised: nothing to draw until WM_SIZE
        window.windowUnshown = false;
        return;
    }
    const desktop::Placement placement = desktop::placePicture(client, currentScaling(window));
    const desktop::Rectangle& area = placement.area;
    const int saved = SaveDC(target);
    ExcludeClipRect(target, area.x, area.y, area.x + area.width, area.y + area.height);
    const RECT all{0, 0, client.width, client.height};
    FillRect(target, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RestoreDC(target, saved);
    if (placement.smoothed)
        drawSmoothed(window, target, placement);
    else
        drawAt(window, target, area);
    window.windowUnshown = false;
}

void presentIfDue(WindowState& window, const std::uint8_t* pixels, bool waiting, Duration time) {
    if (!desktop::presentDue(somethingUnshown(window), waiting, time, window.unshownSince, window.refresh)) return;
    if (window.pictureUnshown) {
        if (pixels != nullptr) {
            std::copy(pixels, pixels + pictureBytes, window.shownPicture.begin());
            recordPresent(window, pixels, time);
        }
        window.pictureUnshown = false;
    }
    HDC target = GetDC(window.window);
    if (target == nullptr) return;
    paint(window, target);
    ReleaseDC(window.window, target);
    GdiFlush();
}

void recordPresent(WindowState& window, const std::uint8_t* pixels, Duration time) {
    if (!window.recording) return;
    window.recording->gif.present(pixels, std::chrono::duration_cast<std::chrono::milliseconds>(time).count());
    if (!writeWhatIsMade(*window.recording)) stopRecording(window);
}

void finishRecording(WindowState& window) {
    if (!window.recording) return;
    WindowRecording& recording = *window.recording;
    recording.gif.finish();
    const bool kept = writeWhatIsMade(recording) && recording.file.keep();
    desktop::writeDiagnostic("kestrel4: " + (kept ? recording.file.savedNote() : recording.file.problem()));
    window.recording.reset();
}

}  // namespace win32platform
