// kestrel4-headless: one whole run against the headless platform, a key at each wait; writes what
// the run printed to standard output and, with --picture FILE, the final picture as a PNG.
// Used for the README's picture and for checking whole runs under valgrind.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/headless/headless.h"
#include "platform/desktop/png_file.h"
#include "runtime/startup/startup.h"
#include "screen/screen.h"

int main(int argc, char** argv) {
    std::string picturePath;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--picture" && i + 1 < argc) {
            picturePath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--picture FILE.png]\n", argv[0]);
            return 2;
        }
    }
    headless::ScriptedRun script;
    script.keysAtWaits = {{{'a', 30}}, {{'a', 30}}, {{'a', 30}}};
    headless::resetScriptedRun(std::move(script));
    const int exitCode = runtime::runProgram();
    const std::string& output = headless::scriptedRun().output;
    std::fwrite(output.data(), 1, output.size(), stdout);
    if (!picturePath.empty()) {
        std::string error;
        if (!pngfile::writePicture(picturePath, screen::runScreen().pixels.data(), screen::width, screen::height,
                                   screen::defaultPalette, error)) {
            std::fprintf(stderr, "kestrel4-headless: cannot write %s: %s\n", picturePath.c_str(), error.c_str());
            return 1;
        }
    }
    return exitCode;
}
