// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Whole runs of the program against the headless platform: the prompts, the waits, the figures
// and every way a run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "app/figures.h"
#include "app/program.h"
#include "numeric/numbers.h"
#include "numeric/random.h"
#include "runtime/run_trace.h"
#include "screen/screen.h"
#include "screen/strings.h"
#include "startup/startup.h"
#include "tests/picture_support.h"
#include "tests/run_support.h"

namespace {

using platform::KeyEvent;
using runtime::TraceEvent;
using testing_support::Picture;

// Drives the whole program, or one drawing stage, with scripted keys and compares the recorded
// trace, the kept pictures and the final screen with expected ones. TracedRun points the global
// runtime::runTrace at its own trace and starts runs through run(); StageRun prepares a screen
// itself and calls the stage functions directly. A script holds one list of keys per wait, and a
// wait for which no list is left ends in a quit request. The trace is cut into stages by fixed
// offsets, so a change in one stage's number of lines shifts the stages after it.
constexpr KeyEvent keyA{'a', 30};
constexpr KeyEvent keyF1{0, 59};
constexpr KeyEvent ctrlBreak{0, 0};
constexpr KeyEvent altEsc{0, 1};

// A run with the trace switched on; the trace is left for the test to read.
class TracedRun : public ::testing::Test {
protected:
    // The program reaches the trace through a global pointer, so TearDown must clear it: the trace
    // is destroyed with the fixture, and the pointer would dangle into the next test.
    void SetUp() override { runtime::runTrace = &trace; }
    void TearDown() override { runtime::runTrace = nullptr; }

    // The script has to be installed first, because the program takes its keys and display
    // settings from the headless platform's global state. The result is the exit code; output,
    // pictures and flags stay readable through scriptedRun() afterwards.
    int run(headless::ScriptedRun script) {
        headless::resetScriptedRun(std::move(script));
        return runtime::runProgram();
    }
    // Keeps the order of drawing, so an index into the result is the line's number in the run and
    // can be compared with a Stage's firstLine.
    std::vector<TraceEvent> lines() const {
        std::vector<TraceEvent> result;
        std::copy_if(trace.begin(), trace.end(), std::back_inserter(result),
                     [](const TraceEvent& e) { return e.kind == TraceEvent::Kind::lineDrawn; });
        return result;
    }
    int count(TraceEvent::Kind kind) const {
        return static_cast<int>(
            std::count_if(trace.begin(), trace.end(), [&](const TraceEvent& e) { return e.kind == kind; }));
    }
    runtime::RunTrace trace;
};

// Answers the first waits with one key each. A full run has three prompts, so 3 carries it to its
// end, while a smaller number leaves one prompt unanswered and the run closes as if the window had
// been shut.
headless::ScriptedRun keysAtEachWait(int waits) {
    headless::ScriptedRun script;
    for (int i = 0; i < waits; ++i) script.keysAtWaits.push_back({keyA});
    return script;
}

// A slice of the run's list of lines, with the inclusive range of colours allowed in it.
struct Stage {
    const char* name;
    std::size_t firstLine, lineCount;
    int lowestColor, highestColor;  // of the lines after the stage's first
};
// The offsets are running sums: the pattern starts after 12024 triangle lines, the sweep at 12024
// + 5245 = 17269, and 17269 + 922 gives the 18191 lines of a full run.
constexpr Stage triangleStage{"triangle", 0, 12024, 1, 15};
constexpr Stage patternStage{"pattern", 12024, 5245, 1, 3};
constexpr Stage sweepStage{"sweep", 12024 + 5245, 922, 3, 5};

// Takes only end points and colours from the trace and lets the test support draw the pixels
// between them. The list must hold the whole stage, which is why the caller asserts the total of
// 18191 before it indexes.
void applyLines(Picture& picture, const std::vector<TraceEvent>& lines, const Stage& stage) {
    for (std::size_t i = stage.firstLine; i < stage.firstLine + stage.lineCount; ++i) {
        const TraceEvent& l = lines[i];
        testing_support::drawReferenceLine(picture, l.x1, l.y1, l.x2, l.y2, l.color);
    }
}

// Spaces overwrite whole character cells, which is how an answered prompt disappears from the
// expected picture.
void eraseCells(Picture& picture, int row, int firstColumn, int count) {
    testing_support::drawReferenceText(picture, row, firstColumn, std::string(static_cast<std::size_t>(count), ' '), 0);
}

// One expected picture is carried through the run and compared at the three waits, so it must be
// changed in the program's own order. Sweep lines, for example, run from (159, 230) to the left
// edge through the rows of the second prompt; erasing that prompt after drawing them would cut
// holes into them.
TEST_F(TracedRun, FullRunShowsEachPromptAndFigureExactly) {
    EXPECT_EQ(run(keysAtEachWait(3)), 0);
    const headless::ScriptedRun& s = headless::scriptedRun();
    ASSERT_EQ(s.picturesAtWaits.size(), 3U);
    EXPECT_FALSE(s.quitRequested);
    EXPECT_FALSE(s.displayOpen);
    EXPECT_EQ(s.output, "");
    const std::vector<TraceEvent> drawn = lines();
    ASSERT_EQ(drawn.size(), 18191U);

    Picture expected = testing_support::blankPicture();
    testing_support::drawReferenceText(expected, 12, 1, "First, just a triangle", 6);
    testing_support::drawReferenceText(expected, 13, 1, "Hit any key to start", 6);
    EXPECT_TRUE(pictures::picturesEqual(expected, s.picturesAtWaits[0], "first-prompt"));

    // The counts are the lengths of the two texts, 22 and 20 characters.
    eraseCells(expected, 12, 1, 22);
    eraseCells(expected, 13, 1, 20);
    applyLines(expected, drawn, triangleStage);
    testing_support::drawReferenceText(expected, 12, 1, "    Now a pattern     ", 14);
    testing_support::drawReferenceText(expected, 13, 1, "Hit any key to start", 14);
    EXPECT_TRUE(pictures::picturesEqual(expected, s.picturesAtWaits[1], "pattern-prompt"));

    // Twenty cells are enough although this text has 22 characters: its visible part ends at
    // column 17, and the cells after it already hold spaces.
    eraseCells(expected, 12, 1, 20);
    eraseCells(expected, 13, 1, 20);
    applyLines(expected, drawn, patternStage);
    applyLines(expected, drawn, sweepStage);
    testing_support::drawReferenceText(expected, 16, 32, "HIT ANY KEY TO END", 14);
    EXPECT_TRUE(pictures::picturesEqual(expected, s.picturesAtWaits[2], "final-prompt"));
    // The key that answers the final prompt draws nothing more, so the live screen still equals
    // the picture kept at the last wait.
    EXPECT_TRUE(pictures::picturesEqual(expected,
                                        Picture(screen::runScreen().pixels.begin(), screen::runScreen().pixels.end()),
                                        "final"));
}

TEST_F(TracedRun, FullRunDrawsItsLinesInTheirColoursAndOrder) {
    run(keysAtEachWait(3));
    const std::vector<TraceEvent> drawn = lines();
    ASSERT_EQ(drawn.size(), 18191U);
    auto endPoints = [&](std::size_t i) {
        const TraceEvent& l = drawn[i];
        return std::vector<int>{l.x1, l.y1, l.x2, l.y2};
    };
    // The triangle's first lines, then the fans' and the sweep's.
    EXPECT_EQ(endPoints(0), (std::vector<int>{0, 460, 319, 0}));
    EXPECT_EQ(endPoints(1), (std::vector<int>{319, 0, 639, 459}));
    EXPECT_EQ(endPoints(2), (std::vector<int>{639, 459, 0, 460}));
    // The second triangle joins the first corner to the middles of its two sides, with halves cut
    // down: 319 / 2 is 159, 639 / 2 is 319, and 460 / 2 is 230.
    EXPECT_EQ(endPoints(3), (std::vector<int>{0, 460, 159, 230}));
    EXPECT_EQ(endPoints(4), (std::vector<int>{159, 230, 319, 460}));
    EXPECT_EQ(endPoints(5), (std::vector<int>{319, 460, 0, 460}));
    EXPECT_EQ(endPoints(6), (std::vector<int>{0, 460, 79, 345}));
    // One level deeper the side is halved again: 159 / 2 is 79, and 230 / 2 = 115 rows up from 460
    // is row 345.
    EXPECT_EQ(endPoints(patternStage.firstLine), (std::vector<int>{319, 460, 159, 230}));
    // The first fan has 641 lines, so offset 640 is its last one; by then the far end has moved
    // from column 159 to column 479.
    EXPECT_EQ(endPoints(patternStage.firstLine + 640), (std::vector<int>{319, 460, 479, 230}));
    EXPECT_EQ(endPoints(sweepStage.firstLine), (std::vector<int>{159, 230, 0, 0}));
    // The sweep alternates between its two centres, at columns 159 and 480, and moves down a row
    // after each pair: rows 0 to 460 give 461 pairs, or 922 lines.
    EXPECT_EQ(endPoints(sweepStage.firstLine + 1), (std::vector<int>{480, 230, 639, 0}));
    EXPECT_EQ(endPoints(drawn.size() - 2), (std::vector<int>{159, 230, 0, 460}));
    EXPECT_EQ(endPoints(drawn.size() - 1), (std::vector<int>{480, 230, 639, 460}));

    // These sequences follow from the generator's starting state and the number of draws before
    // them, so one draw too many or too few in an earlier stage changes the later lists.
    const std::vector<int> firstTriangleColours{11, 9, 9, 5, 5, 12, 1, 12, 13};
    // The 14 is the colour of the prompt before the stage, which the first fan line still carries;
    // colours from 1 to 3 begin with the second line.
    const std::vector<int> firstFanColours{14, 3, 1, 2, 1, 2};
    const std::vector<int> firstSweepColours{4, 5, 3, 4};
    for (std::size_t i = 0; i < firstTriangleColours.size(); ++i)
        EXPECT_EQ(drawn[i].color, firstTriangleColours[i]) << i;
    for (std::size_t i = 0; i < firstFanColours.size(); ++i)
        EXPECT_EQ(drawn[patternStage.firstLine + i].color, firstFanColours[i]) << i;
    for (std::size_t i = 0; i < firstSweepColours.size(); ++i)
        EXPECT_EQ(drawn[sweepStage.firstLine + i].color, firstSweepColours[i]) << i;

    for (const Stage& stage : {triangleStage, patternStage, sweepStage}) {
        for (std::size_t i = stage.firstLine; i < stage.firstLine + stage.lineCount; ++i) {
            const TraceEvent& l = drawn[i];
            ASSERT_TRUE(l.x1 != l.x2 || l.y1 != l.y2) << stage.name << " line " << i << " has zero length";
            for (const int x : {l.x1, l.x2}) ASSERT_TRUE(x >= 0 && x <= 639) << stage.name << " line " << i;
            // Drawing stays within rows 0 to 460 and does not use the rest of the 480 rows.
            for (const int y : {l.y1, l.y2}) ASSERT_TRUE(y >= 0 && y <= 460) << stage.name << " line " << i;
            // A stage's opening line is exempt from the colour range, because the fans open with
            // 14, outside their 1 to 3.
            if (i == stage.firstLine) continue;
            ASSERT_TRUE(l.color >= stage.lowestColor && l.color <= stage.highestColor) << stage.name << " line " << i;
        }
    }

    // One random draw per line: the generator stands where 18,191 steps from its start put it.
    std::uint32_t state = numeric::initialRandomState;
    // The unsigned product wraps modulo 2^32, which leaves its low 24 bits right, so the mask
    // gives the exact state modulo 2^24 without wider arithmetic.
    for (int i = 0; i < 18191; ++i) state = (state * 16'598'013U + 12'820'163U) & 0xFFFFFFU;
    EXPECT_EQ(numeric::randomState, state);
}

// randomColor sums in integers; this is what makes that exact: for every state of the generator,
// with each count and first colour the figures use, the same colour and the same advance as the
// working precision's toInteger(floorOf(nextRandom() × count) + firstColor).
TEST(RandomColor, IntegerSumEqualsTheWorkingPrecisionForEveryStateAndRule) {
    struct Rule {
        int count, firstColor;
    };
    // The pairs give colours 1 to 15, 1 to 3 and 3 to 5, the ranges of the three stages.
    for (const Rule rule : {Rule{15, 1}, Rule{3, 1}, Rule{3, 3}}) {
        numeric::resetRandom();
        std::uint32_t mismatches = 0, firstMismatch = 0;
        // With the generator's constants as in the full-run test, the multiplier less one is
        // divisible by 4 and the increment is odd. Its period is therefore the full 2^24, and this
        // many steps visit every state once from any start.
        for (std::uint32_t draw = 0; draw < (1U << 24); ++draw) {
            const std::uint32_t before = numeric::randomState;
            const numeric::Number product = numeric::multiply(numeric::nextRandom(), rule.count);
            const int expected = numeric::toInteger(numeric::add(numeric::floorOf(product), rule.firstColor));
            const std::uint32_t after = numeric::randomState;
            // Going back one step lets randomColor make the very same draw. It must then leave the
            // generator at the state in after, from which the next round continues.
            numeric::randomState = before;
            const int actual = app::randomColor(rule.count, rule.firstColor);
            // The counter is raised only on a mismatch, and its old value 0 marks the first.
            // Collecting the result this way gives one message per rule instead of one for each of
            // 16,777,216 draws.
            if ((actual != expected || numeric::randomState != after) && mismatches++ == 0) firstMismatch = after;
        }
        EXPECT_EQ(mismatches, 0U) << "count " << rule.count << ", first colour " << rule.firstColor
                                  << ", first at state " << firstMismatch;
    }
}

// The invocations of one recursive stage, by nesting level: how many drew and how many stopped.
struct StageShape {
    // The outermost invocation has level 1, and one that drew no line counts as stopping.
    std::map<int, int> drawingByLevel, stoppingByLevel;
    int invocations = 0, deepest = 0;
    std::vector<int> linesPerDrawingInvocation;
};

// Credits an invocation with the lines recorded between its entry and the next entry. That is
// right only while a procedure draws all its lines before it calls itself: a line drawn after a
// nested call had returned would be counted for the nested invocation.
StageShape shapeOf(const runtime::RunTrace& trace) {
    StageShape shape;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].kind != TraceEvent::Kind::procedureEntered) continue;
        const int level = trace[i].depth;
        ++shape.invocations;
        shape.deepest = std::max(shape.deepest, level);
        int lines = 0;
        // The inner scan stops at the next entry, so the two loops together pass over the trace
        // about twice, however long it is.
        for (std::size_t j = i + 1; j < trace.size() && trace[j].kind != TraceEvent::Kind::procedureEntered; ++j)
            lines += trace[j].kind == TraceEvent::Kind::lineDrawn;
        if (lines > 0) {
            ++shape.drawingByLevel[level];
            shape.linesPerDrawingInvocation.push_back(lines);
        } else {
            ++shape.stoppingByLevel[level];
        }
    }
    return shape;
}

class StageRun : public TracedRun {
protected:
    // Sets up by hand what a run has done before it reaches a stage. The base class connects the
    // trace first, and the trace is cleared last so that events from the preparation are not
    // counted.
    void SetUp() override {
        TracedRun::SetUp();
        testing_support::freshRun();
        numeric::resetRandom();
        screen::resetStrings(1024);
        screen::runScreen() = screen::Screen{};
        screen::setGraphicsMode(screen::runScreen(), screen::graphicsMode);
        screen::setColor(screen::runScreen(), 14);
        trace.clear();
    }
    // These corners count y upwards: 460 - y turns them into (0, 460), (319, 0) and (639, 459),
    // the first points in the full-run test.
    const app::Point a{0, 0}, b{319, 460}, c{639, 1};
};

// The figures hang together: 4008 invocations draw, with three lines, one key poll and three
// nested calls each. That makes 4008 × 3 = 12024 lines, 1 + 12024 = 12025 invocations, and 12025 -
// 4008 = 8017 that stop. Level 9 has 6561 invocations, of which 728 draw and call on to level 10.
TEST_F(StageRun, TriangleStageRecursesAsTabled) {
    app::subdivideTriangle(a, b, c);
    const StageShape shape = shapeOf(trace);
    EXPECT_EQ(shape.invocations, 12025);
    EXPECT_EQ(shape.drawingByLevel,
              (std::map<int, int>{{1, 1}, {2, 3}, {3, 9}, {4, 27}, {5, 81}, {6, 243}, {7, 729}, {8, 2187}, {9, 728}}));
    int stopping = 0;
    for (const auto& [level, n] : shape.stoppingByLevel) {
        EXPECT_TRUE(level == 9 || level == 10) << level;
        stopping += n;
    }
    EXPECT_EQ(stopping, 8017);
    EXPECT_EQ(shape.deepest, 10);
    EXPECT_EQ(count(TraceEvent::Kind::lineDrawn), 12024);
    EXPECT_EQ(count(TraceEvent::Kind::keyPolled), 4008);
    // Back at 0, the depth shows that entries and exits were paired through the whole recursion.
    EXPECT_EQ(runtime::runState().procedureDepth, 0);
}

// Here the calls form a full binary tree: 2^9 - 1 = 511 invocations, of which 255 draw and the 256
// at level 9 stop. No key is polled, so a key pressed meanwhile stays queued for the next prompt.
TEST_F(StageRun, PatternStageRecursesAsTabled) {
    app::fanPattern(a, b, c);
    const StageShape shape = shapeOf(trace);
    EXPECT_EQ(shape.invocations, 511);
    EXPECT_EQ(shape.drawingByLevel,
              (std::map<int, int>{{1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {6, 32}, {7, 64}, {8, 128}}));
    EXPECT_EQ(shape.stoppingByLevel, (std::map<int, int>{{9, 256}}));
    EXPECT_EQ(shape.deepest, 9);
    EXPECT_EQ(count(TraceEvent::Kind::keyPolled), 0);
    ASSERT_EQ(shape.linesPerDrawingInvocation.size(), 255U);
    EXPECT_EQ(shape.linesPerDrawingInvocation[0], 641);
    EXPECT_EQ(shape.linesPerDrawingInvocation[1], 321);
    const int total =
        std::accumulate(shape.linesPerDrawingInvocation.begin(), shape.linesPerDrawingInvocation.end(), 0);
    EXPECT_EQ(total, 5245);
    const std::vector<TraceEvent> drawn = lines();
    EXPECT_EQ(drawn.front().color, 14);  // the colour current when the stage begins
    // The first fan: three lines to each even column from 160 to 478, one to each odd one.
    std::map<int, int> linesToColumn;
    // Columns 160 to 478 hold 160 even ones and 159 to 479 hold 161 odd ones, and 160 × 3 + 161 =
    // 641.
    for (int i = 0; i < 641; ++i) ++linesToColumn[drawn[static_cast<std::size_t>(i)].x2];
    for (int column = 159; column <= 479; ++column) EXPECT_EQ(linesToColumn[column], column % 2 ? 1 : 3) << column;
}

// Switching the pictures off must change only what is kept: the waits are still counted and the
// same number of lines is drawn.
TEST_F(TracedRun, RunWithoutKeptPicturesWaitsAndDrawsTheSame) {
    headless::ScriptedRun script = keysAtEachWait(3);
    script.keepPictures = false;
    EXPECT_EQ(run(script), 0);
    const headless::ScriptedRun& s = headless::scriptedRun();
    EXPECT_EQ(s.waits, 3);
    EXPECT_TRUE(s.picturesAtWaits.empty());
    EXPECT_FALSE(s.quitRequested);
    EXPECT_EQ(lines().size(), 18191U);
}

TEST_F(StageRun, ClosingSweepDrawsTwoFansOf461Lines) {
    app::closingSweep();
    EXPECT_EQ(count(TraceEvent::Kind::lineDrawn), 922);
    EXPECT_EQ(count(TraceEvent::Kind::procedureEntered), 0);
}

// The first key answers the prompt and the second stays queued. The triangle stage finds it at its
// first poll, after one triangle, and the run ends in order, without a quit request.
TEST_F(TracedRun, SecondKeyAtTheFirstPromptEndsTheRunAfterThreeLines) {
    headless::ScriptedRun script;
    script.keysAtWaits = {{keyA, keyF1}};
    EXPECT_EQ(run(script), 0);
    EXPECT_EQ(lines().size(), 3U);
    EXPECT_EQ(headless::scriptedRun().picturesAtWaits.size(), 1U);
    EXPECT_FALSE(headless::scriptedRun().quitRequested);
    EXPECT_FALSE(headless::scriptedRun().displayOpen);
    EXPECT_EQ(headless::scriptedRun().output, "");
}

// The pattern stage does not poll, so the extra key is met only at the final prompt. That prompt
// is answered without blocking, which leaves two recorded waits instead of three.
TEST_F(TracedRun, KeysPressedDuringThePatternStageEndTheRunAtTheFinalPrompt) {
    headless::ScriptedRun script;
    script.keysAtWaits = {{keyA}, {keyA, keyF1}};
    EXPECT_EQ(run(script), 0);
    EXPECT_EQ(lines().size(), 18191U);
    EXPECT_EQ(headless::scriptedRun().picturesAtWaits.size(), 2U);
    EXPECT_FALSE(headless::scriptedRun().quitRequested);
    Picture finalPrompt = testing_support::blankPicture();
    testing_support::drawReferenceText(finalPrompt, 16, 32, "HIT ANY KEY TO END", 14);
    const auto& pixels = screen::runScreen().pixels;
    // Only the prompt's own cells are compared: columns 32 to 49 are x 248 to 391, and row 16 is y
    // 240 to 255.
    for (int x = 31 * 8; x < 49 * 8; ++x)
        for (int y = 15 * 16; y < 16 * 16; ++y)
            ASSERT_EQ(pixels[static_cast<std::size_t>(y * 640 + x)],
                      finalPrompt[static_cast<std::size_t>(y * 640 + x)]);
}

TEST_F(TracedRun, DiscardedKeysNeverEndAWait) {
    headless::ScriptedRun script;
    script.keysAtWaits = {{ctrlBreak, altEsc, {0, 14}, {0, 76}, {253, 0}}, {keyF1}};
    EXPECT_EQ(run(script), 0);
    // The discarded keys left the program at its first prompt: a second wait began there.
    ASSERT_GE(headless::scriptedRun().picturesAtWaits.size(), 2U);
    EXPECT_EQ(headless::scriptedRun().picturesAtWaits[0], headless::scriptedRun().picturesAtWaits[1]);
    EXPECT_TRUE(headless::scriptedRun().quitRequested);  // no key was scripted for the pattern prompt
    EXPECT_EQ(lines().size(), 12024U);
}

// With 0, 1 or 2 keys the quit comes at the first, second or third prompt; in each case the exit
// code is 0 and the display is closed.
TEST_F(TracedRun, ClosingTheWindowAtAnyWaitEndsTheRunInOrder) {
    for (int waits = 0; waits < 3; ++waits) {
        trace.clear();
        EXPECT_EQ(run(keysAtEachWait(waits)), 0) << waits;
        EXPECT_TRUE(headless::scriptedRun().quitRequested) << waits;
        EXPECT_FALSE(headless::scriptedRun().displayOpen) << waits;
        EXPECT_EQ(headless::scriptedRun().output, "") << waits;
    }
}

// The failed mode switch is reported on the console, yet runProgram still returns 0. Only the
// beginning and the end are compared, since the address between them depends on the source.
TEST_F(TracedRun, DisplayWithoutTheModeGetsTheReportAndThePrompt) {
    headless::ScriptedRun script;
    script.displayAvailable = false;
    EXPECT_EQ(run(script), 0);
    const std::string& out = headless::scriptedRun().output;
    EXPECT_TRUE(out.starts_with("\r\nIllegal function call in module KESTREL4 at address ")) << out;
    EXPECT_TRUE(out.ends_with("\r\n\r\nHit any key to return to system\r\n")) << out;
    EXPECT_EQ(headless::scriptedRun().returnWaits, 1);
    EXPECT_EQ(lines().size(), 0U);
}

TEST_F(TracedRun, EveryRunDrawsTheSamePicture) {
    run(keysAtEachWait(3));
    // This has to be a copy, because the second run draws on the same global screen.
    const auto first = screen::runScreen().pixels;
    const runtime::RunTrace firstTrace = trace;
    trace.clear();
    run(keysAtEachWait(3));
    EXPECT_EQ(screen::runScreen().pixels, first);
    EXPECT_EQ(trace.size(), firstTrace.size());
}

}  // namespace
