// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Recording the window: the exact picture at each upload, with the time of its present, into the
// file made at the start; the bytes are written as each frame is made.
#include <chrono>
#include <optional>
#include <string>

#include "platform/desktop/console.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_state.h"

namespace sdlplatform {
namespace {

bool writeWhatIsMade(WindowRecording& recording) {
    const gif::Bytes bytes = recording.gif.takeBytes();
    return recording.file.append(bytes.data(), bytes.size());
}

// The file not kept is removed (what was at its path stays as it was); the run goes on.
void stopRecording(WindowState& window) {
    const std::string problem = window.recording->file.problem();
    window.recording.reset();
    desktop::writeDiagnostic("kestrel4: " + problem + "; recording stopped");
    window.open.title = windowTitle;
    showTitleNote(window.open, "recording stopped: " + problem);
}

}  // namespace

void recordPresent(WindowState& window, const std::uint8_t* pixels, Duration time) {
    if (!window.recording) return;
    window.recording->gif.present(pixels, std::chrono::duration_cast<std::chrono::milliseconds>(time).count());
    if (!writeWhatIsMade(*window.recording)) stopRecording(window);
}

std::optional<std::string> completeRecording(WindowState& window) {
    if (!window.recording) return std::nullopt;
    WindowRecording& recording = *window.recording;
    recording.gif.finish();
    const bool kept = writeWhatIsMade(recording) && recording.file.keep();
    const std::string note = kept ? recording.file.savedNote() : recording.file.problem();
    desktop::writeDiagnostic("kestrel4: " + note);
    window.recording.reset();
    window.open.title = windowTitle;
    return note;
}

void dropRecording(WindowState& window) {
    if (!window.recording) return;
    window.recording.reset();
    desktop::writeDiagnostic("kestrel4: no window, so nothing was recorded");
}

void finishRecording(WindowState& window) {
    if (const std::optional<std::string> note = completeRecording(window)) showTitleNote(window.open, *note);
}

}  // namespace sdlplatform
