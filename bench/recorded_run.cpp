// The recorded whole run: the program's own headless run, read back from its trace.
#include "bench/recorded_run.h"

#include <stdexcept>

#include "numeric/numbers.h"
#include "runtime/run/run_trace.h"
#include "runtime/startup/startup.h"

namespace bench {
namespace {

using runtime::TraceEvent;
using screen::LinePoint;

numeric::Single asSingle(std::int16_t value) { return static_cast<numeric::Single>(value); }

// The trace keeps the converted end points. The program passes singles that round to them (the
// fans' half-pixel targets among them); their integral values convert to the same pixels at the
// same cost, since the conversion does not branch on the fraction.
RecordedLine lineOf(const TraceEvent& event, bool firstAsIntegers) {
    const LinePoint first = firstAsIntegers ? LinePoint::integers(event.x1, event.y1)
                                            : LinePoint::singles(asSingle(event.x1), asSingle(event.y1));
    return {first,
            LinePoint::singles(asSingle(event.x2), asSingle(event.y2)),
            {event.x1, event.y1},
            {event.x2, event.y2},
            event.color};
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
