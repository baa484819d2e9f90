// drawLine over the lines of the program's two figures, against its limit: the same pixel writes
// replayed from a precomputed list of offsets and colours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/figures.h"
#include "app/program.h"
#include "numeric/random.h"
#include "runtime/run_trace.h"
#include "screen/line.h"
#include "screen/screen.h"

namespace {

using screen::LinePoint;

struct Line {
    LinePoint first, second;  // as the program passes them: singles, or integers then singles
    std::uint8_t color;
    screen::PixelPoint from, to;  // converted
};

struct Figure {
    std::vector<Line> lines;
    std::vector<std::int32_t> offsets;  // every pixel write of the lines, in order
    std::vector<std::uint8_t> colors;
};

struct Figures {
    Figure triangle;
    Figure pattern;  // the fans and the closing sweep
};

numeric::Single asSingle(std::int16_t value) { return static_cast<numeric::Single>(value); }

// The lines of one stage of the program as its trace recorded them.
std::vector<Line> linesOf(const runtime::RunTrace& trace, bool firstAsIntegers) {
    std::vector<Line> lines;
    for (const runtime::TraceEvent& event : trace) {
        if (event.kind != runtime::TraceEvent::Kind::lineDrawn) continue;
        const LinePoint first = firstAsIntegers ? LinePoint::integers(event.x1, event.y1)
                                                : LinePoint::singles(asSingle(event.x1), asSingle(event.y1));
        lines.push_back({first, LinePoint::singles(asSingle(event.x2), asSingle(event.y2)), event.color,
                         {event.x1, event.y1}, {event.x2, event.y2}});
    }
    return lines;
}

// The pixel writes of the lines, found by drawing each on a blank screen and reading back what
// changed within its end points' box, so that the limit writes exactly what drawLine writes.
void recordWrites(Figure& figure) {
    auto scratch = std::make_unique<screen::Screen>();
    scratch->mode = screen::graphicsMode;
    for (const Line& line : figure.lines) {
        screen::drawLine(*scratch, line.first, line.second, 15);
        const int left = std::max(0, std::min<int>(line.from.x, line.to.x));
        const int right = std::min(screen::width - 1, std::max<int>(line.from.x, line.to.x));
        const int top = std::max(0, std::min<int>(line.from.y, line.to.y));
        const int bottom = std::min(screen::height - 1, std::max<int>(line.from.y, line.to.y));
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                if (scratch->pixel(x, y) == 0) continue;
                scratch->pixel(x, y) = 0;
                figure.offsets.push_back(y * screen::width + x);
                figure.colors.push_back(line.color);
            }
    }
}

// Runs the program's figures once, with the trace on, as the main level runs them.
Figures recordFigures() {
    Figures figures;
    screen::Screen& s = screen::runScreen();
    s = screen::Screen{};
    s.mode = screen::graphicsMode;
    numeric::resetRandom();
    runtime::RunTrace trace;
    runtime::runTrace = &trace;

    app::cornerA = {0, 0};
    app::cornerB = {319, 460};
    app::cornerC = {639, 1};
    app::subdivideTriangle(app::cornerA, app::cornerB, app::cornerC);
    figures.triangle.lines = linesOf(trace, false);
    trace.clear();
    app::fanPattern(app::cornerA, app::cornerB, app::cornerC);
    app::closingSweep();
    figures.pattern.lines = linesOf(trace, true);
    runtime::runTrace = nullptr;

    recordWrites(figures.triangle);
    recordWrites(figures.pattern);
    return figures;
}

const Figures& figures() {
    static const Figures recorded = recordFigures();
    return recorded;
}

void drawFigure(benchmark::State& state, const Figure& figure) {
    auto target = std::make_unique<screen::Screen>();
    target->mode = screen::graphicsMode;
    for (auto _ : state) {
        for (const Line& line : figure.lines) {
            target->currentColor = line.color;  // as setColor leaves it before each line
            screen::drawLine(*target, line.first, line.second);
        }
        benchmark::DoNotOptimize(target->pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * figure.offsets.size()));
    state.counters["lines"] = static_cast<double>(figure.lines.size());
    state.counters["pixels"] = static_cast<double>(figure.offsets.size());
}

void replayWrites(benchmark::State& state, const Figure& figure) {
    auto target = std::make_unique<screen::Screen>();
    std::uint8_t* const pixels = target->pixels.data();
    const std::size_t count = figure.offsets.size();
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) pixels[figure.offsets[i]] = figure.colors[i];
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void TriangleDrawLine(benchmark::State& state) { drawFigure(state, figures().triangle); }
void TriangleLimit(benchmark::State& state) { replayWrites(state, figures().triangle); }
void PatternDrawLine(benchmark::State& state) { drawFigure(state, figures().pattern); }
void PatternLimit(benchmark::State& state) { replayWrites(state, figures().pattern); }

BENCHMARK(TriangleDrawLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(TriangleLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK(PatternDrawLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(PatternLimit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
