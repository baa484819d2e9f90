// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4's platform in a browser tab: the page's entry hands it the options and the key presses,
// then the core calls the functions of platform/platform.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/web/browser_keys.h"

namespace webplatform {

// The words that a picture shows: the page's entry reads them through the glyphs, for the
// canvas's text alternative at each wait.
using WordsOfPicture = std::string (*)(std::span<const std::uint8_t> pixels);

// Before each run: the lines per second to draw (nothing: at full speed), the reader of the
// words, and whether to record from the first present; drops what the last run left behind.
void configure(std::optional<int> linesPerSecond, WordsOfPicture wordsOf, bool record);

// The page's speed control during a run: lines per second from now on (nothing: full speed).
void setPace(std::optional<int> linesPerSecond);

// The page's Record button: starts recording what the canvas shows from now on, or ends the
// recording and hands the file to the page.
void setRecording(bool on);
// At the end of a run: a recording still running ends, the last picture held.
void finishRecording();

// A keydown of the page: a key for the program waits for its polls, the page's own keys act at
// once. Whether the page took the key (the browser then does nothing more with it).
bool pressKey(const webkeys::KeyPress& press);

// A screenshot, in two steps around the page's compressor (the browser's zlib): the rows of the
// picture that the canvas shows go to the page, which puts their zlib stream into the `size`
// bytes of screenshotSpace and calls offerScreenshot, which hands the page the PNG file.
void saveScreenshot();
std::uint8_t* screenshotSpace(std::size_t size);
void offerScreenshot();

// Runs `stage` while the run sleeps at a prompt with no key waiting, unpaced, every poll finding
// nothing and showing nothing: `stage` must put back all that it changes. Whether it ran.
bool warmUpAtPrompt(void (*stage)());

// Text for the page's console line, in UTF-8.
void writeText(std::string_view text);

}  // namespace webplatform
