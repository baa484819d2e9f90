// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Start-up, in its order: the host check, the data area, the numeric environment, the console
// flags, then the main level inside the frame that every end of the run returns to.
#include "startup/startup.h"

#include <algorithm>
#include <memory>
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

constexpr std::size_t mainLevelLocalBytes = 0;  // the main level keeps its values in program storage
constexpr std::size_t stackMargin = 10;

bool hostOlderThan(platform::HostVersion version, int major, int minor) {
    return version.major < major || (version.major == major && version.minor < minor);
}

void writeNo87Text() {
    const std::optional<std::string> text = numeric::no87Text(platform::environmentEntries());
    if (!text) return;
    writeOutput(*text + "\r\n");
}

void resetRunObjects() {
    resetRunState();
    numeric::resetRandom();
    // Made afresh in place: assigning a new Screen would build its 300 KB on the stack and copy it.
    std::construct_at(&screen::runScreen());
    screen::resetStrings(0);
}

[[noreturn]] void startUpAndRun() {
    const platform::HostVersion version = platform::hostVersion();
    if (hostOlderThan(version, 2, 0)) throw RunEnded{0};
    const DataArea area = layOutDataArea(platform::memoryForDataArea());
    writeNo87Text();
    if (hostOlderThan(version, 2, 10)) raiseRunTimeError(requiresNewerHost);
    if (area.stringStorageBytes == 0) raiseRunTimeError(outOfMemory);
    screen::resetStrings(area.stringStorageBytes);
    runState().console = {platform::standardInputIsConsole(), platform::standardOutputIsConsole()};
    if (!stackHasRoomForMainLevel(DataArea::stackAboveLimit)) raiseRunTimeError(outOfStackSpace);
    runState().procedureDepth = 0;
    app::runMainLevel();
}

}  // namespace

DataArea layOutDataArea(std::size_t hostBytes) {
    DataArea area;
    area.totalBytes = std::min(hostBytes, DataArea::maxBytes);
    const std::size_t fixedBytes = DataArea::programBytes + DataArea::stackBytes;
    area.stringStorageBytes = area.totalBytes > fixedBytes ? area.totalBytes - fixedBytes : 0;
    return area;
}

bool stackHasRoomForMainLevel(std::size_t freeStackBytes) {
    return freeStackBytes >= mainLevelLocalBytes + stackMargin;
}

int runProgram() {
    try {
        resetRunObjects();
        startUpAndRun();
    } catch (const RunEnded& end) {
        return end.exitCode;
    }
}

}  // namespace runtime
