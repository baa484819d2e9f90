// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The window tests' shared parts that have one instance for all: the headless reference run and
// the fault table.
#include "tests/window/window_fixture.h"

#include <cstdio>
#include <cstring>

#include "platform/headless/headless.h"
#include "startup/startup.h"

namespace window_testing {

// GoogleTest finds this by its name and argument type when a comparison fails. std::dec is needed
// because the base stays set on the stream.
void PrintTo(const TerminalModes& modes, std::ostream* out) {
    *out << std::hex << "{iflag " << modes.input << ", oflag " << modes.output << ", cflag " << modes.control
         << ", lflag " << modes.local << std::dec << ", " << modes.controlCharacters.size() << " control characters}";
}

const char* nameOf(Wait wait) {
    switch (wait) {
    case Wait::firstPrompt: return "FirstPrompt";
    case Wait::patternPrompt: return "PatternPrompt";
    case Wait::finalPrompt: return "FinalPrompt";
    }
    return "";
}

namespace {

// Runs the program inside the test process with one key, 'a', for each of three waits. The script
// must be set before runProgram(), and a non-zero exit code gives an empty list, not a partial
// one.
std::vector<Picture> headlessPicturesAtWaits(bool outputToConsole) {
    headless::ScriptedRun script;
    const platform::KeyEvent a{'a', 30};
    script.keysAtWaits = {{a}, {a}, {a}};
    script.standardOutputIsConsole = outputToConsole;
    headless::resetScriptedRun(script);
    const int exitCode = runtime::runProgram();
    return exitCode == 0 ? headless::scriptedRun().picturesAtWaits : std::vector<Picture>{};
}

// GoogleTest calls TearDown after the tests of a repetition have run, so the table holds the rows
// of them all.
class FaultTablePrinter : public ::testing::Environment {
public:
    void TearDown() override {
        if (faultRows().empty()) return;
        std::printf("\n| fault case | end | terminal |\n|---|---|---|\n");
        for (const FaultRow& row : faultRows())
            std::printf("| %s | %s | %s |\n", row.name.c_str(), row.end.c_str(), row.terminal.c_str());
        faultRows().clear();  // each repetition of the tests prints its own table
    }
};

// Registered while the globals are initialised, before main. GoogleTest takes ownership of the
// object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const faultTable = ::testing::AddGlobalTestEnvironment(new FaultTablePrinter);

}  // namespace

// Each variant has its own static, so each runs at most once, on first use. An empty list from a
// failed run is kept as well.
const std::vector<Picture>& headlessPictures(bool outputToConsole) {
    if (outputToConsole) {
        static const std::vector<Picture> pictures = headlessPicturesAtWaits(true);
        return pictures;
    }
    static const std::vector<Picture> pictures = headlessPicturesAtWaits(false);
    return pictures;
}

// Takes the raw status from waitpid: 768 gives "exit code 3", while 9 means ended by signal 9.
std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

std::vector<FaultRow>& faultRows() {
    // A static inside the function exists from the first call, whatever the order in which other
    // files' globals are initialised.
    static std::vector<FaultRow> rows;
    return rows;
}

// An unset variable and an empty one look the same to the caller.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

const char* nameOf(Phase phase) {
    // Indexed by the enumerator's value, so the names must keep the order of Phase; the same holds
    // for the endings below.
    static const char* const names[] = {"FirstPrompt", "Drawing", "PatternPrompt", "FinalPrompt"};
    return names[static_cast<int>(phase)];
}

std::string nameOf(const EndingCase& c) {
    static const char* const endings[] = {"CloseWindow",     "Sigterm", "Sigint",
                                          "CtrlCInTerminal", "Sighup",  "TerminalClosed"};
    // Ending 1 in phase 2 gives "SigtermAtPatternPrompt".
    return std::string(endings[static_cast<int>(c.ending)]) + "At" + nameOf(c.phase);
}

void PrintTo(const EndingCase& c, std::ostream* out) { *out << nameOf(c); }

}  // namespace window_testing
