// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Shared by the tests: the run helpers, and a fresh run with a graphics screen of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "screen/screen.h"
#include "screen/strings.h"
#include "tests/run_helpers.h"

namespace testing_support {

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
