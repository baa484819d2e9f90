// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page's recording, on the page's clock.
#include "platform/web/page_recording.h"

#include <emscripten/emscripten.h>

#include <cmath>

// The page's side, in kestrel4-page.js.
EM_JS(void, webRecordingStarted, (), { kestrelPage.recordingStarted(); });
EM_JS(void, webRecordingBytes, (const std::uint8_t* bytes, std::size_t count),
      { kestrelPage.recordingBytes(HEAPU8.slice(bytes, bytes + count)); });
EM_JS(void, webRecordingFinished, (), { kestrelPage.recordingFinished(); });

namespace webplatform {
namespace {

// Whole milliseconds of the page's monotonic clock, as the window's recording counts them.
std::int64_t nowMs() { return static_cast<std::int64_t>(std::floor(emscripten_get_now())); }

}  // namespace

void PageRecording::start(const std::uint8_t* shown) {
    if (gif_) return;
    gif_.emplace();
    webRecordingStarted();
    if (shown != nullptr) present(shown);
}

void PageRecording::present(const std::uint8_t* picture) {
    if (!gif_) return;
    gif_->present(picture, nowMs());
    handOverBytes();
}

void PageRecording::finish() {
    if (!gif_) return;
    gif_->finish();
    handOverBytes();
    gif_.reset();
    webRecordingFinished();
}

void PageRecording::handOverBytes() {
    const gif::Bytes bytes = gif_->takeBytes();
    if (!bytes.empty()) webRecordingBytes(bytes.data(), bytes.size());
}

}  // namespace webplatform
