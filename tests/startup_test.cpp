// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The start-up: its host check, its data area, NO87 and the order of its steps, through the
// headless platform.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "startup/startup.h"
#include "tests/run_support.h"

namespace {

// Runs the whole program against a scripted host and checks what it wrote, its exit code and
// whether it got as far as polling for a key. A test fills in a script, startWith installs it and
// runs the program, and the outcome is read back from that same scripted run, which stays readable
// until the next reset. The last two tests call the memory layout and the stack check directly,
// with no run.
struct StartupOutcome {
    int exitCode;
    std::string output;
    bool mainLevelRan;  // it polled for a key
};

StartupOutcome startWith(headless::ScriptedRun script) {
    // Three waits get a key each, so a main level that does start has input; this replaces any
    // keys the caller's script held.
    script.keysAtWaits = {{{'a', 30}}, {{'a', 30}}, {{'a', 30}}};
    headless::resetScriptedRun(std::move(script));
    const int exitCode = runtime::runProgram();
    return {exitCode, headless::scriptedRun().output, headless::scriptedRun().polls > 0};
}

TEST(Startup, HostOlderThanTwoEndsAtOnceWithoutAMessage) {
    headless::ScriptedRun script;
    script.hostVersion = {1, 25};
    // The text is set, yet no output may follow, so the version check has to come before the NO87
    // step.
    script.environment = {"NO87=text"};
    const StartupOutcome outcome = startWith(script);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_FALSE(outcome.mainLevelRan);
}

TEST(Startup, HostOlderThanTwoTenIsAStartupErrorAfterTheNo87Text) {
    // 2.9 is older than 2.10: the minor number compares as a whole number, 9 < 10, not as a
    // decimal fraction.
    for (const platform::HostVersion version : {platform::HostVersion{2, 0}, platform::HostVersion{2, 9}}) {
        headless::ScriptedRun script;
        script.hostVersion = version;
        script.environment = {"PATH=/bin", "NO87= x87 off"};
        const StartupOutcome outcome = startWith(script);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.output, "x87 off\r\n\r\nRequires DOS 2.10 or later\r\n");
        EXPECT_FALSE(outcome.mainLevelRan);
        EXPECT_EQ(headless::scriptedRun().returnWaits, 0);
    }
}

TEST(Startup, NoRoomForStringStorageIsOutOfMemory) {
    headless::ScriptedRun script;
    // Exactly the fixed parts, which leaves 0 bytes for strings.
    script.memoryForDataArea = runtime::DataArea::programBytes + runtime::DataArea::stackBytes;
    const StartupOutcome outcome = startWith(script);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "\r\nOut of memory\r\n");
    EXPECT_FALSE(outcome.mainLevelRan);
}

TEST(Startup, TheNo87TextComesBeforeTheModeIsSet) {
    headless::ScriptedRun script;
    script.displayAvailable = false;  // the mode switch fails: its report follows the NO87 text
    script.environment = {"no87=lower case is another name", "NO87=first", "NO87=second"};
    const StartupOutcome outcome = startWith(script);
    EXPECT_TRUE(outcome.output.starts_with("first\r\n\r\nIllegal function call in module KESTREL4")) << outcome.output;
}

TEST(DataArea, TakesAtMost64KilobytesAndGivesStringsTheRest) {
    const runtime::DataArea plenty = runtime::layOutDataArea(1 << 30);
    EXPECT_EQ(plenty.totalBytes, 64U * 1024U);
    EXPECT_EQ(plenty.stringStorageBytes, 64U * 1024U - runtime::DataArea::programBytes - runtime::DataArea::stackBytes);
    const std::size_t fixed = runtime::DataArea::programBytes + runtime::DataArea::stackBytes;
    EXPECT_EQ(runtime::layOutDataArea(fixed + 1).stringStorageBytes, 1U);
    EXPECT_EQ(runtime::layOutDataArea(fixed).stringStorageBytes, 0U);
    // Less than the fixed parts need must give 0, not a difference that wrapped below zero.
    EXPECT_EQ(runtime::layOutDataArea(100).stringStorageBytes, 0U);
}

TEST(MainLevelEntry, NeedsTenBytesOfStackAboveTheLimit) {
    EXPECT_TRUE(runtime::stackHasRoomForMainLevel(runtime::DataArea::stackAboveLimit));
    EXPECT_TRUE(runtime::stackHasRoomForMainLevel(10));
    EXPECT_FALSE(runtime::stackHasRoomForMainLevel(9));
}

}  // namespace
