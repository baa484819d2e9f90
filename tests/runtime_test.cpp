// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The message table, the report of a run-time error and the end-of-run steps.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "runtime/message_table.h"
#include "runtime/run_end.h"
#include "tests/case_name.h"
#include "tests/run_support.h"

namespace {

using testing_support::caseName;
using testing_support::freshRun;
using testing_support::runEndOf;

// Checks the message lookup and how a run closes, whether in order, after a run-time error or
// after a startup error. The RunEnd tests set flags in the headless script and the run state, make
// one call inside runEndOf, which gives back the exit code, and then read the console output, the
// number of key waits and whether the display is still open. All of this is global state, so
// freshRun resets it before a test and before each further round inside one.
struct MessageCase {
    const char* name;
    std::uint16_t entry;
    const char* text;
};

class MessageLookup : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageLookup, FindsItsText) { EXPECT_EQ(runtime::lookupMessage(GetParam().entry), GetParam().text); }

// Error numbers pass through entryForError first, while the other rows name their table entry
// directly. The last three rows have no text of their own and must all give the same fallback, so
// a lookup has a text to show for a number it does not know.
INSTANTIATE_TEST_SUITE_P(
    Entries, MessageLookup,
    ::testing::Values(MessageCase{"IllegalFunctionCall", runtime::entryForError(5), "Illegal function call"},
                      MessageCase{"Overflow", runtime::entryForError(6), "Overflow"},
                      MessageCase{"DivisionByZero", runtime::entryForError(11), "Division by zero"},
                      MessageCase{"OutOfStringSpace", runtime::entryForError(14), "Out of string space"},
                      MessageCase{"StringFormulaTooComplex", runtime::entryForError(16), "String formula too complex"},
                      MessageCase{"HitAnyKey", 0x8007, "Hit any key to return to system"},
                      MessageCase{"InPiece", 0x8008, " in "},
                      MessageCase{"OutOfStackSpace", 0x9007, "Out of stack space"},
                      MessageCase{"RequiresNewerHost", 0x9800, "Requires DOS 2.10 or later"},
                      MessageCase{"OutOfMemory", 0x9802, "Out of memory"},
                      MessageCase{"NumberWithoutEntry", runtime::entryForError(200), "Unprintable error"},
                      MessageCase{"EndMarkerIsNoEntry", 0xFFFF, "Unprintable error"},
                      MessageCase{"MarkerIsSkipped", 0x3C3C, "Unprintable error"}),
    caseName<MessageCase>);

class RunEnd : public ::testing::Test {
protected:
    void SetUp() override { freshRun(); }
};

// The screenInUse flag stands for a run that has switched to graphics; the end of such a run
// closes the display without being asked.
TEST_F(RunEnd, OrderlyEndWritesNothingAndRestoresTheDisplay) {
    headless::scriptedRun().displayOpen = true;
    runtime::runState().screenInUse = true;
    EXPECT_EQ(runEndOf([] { runtime::endProgram(); }), 0);
    EXPECT_EQ(headless::scriptedRun().output, "");
    EXPECT_FALSE(headless::scriptedRun().displayOpen);
    EXPECT_EQ(headless::scriptedRun().returnWaits, 0);
}

TEST_F(RunEnd, ErrorReportNamesTheFailingLineAndWaitsForAKeyOnTheConsole) {
    headless::scriptedRun().displayOpen = true;
    headless::scriptedRun().pendingKeys = {{'a', 30}};  // typed before the prompt: must not answer it
    runtime::runState().screenInUse = true;
    // The report carries the line of the failing call, so the raising statement must stay directly
    // below this one. Anything put between them makes the expected number wrong.
    const int line = __LINE__ + 1;
    EXPECT_EQ(runEndOf([] { runtime::raiseRunTimeError(5); }), 5);

    const std::string& out = headless::scriptedRun().output;
    const std::regex form(
        "\r\nIllegal function call in module KESTREL4 at address ([0-9A-F]{4}):([0-9A-F]{4})\r\n"
        "\r\nHit any key to return to system\r\n");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(out, parts, form)) << out;
    // Taken in the same source file, this location has the segment to expect. Its own line differs
    // from the failing one, so only the segment is used.
    const runtime::ReportLocation expected = runtime::locationOf(runtime::SourceLocation::current());
    EXPECT_EQ(std::stoi(parts[1], nullptr, 16), expected.segment);
    EXPECT_EQ(std::stoi(parts[2], nullptr, 16), line);
    // The early key is gone and one wait still took place, so it was discarded before the prompt
    // and not taken as the answer.
    EXPECT_TRUE(headless::scriptedRun().pendingKeys.empty());
    EXPECT_EQ(headless::scriptedRun().returnWaits, 1);
    EXPECT_FALSE(headless::scriptedRun().displayOpen);
}

TEST_F(RunEnd, ErrorNumberWithoutEntryIsUnprintable) {
    runEndOf([] { runtime::raiseRunTimeError(200); });
    EXPECT_TRUE(headless::scriptedRun().output.starts_with("\r\nUnprintable error in module KESTREL4 at address "));
}

TEST_F(RunEnd, RedirectedConsoleGetsTheReportButNoPrompt) {
    for (const bool inputRedirected : {true, false}) {
        freshRun();
        // Exactly one of the two console flags is set in each round. Either redirection alone must
        // suppress the prompt and the wait, while the report is still written.
        runtime::runState().console = {!inputRedirected, inputRedirected};
        runEndOf([] { runtime::raiseRunTimeError(6); });
        const std::string& out = headless::scriptedRun().output;
        EXPECT_TRUE(out.starts_with("\r\nOverflow in module KESTREL4 at address ")) << out;
        EXPECT_EQ(out.find("Hit any key"), std::string::npos) << out;
        EXPECT_EQ(headless::scriptedRun().returnWaits, 0);
    }
}

// This number is not an ordinary error number, yet it is reported like one, unlike the two startup
// numbers below.
TEST_F(RunEnd, StackErrorHasModuleAndAddress) {
    runEndOf([] { runtime::raiseRunTimeError(runtime::outOfStackSpace); });
    EXPECT_TRUE(headless::scriptedRun().output.starts_with("\r\nOut of stack space in module KESTREL4 at address "));
}

// A startup error prints its message alone between line breaks and exits with its own number. The
// display stays open even with screenInUse set, which separates this path from the run-time error
// above, where it is closed.
TEST_F(RunEnd, StartupErrorHasNoLocationNoPromptAndLeavesTheDisplay) {
    for (const std::uint16_t number : {runtime::requiresNewerHost, runtime::outOfMemory}) {
        freshRun();
        headless::scriptedRun().displayOpen = true;
        runtime::runState().screenInUse = true;
        EXPECT_EQ(runEndOf([number] { runtime::raiseRunTimeError(number); }), number);
        EXPECT_EQ(headless::scriptedRun().output, "\r\n" + std::string(runtime::lookupMessage(number)) + "\r\n");
        EXPECT_EQ(headless::scriptedRun().returnWaits, 0);
        EXPECT_TRUE(headless::scriptedRun().displayOpen);
    }
}

}  // namespace
