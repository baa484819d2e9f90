// The SDL window of kestrel4: opening and closing it, presenting the picture, pumping events into
// the key queue, the hotkeys, the waits and the pacing of lines.
#include "platform/sdl/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/sdl/console.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/palette.h"
#include "platform/sdl/presentation.h"
#include "platform/sdl/release_stack.h"
#include "platform/sdl/screenshot.h"

namespace sdlplatform {
namespace {

using Kind = platform::PolledEvent::Kind;

constexpr const char* windowTitle = "KESTREL4";
constexpr int pictureWidth = pictureSize.width;
constexpr int pictureHeight = pictureSize.height;
constexpr std::size_t pictureBytes = static_cast<std::size_t>(pictureWidth) * pictureHeight;
constexpr int iconSide = 32;
constexpr int lostDisplayExitCode = 1;  // as Xlib's own end of a lost connection

// Everything that belongs to one opened window; a closed window is a fresh Session.
struct Session {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // ARGB8888, the picture through the palette
    sdlkeys::KeyTranslator translator;
    std::deque<platform::KeyEvent> keys;  // translated, waiting for the program's polls
    std::vector<std::uint8_t> shownPicture;  // the colour indices the texture holds, 640×480
    Duration refresh{};
    Duration lastPump{};
    Duration unshownSince{};  // the first change that the screen does not show yet
    bool pictureUnshown = false;  // the program's picture changed since the last upload
    bool windowUnshown = false;   // the window must be drawn again: exposed, resized, fullscreen
    bool quitRequested = false;   // closed, SIGINT, SIGTERM or SIGHUP: stays set until the window closes
    bool previousPollFoundNothing = false;
    PaceSchedule pace;
    int xConnection = -1;  // the X server's socket, when the window is on X11
};

struct WindowState {
    Options options;
    ReleaseStack releases;  // SDL, the window, the renderer, the texture, in the order acquired
    Session open;
};

WindowState state;
volatile std::sig_atomic_t hangupSignalled = 0;

void onHangup(int) { hangupSignalled = 1; }

// SDL turns SIGINT and SIGTERM into SDL_QUIT but leaves SIGHUP, the terminal going away, to kill
// the process with the window open. Caught, it ends the run in order as they do; a SIGHUP that the
// user chose to ignore (nohup) stays ignored.
void catchHangup() {
    struct sigaction previous {};
    if (::sigaction(SIGHUP, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) return;
    hangupSignalled = 0;
    struct sigaction catcher {};
    catcher.sa_handler = onHangup;  // no SA_RESTART: the wait on the server's socket returns at once
    sigemptyset(&catcher.sa_mask);
    if (::sigaction(SIGHUP, &catcher, nullptr) != 0) return;
    state.releases.add([previous] { ::sigaction(SIGHUP, &previous, nullptr); });
}

// Xlib answers a lost X server with exit(), whose static destructors would then ask the dead
// connection to destroy the window and wait for its answer for ever. The process ends here
// instead: nothing else needs giving back while the window is open (the terminal is changed only
// by the end-of-run wait without a window).
[[noreturn]] int onLostXServer(Display*) {
    writeDiagnostic("kestrel4: the connection to the X server was lost");
    ::_exit(lostDisplayExitCode);
}

void endAtOnceWhenTheXServerIsLost() {
    const XIOErrorHandler previous = XSetIOErrorHandler(onLostXServer);
    state.releases.add([previous] { XSetIOErrorHandler(previous); });
}

Duration now() {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

bool somethingUnshown() { return state.open.pictureUnshown || state.open.windowUnshown; }

// `unshown` is pictureUnshown or windowUnshown; the refresh before a present counts from the first
// of them to be set.
void markUnshown(bool& unshown) {
    if (!somethingUnshown()) state.open.unshownSince = now();
    unshown = true;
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

void setHintsBeforeInit() {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");             // a program waiting at a prompt
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");  // keep the desktop's compositing
    if (!environmentHas("SDL_VIDEODRIVER"))
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, realDisplayDrivers(), SDL_HINT_OVERRIDE);
}

// With vsync where the driver has it: a present then waits for the display, which the present
// rules keep to once a refresh at most.
SDL_Renderer* createRenderer(SDL_Window* window) {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC)) return renderer;
    return SDL_CreateRenderer(window, -1, 0);
}

// A small subdivided triangle (Pascal's triangle taken mod 2) in the palette's light colours.
std::array<std::uint32_t, iconSide * iconSide> iconPixels() {
    std::array<std::uint32_t, iconSide * iconSide> pixels{};  // 0: transparent
    for (int y = 0; y < iconSide; ++y)
        for (int x = 0; x <= y; ++x)
            if ((x & y) == x)
                pixels[static_cast<std::size_t>(y * iconSide + x)] = opaqueColour(static_cast<std::uint8_t>(9 + y / 6));
    return pixels;
}

void setIcon(SDL_Window* window) {
    std::array<std::uint32_t, iconSide * iconSide> pixels = iconPixels();
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), iconSide, iconSide, 32, iconSide * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;  // the window works without its icon
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

Size windowSizeOf(SDL_Window* window) {
    Size size;
    SDL_GetWindowSize(window, &size.width, &size.height);
    return size;
}

Size drawableSizeOf(SDL_Renderer* renderer) {
    Size size;
    if (SDL_GetRendererOutputSize(renderer, &size.width, &size.height) != 0) return {};
    return size;
}

// The largest scale whose window fits the desktop's usable area, counted in drawable pixels so
// that HiDPI displays get their full scale. (The decorations are not known before the window is
// mapped, so they are not counted.)
int startScale(int display, Size windowSize, Size drawable) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 1;
    return largestScaleWithin(convertSize({usable.w, usable.h}, windowSize, drawable));
}

void setFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(state.open.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        writeDiagnostic(std::string("kestrel4: fullscreen not switched: ") + SDL_GetError());
    markUnshown(state.open.windowUnshown);
}

void placeWindow() {
    SDL_Window* window = state.open.window;
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    const Size windowSize = windowSizeOf(window);
    const Size drawable = drawableSizeOf(state.open.renderer);
    const int scale = state.options.scale ? *state.options.scale : startScale(display, windowSize, drawable);
    const Size size = convertSize({pictureWidth * scale, pictureHeight * scale}, drawable, windowSize);
    SDL_SetWindowSize(window, size.width, size.height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    if (state.options.fullscreen) setFullscreen(true);
}

int refreshRateOf(SDL_Window* window) {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window), 0), &mode) != 0) return 0;
    return mode.refresh_rate;
}

// Converts the colour indices through the palette into the texture.
void upload(const std::uint8_t* pixels) {
    Session& session = state.open;
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(session.texture, nullptr, &memory, &pitch) != 0) return;
    for (int y = 0; y < pictureHeight; ++y) {
        std::uint8_t* rowStart = static_cast<std::uint8_t*>(memory) + static_cast<std::ptrdiff_t>(y) * pitch;
        auto* row = reinterpret_cast<std::uint32_t*>(rowStart);
        const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(y) * pictureWidth;
        for (int x = 0; x < pictureWidth; ++x) row[x] = opaqueColour(source[x]);
    }
    SDL_UnlockTexture(session.texture);
    std::copy(pixels, pixels + pictureBytes, session.shownPicture.begin());
}

// Draws the texture at the largest integer scale, centred on black, and presents it.
void show() {
    Session& session = state.open;
    const Rectangle view = pictureViewport(drawableSizeOf(session.renderer));
    const SDL_Rect target{view.x, view.y, view.width, view.height};
    SDL_SetRenderDrawColor(session.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(session.renderer);
    SDL_RenderCopy(session.renderer, session.texture, nullptr, &target);
    SDL_RenderPresent(session.renderer);
    session.windowUnshown = false;
}

// `pixels` may be nothing (the end-of-run wait): then what the texture holds is shown again.
void presentIfDue(const std::uint8_t* pixels, bool waiting, Duration time) {
    Session& session = state.open;
    if (!presentDue(somethingUnshown(), waiting, time, session.unshownSince, session.refresh)) return;
    if (session.pictureUnshown) {
        if (pixels != nullptr) upload(pixels);
        session.pictureUnshown = false;
    }
    show();
}

void toggleFullscreen() { setFullscreen((SDL_GetWindowFlags(state.open.window) & SDL_WINDOW_FULLSCREEN) == 0); }

// The picture on the screen, so the file shows what the user saw.
void saveScreenshot() {
    const ScreenshotOutcome outcome =
        writeScreenshot(state.options.screenshotDirectory, state.open.shownPicture.data());
    writeDiagnostic(outcome.written ? "kestrel4: screenshot saved as " + outcome.path
                                    : "kestrel4: screenshot not saved: " + outcome.failure);
}

// The window's own keys sit where the PC gives no key or one that pollKey discards, so the program
// loses nothing: Alt+Enter (0, 28) and PrintScreen (no event; but Ctrl+PrintScreen is 0, 114).
bool isFullscreenKey(const SDL_Keysym& key) {
    return (key.mod & KMOD_ALT) != 0 && (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER);
}

bool isScreenshotKey(const SDL_Keysym& key) {
    const bool printScreen = key.scancode == SDL_SCANCODE_PRINTSCREEN || key.scancode == SDL_SCANCODE_SYSREQ;
    return printScreen && ((key.mod & KMOD_CTRL) == 0 || (key.mod & KMOD_ALT) != 0);  // Alt wins over Ctrl
}

// True when the key was one of the window's own, held or not.
bool takeHotkey(const SDL_KeyboardEvent& key) {
    if (isFullscreenKey(key.keysym)) {
        if (key.repeat == 0) toggleFullscreen();
        return true;
    }
    if (isScreenshotKey(key.keysym)) {
        if (key.repeat == 0) saveScreenshot();
        return true;
    }
    return false;
}

void handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        state.open.quitRequested = true;
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        markUnshown(state.open.windowUnshown);
        break;
    default:
        break;
    }
}

void handleEvent(const SDL_Event& event) {
    Session& session = state.open;
    switch (event.type) {
    case SDL_QUIT:  // also SIGINT and SIGTERM, which SDL turns into this event
        session.quitRequested = true;
        break;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
        if (!takeHotkey(event.key)) session.translator.feed(event, session.keys);
        break;
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        session.translator.feed(event, session.keys);
        break;
    default:
        break;
    }
}

// One pump of SDL's queue: every waiting event handled, keys translated into the queue.
void pumpEvents(Duration time) {
    Session& session = state.open;
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(event);
    session.translator.endOfPump(session.keys);
    if (hangupSignalled) session.quitRequested = true;
    session.lastPump = time;
}

int xConnectionOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return -1;
    return XConnectionNumber(info.info.x11.display);
}

// Sleeps until an event arrives or the next present is due. On X11 it sleeps on the server's
// socket itself: SDL's own wait wakes itself with a message to the window over a second
// connection, which can reach the server after the window is gone at the end of a run; the
// server then answers BadWindow, and Xlib ends the process with exit code 1.
void blockUntilEvent(Duration time, Duration longest) {
    const Session& session = state.open;
    const Duration untilPresent = waitTimeout(somethingUnshown(), time, session.unshownSince, session.refresh);
    const int timeout = timeoutMilliseconds(std::min(untilPresent, longest));
    if (session.xConnection < 0) {
        SDL_WaitEventTimeout(nullptr, timeout);
        return;
    }
    SDL_PumpEvents();  // nothing may wait in Xlib's own queue while the socket is watched
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    pollfd server{session.xConnection, POLLIN, 0};
    ::poll(&server, 1, timeout);  // a signal ends it early, and the next pump sees its SDL_QUIT
}

platform::PolledEvent nextEvent() {
    Session& session = state.open;
    if (session.quitRequested) return {Kind::quit, {}};
    if (session.keys.empty()) return {};
    const platform::KeyEvent key = session.keys.front();
    session.keys.pop_front();
    return {Kind::key, key};
}

bool readyToAnswer() { return !state.open.keys.empty() || state.open.quitRequested; }

}  // namespace

void configureWindow(const Options& options) { state.options = options; }

bool openWindow() {
    if (state.open.window != nullptr) return true;
    setHintsBeforeInit();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        writeDiagnostic(std::string("kestrel4: no display: ") + SDL_GetError());
        SDL_Quit();
        return false;
    }
    state.releases.add(SDL_Quit);
    catchHangup();
    endAtOnceWhenTheXServerIsLost();
    Session& session = state.open;

    const auto fail = [](const char* step) {
        writeDiagnostic(std::string("kestrel4: no window: ") + step + ": " + SDL_GetError());
        closeWindow();
        return false;
    };
    constexpr Uint32 windowFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    session.window = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pictureWidth,
                                      pictureHeight, windowFlags);
    if (session.window == nullptr) return fail("SDL_CreateWindow");
    state.releases.add([window = session.window] { SDL_DestroyWindow(window); });

    session.renderer = createRenderer(session.window);
    if (session.renderer == nullptr) return fail("SDL_CreateRenderer");
    state.releases.add([renderer = session.renderer] { SDL_DestroyRenderer(renderer); });

    session.texture = SDL_CreateTexture(session.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        pictureWidth, pictureHeight);
    if (session.texture == nullptr) return fail("SDL_CreateTexture");
    state.releases.add([texture = session.texture] { SDL_DestroyTexture(texture); });
    SDL_SetTextureScaleMode(session.texture, SDL_ScaleModeNearest);

    SDL_SetWindowMinimumSize(session.window, pictureWidth, pictureHeight);  // never less than the whole picture
    setIcon(session.window);
    placeWindow();
    SDL_ShowWindow(session.window);
    SDL_StartTextInput();
    session.xConnection = xConnectionOf(session.window);
    session.refresh = refreshInterval(refreshRateOf(session.window));
    session.shownPicture.assign(pictureBytes, 0);
    upload(session.shownPicture.data());
    show();
    pumpEvents(now());
    return true;
}

void closeWindow() {
    state.releases.releaseAll();
    state.open = Session{};
}

SDL_Window* openedWindow() { return state.open.window; }

platform::PolledEvent takeWindowKeyEvent(const std::uint8_t* pixels, bool pictureChanged) {
    Session& session = state.open;
    if (session.window == nullptr) return {};
    Duration time = now();
    if (pictureChanged) markUnshown(session.pictureUnshown);
    const bool waiting = waitBegins(pictureChanged, session.previousPollFoundNothing);
    if (waiting) presentIfDue(pixels, true, time);  // on the screen before the program waits
    if (waiting || pumpDue(time, session.lastPump)) pumpEvents(time);
    if (waiting && !readyToAnswer()) {
        blockUntilEvent(time, idleWaitLimit);
        time = now();
        pumpEvents(time);
    }
    presentIfDue(pixels, waiting, time);
    const platform::PolledEvent event = nextEvent();
    session.previousPollFoundNothing = event.kind == Kind::nothing;
    return event;
}

bool paceLine(const std::uint8_t* pixels) {
    Session& session = state.open;
    if (session.window == nullptr || !state.options.linesPerSecond) return true;
    markUnshown(session.pictureUnshown);
    Duration time = now();
    const PacedLine line = scheduleNextLine(session.pace, time, *state.options.linesPerSecond);
    session.pace = line.schedule;
    if (pumpDue(time, session.lastPump)) pumpEvents(time);
    for (;;) {
        if (session.quitRequested) return false;
        presentIfDue(pixels, false, time);
        if (time >= line.due) return true;
        blockUntilEvent(time, line.due - time);
        time = now();
        pumpEvents(time);
    }
}

void discardWindowKeys() {
    if (state.open.window == nullptr) return;
    pumpEvents(now());
    state.open.keys.clear();
}

void waitForWindowKey() {
    Session& session = state.open;
    if (session.window == nullptr) return;
    for (;;) {
        const Duration time = now();
        pumpEvents(time);
        if (session.quitRequested) return;
        if (!session.keys.empty()) {
            session.keys.pop_front();
            return;
        }
        presentIfDue(nullptr, true, time);
        blockUntilEvent(time, idleWaitLimit);
    }
}

void flashWindow() {
    if (state.open.window != nullptr) SDL_FlashWindow(state.open.window, SDL_FLASH_BRIEFLY);
}

}  // namespace sdlplatform
