// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The window's pure decisions: sizes and places, and the times of pumping, presenting, blocking
// and pacing.
#include "platform/desktop/presentation.h"

#include <algorithm>

namespace desktop {
namespace {

// Rounds up for a numerator of zero or more and a positive denominator: 1366 over 640 gives 2005 /
// 640 = 3.
int ceilingOfQuotient(std::int64_t numerator, std::int64_t denominator) {
    return static_cast<int>((numerator + denominator - 1) / denominator);
}

// The largest whole scale at which the picture fits `area`; 0 when it fits at none.
int wholeScaleWithin(Size area) { return std::min(area.width / pictureSize.width, area.height / pictureSize.height); }

Size pictureTimes(int scale) { return {pictureSize.width * scale, pictureSize.height * scale}; }

Rectangle centred(Size area, Size drawable) {
    return {(drawable.width - area.width) / 2, (drawable.height - area.height) / 2, area.width, area.height};
}

// The largest size of the picture's shape (4:3) within `area`, rounded down.
Size largestPictureShapeWithin(Size area) {
    const std::int64_t width = area.width, height = area.height;
    // Compares the two shapes by cross-multiplying, in 64 bits, so no fraction is lost. For
    // 1366×768, 655680 >= 491520, so the height limits and the width becomes 768 * 640 / 480 =
    // 1024.
    if (width * pictureSize.height >= height * pictureSize.width)
        return {static_cast<int>(height * pictureSize.width / pictureSize.height), area.height};
    return {area.width, static_cast<int>(width * pictureSize.height / pictureSize.width)};
}

// At least 90 % of the fit's scale, in whole numbers: the fit's scale is the smaller of the
// width's and the height's, so the whole scale is near it when it is near either.
bool nearTheFit(int scale, Size drawable) {
    return std::int64_t{10} * pictureSize.width * scale >= std::int64_t{9} * drawable.width ||
           std::int64_t{10} * pictureSize.height * scale >= std::int64_t{9} * drawable.height;
}

}  // namespace

int largestScaleWithin(Size area) { return std::max(wholeScaleWithin(area), 1); }

Size convertSize(Size size, Size from, Size to) {
    if (from.width <= 0 || from.height <= 0) return size;  // nothing measured yet: take it as it is
    // Each axis has its own ratio: 1001 units, from 1920 to 2880, are 1501.5 and become 1502.
    return {ceilingOfQuotient(std::int64_t{size.width} * to.width, from.width),
            ceilingOfQuotient(std::int64_t{size.height} * to.height, from.height)};
}

Placement placePicture(Size drawable, Scaling scaling) {
    const int whole = wholeScaleWithin(drawable);
    if (whole >= 1 && scaling == Scaling::wholeNearFit && nearTheFit(whole, drawable))
        return {centred(pictureTimes(whole), drawable), whole, false};
    const Size area = largestPictureShapeWithin(drawable);
    const int multiple = std::max(
        {1, ceilingOfQuotient(area.width, pictureSize.width), ceilingOfQuotient(area.height, pictureSize.height)});
    return {centred(area, drawable), multiple, area != pictureTimes(multiple)};
}

WindowSize windowSizeOn(Size usable, std::optional<int> askedScale, bool fit) {
    if (fit) return {largestPictureShapeWithin(usable), 0, false};
    const int largest = largestScaleWithin(usable);
    // On 1920×1080 the largest is 2, so an asked 5 becomes 2 and counts as lowered.
    const int scale = askedScale ? std::min(*askedScale, largest) : largest;
    return {pictureTimes(scale), scale, askedScale && *askedScale > largest};
}

Duration refreshInterval(int refreshRateHz) {
    const int rate = refreshRateHz > 0 ? refreshRateHz : 60;
    return Duration(std::chrono::seconds(1)) / rate;
}

bool pumpDue(Duration now, Duration lastPump) { return now - lastPump >= pumpInterval; }

bool presentDue(bool unshown, bool waiting, Duration now, Duration unshownSince, Duration refresh) {
    return unshown && (waiting || now - unshownSince >= refresh);
}

Duration waitTimeout(bool unshown, Duration now, Duration unshownSince, Duration refresh) {
    if (!unshown) return idleWaitLimit;
    // An overdue present gives a negative remainder, which becomes zero.
    return std::clamp(unshownSince + refresh - now, Duration{0}, idleWaitLimit);
}

int timeoutMilliseconds(Duration timeout) {
    // Rounding down would end the wait just before the time it was meant to reach.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 1, std::int64_t{1} << 30));
}

PacedLine scheduleNextLine(PaceSchedule schedule, Duration now, int linesPerSecond) {
    ++schedule.lines;
    // Counted from the start and multiplied before dividing, so rounding does not add up: at 3
    // lines per second the third line is due at exactly one second.
    const Duration offset = Duration(std::chrono::seconds(1)) * schedule.lines / linesPerSecond;
    const Duration due = schedule.start + offset;
    // The late line is due at once, and the next is counted from now.
    if (now - due > paceCatchUpLimit) return {{now, 0}, now};
    return {schedule, due};
}

}  // namespace desktop
