// kestrel4's entry on a web page: the page calls kestrel_run for each run (with the query's pace)
// and kestrel_key_down for each keydown.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/desktop/options.h"
#include "platform/web/page_text.h"
#include "platform/web/web_platform.h"
#include "startup/startup.h"

namespace {

constexpr int wrongUsageExitCode = 2;

// The modifier bits that kestrel4-page.js passes.
enum ModifierBit : int { shiftBit = 1, ctrlBit = 2, altBit = 4, capsLockBit = 8, numLockBit = 16 };

}  // namespace

extern "C" {

// One whole run. `pace` holds `paceBytes` bytes of the address's pace value (UTF-8, any byte
// kept, none: draw at full speed); `paceCut`: the page kept only the start of a longer value.
// A wrong value is refused with one line in the address's words.
EMSCRIPTEN_KEEPALIVE int kestrel_run(const char* pace, int paceBytes, int paceCut) {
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
    webplatform::configure(linesPerSecond);
    return runtime::runProgram();
}

// Returns the page's action (webkeys::PageAction) for a keydown. `character`: the layout's
// character, 0 for none, -1 for a dead key.
EMSCRIPTEN_KEEPALIVE int kestrel_key_down(const char* code, int modifiers, int repeat, int character) {
    const pckeyboard::Modifiers held{(modifiers & shiftBit) != 0, (modifiers & ctrlBit) != 0, (modifiers & altBit) != 0,
                                     (modifiers & capsLockBit) != 0, (modifiers & numLockBit) != 0};
    const webkeys::KeyPress press{code, held, repeat != 0, character > 0 ? static_cast<char32_t>(character) : 0,
                                  character < 0};
    return static_cast<int>(webplatform::pressKey(press));
}

}  // extern "C"
