// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The contract of platform/platform.h on a web page. The program's waits are loops of polls inside
// its recursion; the build's Asyncify, or the browser's JSPI, lets a poll suspend the whole call
// stack and give the browser its event loop back, then carry on where it was.
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>
#include <wasm_simd128.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/png_encoding.h"
#include "platform/desktop/presentation.h"
#include "platform/platform.h"
#include "platform/web/page_recording.h"
#include "platform/web/page_text.h"

// The page's side, in kestrel4-page.js: these names are all that the two sides share.
EM_JS(void, webPresent, (const std::uint8_t* rgba, int width, int height),
      { kestrelPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
// The three waits suspend the run: through Asyncify, or, in the JSPI build, as imports that the
// page wraps in WebAssembly.Suspending, which suspend on the promise they return.
#ifdef KESTREL_WEB_SUSPENDING
EM_JS(void, webSleepUntilKey, (), { return kestrelPage.sleepUntilKey(); });
EM_JS(void, webYield, (), { return kestrelPage.yieldToBrowser(); });
EM_JS(void, webSleep, (double milliseconds), { return kestrelPage.sleep(milliseconds); });
#else
EM_ASYNC_JS(void, webSleepUntilKey, (), { await kestrelPage.sleepUntilKey(); });
EM_ASYNC_JS(void, webYield, (), { await kestrelPage.yieldToBrowser(); });
EM_ASYNC_JS(void, webSleep, (double milliseconds), { await kestrelPage.sleep(milliseconds); });
#endif
EM_JS(void, webWriteText, (const char* text, std::size_t count),
      { kestrelPage.writeText(HEAPU8.subarray(text, text + count)); });
EM_JS(void, webRingBell, (), { kestrelPage.ringBell(); });
EM_JS(bool, webKeyForProgram, (), { return kestrelPage.keyForProgram(); });
EM_JS(void, webToggleFullscreen, (), { kestrelPage.toggleFullscreen(); });
EM_JS(void, webCompressScreenshot, (const std::uint8_t* rows, std::size_t count),
      { kestrelPage.compressScreenshot(HEAPU8.slice(rows, rows + count)); });
EM_JS(void, webOfferScreenshot, (const std::uint8_t* file, std::size_t count),
      { kestrelPage.offerScreenshot(HEAPU8.slice(file, file + count)); });
EM_JS(void, webShowWords, (const char* text, std::size_t count),
      { kestrelPage.showWords(HEAPU8.subarray(text, text + count)); });

namespace webplatform {
namespace {

using desktop::Duration;
using Kind = platform::PolledEvent::Kind;

constexpr std::size_t pictureBytes = static_cast<std::size_t>(platform::surfaceWidth) * platform::surfaceHeight;
// While the program draws, a poll gives the browser its turn at most this often: once a frame at
// 60 Hz, so that keys and the picture keep up and the drawing loses almost nothing.
constexpr Duration drawingTurn = std::chrono::milliseconds(16);
// Reading the clock (performance.now()) costs more than a poll, some 0.4 µs in Chromium, and the
// triangle stage polls 4,008 times in 0.2 ms: a drawing poll reads it every 1024th time, still
// every 30 µs or so. Every 64th time cost the stage 0.012 ms.
constexpr int pollsPerClockReading = 1024;

// The palette as the canvas takes it, R, G, B, A in memory order, one table of 16 bytes per
// colour channel: a byte swizzle looks up 16 pixels at once.
struct ChannelTables {
    std::array<std::uint8_t, 16> red{}, green{}, blue{};
};

constexpr ChannelTables canvasChannels = [] {
    ChannelTables tables;
    for (std::size_t index = 0; index < 16; ++index) {
        const std::uint32_t rgb = platform::defaultPalette[index];
        tables.red[index] = static_cast<std::uint8_t>(rgb >> 16);
        tables.green[index] = static_cast<std::uint8_t>(rgb >> 8);
        tables.blue[index] = static_cast<std::uint8_t>(rgb);
    }
    return tables;
}();

constexpr std::size_t pixelsPerVector = 16;
static_assert(pictureBytes % pixelsPerVector == 0);

// The picture through the palette into the canvas's pixels, 16 at a time: a scalar lookup per
// pixel took 0.23 ms of the triangle stage's present, this 0.06 ms.
void toCanvasPixels(const std::uint8_t* picture, std::uint8_t* canvas) {
    const v128_t red = wasm_v128_load(canvasChannels.red.data());
    const v128_t green = wasm_v128_load(canvasChannels.green.data());
    const v128_t blue = wasm_v128_load(canvasChannels.blue.data());
    const v128_t opaque = wasm_i8x16_splat(static_cast<std::int8_t>(0xFF));
    const v128_t colourBits = wasm_i8x16_splat(0x0F);
    for (std::size_t at = 0; at < pictureBytes; at += pixelsPerVector, canvas += 4 * pixelsPerVector) {
        const v128_t colours = wasm_v128_and(wasm_v128_load(picture + at), colourBits);
        const v128_t r = wasm_i8x16_swizzle(red, colours);
        const v128_t g = wasm_i8x16_swizzle(green, colours);
        const v128_t b = wasm_i8x16_swizzle(blue, colours);
        // Interleaved twice: R with G and B with A byte by byte, then the pairs 16 bits at a time.
        const v128_t redGreenLow = wasm_i8x16_shuffle(r, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const v128_t redGreenHigh =
            wasm_i8x16_shuffle(r, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        const v128_t blueAlphaLow =
            wasm_i8x16_shuffle(b, opaque, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const v128_t blueAlphaHigh =
            wasm_i8x16_shuffle(b, opaque, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        wasm_v128_store(canvas, wasm_i16x8_shuffle(redGreenLow, blueAlphaLow, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(canvas + 16, wasm_i16x8_shuffle(redGreenLow, blueAlphaLow, 4, 12, 5, 13, 6, 14, 7, 15));
        wasm_v128_store(canvas + 32, wasm_i16x8_shuffle(redGreenHigh, blueAlphaHigh, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(canvas + 48, wasm_i16x8_shuffle(redGreenHigh, blueAlphaHigh, 4, 12, 5, 13, 6, 14, 7, 15));
    }
}

struct PageState {
    std::optional<int> linesPerSecond;
    WordsOfPicture wordsOf = nullptr;
    std::deque<platform::KeyEvent> keys;  // translated, waiting for the program's polls
    std::vector<std::uint8_t> canvasPixels = std::vector<std::uint8_t>(4 * pictureBytes);  // R, G, B, A
    const std::uint8_t* picture = nullptr;  // the program's pixels, known from its first poll
    bool pictureUnshown = false;
    std::string shownWords;  // the words of the canvas's text alternative
    bool previousPollFoundNothing = false;
    bool sleepingAtPrompt = false;  // suspended in a wait with no key for the program yet
    int pollsUnclocked = 0;         // drawing polls since the clock was last read
    Duration lastTurn{};            // when the browser last had its turn
    Duration lastPresent{};
    desktop::PaceSchedule pace;
    PageRecording recording;              // records the presents while the page asks for it
    pngfile::Bytes compressedScreenshot;  // a screenshot's rows as zlib, from the page's compressor
};

// The one page: the contract's calls carry no state, so they find it here and hand it on.
PageState page;

// While the page warms the program's code at a prompt: every poll finds nothing and shows nothing.
bool warming = false;

// The page's monotonic clock straight from the browser: the triangle stage reads it often,
// and libc++'s steady_clock would go through clock_gettime and its error paths.
Duration now() {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double, std::milli>(emscripten_get_now()));
}

// The canvas's text alternative names the words that the picture shows now: a prompt, and none
// once it is erased. Reading them takes some 0.05 ms, natively, at most once a present.
void showWordsOf(PageState& state) {
    if (state.wordsOf == nullptr) return;
    std::string words = state.wordsOf({state.picture, pictureBytes});
    if (words == state.shownWords) return;
    state.shownWords = std::move(words);
    webShowWords(state.shownWords.data(), state.shownWords.size());
}

void present(PageState& state) {
    if (!state.pictureUnshown || state.picture == nullptr) return;
    toCanvasPixels(state.picture, state.canvasPixels.data());
    webPresent(state.canvasPixels.data(), platform::surfaceWidth, platform::surfaceHeight);
    showWordsOf(state);
    state.recording.present(state.picture);
    state.pictureUnshown = false;
    state.lastPresent = now();
}

void noteDrawing(PageState& state, const std::uint8_t* pixels) {
    state.picture = pixels;
    state.pictureUnshown = true;
}

// The picture that the canvas shows, as colour indices: each of its pixels is one of the
// palette's 16 different colours (black before the first present, as the canvas is).
std::vector<std::uint8_t> shownIndices(const std::vector<std::uint8_t>& canvasPixels) {
    std::vector<std::uint8_t> indices(pictureBytes);
    for (std::size_t at = 0; at < pictureBytes; ++at) {
        const std::uint8_t* pixel = canvasPixels.data() + 4 * at;
        const std::uint32_t rgb = std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
        const auto colour = std::find(platform::defaultPalette.begin(), platform::defaultPalette.end(), rgb);
        indices[at] = static_cast<std::uint8_t>(colour - platform::defaultPalette.begin());
    }
    return indices;
}

// Shows the picture and its words, and sleeps until a key for the program arrives: no timer, no
// frame callback.
void waitForKey(PageState& state) {
    present(state);
    state.sleepingAtPrompt = true;
    while (state.keys.empty()) webSleepUntilKey();
    state.sleepingAtPrompt = false;
    state.lastTurn = now();
}

platform::PolledEvent nextEvent(PageState& state) {
    if (state.keys.empty()) return {};
    const platform::KeyEvent key = state.keys.front();
    state.keys.pop_front();
    return {Kind::key, key};
}

// A drawing poll: every pollsPerClockReading-th reads the clock, and once a frame the browser
// gets its turn with the picture so far.
void takeTurnWhileDrawing(PageState& state) {
    if (++state.pollsUnclocked < pollsPerClockReading) return;
    state.pollsUnclocked = 0;
    if (now() - state.lastTurn < drawingTurn) return;
    present(state);
    webYield();
    state.lastTurn = now();
}

// Sleeps until the paced line is due; a sleep shorter than a frame shows nothing new, so the
// present waits for the frame's end.
void sleepUntilLineDue(PageState& state, int linesPerSecond) {
    const Duration time = now();
    const desktop::PacedLine line = desktop::scheduleNextLine(state.pace, time, linesPerSecond);
    state.pace = line.schedule;
    if (time >= line.due) return;
    if (line.due - time >= drawingTurn || time - state.lastPresent >= drawingTurn) present(state);
    webSleep(std::chrono::duration<double, std::milli>(line.due - time).count());
    state.lastTurn = now();
}

}  // namespace

void configure(std::optional<int> linesPerSecond, WordsOfPicture wordsOf, bool record) {
    page = PageState{};
    page.linesPerSecond = linesPerSecond;
    page.wordsOf = wordsOf;
    page.lastTurn = now();
    if (record) page.recording.start(nullptr);
}

// A new pace starts its schedule afresh from the next line.
void setPace(std::optional<int> linesPerSecond) {
    page.linesPerSecond = linesPerSecond;
    page.pace = desktop::PaceSchedule{now(), 0};
}

// The canvas holds the program's picture once presented, until the program draws again.
void setRecording(bool on) {
    if (on)
        page.recording.start(page.pictureUnshown ? nullptr : page.picture);
    else
        page.recording.finish();
}

void finishRecording() { page.recording.finish(); }

bool pressKey(const webkeys::KeyPress& press) {
    switch (webkeys::takeKeyPress(press, page.keys)) {
    case webkeys::PageAction::ignore:
    case webkeys::PageAction::browser: return false;
    case webkeys::PageAction::program: return webKeyForProgram();
    case webkeys::PageAction::toggleFullscreen: webToggleFullscreen(); return true;
    case webkeys::PageAction::saveScreenshot: saveScreenshot(); return true;
    }
    return false;
}

void saveScreenshot() {
    const pngfile::Bytes rows =
        pngfile::paletteRows(shownIndices(page.canvasPixels).data(), platform::surfaceWidth, platform::surfaceHeight);
    webCompressScreenshot(rows.data(), rows.size());
}

std::uint8_t* screenshotSpace(std::size_t size) {
    page.compressedScreenshot.resize(size);
    return page.compressedScreenshot.data();
}

void offerScreenshot() {
    const pngfile::Bytes file = pngfile::paletteFile(platform::surfaceWidth, platform::surfaceHeight,
                                                     platform::defaultPalette, page.compressedScreenshot);
    page.compressedScreenshot.clear();
    webOfferScreenshot(file.data(), file.size());
}

void writeText(std::string_view text) { webWriteText(text.data(), text.size()); }

bool warmUpAtPrompt(void (*stage)()) {
    if (!page.sleepingAtPrompt || !page.keys.empty() || page.linesPerSecond) return false;
    warming = true;
    stage();
    warming = false;
    return true;
}

}  // namespace webplatform

namespace platform {

using webplatform::page;

// The canvas is always there; the page keeps the last picture after the run.
bool openDisplay() { return true; }

void closeDisplay() { webplatform::present(page); }

PolledEvent takeKeyEvent(const std::uint8_t* pixels, bool pictureChanged) {
    if (webplatform::warming) [[unlikely]]
        return {};
    if (pictureChanged) webplatform::noteDrawing(page, pixels);
    if (platform::waitBegins(pictureChanged, page.previousPollFoundNothing))
        webplatform::waitForKey(page);
    else
        webplatform::takeTurnWhileDrawing(page);
    const PolledEvent event = webplatform::nextEvent(page);
    page.previousPollFoundNothing = event.kind == PolledEvent::Kind::nothing;
    return event;
}

bool continueAfterLine(const std::uint8_t* pixels) {
    if (!page.linesPerSecond) return true;
    webplatform::noteDrawing(page, pixels);
    webplatform::sleepUntilLineDue(page, *page.linesPerSecond);
    return true;
}

void discardWaitingKeys() { page.keys.clear(); }

void waitForOneKey() {
    webplatform::waitForKey(page);
    page.keys.pop_front();
}

bool standardInputIsConsole() { return true; }

bool standardOutputIsConsole() { return true; }

std::optional<std::uint8_t> readStandardInputByte(const std::uint8_t*, bool) { return std::nullopt; }

void writeStandardOutput(const std::uint8_t* bytes, std::size_t count) {
    webplatform::writeText(webtext::consoleText({bytes, count}));
}

void ringBell() { webRingBell(); }

// A page has no host version to check, and memory enough for any data area.
HostVersion hostVersion() { return {3, 30}; }

std::size_t memoryForDataArea() { return 64 * 1024; }

std::vector<std::string> environmentEntries() { return {}; }

}  // namespace platform
