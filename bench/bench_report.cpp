// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel_bench_report: reads the benchmarks' samples ("sample NAME ROUND VALUE UNIT", one per
// target and round) from the files it is given and prints every figure as the median, minimum,
// p10 and p90 over its rounds, then each goal's ratio, taken inside each round (the median of the
// rounds' ratios), with its verdict. A ratio that cannot be true is an error of the bench, and
// the exit code says so.
//   kestrel_bench_report FILE...
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rounds = std::map<int, double>;  // round -> value
std::map<std::string, Rounds> samples;

struct Spread {
    double median, minimum, p10, p90;
};

// p between 0 and 1 of sorted values, interpolated between the two nearest ranks.
double percentile(const std::vector<double>& sorted, double p) {
    const double rank = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (rank - static_cast<double>(below));
}

std::optional<Spread> spreadOf(const Rounds& rounds) {
    if (rounds.empty()) return std::nullopt;
    std::vector<double> values;
    for (const auto& [round, value] : rounds) values.push_back(value);
    std::sort(values.begin(), values.end());
    return Spread{percentile(values, 0.5), values.front(), percentile(values, 0.1), percentile(values, 0.9)};
}

void read(const char* path) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string word, name;
        int round = 0;
        double value = 0;
        if (fields >> word >> name >> round >> value && word == "sample") samples[name][round] = value;
    }
}

// A figure per round from others of the same round; rounds that lack one of them are left out.
template <class Combine>
void derive(const std::string& name, const std::vector<std::string>& from, Combine combine) {
    if (from.empty() || !samples.contains(from[0])) return;
    for (const auto& [round, first] : samples[from[0]]) {
        std::vector<double> values;
        for (const std::string& other : from)
            if (samples[other].contains(round)) values.push_back(samples[other][round]);
        if (values.size() == from.size()) samples[name][round] = combine(values);
    }
}

Rounds ratioOf(const std::string& numerator, const std::string& denominator) {
    Rounds ratios;
    for (const auto& [round, value] : samples[numerator])
        if (samples[denominator].contains(round) && samples[denominator][round] > 0)
            ratios[round] = value / samples[denominator][round];
    return ratios;
}

struct Row {
    const char* name;
    const char* label;
    const char* unit;
    double scale;  // from the samples' unit to the row's
};

const Row rows[] = {
    {"LinesDrawLine", "lines: the 18,191 lines of a whole run through drawLine into Screen", "ms", 1},
    {"TriangleLinesDrawLine", "  the triangle stage's 12,024", "ms", 1},
    {"PatternLinesDrawLine", "  the fans' and the sweep's 6,167", "ms", 1},
    {"LinesRasterizeLine", "  rasterizeLine alone from the converted end points (the stepping)", "ms", 1},
    {"LinesWorkReplayed", "  drawLine's work with each line's writes replayed in place of its stepping", "ms", 1},
    {"LinesWorkAlone", "  drawLine's work alone, no pixels (its per-line floor)", "ms", 1},
    {"LinesReference", "reference: their 551,040 pixel writes (closed form) replayed from an array", "ms", 1},
    {"TriangleLinesReference", "  the triangle's 92,671", "ms", 1},
    {"PatternLinesReference", "  the fans' and the sweep's 458,369", "ms", 1},
    {"LinesReferencePerLine", "  the same writes replayed with one loop per line", "ms", 1},
    {"LinesReferenceUnrolled", "  the same writes replayed 16 a turn", "ms", 1},
    {"LinesStoreLimit", "store limit: 551,040 byte stores, no loads", "ms", 1},
    {"LinesSdlSoftwareArgb", "SDL2 software renderer, 640x480 ARGB8888, SDL_RenderDrawLine", "ms", 1},
    {"LinesSdlSoftwareArgbLineMethod", "  the same with SDL_HINT_RENDER_LINE_METHOD=2", "ms", 1},
    {"LinesSdlSoftwareIndex8", "  on an INDEX8 surface with the 16 colours", "ms", 1},
    {"LinesSdlFastest", "  the peer of the goal: the fastest of the three in each round", "ms", 1},
    {"WholeRunHeadless", "whole headless run, keys scripted, start-up to the last key", "ms", 1},
    {"ColourDraws", "  18,191 colour draws alone (randomColor)", "ms", 1},
    {"PollKeyInWindowNoKey", "pollKey in the window, no key waiting (its pumps and presents in)", "ns", 1e3},
    {"TriangleStageInWindow", "triangle stage in the window (SDL platform under Xvfb)", "ms", 1},
    {"TriangleStageHeadless", "triangle stage headless, after a 100 ms sleep as in the window", "ms", 1},
    {"WindowCostPerPoll", "  what the window adds per poll of the stage: the difference / 4,008", "ns", 1e6},
    {"PresentInWindow", "a present in the window at full speed: upload, draw (its pump in)", "us", 1e3},
    {"RecordingFrame", "  --record's frame of it: the whole triangle over the blank picture", "us", 1e3},
    {"idle-cpu-percent", "idle: kestrel4 in the window at a prompt, CPU over 5 s", "%core", 1},
    {"kestrel4-peak-rss", "peak resident size: kestrel4 in the window at its final prompt", "MiB", 1},
    {"minimal-peak-rss", "  the minimal SDL program after its one present", "MiB", 1},
    {"minimal-textured-peak-rss", "  the minimal SDL program after a frame through a texture", "MiB", 1},
    {"kestrel4-key-to-triangle", "key press (XTEST) to the finished triangle in the window", "ms", 1},
    {"minimal-key-to-frame", "  the minimal SDL program: key press to its ready-made frame", "ms", 1},
    {"kestrel4-start-up", "start-up: launch to the first prompt shown in the window", "ms", 1},
    {"minimal-start-up", "  the minimal SDL program: launch to one textured frame shown", "ms", 1},
    {"window-look", "one look at the window (XGetImage and comparison): the resolution", "ms", 1},
    {"paced-run-plain-time", "kestrel4 --pace 10000 in the window: first key to the final picture", "ms", 1},
    {"paced-run-recorded-time", "  the same with --record", "ms", 1},
    {"paced-run-plain-cpu", "  its CPU time meanwhile", "ms", 1},
    {"paced-run-recorded-cpu", "  its CPU time with --record", "ms", 1},
};

struct Goal {
    const char* name;
    const char* numerator;
    const char* denominator;  // empty: the figure itself
    double target;            // met at or below
    double impossibleBelow;   // a ratio below it cannot be true: an error of the bench
};

const Goal goals[] = {
    {"lines-vs-reference", "LinesDrawLine", "LinesReference", 1.3, 0},
    {"lines-vs-per-line-replay", "LinesDrawLine", "LinesReferencePerLine", 0, 0},  // no goal: its basis
    {"per-line-vs-reference", "LinesReferencePerLine", "LinesReference", 0, 0},    // no goal: its basis
    {"unrolled-vs-reference", "LinesReferenceUnrolled", "LinesReference", 0, 0},   // no goal: its basis
    {"work-replayed-vs-reference", "LinesWorkReplayed", "LinesReference", 0, 0},   // no goal: the bound
    {"lines-vs-work-replayed", "LinesDrawLine", "LinesWorkReplayed", 0, 0},        // no goal: its basis
    {"lines-vs-sdl", "LinesDrawLine", "LinesSdlFastest", 0.15, 0},
    {"run-vs-lines", "WholeRunHeadless", "LinesDrawLine", 1.3, 1},       // a run draws its lines
    {"lines-vs-store-limit", "LinesDrawLine", "LinesStoreLimit", 0, 1},  // no goal: a check
    {"window-vs-headless-triangle", "TriangleStageInWindow", "TriangleStageHeadless", 2, 0},
    {"idle-percent-of-a-core", "idle-cpu-percent", "", 1, 0},
    {"memory-vs-minimal", "kestrel4-peak-rss", "minimal-peak-rss", 1.2, 0},
    {"latency-vs-minimal", "kestrel4-key-to-triangle", "minimal-key-to-frame", 1.5, 0},
    {"start-up-vs-minimal", "kestrel4-start-up", "minimal-start-up", 1.1, 0},
    {"recorded-vs-plain-paced-run", "paced-run-recorded-time", "paced-run-plain-time", 1.02, 0},
    {"recording-frame-vs-present", "RecordingFrame", "PresentInWindow", 0, 0},  // no goal: the cost's basis
};

void printRow(const Row& row) {
    const std::optional<Spread> spread = spreadOf(samples[row.name]);
    if (!spread) {
        std::printf("%-72s %9s\n", row.label, "n/a");
        return;
    }
    const double s = row.scale;
    std::printf("%-72s %9.3f %9.3f %9.3f %9.3f %-5s %3zu\n", row.label, spread->median * s, spread->minimum * s,
                spread->p10 * s, spread->p90 * s, row.unit, samples[row.name].size());
}

// A verdict near its target needs rounds that agree: p10 and p90 within this share of the median.
constexpr double settledSpread = 0.05;

// Prints the goal's line; false when its ratio cannot be true. `unsettled` counts the goals whose
// rounds spread too wide for their verdict to stand.
bool printGoal(const Goal& goal, int& missed, int& unsettled) {
    const Rounds values = *goal.denominator == '\0' ? samples[goal.numerator]
                                                    : ratioOf(goal.numerator, goal.denominator);
    const std::optional<Spread> spread = spreadOf(values);
    const bool isCheck = goal.target == 0;
    if (!spread) {
        std::printf("goal %-28s n/a (target <= %g) missed\n", goal.name, goal.target);
        if (!isCheck) ++missed;
        return true;
    }
    const double below = spread->p10 / spread->median - 1;
    const double above = spread->p90 / spread->median - 1;
    std::printf("goal %-28s %7.3f  min %7.3f  p10 %7.3f  p90 %7.3f (%+5.1f %% %+5.1f %%)  rounds %2zu  ", goal.name,
                spread->median, spread->minimum, spread->p10, spread->p90, 100 * below, 100 * above, values.size());
    if (spread->median < goal.impossibleBelow) {
        std::printf("BENCH ERROR: %s cannot take less than %s\n", goal.numerator, goal.denominator);
        return false;
    }
    if (isCheck) {
        if (goal.impossibleBelow > 0)
            std::printf("(a check, not a goal: at least %g)\n", goal.impossibleBelow);
        else
            std::printf("(a basis, not a goal)\n");
        return true;
    }
    const bool met = spread->median <= goal.target;
    if (!met) ++missed;
    const bool settled = -below <= settledSpread && above <= settledSpread;
    if (!settled) ++unsettled;
    std::printf("(target <= %g) %s%s\n", goal.target, met ? "met" : "missed", settled ? "" : ", spread too wide");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) read(argv[i]);
    derive("LinesSdlFastest", {"LinesSdlSoftwareArgb", "LinesSdlSoftwareArgbLineMethod", "LinesSdlSoftwareIndex8"},
           [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    derive("WindowCostPerPoll", {"TriangleStageInWindow", "TriangleStageHeadless"},
           [](const std::vector<double>& v) { return (v[0] - v[1]) / 4008; });

    std::printf("%-72s %9s %9s %9s %9s %-5s %3s\n", "figure", "median", "min", "p10", "p90", "unit", "n");
    for (const Row& row : rows) printRow(row);
    std::printf("\n");
    bool sound = true;
    int missed = 0;
    int unsettled = 0;
    for (const Goal& goal : goals) sound = printGoal(goal, missed, unsettled) && sound;
    if (!sound) {
        std::printf("the bench is in error: a ratio above cannot be true, so no verdict stands\n");
        return 1;
    }
    std::printf(missed == 0 ? "every goal met\n" : "%d goal(s) missed\n", missed);
    if (unsettled > 0)
        std::printf(
            "%d goal(s) with p10 or p90 beyond +-%g %% of the median: the machine's load moved too much to "
            "settle them (more rounds steady the median, not the spread: run on a quieter machine)\n",
            unsettled, 100 * settledSpread);
    return 0;
}
