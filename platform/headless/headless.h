// The headless platform's script and what it captured: whole runs inside a test process.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace headless {

using Picture = std::vector<std::uint8_t>;  // 640×480 colour indices, row by row

struct ScriptedRun {
    // The script.
    bool displayAvailable = true;
    std::optional<std::string> standardInput;  // nothing: standard input is the console
    bool standardOutputIsConsole = true;
    std::deque<platform::KeyEvent> pendingKeys;                // waiting before the run starts
    std::vector<std::vector<platform::KeyEvent>> keysAtWaits;  // batch k arrives at the k-th wait
    std::vector<std::string> environment;
    platform::HostVersion hostVersion{3, 30};
    std::size_t memoryForDataArea = 64 * 1024;
    bool keepPictures = true;  // a copy of the picture at each wait, for the tests to examine

    // What the run did.
    int waits = 0;                         // waits begun
    std::vector<Picture> picturesAtWaits;  // the picture when each wait began, if kept
    std::string output;                    // standard output, as bytes
    int polls = 0;                         // calls of takeKeyEvent
    int bells = 0;
    int returnWaits = 0;  // waits of the end-of-run prompt
    bool displayOpen = false;
    bool quitRequested = false;  // a wait came with no batch left: the run was told to end

    // The platform's own bookkeeping.
    bool lastPollWasEmpty = false;
    std::size_t inputOffset = 0;
};

// The run that the headless platform serves; tests fill its script before a run.
ScriptedRun& scriptedRun();
void resetScriptedRun(ScriptedRun script = {});

}  // namespace headless
