// The SDL window: the picture through the palette, the keys through the translator, the hotkeys,
// and the decisions of platform/desktop/presentation.h put to work. Its parts share
// window_state.h; together with the key translation they are the part of kestrel4 that talks to SDL.
#pragma once

#include <cstdint>

#include "platform/desktop/options.h"
#include "platform/platform.h"

struct SDL_Window;

namespace sdlplatform {

void configureWindow(const desktop::Options& options);

// Opens the window, or false when there is no real display (a video driver the user names with
// SDL_VIDEODRIVER is taken as it is).
bool openWindow();
// Releases everything the window acquired, newest first; harmless when nothing is open.
void closeWindow();
// The open window, or nothing.
SDL_Window* openedWindow();

platform::PolledEvent takeWindowKeyEvent(const std::uint8_t* pixels, bool pictureChanged);
// Sleeps until the next paced line is due, presenting as it goes; true at once when the lines are
// not paced; false when the user asked to quit.
bool paceLine(const std::uint8_t* pixels);
void discardWindowKeys();
// Returns on one key, or when the user asks to quit.
void waitForWindowKey();
// SDL has no bell: the window asks for attention instead.
void flashWindow();

}  // namespace sdlplatform
