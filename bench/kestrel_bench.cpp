// kestrel_bench: the headless figures. The checks come first: a benchmark that draws something
// other than the program's picture gives no figure.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/checks.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    if (!bench::checkLinePictures() || !bench::checkWholeRun()) {
        std::fprintf(stderr, "kestrel_bench: a check failed; nothing was timed\n");
        return 1;
    }
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
