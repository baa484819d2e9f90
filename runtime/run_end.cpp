// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// endProgram and raiseRunTimeError, and the end-of-run steps they share.
#include "runtime/run_end.h"

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "runtime/message_table.h"

namespace runtime {
namespace {

RunState state;

constexpr std::uint16_t firstEntryWithoutIn = 0x9400;
constexpr std::uint16_t firstStartupError = 0x9800;

void writeLineEnd() { writeOutput("\r\n"); }

std::string hexWord(std::uint16_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4))
        text[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return text;
}

// The "Hit any key to return to system" prompt, only for a console at both ends.
void promptBeforeReturn() {
    writeLineEnd();
    writeOutput(lookupMessage(hitAnyKeyToReturn));
    // A short pause (a busy loop of 200 × 1000 counts), so that a key still held from before the
    // error is not taken as the answer.
    [[maybe_unused]] volatile int sink = 0;
    for (int count = 0; count < 200 * 1000; ++count) sink = count;
    platform::discardWaitingKeys();
    platform::waitForOneKey();
    writeLineEnd();
}

// The end-of-run steps. The numeric environment keeps no state of its own here (its precision
// is a type and its rounding is never left changed), so there is nothing to shut down.
[[noreturn]] void finishRun() {
    const bool startupError = state.errorNumber >= firstStartupError;
    if (!startupError) {
        if (state.errorNumber != 0 && state.console.inputIsConsole && state.console.outputIsConsole)
            promptBeforeReturn();
        if (state.screenInUse) {
            platform::closeDisplay();
            state.screenInUse = false;
        }
    }
    throw RunEnded{0};
}

std::uint16_t hashName(std::string_view name) {
    std::uint16_t hash = 0;
    for (const char c : name) hash = static_cast<std::uint16_t>(hash * 31 + static_cast<unsigned char>(c));
    return hash;
}

}  // namespace

RunState& runState() { return state; }

void writeOutput(std::string_view text) {
    platform::writeStandardOutput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void resetRunState() { state = RunState{}; }

ReportLocation locationOf(SourceLocation where) {
    std::string_view file = where.fileName;
    if (const auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    return {hashName(file), static_cast<std::uint16_t>(where.line)};
}

void endProgram() {
    state.errorNumber = 0;
    finishRun();
}

void raiseRunTimeError(std::uint16_t number, SourceLocation where) {
    state.errorNumber = number;
    writeLineEnd();
    writeOutput(lookupMessage(entryForError(number)));
    if (number < firstEntryWithoutIn) writeOutput(lookupMessage(inPiece));
    if (number < firstStartupError) {
        const ReportLocation location = locationOf(where);
        writeOutput(lookupMessage(modulePiece));
        writeOutput(moduleName);
        writeOutput(lookupMessage(atAddressPiece));
        writeOutput(hexWord(location.segment) + ":" + hexWord(location.offset));
    }
    writeLineEnd();
    finishRun();
}

}  // namespace runtime
