// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The triangle stage as the main level enters it.
#include "bench/triangle_stage.h"

#include "app/figures.h"
#include "app/program.h"
#include "numeric/random.h"
#include "platform/platform.h"
#include "runtime/run_end.h"
#include "runtime/run_trace.h"
#include "screen/screen.h"

namespace bench {

// Has to succeed before the stage is run: it replaces the run's screen with a fresh one, and sets
// the mode only once the display is open.
bool enterGraphicsMode() {
    runtime::resetRunState();
    screen::runScreen() = screen::Screen{};
    if (!platform::openDisplay()) return false;
    screen::setGraphicsMode(screen::runScreen(), screen::graphicsMode);
    return true;
}

void resetForTriangleStage() {
    screen::Screen& s = screen::runScreen();
    s.pixels.fill(0);
    // The fill writes the pixels directly, so the change is flagged here by hand.
    s.pictureChanged = true;
    numeric::resetRandom();
}

bool runTriangleStage() {
    app::cornerA = {0, 0};
    app::cornerB = {319, 460};
    app::cornerC = {639, 1};
    // RunEnded unwinds the whole recursion to this point and becomes false; other exceptions pass
    // through to the caller.
    try {
        app::subdivideTriangle(app::cornerA, app::cornerB, app::cornerC);
    } catch (const runtime::RunEnded&) {
        return false;
    }
    return true;
}

StageCount countTriangleStage() {
    runtime::RunTrace trace;
    runtime::runTrace = &trace;
    resetForTriangleStage();
    const bool finished = runTriangleStage();
    // The trace is a local, so the global pointer is cleared before either return.
    runtime::runTrace = nullptr;
    // An unfinished stage reports zero lines and polls, which cannot pass for the full counts that
    // callers compare with.
    if (!finished) return {};
    StageCount count;
    for (const runtime::TraceEvent& event : trace) {
        // Three lines and one poll per drawn triangle: 4,008 triangles give 12,024 lines.
        if (event.kind == runtime::TraceEvent::Kind::lineDrawn) ++count.lines;
        if (event.kind == runtime::TraceEvent::Kind::keyPolled) ++count.polls;
    }
    return count;
}

}  // namespace bench
