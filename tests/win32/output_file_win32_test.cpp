// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The output file on Windows' handles: new names never open what is there, a file not kept goes,
// a replacement reaches its name whole or not at all, and nobody moves the open file meanwhile.
#include <windows.h>

#include <gtest/gtest.h>

#include <io.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/output_file.h"

namespace {

using desktop::OutputFile;

class Folder : public testing::Test {
protected:
    void SetUp() override {
        char pattern[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, pattern), 0u);
        root = std::filesystem::path(pattern) / ("kestrel4-test-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::string file(const std::string& name) const { return (root / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(root))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    static std::string contentsOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    std::filesystem::path root;
};

std::string numbered(int number) { return "out-" + std::to_string(number); }

// Through the descriptor, as the PNG writer and the recording write: "\r\n" must stay two bytes.
void writeText(const OutputFile& file, const std::string& text) {
    ASSERT_EQ(_write(file.descriptor(), text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
}

TEST_F(Folder, ANewFileSkipsTakenNamesAndKeepsItsBytes) {
    put(file("out-1"), "taken");
    OutputFile made = OutputFile::createFirstFree(root.string(), numbered, 9);
    ASSERT_TRUE(made.isOpen()) << std::strerror(made.error());
    EXPECT_EQ(std::filesystem::path(made.path()).filename(), "out-2");
    writeText(made, "new\r\n");
    EXPECT_TRUE(made.keep());
    EXPECT_EQ(contentsOf(file("out-2")), "new\r\n");
    EXPECT_EQ(contentsOf(file("out-1")), "taken");
}

TEST_F(Folder, ANewFileNotKeptIsRemoved) {
    { const OutputFile made = OutputFile::createFirstFree(root.string(), numbered, 9); }
    EXPECT_TRUE(names().empty());
}

TEST_F(Folder, EveryNameTakenSaysSo) {
    for (const int number : {1, 2}) put(file(numbered(number)), "taken");
    const OutputFile made = OutputFile::createFirstFree(root.string(), numbered, 2);
    EXPECT_FALSE(made.isOpen());
    EXPECT_EQ(made.error(), EEXIST);
    EXPECT_EQ(std::filesystem::path(made.path()).filename(), "out-2");
}

TEST_F(Folder, AReplacementReachesItsNameOnlyWhenKept) {
    put(file("picture.png"), "old");
    OutputFile made = OutputFile::replacing(file("picture.png"));
    ASSERT_TRUE(made.isOpen()) << std::strerror(made.error());
    writeText(made, "new");
    EXPECT_EQ(contentsOf(file("picture.png")), "old");
    EXPECT_TRUE(made.keep());
    EXPECT_EQ(contentsOf(file("picture.png")), "new");
    EXPECT_EQ(names(), std::vector<std::string>{"picture.png"});
}

TEST_F(Folder, AReplacementNotKeptLeavesTheOldFileWhole) {
    put(file("picture.png"), "old");
    {
        const OutputFile made = OutputFile::replacing(file("picture.png"));
        writeText(made, "half");
    }
    EXPECT_EQ(contentsOf(file("picture.png")), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"picture.png"});
}

// Where POSIX must look before it removes, Windows lets nobody move the open file away: what is
// removed is always the file this program made. (Windows holds the folder in place as well;
// wine does not, so that is not asserted here.)
TEST_F(Folder, NobodyMovesTheOpenFile) {
    const OutputFile made = OutputFile::createFirstFree(root.string(), numbered, 9);
    ASSERT_TRUE(made.isOpen());
    EXPECT_FALSE(MoveFileW((root / "out-1").wstring().c_str(), (root / "moved").wstring().c_str()));
    EXPECT_EQ(names(), std::vector<std::string>{"out-1"});
}

// The child process of the death test runs this test again from its start, with a folder of its
// own: the parent's is handed over in the environment.
TEST_F(Folder, AnEndWithoutDestructorsLeavesNoNewFile) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"KESTREL4_TEST_FOLDER", root.wstring().c_str()));
    put(file("picture.png"), "old");
    EXPECT_EXIT(
        {
            const std::string folder = std::getenv("KESTREL4_TEST_FOLDER");
            OutputFile first = OutputFile::createFirstFree(folder, numbered, 9);
            OutputFile second = OutputFile::replacing(folder + "\\picture.png");
            std::fprintf(stderr, first.isOpen() && second.isOpen() ? "open" : "not open");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "^open$");
    EXPECT_EQ(names(), std::vector<std::string>{"picture.png"});
    EXPECT_EQ(contentsOf(file("picture.png")), "old");
}

// Only a regular file is replaced: not a folder, nor a device, whose name Windows keeps in every
// folder (NUL), and nothing is made beside them.
TEST_F(Folder, AReplacementRefusesWhatIsNoRegularFile) {
    std::filesystem::create_directory(root / "run.gif");
    const OutputFile folder = OutputFile::replacing(file("run.gif"));
    EXPECT_FALSE(folder.isOpen());
    EXPECT_EQ(folder.error(), EISDIR);
    const OutputFile device = OutputFile::replacing(file("NUL"));
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.reason(), "not a regular file, and only a regular file is replaced");
    EXPECT_EQ(names(), std::vector<std::string>{"run.gif"});
}

TEST_F(Folder, AMissingFolderOrAFileForAFolderSaysWhy) {
    EXPECT_EQ(OutputFile::replacing(file("missing\\picture.png")).error(), ENOENT);
    EXPECT_EQ(OutputFile::createFirstFree(file("missing"), numbered, 9).error(), ENOENT);
    put(file("plain"), "a file");
    EXPECT_EQ(OutputFile::createFirstFree(file("plain"), numbered, 9).error(), ENOTDIR);
}

}  // namespace
