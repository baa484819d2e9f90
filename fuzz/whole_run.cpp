// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Fuzzes whole runs: the key events that arrive at each wait, or the bytes of redirected standard
// input; the environment entries, NO87 among them; standard output redirected or not; a display
// with or without the mode. Promise: exit code 0, the display closed, the waits that the keys call
// for, and standard output exactly as the console rules make it: the NO87 text, the prompts and
// their erasures as bytes when it is redirected, and the report of error 5 when there is no mode.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <deque>
#include <regex>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "screen/keys.h"
#include "startup/startup.h"

namespace {

using fuzzing::require;
using platform::KeyEvent;

const std::string lineEnd = "\r\n";
const std::string firstPrompt = "First, just a triangle\r\nHit any key to start\r\n";
const std::string firstErasure = std::string(22, ' ') + lineEnd + std::string(20, ' ') + lineEnd;
const std::string patternPrompt = "    Now a pattern     \r\nHit any key to start\r\n";
const std::string patternErasure = std::string(20, ' ') + lineEnd + std::string(20, ' ') + lineEnd;
const std::string finalPrompt = "HIT ANY KEY TO END";

// Entries around NO87, so that its exact spelling, its blanks and its first match all get tried.
std::string consumeEntry(FuzzedDataProvider& data) {
    static const char* const names[] = {"NO87=", "NO87=  ", "no87=", "NO87X=", "NO87", "PATH=", ""};
    std::string entry = data.PickValueInArray(names);
    return entry + data.ConsumeRandomLengthString(12);
}

// Mostly real keys, and the events that polling discards: Ctrl+Break (0, 0), character 253, and
// character 0 with an unrecognised scan code.
KeyEvent consumeKey(FuzzedDataProvider& data) {
    static const KeyEvent named[] = {{'a', 30}, {0, 0}, {253, 0}, {0, 1}, {0, 59}, {224, 72}, {0, 76}};
    if (data.ConsumeBool()) return data.PickValueInArray(named);
    const auto character = data.ConsumeIntegral<std::uint8_t>();
    return {character, data.ConsumeIntegral<std::uint8_t>()};
}

// The NO87 rule: the first entry that begins "NO87=" decides; blanks skipped, the rest written
// with a line end; nothing for an empty or all-blank value.
std::string no87Output(const std::vector<std::string>& environment) {
    for (const std::string& entry : environment) {
        if (!entry.starts_with("NO87=")) continue;
        const std::size_t value = entry.find_first_not_of(' ', 5);
        return value == std::string::npos ? "" : entry.substr(value) + lineEnd;
    }
    return "";
}

// The run as the main level's rules play it out against the script: each wait of the headless
// platform hands over its batch of key events when the queue is empty; a poll skips discarded
// events; no batch left ends the run; any key waiting in the triangle stage ends it. Which events
// are discarded is taken from screen::filterKeyEvent, which the poll_key target checks itself.
struct ExpectedRun {
    std::string output;
    int waits = 0;
};

class RunModel {
public:
    explicit RunModel(const headless::ScriptedRun& script) : script(script), queue(script.pendingKeys) {}

    ExpectedRun play() {
        expected.output = no87Output(script.environment);
        if (!script.displayAvailable) return expected;  // the report's text is checked by its form
        if (!prompt(firstPrompt)) return expected;
        print(firstErasure);
        if (triangleEndsTheRun()) return expected;
        if (!prompt(patternPrompt)) return expected;
        print(patternErasure);
        prompt(finalPrompt);
        return expected;
    }

private:
    void print(const std::string& text) {
        if (!script.standardOutputIsConsole) expected.output += text;
    }
    bool prompt(const std::string& text) {
        print(text);
        return takesKey(true);
    }
    // True when a poll loop gets a key; `waiting`: it polls until one comes or the script ends.
    bool takesKey(bool waiting) {
        if (script.standardInput) {  // redirected: the next byte is the key, its end ends the run
            if (inputOffset == script.standardInput->size()) return false;
            ++inputOffset;
            return true;
        }
        for (;;) {
            while (!queue.empty()) {
                const KeyEvent event = queue.front();
                queue.pop_front();
                if (screen::filterKeyEvent(event)) return true;
            }
            if (!waiting) return false;
            if (static_cast<std::size_t>(expected.waits++) >= script.keysAtWaits.size()) return false;
            const auto& batch = script.keysAtWaits[static_cast<std::size_t>(expected.waits - 1)];
            queue.insert(queue.end(), batch.begin(), batch.end());
        }
    }
    // With redirected input the triangle stage's first poll ends the run, on a byte or on the
    // input's end; with keys, its polls end it when the first wait left a key in the queue.
    bool triangleEndsTheRun() { return script.standardInput || takesKey(false); }

    const headless::ScriptedRun& script;
    std::deque<KeyEvent> queue;
    std::size_t inputOffset = 0;
    ExpectedRun expected;
};

headless::ScriptedRun consumeScript(FuzzedDataProvider& data) {
    headless::ScriptedRun script;
    script.keepPictures = false;
    script.displayAvailable = data.ConsumeIntegralInRange(0, 7) != 0;
    script.standardOutputIsConsole = data.ConsumeBool();
    if (data.ConsumeIntegralInRange(0, 3) == 0) script.standardInput = data.ConsumeRandomLengthString(4);
    for (int entries = data.ConsumeIntegralInRange(0, 4); entries > 0; --entries)
        script.environment.push_back(consumeEntry(data));
    for (int keys = data.ConsumeIntegralInRange(0, 2); keys > 0; --keys) script.pendingKeys.push_back(consumeKey(data));
    for (int waits = data.ConsumeIntegralInRange(0, 6); waits > 0; --waits) {
        std::vector<KeyEvent>& batch = script.keysAtWaits.emplace_back();
        for (int keys = data.ConsumeIntegralInRange(0, 3); keys > 0; --keys) batch.push_back(consumeKey(data));
    }
    return script;
}

// The report of error 5 at the mode switch, and the end-of-run prompt only when neither standard
// input nor standard output is redirected.
void checkNoDisplayEnd(const headless::ScriptedRun& script, const std::string& output, const std::string& no87) {
    static const std::regex report(
        "\r\nIllegal function call in module KESTREL4 at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    const bool console = script.standardOutputIsConsole && !script.standardInput;
    const std::string prompt = console ? "\r\nHit any key to return to system\r\n" : "";
    require(output.starts_with(no87), "the NO87 text comes first");
    require(output.ends_with(prompt), "the end-of-run prompt only on the console");
    const std::string middle = output.substr(no87.size(), output.size() - no87.size() - prompt.size());
    require(std::regex_match(middle, report), "a display without the mode reports error 5 in its fixed form");
    require(headless::scriptedRun().returnWaits == (console ? 1 : 0), "the end-of-run prompt waits for one key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const headless::ScriptedRun script = consumeScript(data);
    const ExpectedRun expected = RunModel(script).play();
    headless::resetScriptedRun(script);

    const int exitCode = runtime::runProgram();
    const headless::ScriptedRun& run = headless::scriptedRun();
    require(exitCode == 0, "every run ends with exit code 0");
    require(!run.displayOpen, "every end closes the display");
    if (!script.displayAvailable) {
        checkNoDisplayEnd(script, run.output, expected.output);
        return 0;
    }
    require(run.output == expected.output, "standard output is what the console rules make it");
    require(script.standardInput || run.waits == expected.waits, "each wait takes the next batch of keys");
    require(run.returnWaits == 0, "an orderly end has no end-of-run prompt");
    return 0;
}
