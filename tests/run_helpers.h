// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Shared by the tests and the fuzz targets: a fresh run state and headless scripted run, and a way
// to watch a run end. No test framework here, so that the fuzz targets can use it too.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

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

inline void freshRun(headless::ScriptedRun script = {}) {
    runtime::resetRunState();
    headless::resetScriptedRun(std::move(script));
}

}  // namespace testing_support
