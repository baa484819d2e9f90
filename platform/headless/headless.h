// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The headless platform's script and what it captured: whole runs inside a test process.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/recording/recording.h"

namespace headless {

// Recording on a virtual clock, so that a recording is the same bytes on every machine: each line
// drawn takes 1/linesPerSecond of picture time and each wait waitHoldMs; the picture is presented
// framesPerSecond times a second of picture time and when each wait begins.
struct VirtualPace {
    int linesPerSecond = 0;    // 0: the lines take no time
    int framesPerSecond = 50;  // 1..1000
    int waitHoldMs = 1500;
};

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
    bool keepPictures = true;                  // a copy of the picture at each wait, for the tests to examine
    std::optional<VirtualPace> recordingPace;  // nothing: no recording

    // What the run did.
    int waits = 0;                         // waits begun
    std::vector<Picture> picturesAtWaits;  // the picture when each wait began, if kept
    std::string output;                    // standard output, as bytes
    int polls = 0;                         // calls of takeKeyEvent
    int bells = 0;
    int returnWaits = 0;  // waits of the end-of-run prompt
    bool displayOpen = false;
    bool quitRequested = false;  // a wait came with no batch left: the run was told to end

    std::optional<recording::Recording> recording;  // while recording: the GIF so far

    // The platform's own bookkeeping.
    bool lastPollWasEmpty = false;
    std::size_t inputOffset = 0;
    long long linesDrawn = 0;
    long long heldUs = 0;       // picture time of the waits so far
    long long nextFrameUs = 0;  // when the next frame is due on the virtual clock
};

// The run that the headless platform serves; tests fill its script before a run.
ScriptedRun& scriptedRun();
void resetScriptedRun(ScriptedRun script = {});
// After the run: presents the final picture, ends the recording and gives its whole file.
gif::Bytes finishRecording(const std::uint8_t* finalPixels);

}  // namespace headless
