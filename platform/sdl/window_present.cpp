// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Presenting: the picture's colour indices through the palette into the texture, drawn where the
// present rules place it on black, when they say it is due.
#include <SDL.h>

#include <algorithm>

#include "platform/sdl/palette.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {

bool somethingUnshown(const OpenedWindow& opened) { return opened.pictureUnshown || opened.windowUnshown; }

void markUnshown(OpenedWindow& opened, bool& unshown) {
    if (!somethingUnshown(opened)) opened.unshownSince = now();
    unshown = true;
}

// Converts the colour indices through the palette into the texture.
void upload(OpenedWindow& opened, const std::uint8_t* pixels) {
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(opened.texture, nullptr, &memory, &pitch) != 0) return;
    for (int y = 0; y < pictureHeight; ++y) {
        std::uint8_t* rowStart = static_cast<std::uint8_t*>(memory) + static_cast<std::ptrdiff_t>(y) * pitch;
        auto* row = reinterpret_cast<std::uint32_t*>(rowStart);
        const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(y) * pictureWidth;
        for (int x = 0; x < pictureWidth; ++x) row[x] = opaqueColour(source[x]);
    }
    SDL_UnlockTexture(opened.texture);
    std::copy(pixels, pixels + pictureBytes, opened.shownPicture.begin());
}

namespace {

// A window that the user makes larger (maximised, or dragged) follows the fullscreen rule: the
// whole scale while it is 90 % of the fit's, else fit. The sizes the window opens at are whole
// scales, which are the fit itself.
desktop::Scaling currentScaling(const OpenedWindow& opened, const desktop::Options& options) {
    if (options.fitScale && !isFullscreen(opened)) return desktop::Scaling::fit;
    return desktop::Scaling::wholeNearFit;
}

// The picture drawn nearest-neighbour at `multiple` into a render target, for fit's linear step
// down; nothing when the renderer cannot have one.
SDL_Texture* pictureAtMultiple(OpenedWindow& opened, int multiple) {
    if (opened.fitMultiple != multiple) {
        if (opened.fitTexture != nullptr) SDL_DestroyTexture(opened.fitTexture);
        opened.fitTexture = SDL_CreateTexture(opened.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                              pictureWidth * multiple, pictureHeight * multiple);
        opened.fitMultiple = multiple;
        if (opened.fitTexture != nullptr) SDL_SetTextureScaleMode(opened.fitTexture, SDL_ScaleModeLinear);
    }
    if (opened.fitTexture == nullptr || SDL_SetRenderTarget(opened.renderer, opened.fitTexture) != 0) return nullptr;
    SDL_RenderCopy(opened.renderer, opened.texture, nullptr, nullptr);
    SDL_SetRenderTarget(opened.renderer, nullptr);
    return opened.fitTexture;
}

}  // namespace

// Draws the picture where the present rules place it in the drawable's size of the moment, on
// black, and presents it. Without render targets fit goes down in one nearest-neighbour step,
// less even but whole.
void show(OpenedWindow& opened, const desktop::Options& options) {
    const desktop::Placement placement =
        desktop::placePicture(drawableSizeOf(opened.renderer), currentScaling(opened, options));
    SDL_Texture* source = placement.smoothed ? pictureAtMultiple(opened, placement.multiple) : nullptr;
    const desktop::Rectangle& area = placement.area;
    const SDL_Rect target{area.x, area.y, area.width, area.height};
    SDL_SetRenderDrawColor(opened.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(opened.renderer);
    SDL_RenderCopy(opened.renderer, source != nullptr ? source : opened.texture, nullptr, &target);
    SDL_RenderPresent(opened.renderer);
    opened.windowUnshown = false;
    // After the window is mapped, moved or resized, SDL 2.26's software renderer on X11 shows its
    // first present shifted up by the change in height, or not at all; the next one is right.
    if (opened.presentAgain) {
        opened.presentAgain = false;
        markUnshown(opened, opened.windowUnshown);
    }
}

void presentIfDue(WindowState& window, const std::uint8_t* pixels, bool waiting, Duration time) {
    OpenedWindow& opened = window.open;
    if (!desktop::presentDue(somethingUnshown(opened), waiting, time, opened.unshownSince, opened.refresh)) return;
    if (opened.pictureUnshown) {
        if (pixels != nullptr) {
            upload(opened, pixels);
            recordPresent(window, pixels, time);
        }
        opened.pictureUnshown = false;
    }
    show(opened, window.options);
}

void flashWindow(const WindowState& window) {
    if (window.open.window != nullptr) SDL_FlashWindow(window.open.window, SDL_FLASH_BRIEFLY);
}

}  // namespace sdlplatform
