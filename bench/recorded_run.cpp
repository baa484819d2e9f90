// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The recorded whole run: the program's own headless run, read back from its trace.
#include "bench/recorded_run.h"

#include <stdexcept>

#include "numeric/numbers.h"
#include "runtime/run_trace.h"
#include "startup/startup.h"

namespace bench {
namespace {

using runtime::TraceEvent;
using screen::LinePoint;

numeric::Single asSingle(std::int16_t value) { return static_cast<numeric::Single>(value); }

// The trace keeps the converted end points, and each line passes them in the program's form: the
// triangle stage hands over its integer points as they are, the fans and the sweep a first end
// point of integers and a second of singles that round to the converted one (their half-pixel
// targets among them); the integral values convert to the same pixels at the same cost, since
// the conversion does not branch on the fraction.
RecordedLine lineOf(const TraceEvent& event, bool patternStage) {
    const LinePoint second = patternStage ? LinePoint::singles(asSingle(event.x2), asSingle(event.y2))
                                          : LinePoint::integers(event.x2, event.y2);
    return {LinePoint::integers(event.x1, event.y1), second, {event.x1, event.y1}, {event.x2, event.y2}, event.color};
}

// Each stage opens with the main level's call of its recursive procedure, at depth 1: lines
// before the second such entry are the triangle's, the fans' and the sweep's come after it.
RecordedRun readTrace(const runtime::RunTrace& trace) {
    RecordedRun run;
    int stagesEntered = 0;
    for (const TraceEvent& event : trace) {
        if (event.kind == TraceEvent::Kind::procedureEntered && event.depth == 1) ++stagesEntered;
        if (event.kind != TraceEvent::Kind::lineDrawn) continue;
        const bool patternStage = stagesEntered >= 2;
        run.lines.push_back(lineOf(event, patternStage));
        if (!patternStage) ++run.triangleLines;
    }
    return run;
}

RecordedRun record() {
    headless::resetScriptedRun(wholeRunScript());
    runtime::RunTrace trace;
    runtime::runTrace = &trace;
    const int exitCode = runtime::runProgram();
    runtime::runTrace = nullptr;
    RecordedRun run = readTrace(trace);
    run.exitCode = exitCode;
    run.pictures = headless::scriptedRun().picturesAtWaits;
    if (run.pictures.size() != 3 || exitCode != 0)
        throw std::runtime_error("the recorded run did not end after three waits with exit code 0");
    return run;
}

}  // namespace

headless::ScriptedRun wholeRunScript() {
    headless::ScriptedRun script;
    const platform::KeyEvent a{'a', 30};
    script.keysAtWaits = {{a}, {a}, {a}};
    return script;
}

const RecordedRun& recordedRun() {
    static const RecordedRun run = record();
    return run;
}

}  // namespace bench
