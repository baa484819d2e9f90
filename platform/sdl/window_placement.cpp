// Where the SDL window goes and how it looks: its size at a whole scale of the picture, centred
// on its display, fullscreen on request, and its icon.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/desktop/console.h"
#include "platform/sdl/palette.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {
namespace {

constexpr int iconSide = 32;

// A small subdivided triangle (Pascal's triangle taken mod 2) in the palette's light colours.
std::array<std::uint32_t, iconSide * iconSide> iconPixels() {
    std::array<std::uint32_t, iconSide * iconSide> pixels{};  // 0: transparent
    for (int y = 0; y < iconSide; ++y)
        for (int x = 0; x <= y; ++x)
            if ((x & y) == x)
                pixels[static_cast<std::size_t>(y * iconSide + x)] = opaqueColour(static_cast<std::uint8_t>(9 + y / 6));
    return pixels;
}

Size windowSizeOf(SDL_Window* window) {
    Size size;
    SDL_GetWindowSize(window, &size.width, &size.height);
    return size;
}

// The largest scale whose window fits the desktop's usable area, counted in drawable pixels so
// that HiDPI displays get their full scale. (The decorations are not known before the window is
// mapped, so they are not counted.)
int startScale(int display, Size windowSize, Size drawable) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 1;
    return desktop::largestScaleWithin(desktop::convertSize({usable.w, usable.h}, windowSize, drawable));
}

void setFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(state.open.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        desktop::writeDiagnostic(std::string("kestrel4: fullscreen not switched: ") + SDL_GetError());
    markUnshown(state.open.windowUnshown);
}

}  // namespace

void setIcon(SDL_Window* window) {
    std::array<std::uint32_t, iconSide * iconSide> pixels = iconPixels();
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

void placeWindow() {
    SDL_Window* window = state.open.window;
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    const Size windowSize = windowSizeOf(window);
    const Size drawable = drawableSizeOf(state.open.renderer);
    const int scale = state.options.scale ? *state.options.scale : startScale(display, windowSize, drawable);
    const Size size = desktop::convertSize({pictureWidth * scale, pictureHeight * scale}, drawable, windowSize);
    SDL_SetWindowSize(window, size.width, size.height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    if (state.options.fullscreen) setFullscreen(true);
}

void toggleFullscreen() { setFullscreen((SDL_GetWindowFlags(state.open.window) & SDL_WINDOW_FULLSCREEN) == 0); }

int refreshRateOf(SDL_Window* window) {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window), 0), &mode) != 0) return 0;
    return mode.refresh_rate;
}

}  // namespace sdlplatform
