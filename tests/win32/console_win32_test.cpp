// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The console on Windows' handles: a pipe on standard input read one byte a look, empty while its
// writer waits and ended once it is gone; the bytes to standard output exactly as given.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/console.h"

namespace {

// A pipe put in place of one standard handle, the handle found given back at the end.
class PipedStandardHandle {
public:
    explicit PipedStandardHandle(DWORD which) : which_(which), found_(GetStdHandle(which)) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, FALSE};
        created_ = CreatePipe(&reading_, &writing_, &inherit, 0) != 0;
        if (created_) SetStdHandle(which_, which_ == STD_INPUT_HANDLE ? reading_ : writing_);
    }
    ~PipedStandardHandle() {
        SetStdHandle(which_, found_);
        closeWriting();
        if (reading_ != nullptr) CloseHandle(reading_);
    }
    bool created() const { return created_; }
    void write(const std::string& bytes) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(writing_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        ASSERT_EQ(written, bytes.size());
    }
    std::string readAvailable() {
        std::string bytes(64, '\0');
        DWORD got = 0;
        if (!ReadFile(reading_, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) return {};
        bytes.resize(got);
        return bytes;
    }
    void closeWriting() {
        if (writing_ != nullptr) CloseHandle(writing_);
        writing_ = nullptr;
    }

private:
    DWORD which_;
    HANDLE found_;
    HANDLE reading_ = nullptr;
    HANDLE writing_ = nullptr;
    bool created_ = false;
};

TEST(WindowsConsole, APipeIsReadOneByteALookAndEndsWithItsWriter) {
    PipedStandardHandle input(STD_INPUT_HANDLE);
    ASSERT_TRUE(input.created());
    EXPECT_FALSE(desktop::lookAtStandardInput().decided) << "an empty pipe with its writer is no end";
    input.write("ab");
    for (const char expected : {'a', 'b'}) {
        const desktop::InputLook look = desktop::lookAtStandardInput();
        ASSERT_TRUE(look.decided && look.byte);
        EXPECT_EQ(*look.byte, static_cast<std::uint8_t>(expected));
    }
    EXPECT_FALSE(desktop::lookAtStandardInput().decided);
    input.closeWriting();
    const desktop::InputLook end = desktop::lookAtStandardInput();
    EXPECT_TRUE(end.decided);
    EXPECT_FALSE(end.byte);
    EXPECT_FALSE(desktop::standardInputIsTerminal());
}

TEST(WindowsConsole, StandardOutputTakesTheBytesAsGiven) {
    PipedStandardHandle output(STD_OUTPUT_HANDLE);
    ASSERT_TRUE(output.created());
    const std::string text = "Hit any key\r\n\n\x1A\xFF";
    desktop::writeStandardOutput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_EQ(output.readAvailable(), text);
    EXPECT_FALSE(desktop::standardOutputIsTerminal());
}

TEST(WindowsConsole, TheEnvironmentHasTheUsersVariablesInUtf8Only) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"KESTREL4_TEST", L"\u00E9t\u00E9"));
    bool found = false;
    for (const std::string& entry : desktop::environmentEntries()) {
        EXPECT_NE(entry.front(), '=') << entry;  // Windows' own "=C:=C:\\..." entries are left out
        if (entry == "KESTREL4_TEST=\xC3\xA9t\xC3\xA9") found = true;
    }
    EXPECT_TRUE(found);
}

}  // namespace
