// The contract of platform/platform.h for kestrel4: each call handed to the window or the terminal.
#include "platform/sdl/sdl_platform.h"

#include "platform/desktop/console.h"
#include "platform/platform.h"
#include "platform/sdl/window.h"

namespace sdlplatform {

void configure(const desktop::Options& options) {
    desktop::fillClosedStandardDescriptors();
    desktop::ignoreBrokenPipes();
    configureWindow(options);
}

}  // namespace sdlplatform

namespace platform {

bool openDisplay() { return sdlplatform::openWindow(); }

void closeDisplay() { sdlplatform::closeWindow(); }

PolledEvent takeKeyEvent(const std::uint8_t* pixels, bool pictureChanged) {
    return sdlplatform::takeWindowKeyEvent(pixels, pictureChanged);
}

// The window paces the lines when --pace asks it to; otherwise this returns at once.
bool continueAfterLine(const std::uint8_t* pixels) { return sdlplatform::paceLine(pixels); }

void discardWaitingKeys() {
    if (sdlplatform::openedWindow() != nullptr)
        sdlplatform::discardWindowKeys();
    else
        desktop::discardTerminalKeys();
}

void waitForOneKey() {
    if (sdlplatform::openedWindow() != nullptr)
        sdlplatform::waitForWindowKey();
    else
        desktop::waitForTerminalKey();
}

bool standardInputIsConsole() { return sdlplatform::standardInputIsConsole(); }

bool standardOutputIsConsole() { return sdlplatform::standardOutputIsConsole(); }

std::optional<std::uint8_t> readStandardInputByte(const std::uint8_t* pixels, bool pictureChanged) {
    return sdlplatform::takeStandardInputByte(pixels, pictureChanged);
}

void writeStandardOutput(const std::uint8_t* bytes, std::size_t count) { desktop::writeStandardOutput(bytes, count); }

void ringBell() {
    if (!desktop::ringTerminalBell()) sdlplatform::flashWindow();
}

std::vector<std::string> environmentEntries() { return desktop::environmentEntries(); }

}  // namespace platform
