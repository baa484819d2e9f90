// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Standard input and output on Windows' handles, Ctrl+C and the console's close, and the
// console's raw key wait: the Windows form of console.cpp. Every byte goes through the handles
// themselves, so that msvcrt's text mode never turns "\r\n" into "\r\r\n".
// windows.h first: the others need its types.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>

#include "platform/desktop/console.h"
#include "platform/desktop/printable.h"
#include "platform/desktop/release_stack.h"
#include "platform/desktop/utf16.h"

namespace desktop {
namespace {

constexpr DWORD stopCheckMilliseconds = 100;  // how soon a stop is seen by a wait that cannot watch it
constexpr DWORD pipeLookMilliseconds = 5;     // Windows cannot wait on a pipe: it is looked at again
constexpr DWORD largestWrite = 64 * 1024;

std::atomic<bool> stopAsked = false;
std::atomic<bool> endingAtOnce = false;

HANDLE standardHandle(DWORD which) { return GetStdHandle(which); }

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return usable(handle) && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

// Windows runs the handler in a thread of its own. The first Ctrl+C, Ctrl+Break or close of the
// console asks for the end in order; a second one, or any once the end has begun, ends the
// process at once with the run's exit code.
BOOL WINAPI onConsoleControl(DWORD) {
    if (stopAsked.exchange(true) || endingAtOnce) ExitProcess(0);
    return TRUE;
}

// As many bytes as `handle` takes, all of them when it fails (what it refuses is lost). A pipe
// that nobody reads holds WriteFile: Windows has no non-blocking write on an anonymous pipe.
std::size_t offerTo(HANDLE handle, const std::uint8_t* bytes, std::size_t count) {
    if (!usable(handle)) return count;
    DWORD written = 0;
    const DWORD length = count < largestWrite ? static_cast<DWORD>(count) : largestWrite;
    if (!WriteFile(handle, bytes, length, &written, nullptr) || written == 0) return count;
    return written;
}

void writeAll(HANDLE handle, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const std::size_t taken = offerTo(handle, bytes, count);
        bytes += taken;
        count -= taken;
    }
}

}  // namespace

void catchStopSignals(ReleaseStack& releases) {
    stopAsked = false;
    endingAtOnce = false;
    if (!SetConsoleCtrlHandler(onConsoleControl, TRUE)) return;
    releases.add([] { SetConsoleCtrlHandler(onConsoleControl, FALSE); });
}

// Nothing to catch: Ctrl+C's own end, ExitProcess, leaves no new file, as each is marked for
// removal until it is kept (output_file_win32.cpp).
void endCleanlyOnEverySignal(ReleaseStack&) {}

bool stopRequested() { return stopAsked; }

void endAtOnceOnTheNextStop() { endingAtOnce = true; }

// A closed pipe is an error of WriteFile, never a signal.
void ignoreBrokenPipes() {}

// A missing standard handle is no descriptor that another file could take: the writes to it are lost.
void fillClosedStandardDescriptors() {}

bool standardInputIsTerminal() { return isConsole(standardHandle(STD_INPUT_HANDLE)); }

bool standardOutputIsTerminal() { return isConsole(standardHandle(STD_OUTPUT_HANDLE)); }

// A pipe is read only when it holds a byte, and its writer gone is its end; a file gives its
// bytes at once. Any other failure is the end.
InputLook lookAtStandardInput() {
    const HANDLE input = standardHandle(STD_INPUT_HANDLE);
    if (!usable(input)) return {true, std::nullopt};
    if (GetFileType(input) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
            if (available == 0) return {};
        } else if (GetLastError() != ERROR_NOT_SUPPORTED) {
            return {true, std::nullopt};  // its writer is gone
        }
        // wine cannot peek into a pipe of the Unix side: the read then waits for its byte.
    }
    std::uint8_t byte = 0;
    DWORD got = 0;
    if (ReadFile(input, &byte, 1, &got, nullptr) && got == 1) return {true, byte};
    return {true, std::nullopt};
}

void waitForStandardInput() {
    const HANDLE input = standardHandle(STD_INPUT_HANDLE);
    Sleep(usable(input) && GetFileType(input) == FILE_TYPE_PIPE ? pipeLookMilliseconds : stopCheckMilliseconds);
}

std::size_t offerToStandardOutput(const std::uint8_t* bytes, std::size_t count) {
    return offerTo(standardHandle(STD_OUTPUT_HANDLE), bytes, count);
}

void writeStandardOutput(const std::uint8_t* bytes, std::size_t count) {
    writeAll(standardHandle(STD_OUTPUT_HANDLE), bytes, count);
}

void writeDiagnostic(const std::string& line) {
    const std::string text = printable(line) + "\n";
    writeAll(standardHandle(STD_ERROR_HANDLE), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool ringTerminalBell() {
    static constexpr std::uint8_t bell[] = {7};
    const HANDLE error = standardHandle(STD_ERROR_HANDLE);
    if (!isConsole(error)) return false;
    writeAll(error, bell, sizeof bell);
    return true;
}

void discardTerminalKeys() {
    const HANDLE input = standardHandle(STD_INPUT_HANDLE);
    if (isConsole(input)) FlushConsoleInputBuffer(input);
}

// One key press from the console, not echoed, Ctrl+C an ordinary key; its mode given back after.
void waitForTerminalKey() {
    const HANDLE input = standardHandle(STD_INPUT_HANDLE);
    DWORD found = 0;
    if (!isConsole(input) || !GetConsoleMode(input, &found)) return;
    ReleaseStack releases;
    if (SetConsoleMode(input,
                       found & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT)))
        releases.add([input, found] { SetConsoleMode(input, found); });
    while (!stopAsked) {
        if (WaitForSingleObject(input, stopCheckMilliseconds) != WAIT_OBJECT_0) continue;
        INPUT_RECORD record{};
        DWORD got = 0;
        if (!ReadConsoleInputW(input, &record, 1, &got)) return;
        if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}

// In UTF-8, as the rest of the program's text; the entries Windows keeps for each drive's
// current folder ("=C:=C:\\work") are no variables of the user's, and are left out.
std::vector<std::string> environmentEntries() {
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return entries;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        if (*entry == L'=') continue;
        entries.push_back(utf8Of(entry));
    }
    FreeEnvironmentStringsW(block);
    return entries;
}

std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf8Of(words[i]));
    LocalFree(words);
    return arguments;
}

void useBinaryStandardStreams() {
    for (const int descriptor : {0, 1, 2}) _setmode(descriptor, _O_BINARY);
}

}  // namespace desktop
