// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The platform in memory: scripted keys and input bytes, captured pictures and output.
#include "platform/headless/headless.h"

#include "platform/platform.h"

namespace headless {
namespace {

// Keeps one scripted run in memory and answers the platform calls from it, so that a whole run
// needs no window, terminal or real clock. The script and its results share the object `current`,
// which has to be reset before a run. Key polls drive the script: a poll that counts as a wait
// captures the picture and releases the next batch of keys, or ends the run. When recording, drawn
// lines and waits advance a computed clock that dates the frames.
ScriptedRun current;

Picture copyOf(const std::uint8_t* pixels) {
    return Picture(pixels, pixels + platform::surfaceWidth * platform::surfaceHeight);
}

// Needs recordingPace to be set. The whole line count is multiplied before the division, so
// rounding never accumulates: 10 lines at 3,000 a second give 3,333 µs, where ten rounded steps of
// 333 would give 3,330.
long long virtualTimeUs() {
    const int linesPerSecond = current.recordingPace->linesPerSecond;
    const long long drawingUs = linesPerSecond > 0 ? current.linesDrawn * 1'000'000 / linesPerSecond : 0;
    return drawingUs + current.heldUs;
}

void present(const std::uint8_t* pixels) { current.recording->present(pixels, virtualTimeUs() / 1000); }

void recordLine(const std::uint8_t* pixels) {
    ++current.linesDrawn;
    const long long now = virtualTimeUs();
    if (now < current.nextFrameUs) return;
    present(pixels);
    // A rate outside 1..1000 can break this: 0 divides by zero, and above 1,000,000 the step is 0
    // and the loop never ends.
    const long long frameUs = 1'000'000 / current.recordingPace->framesPerSecond;
    while (current.nextFrameUs <= now) current.nextFrameUs += frameUs;
}

void recordWait(const std::uint8_t* pixels) {
    // Presented before the hold is added, so the frame is dated at the start of the wait and the
    // next one comes after it.
    present(pixels);
    current.heldUs += current.recordingPace->waitHoldMs * 1000LL;
}

// A wait of the script begins: the picture kept and recorded, the wait's keys made pending; false
// when the script has no keys left for it. Out of line: the triangle stage polls 4,008 times
// without a wait, and this part's copies made each poll save registers and reserve stack.
[[gnu::noinline]] bool beginWait(const std::uint8_t* pixels) {
    if (current.keepPictures) current.picturesAtWaits.push_back(copyOf(pixels));
    if (current.recording) recordWait(pixels);
    // The count rises even for the wait that finds no batch: with three batches, the fourth wait
    // leaves `waits` at 4 and quits, its picture already captured.
    const auto wait = static_cast<std::size_t>(current.waits++);
    if (wait >= current.keysAtWaits.size()) {
        current.quitRequested = true;
        return false;
    }
    current.pendingKeys.insert(current.pendingKeys.end(), current.keysAtWaits[wait].begin(),
                               current.keysAtWaits[wait].end());
    return true;
}

}  // namespace

ScriptedRun& scriptedRun() { return current; }

void resetScriptedRun(ScriptedRun script) {
    current = std::move(script);
    // Follows the assignment, which replaces the whole old state, any earlier recording included.
    if (current.recordingPace) current.recording.emplace();
}

gif::Bytes finishRecording(const std::uint8_t* finalPixels) {
    if (!current.recording) return {};
    present(finalPixels);
    current.recording->finish();
    return current.recording->takeBytes();
}

}  // namespace headless

namespace platform {

using headless::current;

bool openDisplay() {
    current.displayOpen = current.displayAvailable;
    return current.displayOpen;
}

void closeDisplay() { current.displayOpen = false; }

PolledEvent takeKeyEvent(const std::uint8_t* pixels, bool pictureChanged) {
    ++current.polls;
    // Pending keys are tested first, so a wait cannot begin while one is left. After a key, it
    // takes one empty poll and then an unchanged one to begin the next wait.
    if (current.pendingKeys.empty() && platform::waitBegins(pictureChanged, current.lastPollWasEmpty) &&
        !headless::beginWait(pixels))
        return {PolledEvent::Kind::quit, {}};
    if (current.pendingKeys.empty()) {
        current.lastPollWasEmpty = true;
        return {};
    }
    current.lastPollWasEmpty = false;
    const KeyEvent key = current.pendingKeys.front();
    current.pendingKeys.pop_front();
    return {PolledEvent::Kind::key, key};
}

bool continueAfterLine(const std::uint8_t* pixels) {
    if (current.recording) headless::recordLine(pixels);
    return true;
}

void discardWaitingKeys() { current.pendingKeys.clear(); }

void waitForOneKey() { ++current.returnWaits; }

bool standardInputIsConsole() { return !current.standardInput.has_value(); }

bool standardOutputIsConsole() { return current.standardOutputIsConsole; }

std::optional<std::uint8_t> readStandardInputByte(const std::uint8_t*, bool) {
    // An empty but present input is not the console and ends at once. The offset stops at the end,
    // so later calls give nothing too.
    if (!current.standardInput || current.inputOffset >= current.standardInput->size()) return std::nullopt;
    return static_cast<std::uint8_t>((*current.standardInput)[current.inputOffset++]);
}

void writeStandardOutput(const std::uint8_t* bytes, std::size_t count) {
    current.output.append(reinterpret_cast<const char*>(bytes), count);
}

void ringBell() { ++current.bells; }

std::vector<std::string> environmentEntries() { return current.environment; }

HostVersion hostVersion() { return current.hostVersion; }

std::size_t memoryForDataArea() { return current.memoryForDataArea; }

}  // namespace platform
