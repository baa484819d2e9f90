// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A table row's own name as its test's name: rows read `Suite/Cases/BothEndsOffTheScreen`.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& row) {
    return row.param.name;
}

}  // namespace testing_support
