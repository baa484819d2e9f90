// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The frame of one invocation of a drawing procedure: it counts in the procedure depth for as
// long as the invocation is open. The invocation's locals are the C++ function's own, which each
// procedure starts at zero.
#pragma once

#include "runtime/run_end.h"
#include "runtime/run_trace.h"

namespace runtime {

// The trace's record of an entry. Out of line: only tests and benchmarks keep a trace, and its
// code inside every frame would make each invocation save registers for it.
[[gnu::noinline]] void traceProcedureEntry(int depth);

class ProcedureFrame {
public:
    ProcedureFrame() {
        const int depth = ++runState().procedureDepth;
        if (runTrace) [[unlikely]]
            traceProcedureEntry(depth);
    }
    ~ProcedureFrame() { --runState().procedureDepth; }
    ProcedureFrame(const ProcedureFrame&) = delete;
    ProcedureFrame& operator=(const ProcedureFrame&) = delete;
};

}  // namespace runtime
