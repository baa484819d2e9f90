// Shared by the tests: a fresh run state and headless scripted run, and a way to watch a run end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/headless/headless.h"
#include "runtime/run/run_end.h"
#include "screen/screen.h"
#include "screen/strings.h"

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

// A fresh run with a screen of its own already in the graphics mode (set directly, so that the
// tests of one service do not depend on another).
class GraphicsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshRun();
        screen::resetStrings(1024);
        screen = std::make_unique<screen::Screen>();
        screen->mode = screen::graphicsMode;
    }
    std::unique_ptr<screen::Screen> screen;
};

}  // namespace testing_support
