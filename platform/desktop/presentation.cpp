// The window's pure decisions: sizes, and the times of pumping, presenting, blocking and pacing.
#include "platform/desktop/presentation.h"

#include <algorithm>

namespace desktop {
namespace {

int ceilingOfQuotient(std::int64_t numerator, std::int64_t denominator) {
    return static_cast<int>((numerator + denominator - 1) / denominator);
}

}  // namespace

int largestScaleWithin(Size area) {
    const int scale = std::min(area.width / pictureSize.width, area.height / pictureSize.height);
    return std::max(scale, 1);
}

Size convertSize(Size size, Size from, Size to) {
    if (from.width <= 0 || from.height <= 0) return size;  // nothing measured yet: take it as it is
    return {ceilingOfQuotient(std::int64_t{size.width} * to.width, from.width),
            ceilingOfQuotient(std::int64_t{size.height} * to.height, from.height)};
}

Rectangle pictureViewport(Size drawable) {
    const int scale = largestScaleWithin(drawable);
    const int width = pictureSize.width * scale;
    const int height = pictureSize.height * scale;
    // A drawable smaller than the picture (the window is never made so) crops it evenly.
    return {(drawable.width - width) / 2, (drawable.height - height) / 2, width, height};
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
    return std::clamp(unshownSince + refresh - now, Duration{0}, idleWaitLimit);
}

int timeoutMilliseconds(Duration timeout) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 1, std::int64_t{1} << 30));
}

PacedLine scheduleNextLine(PaceSchedule schedule, Duration now, int linesPerSecond) {
    ++schedule.lines;
    const Duration offset = Duration(std::chrono::seconds(1)) * schedule.lines / linesPerSecond;
    const Duration due = schedule.start + offset;
    if (now - due > paceCatchUpLimit) return {{now, 0}, now};
    return {schedule, due};
}

}  // namespace desktop
