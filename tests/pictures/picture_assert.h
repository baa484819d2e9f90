// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The picture comparison as a GoogleTest assertion: EXPECT_TRUE(pictures::picturesEqual(...)).
#pragma once

#include <gtest/gtest.h>

#include "tests/pictures/picture_check.h"

namespace pictures {

// "Suite.Test", a parameterised test's '/' as '_': a name for the images of a failed comparison.
inline std::string currentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

inline ::testing::AssertionResult asAssertion(const std::optional<std::string>& difference) {
    if (!difference) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << *difference;
}

// `name` names the images; by default the test's own.
inline ::testing::AssertionResult picturesEqual(std::span<const std::uint8_t> expected,
                                                std::span<const std::uint8_t> actual,
                                                const std::string& name = currentTestName()) {
    return asAssertion(differences(expected, actual, name));
}

inline ::testing::AssertionResult picturesEqual(const RgbImage& expected, const RgbImage& actual,
                                                const std::string& name = currentTestName()) {
    return asAssertion(differences(expected, actual, name));
}

}  // namespace pictures
