// The frame of one invocation of a drawing procedure: it counts in the procedure depth for as
// long as the invocation is open. The invocation's locals are the C++ function's own, which each
// procedure starts at zero.
#pragma once

#include "runtime/run/run_end.h"
#include "runtime/run/run_trace.h"

namespace runtime {

class ProcedureFrame {
public:
    ProcedureFrame() {
        const int depth = ++runState().procedureDepth;
        if (runTrace)
            runTrace->push_back(
                {.kind = TraceEvent::Kind::procedureEntered, .depth = static_cast<std::int16_t>(depth)});
    }
    ~ProcedureFrame() { --runState().procedureDepth; }
    ProcedureFrame(const ProcedureFrame&) = delete;
    ProcedureFrame& operator=(const ProcedureFrame&) = delete;
};

}  // namespace runtime
