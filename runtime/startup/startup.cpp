// Start-up: the numeric environment, the console flags and the string storage, then the main level.
#include "runtime/startup/startup.h"

#include <string>

#include "app/program.h"
#include "numeric/environment.h"
#include "numeric/random.h"
#include "platform/platform.h"
#include "runtime/run_end.h"
#include "screen/screen.h"
#include "screen/strings.h"

namespace runtime {
namespace {

// 61,440 bytes, handed to resetStrings afresh on each run.
constexpr std::size_t stringStorageBytes = 60 * 1024;

void writeNo87Text() {
    const std::optional<std::string> text = numeric::no87Text(platform::environmentEntries());
    if (!text) return;
    const std::string line = *text + "\r\n";
    platform::writeStandardOutput(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
}

}  // namespace

int runProgram() {
    try {
        // The state is a static object that outlives a run; without this a second call would start
        // with the last run's errorNumber and screenInUse.
        resetRunState();
        numeric::resetRandom();
        screen::runScreen() = screen::Screen{};
        writeNo87Text();
        screen::resetStrings(stringStorageBytes);
        // Until here both flags hold their default of true. pollKey chooses between key events and
        // redirected bytes by inputIsConsole, so this precedes the main level.
        runState().console = {platform::standardInputIsConsole(), platform::standardOutputIsConsole()};
        runState().procedureDepth = 0;
        app::runMainLevel();
    } catch (const RunEnded& end) {
        // endProgram and raiseRunTimeError both arrive by throwing, so unwinding has already
        // closed every open ProcedureFrame.
        return end.exitCode;
    }
}

}  // namespace runtime
