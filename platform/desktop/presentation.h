// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The window's decisions as pure functions of sizes and times: the window's size, the picture's
// place in it, when to pump events, present, block, and how paced lines are scheduled.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace desktop {

using Duration = std::chrono::nanoseconds;  // times are durations since the monotonic clock's epoch

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

inline constexpr Size pictureSize{platform::surfaceWidth, platform::surfaceHeight};

// Sizes ---------------------------------------------------------------------------------------
// The largest integer scale at which the whole picture fits `area` (drawable pixels); at least 1.
int largestScaleWithin(Size area);
// A size measured in `from` units expressed in `to` units (window coordinates and drawable pixels
// differ on HiDPI displays), rounded up so that the result never falls short.
Size convertSize(Size size, Size from, Size to);

// How the picture fills a drawable. fit: the largest area of the picture's shape, nearest-neighbour
// up to the next whole multiple at least as large, then one linear step down to it, which stays
// crisp. wholeNearFit: the largest whole scale while it is at least 90 % of the fit's scale, shown
// sharp, else fit (a 1366×768 laptop would show a 640×480 island). The page takes the same rule
// (kestrel4-page.js), and tests/whole_scale_sizes.tsv holds both to the same sizes.
enum class Scaling { fit, wholeNearFit };

struct Placement {
    Rectangle area;         // where the picture goes, centred; the rest stays black
    int multiple = 1;       // the whole scale that the picture is drawn at, nearest-neighbour
    bool smoothed = false;  // fit: the multiple is brought to `area` by one linear step
    friend bool operator==(const Placement&, const Placement&) = default;
};

// Where the picture goes in a drawable of this size (drawable pixels), always whole: in a drawable
// smaller than the picture it is fit.
Placement placePicture(Size drawable, Scaling scaling);

// The window's size in drawable pixels on a desktop whose usable area is `usable`: the picture at
// the asked whole scale, lowered to the largest that fits (`lowered` then says so), at the largest
// that fits when none is asked; for fit, the largest area of the picture's shape.
struct WindowSize {
    Size size;
    int scale = 0;  // the whole scale; 0 for fit
    bool lowered = false;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
WindowSize windowSizeOn(Size usable, std::optional<int> askedScale, bool fit);

// Times ---------------------------------------------------------------------------------------
// One display refresh; an unknown rate (0) counts as 60 Hz.
Duration refreshInterval(int refreshRateHz);
// Pumping costs system calls and the triangle stage polls thousands of times in a few ms.
inline constexpr Duration pumpInterval = std::chrono::milliseconds(1);
bool pumpDue(Duration now, Duration lastPump);
// Present when something has been unshown for a refresh (`unshownSince`: the first change that
// the screen does not show yet), or at once when the program has begun to wait. A figure drawn in
// less than a refresh thus reaches the screen whole at the wait, not after a first frame of its
// beginning that costs a present and that the display would show for less than a refresh.
bool presentDue(bool unshown, bool waiting, Duration now, Duration unshownSince, Duration refresh);
// How long a wait may block on the event queue: until the next present is due when something is
// unshown, else until an event or the idle limit.
inline constexpr Duration idleWaitLimit = std::chrono::milliseconds(100);
Duration waitTimeout(bool unshown, Duration now, Duration unshownSince, Duration refresh);
// A blocking wait's length as SDL takes it: whole milliseconds, rounded up, at least 1.
int timeoutMilliseconds(Duration timeout);

// Pacing --------------------------------------------------------------------------------------
// Paced lines keep an absolute schedule, so that short sleeps and rounding even out.
struct PaceSchedule {
    Duration start{0};
    std::int64_t lines = 0;  // lines drawn since `start`
    friend bool operator==(const PaceSchedule&, const PaceSchedule&) = default;
};
// A schedule this far behind (a wait at a prompt, a stopped process) starts again from now
// instead of rushing to catch up.
inline constexpr Duration paceCatchUpLimit = std::chrono::milliseconds(250);
struct PacedLine {
    PaceSchedule schedule;
    Duration due{0};  // when the next line may be drawn
};
PacedLine scheduleNextLine(PaceSchedule schedule, Duration now, int linesPerSecond);

}  // namespace desktop
