// kestrel4-headless: one whole run against the headless platform, a key at each wait; writes what
// the run printed to standard output and, with --picture FILE, the final picture as a PNG; with
// --wait-pictures DIR, the picture at each wait as DIR/wait-N.png.
// Used for the README's picture, for checking whole runs under valgrind, and as the reference of
// the page's tests.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/desktop/png_file.h"
#include "platform/desktop/printable.h"
#include "platform/headless/headless.h"
#include "screen/screen.h"
#include "startup/startup.h"

namespace {

bool writePng(const std::string& path, const std::uint8_t* pixels) {
    std::string error;
    if (pngfile::replacePicture(path, pixels, screen::width, screen::height, screen::defaultPalette, error))
        return true;
    std::fprintf(stderr, "kestrel4-headless: cannot write %s: %s\n", desktop::printable(path).c_str(), error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string picturePath;
    std::string waitPicturesDirectory;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--picture" && i + 1 < argc) {
            picturePath = argv[++i];
        } else if (argument == "--wait-pictures" && i + 1 < argc) {
            waitPicturesDirectory = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--picture FILE.png] [--wait-pictures DIR]\n", argv[0]);
            return 2;
        }
    }
    headless::ScriptedRun script;
    script.keysAtWaits = {{{'a', 30}}, {{'a', 30}}, {{'a', 30}}};
    script.keepPictures = !waitPicturesDirectory.empty();
    headless::resetScriptedRun(std::move(script));
    const int exitCode = runtime::runProgram();
    const headless::ScriptedRun& run = headless::scriptedRun();
    std::fwrite(run.output.data(), 1, run.output.size(), stdout);
    if (!picturePath.empty() && !writePng(picturePath, screen::runScreen().pixels.data())) return 1;
    for (std::size_t wait = 0; wait < run.picturesAtWaits.size(); ++wait) {
        const std::string path = waitPicturesDirectory + "/wait-" + std::to_string(wait + 1) + ".png";
        if (!writePng(path, run.picturesAtWaits[wait].data())) return 1;
    }
    return exitCode;
}
