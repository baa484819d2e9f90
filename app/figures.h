// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The two recursive figures and the colour draw they share.
#pragma once

#include <cstdint>

#include "app/program.h"

namespace app {

// One random draw as a colour: toInteger(floor(nextRandom() × count) + firstColor), all in
// integers; count 3 or 15 and firstColor 1 or 3, as the figures draw.
std::int16_t randomColor(int count, int firstColor);

// The triangle stage; ends the run when a key is waiting after a triangle's outline.
void subdivideTriangle(const Point& p1, const Point& p2, const Point& p3);
// The pattern stage, then the two fans to the side edges.
void fanPattern(const Point& p1, const Point& p2, const Point& p3);
void closingSweep();

}  // namespace app
