// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The SDL window's lifetime: SDL, the window, its renderer and texture acquired in order and
// released newest first, and the signals and the lost X server that end it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/desktop/console.h"
#include "platform/desktop/stop_signals.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {

namespace {

constexpr int lostDisplayExitCode = 1;  // as Xlib's own end of a lost connection

// SDL may change the stop signals' handlers while the window is open (desktop::catchStopSignals
// has them from the start, and SDL's stay off by a hint); the last release puts back those found
// before SDL, whatever came between.
void restoreStopSignalsAtTheEnd(desktop::ReleaseStack& releases) {
    for (const int signal : desktop::stopSignals) {
        struct sigaction found {};
        if (::sigaction(signal, nullptr, &found) != 0) continue;
        releases.add([signal, found] { ::sigaction(signal, &found, nullptr); });
    }
}

// The window whose X server the handler below ends: Xlib's callback takes no state of ours.
WindowState* windowOnTheXServer = nullptr;

// Xlib answers a lost X server with exit(), whose static destructors would then ask the dead
// connection to destroy the window and wait for its answer for ever. The process ends here
// instead, with the recording complete: nothing else needs giving back while the window is open
// (the terminal is changed only by the end-of-run wait without a window).
[[noreturn]] int onLostXServer(Display*) {
    desktop::writeDiagnostic("kestrel4: the connection to the X server was lost");
    if (windowOnTheXServer != nullptr) completeRecording(*windowOnTheXServer);
    ::_exit(lostDisplayExitCode);
}

void endAtOnceWhenTheXServerIsLost(WindowState& window) {
    const XIOErrorHandler previous = XSetIOErrorHandler(onLostXServer);
    windowOnTheXServer = &window;
    window.releases.add([previous] {
        XSetIOErrorHandler(previous);
        windowOnTheXServer = nullptr;
    });
}

bool environmentHas(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Unless the user names a driver, only drivers that show something: with no display SDL would
// otherwise pick its invisible offscreen driver, and the program would wait for keys that never
// come. Wayland needs its runtime directory (without one its library only complains).
const char* realDisplayDrivers() {
    const bool waylandReachable = environmentHas("WAYLAND_DISPLAY") || environmentHas("XDG_RUNTIME_DIR");
    return waylandReachable ? "x11,wayland,KMSDRM" : "x11,KMSDRM";
}

// A driver that shows nothing, named on purpose (tests use dummy): with the keys expected from the
// window, the program would wait for ever in silence.
void warnOfAnInvisibleDriver(const desktop::Options& options) {
    if (!videoDriverShowsTheWindow() && standardInputIsConsole(options))
        desktop::writeDiagnostic("kestrel4: the video driver '" + std::string(SDL_GetCurrentVideoDriver()) +
                                 "' shows no window and takes no keys: nothing can answer the prompts");
}

void setHintsBeforeInit() {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");             // a program waiting at a prompt
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");  // keep the desktop's compositing
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");                  // desktop::catchStopSignals has them
    if (!environmentHas("SDL_VIDEODRIVER"))
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, realDisplayDrivers(), SDL_HINT_OVERRIDE);
}

// With vsync where the driver has it: a present then waits for the display, which the present
// rules keep to once a refresh at most.
SDL_Renderer* createRenderer(SDL_Window* window) {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC)) return renderer;
    return SDL_CreateRenderer(window, -1, 0);
}

int xConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return -1;
    return XConnectionNumber(info.info.x11.display);
}

}  // namespace

bool videoDriverShowsTheWindow() {
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    return driver != "dummy" && driver != "offscreen";
}

Duration now() { return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch()); }

bool openWindow(WindowState& window) {
    OpenedWindow& opened = window.open;
    desktop::ReleaseStack& releases = window.releases;
    if (opened.window != nullptr) return true;
    setHintsBeforeInit();
    restoreStopSignalsAtTheEnd(releases);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        desktop::writeDiagnostic(std::string("kestrel4: no display: ") + SDL_GetError());
        dropRecording(window);
        SDL_Quit();
        releases.releaseAll();
        return false;
    }
    releases.add(SDL_Quit);
    startGamepads(opened, releases);
    warnOfAnInvisibleDriver(window.options);
    endAtOnceWhenTheXServerIsLost(window);

    const auto fail = [&window](const char* step) {
        desktop::writeDiagnostic(std::string("kestrel4: no window: ") + step + ": " + SDL_GetError());
        dropRecording(window);
        closeWindow(window);
        return false;
    };
    constexpr Uint32 windowFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (window.recording) opened.title = recordingTitle;
    opened.window = SDL_CreateWindow(opened.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pictureWidth,
                                     pictureHeight, windowFlags);
    if (opened.window == nullptr) return fail("SDL_CreateWindow");
    releases.add([created = opened.window] { SDL_DestroyWindow(created); });

    opened.renderer = createRenderer(opened.window);
    if (opened.renderer == nullptr) return fail("SDL_CreateRenderer");
    releases.add([renderer = opened.renderer] { SDL_DestroyRenderer(renderer); });

    opened.texture = SDL_CreateTexture(opened.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       pictureWidth, pictureHeight);
    if (opened.texture == nullptr) return fail("SDL_CreateTexture");
    releases.add([texture = opened.texture] { SDL_DestroyTexture(texture); });
    SDL_SetTextureScaleMode(opened.texture, SDL_ScaleModeNearest);
    releases.add([&opened] {  // made when fit first needs it
        if (opened.fitTexture != nullptr) SDL_DestroyTexture(opened.fitTexture);
    });

    setIcon(opened.window);
    placeWindow(opened, window.options);
    SDL_ShowWindow(opened.window);
    SDL_StartTextInput();
    opened.xConnection = xConnectionOf(opened.window);
    opened.refresh = desktop::refreshInterval(refreshRateOf(opened.window));
    opened.shownPicture.assign(pictureBytes, 0);
    upload(opened, opened.shownPicture.data());
    recordPresent(window, opened.shownPicture.data(), now());
    show(opened, window.options);
    pumpEvents(opened, window.options, now());
    return true;
}

// The teardown talks to the X server, which may no longer answer: from here a stop signal, the
// user's Ctrl+C after the last key included, ends the process at once.
void closeWindow(WindowState& window) {
    finishRecording(window);  // before the teardown, which a second stop signal may cut short
    desktop::endAtOnceOnTheNextStop();
    window.releases.releaseAll();
    window.open = OpenedWindow{};
}

SDL_Window* openedWindow(const WindowState& window) { return window.open.window; }

bool standardInputIsConsole(const desktop::Options& options) {
    return options.windowConsole || desktop::standardInputIsTerminal();
}

bool standardOutputIsConsole(const desktop::Options& options) {
    return options.windowConsole || desktop::standardOutputIsTerminal();
}

}  // namespace sdlplatform
