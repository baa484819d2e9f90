// Fuzzes a whole run with standard input and output redirected and any bytes as the input. Only the
// first 8 are given to the run: each poll takes one byte, so the first wait takes the first and the
// triangle stage's first poll ends the run with the second or at the end of the input.
// Promise: exit code 0, the display closed, and standard output a prefix of what the main level
// prints, cut where the input runs out: the first prompt for an empty input, else also its erasure.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/startup/startup.h"

namespace {

using fuzzing::require;

constexpr std::size_t bytesThatMatter = 8;

const std::string firstPrompt = "First, just a triangle\r\nHit any key to start\r\n";
const std::string firstErasure = std::string(22, ' ') + "\r\n" + std::string(20, ' ') + "\r\n";
const std::string patternPrompt = "    Now a pattern     \r\nHit any key to start\r\n";
const std::string patternErasure = std::string(20, ' ') + "\r\n" + std::string(20, ' ') + "\r\n";
const std::string finalPrompt = "HIT ANY KEY TO END";
const std::string wholeOutput = firstPrompt + firstErasure + patternPrompt + patternErasure + finalPrompt;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    headless::ScriptedRun script;
    script.standardInput = std::string(reinterpret_cast<const char*>(bytes), std::min(size, bytesThatMatter));
    script.standardOutputIsConsole = false;
    headless::resetScriptedRun(std::move(script));

    const int exitCode = runtime::runProgram();
    const std::string& output = headless::scriptedRun().output;
    require(exitCode == 0, "every run ends with exit code 0");
    require(!headless::scriptedRun().displayOpen, "every end closes the display");
    require(wholeOutput.starts_with(output), "standard output is a prefix of the main level's prints");
    require(output == (size == 0 ? firstPrompt : firstPrompt + firstErasure),
            "the run ends at the first poll that finds the input used up or a byte in the triangle stage");
    return 0;
}
