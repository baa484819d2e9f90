// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Fuzzes pollKey with any stream of key events (or redirected input bytes), polls whose results are
// released at once or kept alive, and releases of kept ones, in string storage of any size.
// Promise: each result is what the key rules make of the queue (or the next byte), a key as a new
// temporary and no key as the shared empty string; the queue keeps exactly the events not yet
// examined; never more than 20 temporaries live, a 21st is error 16, and error 14 comes only for a
// key that finds no room, never in the storage a real run has; the end of redirected input ends the
// run in order.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "screen/keys.h"
#include "startup/startup.h"

namespace {

using fuzzing::require;
using screen::StringValue;

constexpr int maxTemporaries = 20;

// The scan codes that give two characters with character code 0, as ranges.
constexpr std::array<std::pair<int, int>, 9> twoCharacterScanCodes{
    {{3, 3}, {15, 25}, {30, 38}, {44, 50}, {59, 68}, {71, 73}, {75, 75}, {77, 77}, {79, 140}}};

// What the rules make of one event: its characters, or nothing when it is discarded.
std::optional<std::string> charactersOf(platform::KeyEvent event) {
    const int character = (event.charCode == 224 || event.charCode == 240) ? 0 : event.charCode;
    if (character == 253) return std::nullopt;
    if (character != 0) return std::string(1, static_cast<char>(character));
    for (const auto& [low, high] : twoCharacterScanCodes)
        if (event.scanCode >= low && event.scanCode <= high)
            return std::string{'\0', static_cast<char>(event.scanCode)};
    return std::nullopt;
}

// The model the results are checked against: the keyboard queue or the input, and the kept results.
struct Model {
    bool redirected = false;
    std::deque<platform::KeyEvent> queue;
    std::string input;
    std::size_t inputRead = 0;
    std::vector<StringValue> kept;
};

// The result the next poll is due to give (nothing: the empty string), taking it from the model.
std::optional<std::string> takeExpected(Model& model) {
    if (model.redirected) return std::string(1, model.input[model.inputRead++]);
    while (!model.queue.empty()) {
        const platform::KeyEvent event = model.queue.front();
        model.queue.pop_front();
        if (std::optional<std::string> characters = charactersOf(event)) return characters;
    }
    return std::nullopt;
}

// One poll; false when it ended the run.
bool poll(Model& model, screen::Screen& s, bool keep, bool roomyStorage) {
    const int aliveBefore = screen::aliveTemporaries();
    const bool inputEnds = model.redirected && model.inputRead == model.input.size();
    const std::optional<std::string> expected = inputEnds ? std::nullopt : takeExpected(model);
    s.pictureChanged = true;  // no key wait begins: the headless platform ends a run at a wait it has no keys for
    StringValue result;
    if (const std::optional<std::uint16_t> end = fuzzing::runEndOf([&] { result = screen::pollKey(s); })) {
        require(!inputEnds || *end == 0, "the end of redirected input ends the run in order");
        require(inputEnds || expected, "pollKey fails only when it has a key to return");
        require(inputEnds || (*end == runtime::stringFormulaTooComplex) == (aliveBefore == maxTemporaries),
                "a 21st temporary is error 16");
        require(inputEnds || *end == runtime::stringFormulaTooComplex ||
                    (*end == runtime::outOfStringSpace && !roomyStorage),
                "error 14 only for a key that finds no room in small storage");
        return false;
    }
    require(!inputEnds, "pollKey at the end of redirected input does not return");
    require(!expected || aliveBefore < maxTemporaries, "pollKey makes no 21st temporary");
    if (expected)
        require(result.isTemporary() && std::string(result.view().begin(), result.view().end()) == *expected,
                "a key comes back as a new temporary of its characters");
    else
        require(!result.isTemporary() && result.length == 0, "no key comes back as the shared empty string");
    require(screen::aliveTemporaries() == aliveBefore + (expected ? 1 : 0), "each key result is one new temporary");
    require(model.redirected || headless::scriptedRun().pendingKeys == model.queue,
            "the queue keeps exactly the events not yet examined");
    if (keep && expected) {
        model.kept.push_back(result);
    } else {
        require(screen::compareStrings(result, screen::emptyString) ==
                    (expected ? screen::Ordering::greater : screen::Ordering::equal),
                "only an empty result equals the empty string");
        require(screen::aliveTemporaries() == aliveBefore, "comparing releases a temporary operand");
    }
    return true;
}

void releaseOldest(Model& model) {
    if (model.kept.empty()) return;
    const int aliveBefore = screen::aliveTemporaries();
    screen::compareStrings(model.kept.front(), screen::emptyString);
    model.kept.erase(model.kept.begin());
    require(screen::aliveTemporaries() == aliveBefore - 1, "comparing releases a kept temporary");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static screen::Screen s;
    static const std::size_t runStorageBytes = runtime::layOutDataArea(64 * 1024).stringStorageBytes;
    FuzzedDataProvider data(bytes, size);
    Model model;
    model.redirected = data.ConsumeBool();
    fuzzing::freshRun({.inputIsConsole = !model.redirected, .outputIsConsole = false});
    const bool roomyStorage = data.ConsumeBool();
    screen::resetStrings(roomyStorage ? runStorageBytes : data.ConsumeIntegralInRange<std::size_t>(0, 160));
    if (model.redirected) headless::scriptedRun().standardInput = "";

    while (data.remaining_bytes() > 0) {
        switch (data.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            const platform::KeyEvent event{data.ConsumeIntegral<std::uint8_t>(), data.ConsumeIntegral<std::uint8_t>()};
            if (model.redirected) {
                model.input += static_cast<char>(event.charCode);
                *headless::scriptedRun().standardInput += static_cast<char>(event.charCode);
            } else {
                model.queue.push_back(event);
                headless::scriptedRun().pendingKeys.push_back(event);
            }
            break;
        }
        case 1:
            if (!poll(model, s, data.ConsumeBool(), roomyStorage)) return 0;
            break;
        default: releaseOldest(model);
        }
    }
    return 0;
}
