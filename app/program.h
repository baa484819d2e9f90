// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The drawing program's main level and the Points its stages start from.
#pragma once

#include <cstdint>

namespace app {

struct Point {
    std::int16_t x = 0;
    std::int16_t y = 0;  // the triangle stage shows it at screen row 460 - y, the pattern stage at y
};

// The corners of both stages, in program-wide storage for the whole run.
inline Point cornerA, cornerB, cornerC;

// The whole sequence of one run; ends the run through endProgram and does not return.
[[noreturn]] void runMainLevel();

}  // namespace app
