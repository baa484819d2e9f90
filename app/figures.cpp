// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The triangle stage, the pattern stage and the closing sweep.
#include "app/figures.h"

#include "numeric/numbers.h"
#include "numeric/random.h"
#include "runtime/procedure_frame.h"
#include "screen/keys.h"
#include "screen/line.h"
#include "screen/screen.h"

namespace app {
namespace {

using numeric::Single;
using screen::LinePoint;

// Coordinates are 16-bit: sums and differences wrap as the program's integers do.
std::int16_t wrap(int value) { return static_cast<std::int16_t>(value); }

// The three Points that each subdivision step derives from its corners.
struct DerivedPoints {
    Point leftMid;
    Point baseMid;
    Point rightMid;
};

DerivedPoints derivePoints(const Point& p1, const Point& p2, const Point& p3) {
    DerivedPoints d;
    d.leftMid = {wrap(p1.x + wrap(p2.x - p1.x) / 2), wrap(p1.y + wrap(p2.y - p1.y) / 2)};
    d.baseMid = {p2.x, p1.y};
    d.rightMid = {wrap(p2.x + wrap(p3.x - p2.x) / 2), d.leftMid.y};  // not a midpoint of p2 and p3
    return d;
}

// The stop flag: -1 when the triangle is too narrow to subdivide, else 0.
Single stopFlagFor(const Point& p1, const Point& p2, const Point& p3) {
    Single flag = 0;
    if (wrap(p1.x + 1) == p3.x) flag = -1;
    if (wrap(p1.x + 1) == p2.x) flag = -1;
    return flag;
}

// The invocation goes on while the complement of the flag, as a long integer, is not zero. The
// flag is a single, so its own conversion serves: the same result, without the working precision.
bool goesOn(Single stopFlag) { return ~numeric::singleToLongInteger(stopFlag) != 0; }

Single asSingle(std::int16_t value) { return static_cast<Single>(numeric::fromInteger(value)); }

// A Point of the triangle stage as an end point: column x, screen row 460 - y. Handed over as the
// 16-bit integers themselves, not as their singles: a single made by fromInteger converts back
// to exactly its integer and never fails (line_test tries every 16-bit integer), and the round
// trip cost each edge eight conversions.
LinePoint triangleEndPoint(const Point& p) { return LinePoint::integers(p.x, wrap(460 - p.y)); }

void drawTriangleEdge(const Point& from, const Point& to) {
    screen::Screen& s = screen::runScreen();
    screen::setColor(s, randomColor(15, 1));
    screen::drawLine(s, triangleEndPoint(from), triangleEndPoint(to));
}

// An invocation that goes on: its derived points, the outline, the key poll and the three smaller
// triangles. Out of line, so that the two invocations in three that stop at once save no
// registers and derive nothing; only this part reads the points, and deriving them cannot fail
// (16-bit sums wrap), so nothing can tell that they come after the stop test.
[[gnu::noinline]] void outlineAndSubdivide(const Point& p1, const Point& p2, const Point& p3) {
    const DerivedPoints d = derivePoints(p1, p2, p3);
    drawTriangleEdge(p1, p2);
    drawTriangleEdge(p2, p3);
    drawTriangleEdge(p3, p1);
    screen::Screen& s = screen::runScreen();
    if (screen::compareStrings(screen::pollKey(s), screen::emptyString) != screen::Ordering::equal)
        runtime::endProgram();

    subdivideTriangle(p1, d.leftMid, d.baseMid);
    subdivideTriangle(d.leftMid, p2, d.rightMid);
    subdivideTriangle(d.baseMid, d.rightMid, p3);
}

}  // namespace

// The sum of the floor and the first colour in integers: both are small whole numbers (0..14 and
// 1..3), so the working precision's sum is exact and toInteger can neither round nor overflow it;
// run_test compares the two for every state of the generator.
std::int16_t randomColor(int count, int firstColor) {
    return static_cast<std::int16_t>(numeric::nextRandomBelow(count) + firstColor);
}

void subdivideTriangle(const Point& p1, const Point& p2, const Point& p3) {
    const runtime::ProcedureFrame frame;
    if (!goesOn(stopFlagFor(p1, p2, p3))) return;
    outlineAndSubdivide(p1, p2, p3);
}

void fanPattern(const Point& p1, const Point& p2, const Point& p3) {
    const runtime::ProcedureFrame frame;
    const DerivedPoints d = derivePoints(p1, p2, p3);
    if (!goesOn(stopFlagFor(p1, p2, p3))) return;

    screen::Screen& s = screen::runScreen();
    const Single limit = asSingle(d.rightMid.x);  // taken once, before the loop
    const LinePoint apex = LinePoint::integers(d.baseMid.x, wrap(p2.y - d.baseMid.y));
    const Single targetRow = asSingle(d.leftMid.y);
    // The colour changes after each line: the first line takes the colour current at the start.
    for (Single t = asSingle(d.leftMid.x); numeric::compareNumbers(t, limit) != numeric::Comparison::greater;
         t += 0.5F) {
        screen::drawLine(s, apex, LinePoint::singles(t, targetRow));
        screen::setColor(s, randomColor(3, 1));
    }

    fanPattern(p1, d.leftMid, d.baseMid);
    fanPattern(d.baseMid, d.rightMid, p3);
}

void closingSweep() {
    screen::Screen& s = screen::runScreen();
    constexpr Single lastRow = 460;
    for (Single y = 0; numeric::compareNumbers(y, lastRow) != numeric::Comparison::greater; y += 1) {
        screen::setColor(s, randomColor(3, 3));
        screen::drawLine(s, LinePoint::integers(159, 230), LinePoint::singles(0, y));
        screen::setColor(s, randomColor(3, 3));
        screen::drawLine(s, LinePoint::integers(480, 230), LinePoint::singles(639, y));
    }
}

}  // namespace app
