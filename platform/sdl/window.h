// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The SDL window: the picture through the palette, the keys through the translator, the hotkeys,
// and the decisions of platform/desktop/presentation.h put to work. Its parts share
// window_state.h; together with the key translation they are the part of kestrel4 that talks to SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/desktop/options.h"
#include "platform/platform.h"

struct SDL_Window;

namespace sdlplatform {

struct WindowState;  // window_state.h: the options, what the window acquired, the opened window

// Opens the window for the run's options, or false when there is no real display (a video driver
// the user names with SDL_VIDEODRIVER is taken as it is).
bool openWindow(WindowState& window);
// Ends the recording, if any, then releases everything the window acquired, newest first;
// harmless when nothing is open.
void closeWindow(WindowState& window);
// Makes the recording's file complete and valid, renamed over its target, and names it on
// standard error and in the title; harmless when there is no recording. The end of the run, by
// any way, comes here.
void finishRecording(WindowState& window);
// The open window, or nothing.
SDL_Window* openedWindow(const WindowState& window);
// A terminal is the console; with --window-console the window is, whatever the streams are.
bool standardInputIsConsole(const desktop::Options& options);
bool standardOutputIsConsole(const desktop::Options& options);

platform::PolledEvent takeWindowKeyEvent(WindowState& window, const std::uint8_t* pixels, bool pictureChanged);
// The next byte of redirected standard input, or nothing at its end or when the user asked to
// quit. While no byte is there it waits on the input and the window together, the picture shown.
// The keys typed into the window meanwhile are not the program's: they are dropped.
std::optional<std::uint8_t> takeStandardInputByte(WindowState& window, const std::uint8_t* pixels, bool pictureChanged);
// Sleeps until the next paced line is due, presenting as it goes; true at once when the lines are
// not paced; false when the user asked to quit.
bool paceLine(WindowState& window, const std::uint8_t* pixels);
// All of the bytes to standard output. While it takes none (a full pipe that nobody reads), it
// waits on it and the window together, the picture shown; a quit request ends the wait, and the
// rest is lost.
void writeStandardOutput(WindowState& window, const std::uint8_t* bytes, std::size_t count);
void discardWindowKeys(WindowState& window);
// Returns on one key, or when the user asks to quit.
void waitForWindowKey(WindowState& window);
// SDL has no bell: the window asks for attention instead.
void flashWindow(const WindowState& window);

}  // namespace sdlplatform
