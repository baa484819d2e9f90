// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The triangle stage on its own, as the main level runs it, against whichever platform the
// executable links: the same code times it headless and in the window.
#pragma once

#include <cstddef>

namespace bench {

// The run's screen in the graphics mode, through the platform's display; false when it has none.
bool enterGraphicsMode();
// The state the stage starts from: a blank picture, the generator at its first draw.
void resetForTriangleStage();
// subdivideTriangle from the three corners; false when the run ended inside it (a key, a quit).
bool runTriangleStage();

struct StageCount {
    std::size_t lines = 0;
    std::size_t polls = 0;
};
// One stage with the trace on: what it drew and polled.
StageCount countTriangleStage();

}  // namespace bench
