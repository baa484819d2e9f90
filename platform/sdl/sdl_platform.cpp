// The contract of platform/platform.h for kestrel4: each call handed to the window or the terminal.
#include "platform/sdl/sdl_platform.h"

#include "platform/platform.h"
#include "platform/sdl/console.h"
#include "platform/sdl/window.h"

namespace sdlplatform {
namespace {

bool pacing = false;  // --pace given: every line goes through the window's schedule

}  // namespace

void configure(const Options& options) {
    fillClosedStandardDescriptors();
    ignoreBrokenPipes();
    configureWindow(options);
    pacing = options.linesPerSecond.has_value();
}

}  // namespace sdlplatform

namespace platform {

bool openDisplay() { return sdlplatform::openWindow(); }

void closeDisplay() { sdlplatform::closeWindow(); }

PolledEvent takeKeyEvent(const std::uint8_t* pixels, bool pictureChanged) {
    return sdlplatform::takeWindowKeyEvent(pixels, pictureChanged);
}

bool continueAfterLine(const std::uint8_t* pixels) { return !sdlplatform::pacing || sdlplatform::paceLine(pixels); }

void discardWaitingKeys() {
    if (sdlplatform::openedWindow() != nullptr)
        sdlplatform::discardWindowKeys();
    else
        sdlplatform::discardTerminalKeys();
}

void waitForOneKey() {
    if (sdlplatform::openedWindow() != nullptr)
        sdlplatform::waitForWindowKey();
    else
        sdlplatform::waitForTerminalKey();
}

bool standardInputIsConsole() { return sdlplatform::standardInputIsTerminal(); }

bool standardOutputIsConsole() { return sdlplatform::standardOutputIsTerminal(); }

std::optional<std::uint8_t> readStandardInputByte() { return sdlplatform::readStandardInputByte(); }

void writeStandardOutput(const std::uint8_t* bytes, std::size_t count) {
    sdlplatform::writeStandardOutput(bytes, count);
}

void ringBell() {
    if (!sdlplatform::ringTerminalBell()) sdlplatform::flashWindow();
}

std::vector<std::string> environmentEntries() { return sdlplatform::environmentEntries(); }

}  // namespace platform
