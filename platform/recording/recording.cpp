// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Presents to frames: each frame is the rectangle that changed since the frame before, written once
// its delay is known (when the next picture comes, or at the end).
#include "platform/recording/recording.h"

#include <algorithm>
#include <optional>

#include "platform/platform.h"

namespace recording {
namespace {

constexpr int width = platform::surfaceWidth;
constexpr int height = platform::surfaceHeight;
constexpr std::size_t pictureSize = static_cast<std::size_t>(width) * height;

// The smallest rectangle holding every pixel that differs; nothing when none does.
std::optional<gif::Rectangle> changedRectangle(const std::vector<std::uint8_t>& before,
                                               const std::vector<std::uint8_t>& after) {
    int top = height, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* a = before.data() + static_cast<std::size_t>(y) * width;
        const std::uint8_t* b = after.data() + static_cast<std::size_t>(y) * width;
        const auto [first, unused] = std::mismatch(a, a + width, b);
        if (first == a + width) continue;
        int last = width - 1;
        while (a[last] == b[last]) --last;  // stops at `first` at the latest
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, static_cast<int>(first - a));
        right = std::max(right, last);
    }
    if (bottom < 0) return std::nullopt;
    return gif::Rectangle{left, top, right - left + 1, bottom - top + 1};
}

std::vector<std::uint8_t> cut(const std::vector<std::uint8_t>& picture, const gif::Rectangle& where) {
    std::vector<std::uint8_t> indices;
    indices.reserve(static_cast<std::size_t>(where.width) * static_cast<std::size_t>(where.height));
    for (int y = where.top; y < where.top + where.height; ++y) {
        const auto row = picture.begin() + static_cast<std::ptrdiff_t>(y) * width + where.left;
        indices.insert(indices.end(), row, row + where.width);
    }
    return indices;
}

// An index that no changed pixel of the rectangle has, to mark the unchanged ones; nothing when
// the changed pixels use all 16.
std::optional<std::uint8_t> unusedByChanges(const std::vector<std::uint8_t>& before,
                                            const std::vector<std::uint8_t>& after) {
    std::array<bool, 16> used{};
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) used[after[i] & 0x0F] = true;
    const auto free = std::find(used.begin(), used.end(), false);
    if (free == used.end()) return std::nullopt;
    return static_cast<std::uint8_t>(free - used.begin());
}

}  // namespace

Recording::Recording() : shown_(pictureSize, 0), pending_(pictureSize, 0) {}

void Recording::start(const std::uint8_t* pixels, std::int64_t timeMs) {
    gif::appendHeader(bytes_, width, height, platform::defaultPalette);
    pending_.assign(pixels, pixels + pictureSize);
    pendingSinceMs_ = timeMs;
    pendingFileMs_ = 0;
    stage_ = Stage::firstPicturePending;
}

void Recording::present(const std::uint8_t* pixels, std::int64_t timeMs) {
    if (stage_ == Stage::finished) return;
    if (stage_ == Stage::beforeFirstPicture) return start(pixels, timeMs);
    if (std::equal(pending_.begin(), pending_.end(), pixels)) return;  // still the same picture
    std::int64_t fileMs = pendingFileMs_ + std::clamp<std::int64_t>(timeMs - pendingSinceMs_, 0, longestHoldMs);
    // A key in the same turn as the start must not merge away the picture the recording began on:
    // the file's clock runs ahead of the caller's by what the first frame was lengthened.
    if (stage_ == Stage::firstPicturePending)
        fileMs = std::max<std::int64_t>(fileMs, pendingFileMs_ + shortestDelayCentiseconds * 10);
    const auto delay = static_cast<int>(fileMs / 10 - pendingFileMs_ / 10);
    if (delay >= shortestDelayCentiseconds) {
        writeFrame(pending_, delay);
        pendingSinceMs_ = timeMs;
        pendingFileMs_ = fileMs;
    }
    // Too soon for a frame of its own: the new picture takes the pending one's place and start.
    pending_.assign(pixels, pixels + pictureSize);
}

void Recording::finish() {
    if (stage_ == Stage::finished) return;
    // pending_ is the blank surface until the first present: it is the frame then.
    if (stage_ == Stage::beforeFirstPicture) gif::appendHeader(bytes_, width, height, platform::defaultPalette);
    writeFrame(pending_, static_cast<int>(longestHoldMs / 10));
    gif::appendTrailer(bytes_);
    stage_ = Stage::finished;
}

gif::Bytes Recording::takeBytes() {
    gif::Bytes taken;
    taken.swap(bytes_);
    return taken;
}

void Recording::writeFrame(const std::vector<std::uint8_t>& picture, int delayCentiseconds) {
    if (stage_ != Stage::framing) {
        gif::appendFrame(bytes_, {0, 0, width, height}, picture.data(), delayCentiseconds, std::nullopt);
        shown_ = picture;
        stage_ = Stage::framing;
        return;
    }
    // A frame must hold a pixel: a picture that came back to the one shown repeats its first pixel.
    const gif::Rectangle where = changedRectangle(shown_, picture).value_or(gif::Rectangle{0, 0, 1, 1});
    const std::vector<std::uint8_t> after = cut(picture, where);
    gif::Bytes opaque;
    gif::appendFrame(opaque, where, after.data(), delayCentiseconds, std::nullopt);
    // Unchanged pixels as one transparent index often compress to long runs; keep whichever is smaller.
    const std::vector<std::uint8_t> before = cut(shown_, where);
    if (const auto transparent = unusedByChanges(before, after)) {
        std::vector<std::uint8_t> marked = after;
        for (std::size_t i = 0; i < marked.size(); ++i)
            if (marked[i] == before[i]) marked[i] = *transparent;
        gif::Bytes withTransparency;
        gif::appendFrame(withTransparency, where, marked.data(), delayCentiseconds, transparent);
        if (withTransparency.size() < opaque.size()) opaque.swap(withTransparency);
    }
    bytes_.insert(bytes_.end(), opaque.begin(), opaque.end());
    shown_ = picture;
}

}  // namespace recording
