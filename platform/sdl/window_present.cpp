// Presenting: the picture's colour indices through the palette into the texture, drawn at the
// largest whole scale on black, when the present rules say it is due.
#include <SDL.h>

#include <algorithm>

#include "platform/sdl/palette.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {

bool somethingUnshown() { return state.open.pictureUnshown || state.open.windowUnshown; }

void markUnshown(bool& unshown) {
    if (!somethingUnshown()) state.open.unshownSince = now();
    unshown = true;
}

// Converts the colour indices through the palette into the texture.
void upload(const std::uint8_t* pixels) {
    OpenedWindow& opened = state.open;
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

// Draws the texture at the largest integer scale, centred on black, and presents it.
void show() {
    OpenedWindow& opened = state.open;
    const desktop::Rectangle view = desktop::pictureViewport(drawableSizeOf(opened.renderer));
    const SDL_Rect target{view.x, view.y, view.width, view.height};
    SDL_SetRenderDrawColor(opened.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(opened.renderer);
    SDL_RenderCopy(opened.renderer, opened.texture, nullptr, &target);
    SDL_RenderPresent(opened.renderer);
    opened.windowUnshown = false;
}

void presentIfDue(const std::uint8_t* pixels, bool waiting, Duration time) {
    OpenedWindow& opened = state.open;
    if (!desktop::presentDue(somethingUnshown(), waiting, time, opened.unshownSince, opened.refresh)) return;
    if (opened.pictureUnshown) {
        if (pixels != nullptr) upload(pixels);
        opened.pictureUnshown = false;
    }
    show();
}

void flashWindow() {
    if (state.open.window != nullptr) SDL_FlashWindow(state.open.window, SDL_FLASH_BRIEFLY);
}

}  // namespace sdlplatform
