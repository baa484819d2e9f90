// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// What kestrel_bench checks and times: the checks come first, each false after saying why, and a
// target is timed only after they pass.
#pragma once

#include <vector>

#include "bench/sampling.h"

namespace bench {

// The lines drawn through drawLine make the program's own pictures; the reference's writes and
// SDL's renderer draw too.
bool checkLinePictures();
// A timed whole run ends as the recorded one did, with the same final picture; the triangle stage
// alone draws and polls as in a run.
bool checkWholeRun();
// The triangle stage, in the graphics mode already, draws its 12,024 lines and polls 4,008 times.
bool checkTriangleStage();

// The lines through drawLine and their stepping alone, the reference's three replays and the store
// limit, SDL's renderer.
std::vector<Target> lineTargets();
// The whole headless run and its colour draws.
std::vector<Target> runTargets();
// The headless triangle stage after a sleep as long as the window's wait before it.
Target triangleStageTarget();

}  // namespace bench
