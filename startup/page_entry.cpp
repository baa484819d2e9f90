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

#include "app/figures.h"
#include "app/program.h"
#include "numeric/random.h"
#include "platform/desktop/options.h"
#include "platform/web/page_text.h"
#include "platform/web/web_platform.h"
#include "runtime/run_end.h"
#include "screen/screen.h"
#include "screen/shown_text.h"
#include "startup/startup.h"

namespace {

constexpr int wrongUsageExitCode = 2;

// The triangle stage on the run's own screen, then every state that it touches put back: the
// screen, the generator, the corners and the run state. Its polls find nothing, so it cannot end.
void runTriangleStageUnseen() {
    static screen::Screen shown;  // 300 KB: not on the stack
    shown = screen::runScreen();
    const std::uint32_t randomState = numeric::randomState;
    const app::Point corners[] = {app::cornerA, app::cornerB, app::cornerC};
    const runtime::RunState runState = runtime::runState();
    app::cornerA = {0, 0};
    app::cornerB = {319, 460};
    app::cornerC = {639, 1};
    app::subdivideTriangle(app::cornerA, app::cornerB, app::cornerC);
    screen::runScreen() = shown;
    numeric::randomState = randomState;
    app::cornerA = corners[0];
    app::cornerB = corners[1];
    app::cornerC = corners[2];
    runtime::runState() = runState;
}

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

// Once the first prompt is shown: the triangle stage runs unseen, so that the first key draws it
// in optimised code. V8 runs a function in its baseline compiler until it is hot: the first run's
// stage took 1.5 ms against 0.4 warm. Returns 1 when it ran (the run waits at a prompt, no key
// yet, unpaced), else 0.
EMSCRIPTEN_KEEPALIVE int kestrel_warm_up() { return webplatform::warmUpAtPrompt(runTriangleStageUnseen) ? 1 : 0; }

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
