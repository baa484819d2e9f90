// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The end of every run: the orderly end and the report of a run-time error.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/source_location.h"

namespace runtime {

// Run-time error numbers raised by the services.
enum ErrorNumber : std::uint16_t {
    illegalFunctionCall = 5,
    overflow = 6,
    divisionByZero = 11,
    outOfStringSpace = 14,
    stringFormulaTooComplex = 16,
    outOfStackSpace = 0x9007,
    requiresNewerHost = 0x9800,
    outOfMemory = 0x9802,
};

// Whether standard input and standard output are the console, recorded once at start-up.
struct ConsoleFlags {
    bool inputIsConsole = true;
    bool outputIsConsole = true;
};

// The run state: one for the whole run.
struct RunState {
    std::uint16_t errorNumber = 0;  // 0 while no error is being reported
    bool screenInUse = false;       // a screen service has run: the end restores the display
    ConsoleFlags console;
    int procedureDepth = 0;  // open procedure invocations; 0 while the main level runs
};

RunState& runState();
void resetRunState();

// Thrown by the end of a run; only the start-up frame catches it, and returns its exit code.
struct RunEnded {
    int exitCode = 0;
};

// Ends the run in order, with exit code 0.
[[noreturn]] void endProgram();

// Reports the error and ends the run. `where` names the failing statement; services take it from
// their caller so that the report points at the program's call, not into the service.
[[noreturn]] void raiseRunTimeError(std::uint16_t number, SourceLocation where = SourceLocation::current());

// Writes text to standard output as its bytes.
void writeOutput(std::string_view text);

// The location printed after " at address ": a 16-bit hash of the source file's name, a colon and
// the line, each as four uppercase hexadecimal digits.
struct ReportLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};
ReportLocation locationOf(SourceLocation where);

}  // namespace runtime
