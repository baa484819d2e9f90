// Shared by the tests: a fresh run state and headless session, and a way to watch a run end.
#pragma once

#include <optional>

#include "platform/headless/headless.h"
#include "runtime/run_end.h"

namespace testing_support {

// Calls `action`, which is expected to end the run; returns the error number the run ended with
// (0 for an orderly end), or nothing when the run went on.
template <class Action>
std::optional<std::uint16_t> runEndOf(Action&& action) {
    try {
        action();
    } catch (const runtime::RunEnded&) {
        return runtime::runState().errorNumber;
    }
    return std::nullopt;
}

inline void freshRun(headless::Session script = {}) {
    runtime::resetRunState();
    headless::resetSession(std::move(script));
}

}  // namespace testing_support
