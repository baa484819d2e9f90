// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel4's entry on a web page: the page calls kestrel_run for each run (with the query's pace)
// and kestrel_key_down for each keydown.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/desktop/options.h"
#include "platform/web/page_text.h"
#include "platform/web/web_platform.h"
#include "screen/shown_text.h"
#include "startup/startup.h"

namespace {

constexpr int wrongUsageExitCode = 2;

}  // namespace

extern "C" {

// One whole run. `pace` holds `paceBytes` bytes of the address's pace value (UTF-8, any byte
// kept, none: draw at full speed); `paceCut`: the page kept only the start of a longer value.
// A wrong value is refused with one line in the address's words. `record`: 1 to record the run
// from its first present; a recording still running at the end is handed to the page.
EMSCRIPTEN_KEEPALIVE int kestrel_run(const char* pace, int paceBytes, int paceCut, int record) {
    std::optional<int> linesPerSecond;
    const std::string_view value(pace, static_cast<std::size_t>(paceBytes));
    if (!value.empty()) {
        const std::array<std::string_view, 2> arguments{"--pace", value};
        const desktop::CommandLine command = desktop::parseCommandLine(arguments);
        if (paceCut != 0 || command.action != desktop::CommandLine::Action::run) {
            webplatform::writeText(webtext::paceRefusal(value, paceCut != 0) + "\n");
            return wrongUsageExitCode;
        }
        linesPerSecond = command.options.linesPerSecond;
    }
    webplatform::configure(linesPerSecond, screen::shownText, record != 0);
    const int exitCode = runtime::runProgram();
    webplatform::finishRecording();
    return exitCode;
}

// The page's speed control: `linesPerSecond` from 1 to the fastest pace, 0 for full speed; any
// other value changes nothing.
EMSCRIPTEN_KEEPALIVE void kestrel_pace(int linesPerSecond) {
    if (linesPerSecond == 0)
        webplatform::setPace(std::nullopt);
    else if (linesPerSecond >= 1 && linesPerSecond <= desktop::fastestPace)
        webplatform::setPace(linesPerSecond);
}

// The page's Record button: 1 starts recording, 0 ends the recording and offers its file.
EMSCRIPTEN_KEEPALIVE void kestrel_record(int on) { webplatform::setRecording(on != 0); }

// The page's Screenshot button, as PrintScreen. Then the page's compressor asks for the space
// of the picture's compressed rows, fills it and offers the file.
EMSCRIPTEN_KEEPALIVE void kestrel_screenshot() { webplatform::saveScreenshot(); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* kestrel_screenshot_space(int size) {
    return webplatform::screenshotSpace(static_cast<std::size_t>(size > 0 ? size : 0));
}
EMSCRIPTEN_KEEPALIVE void kestrel_offer_screenshot() { webplatform::offerScreenshot(); }

// A keydown of the page, each modifier and `repeat` 0 or 1; `character`: the layout's character,
// 0 for none, -1 for a dead key. Returns 1 when the page took the key (the page's own actions
// are done by then), else 0: the browser keeps it.
EMSCRIPTEN_KEEPALIVE int kestrel_key_down(const char* code, int shift, int ctrl, int alt, int meta, int capsLock,
                                          int numLock, int repeat, int character) {
    const pckeyboard::Modifiers held{shift != 0, ctrl != 0, alt != 0, capsLock != 0, numLock != 0};
    const char32_t typed = character > 0 ? static_cast<char32_t>(character) : 0;
    const webkeys::KeyPress press{code, held, repeat != 0, typed, character < 0, meta != 0};
    return webplatform::pressKey(press) ? 1 : 0;
}

}  // extern "C"
