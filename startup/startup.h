// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The start-up before the main level, and the frame that every end of a run returns to.
#pragma once

#include <cstddef>

namespace runtime {

// The data area of the run: the program's variables and the frame's data, the stack, and the
// string storage between the top of the stack and the end of the area.
struct DataArea {
    static constexpr std::size_t maxBytes = 64 * 1024;
    static constexpr std::size_t programBytes = 4 * 1024;  // variables, constants, the frame's data
    static constexpr std::size_t stackBytes = 2 * 1024;
    static constexpr std::size_t stackAboveLimit = 1917;  // the rest is kept free below the limit

    std::size_t totalBytes = 0;
    std::size_t stringStorageBytes = 0;  // 0: no room, "Out of memory"
};

// The area the host's memory allows: at most 64 KB, the rest given back.
DataArea layOutDataArea(std::size_t hostBytes);

// Whether the stack above its limit holds the main level's locals and 10 bytes more.
bool stackHasRoomForMainLevel(std::size_t freeStackBytes);

// One whole run: start-up, the main level, the end. Returns the exit code. The page's build lets
// this function catch exceptions by its mangled name (kestrel_run_program_symbol in
// cmake/options.cmake); the build checks that the name exists, so a rename fails there.
int runProgram();

}  // namespace runtime
