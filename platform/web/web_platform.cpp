// The contract of platform/platform.h on a web page. The program's waits are loops of polls inside
// its recursion; the build's Asyncify lets a poll suspend the whole call stack and give the browser
// its event loop back, then carry on where it was.
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/desktop/presentation.h"
#include "platform/platform.h"

// The page's side, in kestrel4-page.js.
EM_JS(void, webPresent, (const std::uint32_t* rgba),
      { kestrelPage.present(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4)); });
EM_ASYNC_JS(void, webSleepUntilKey, (), { await kestrelPage.sleepUntilKey(); });
EM_ASYNC_JS(void, webYield, (), { await kestrelPage.yieldToBrowser(); });
EM_ASYNC_JS(void, webSleep, (double milliseconds), { await kestrelPage.sleep(milliseconds); });
EM_JS(void, webWriteOutput, (const std::uint8_t* bytes, std::size_t count),
      { kestrelPage.writeOutput(HEAPU8.subarray(bytes, bytes + count)); });
EM_JS(void, webRingBell, (), { kestrelPage.ringBell(); });

namespace webplatform {
namespace {

using desktop::Duration;
using Kind = platform::PolledEvent::Kind;

constexpr std::size_t pictureBytes = static_cast<std::size_t>(platform::surfaceWidth) * platform::surfaceHeight;
// While the program draws, a poll gives the browser its turn at most this often: once a frame at
// 60 Hz, so that keys and the picture keep up and the drawing loses almost nothing.
constexpr Duration drawingTurn = std::chrono::milliseconds(16);
// Reading the clock (performance.now()) costs more than a poll, some 0.4 µs in Chromium, and the
// triangle stage polls 4,008 times in a few milliseconds: a drawing poll reads it every 64th time.
constexpr int pollsPerClockReading = 64;

// The palette as the canvas takes it: R, G, B, A in memory order.
constexpr std::array<std::uint32_t, 16> canvasPalette = [] {
    std::array<std::uint32_t, 16> colours{};
    for (std::size_t index = 0; index < colours.size(); ++index) {
        const std::uint32_t rgb = platform::palette[index];
        colours[index] = 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
    }
    return colours;
}();

struct PageState {
    std::optional<int> linesPerSecond;
    std::deque<platform::KeyEvent> keys;  // translated, waiting for the program's polls
    std::vector<std::uint32_t> canvasPixels = std::vector<std::uint32_t>(pictureBytes);
    const std::uint8_t* picture = nullptr;  // the program's pixels, known from its first poll
    bool pictureUnshown = false;
    bool previousPollFoundNothing = false;
    int pollsUnclocked = 0;  // drawing polls since the clock was last read
    Duration lastTurn{};     // when the browser last had its turn
    Duration lastPresent{};
    desktop::PaceSchedule pace;
};

PageState state;

// The page's monotonic clock straight from the browser: the triangle stage reads it at every poll,
// and libc++'s steady_clock would go through clock_gettime and its error paths.
Duration now() {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(emscripten_get_now()));
}

void present() {
    if (!state.pictureUnshown || state.picture == nullptr) return;
    for (std::size_t at = 0; at < pictureBytes; ++at) state.canvasPixels[at] = canvasPalette[state.picture[at] & 0x0F];
    webPresent(state.canvasPixels.data());
    state.pictureUnshown = false;
    state.lastPresent = now();
}

void noteDrawing(const std::uint8_t* pixels) {
    state.picture = pixels;
    state.pictureUnshown = true;
}

// Shows the picture and sleeps until a key for the program arrives: no timer, no frame callback.
void waitForKey() {
    present();
    while (state.keys.empty()) webSleepUntilKey();
    state.lastTurn = now();
}

platform::PolledEvent nextEvent() {
    if (state.keys.empty()) return {};
    const platform::KeyEvent key = state.keys.front();
    state.keys.pop_front();
    return {Kind::key, key};
}

}  // namespace

void configure(std::optional<int> linesPerSecond) {
    state = PageState{};
    state.linesPerSecond = linesPerSecond;
    state.lastTurn = now();
}

webkeys::PageAction pressKey(const webkeys::KeyPress& press) { return webkeys::takeKeyPress(press, state.keys); }

}  // namespace webplatform

namespace platform {

using webplatform::state;

// The canvas is always there; the page keeps the last picture after the run.
bool openDisplay() { return true; }

void closeDisplay() { webplatform::present(); }

PolledEvent takeKeyEvent(const std::uint8_t* pixels, bool pictureChanged) {
    if (pictureChanged) webplatform::noteDrawing(pixels);
    const bool waiting = platform::waitBegins(pictureChanged, state.previousPollFoundNothing);
    if (waiting) {
        webplatform::waitForKey();
    } else if (++state.pollsUnclocked == webplatform::pollsPerClockReading) {
        state.pollsUnclocked = 0;
        if (webplatform::now() - state.lastTurn >= webplatform::drawingTurn) {
            webplatform::present();
            webYield();
            state.lastTurn = webplatform::now();
        }
    }
    const PolledEvent event = webplatform::nextEvent();
    state.previousPollFoundNothing = event.kind == PolledEvent::Kind::nothing;
    return event;
}

bool continueAfterLine(const std::uint8_t* pixels) {
    if (!state.linesPerSecond) return true;
    webplatform::noteDrawing(pixels);
    const webplatform::Duration time = webplatform::now();
    const desktop::PacedLine line = desktop::scheduleNextLine(state.pace, time, *state.linesPerSecond);
    state.pace = line.schedule;
    if (time >= line.due) return true;
    // A sleep shorter than a frame shows nothing new: the present waits for the frame's end.
    if (line.due - time >= webplatform::drawingTurn || time - state.lastPresent >= webplatform::drawingTurn)
        webplatform::present();
    webSleep(std::chrono::duration<double, std::milli>(line.due - time).count());
    state.lastTurn = webplatform::now();
    return true;
}

void discardWaitingKeys() { state.keys.clear(); }

void waitForOneKey() {
    webplatform::waitForKey();
    state.keys.pop_front();
}

bool standardInputIsConsole() { return true; }

bool standardOutputIsConsole() { return true; }

std::optional<std::uint8_t> readStandardInputByte(const std::uint8_t*, bool) { return std::nullopt; }

void writeStandardOutput(const std::uint8_t* bytes, std::size_t count) { webWriteOutput(bytes, count); }

void ringBell() { webRingBell(); }

// A page has no host version to check, and memory enough for any data area.
HostVersion hostVersion() { return {3, 30}; }

std::size_t memoryForDataArea() { return 64 * 1024; }

std::vector<std::string> environmentEntries() { return {}; }

}  // namespace platform
