// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// minimal_sdl_window: the least an SDL program does to show a 640×480 picture, the peer of
// kestrel4 in memory and in key-to-picture latency. It opens a window, presents once (black; again
// when the window is exposed, or a present made before the window was mapped would be lost), and
// waits. With --frame FILE (640×480 colour indices, row by row) it turns the frame into ARGB
// pixels before it opens the window, presents its black through a streaming texture as kestrel4
// does (so that the first use of that path is paid before the key, as in kestrel4), and shows the
// frame when a key is pressed. With --show FILE it shows the frame through the texture at once,
// the peer of kestrel4's start-up. A quit ends it.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/sdl/palette.h"

namespace {

constexpr int width = 640;
constexpr int height = 480;

bool readFrame(const char* path, std::vector<std::uint32_t>& argb) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> indices((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (indices.size() != static_cast<std::size_t>(width * height)) return false;
    for (const char index : indices) argb.push_back(sdlplatform::opaqueColour(static_cast<std::uint8_t>(index)));
    return true;
}

int fail(const char* step) {
    std::fprintf(stderr, "minimal_sdl_window: %s: %s\n", step, SDL_GetError());
    SDL_Quit();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint32_t> frame;
    const bool showAtOnce = argc == 3 && std::string_view(argv[1]) == "--show";
    if (argc == 3 && (std::string_view(argv[1]) == "--frame" || showAtOnce)) {
        if (!readFrame(argv[2], frame)) {
            std::fprintf(stderr, "minimal_sdl_window: %s is no 640x480 frame of colour indices\n", argv[2]);
            return 2;
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--frame FILE | --show FILE]\n", argv[0]);
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init");
    SDL_Window* window =
        SDL_CreateWindow("minimal SDL window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    if (window == nullptr) return fail("SDL_CreateWindow");
    // The renderer that kestrel4 asks for, so that both pay for the same driver.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) return fail("SDL_CreateRenderer");
    SDL_Texture* texture = nullptr;
    if (!frame.empty()) {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (texture == nullptr) return fail("SDL_CreateTexture");
        const std::vector<std::uint32_t> black(frame.size(), sdlplatform::opaqueColour(0));
        SDL_UpdateTexture(texture, nullptr, showAtOnce ? frame.data() : black.data(), width * 4);
    }
    const auto present = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
        SDL_RenderClear(renderer);
        if (texture != nullptr) SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    };
    present();

    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) present();
        if (event.type != SDL_KEYDOWN || texture == nullptr) continue;
        SDL_UpdateTexture(texture, nullptr, frame.data(), width * 4);
        present();
    }
    if (texture != nullptr) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
