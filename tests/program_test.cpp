// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The real kestrel4 with redirected standard input and output: the bytes it writes and its exit
// code. It runs on SDL's invisible "dummy" display, so no X server is needed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/case_name.h"

// Starts the built program as a child process, feeds it bytes through one pipe, collects what it
// prints through another, and compares text and exit code with a table of cases. The order in the
// runner matters: the parent gives up its copies of the child's pipe ends, sends all input, closes
// it, then reads until the output ends and only then collects the exit status. One deadline covers
// both the reading and the waiting, so a hanging program becomes a failed test instead of a stuck
// one.
extern char** environ;

namespace {

struct Outcome {
    // Stays -1 when the program could not be started, a value no exit status gives.
    int exitCode = -1;
    std::string output;
};

// Runs kestrel4 with `input` as its standard input (a pipe, closed after the bytes) and a pipe as
// its standard output, `extraEnvironment` added; ends it after 20 s if it has not ended by itself.
// With `closeOutputEarly` the reading end of standard output is closed at once.
Outcome runProgram(const std::string& input, const std::vector<std::string>& extraEnvironment,
                   bool closeOutputEarly = false) {
    int in[2], out[2];
    // Close-on-exec keeps the original descriptors out of the child; the duplicates on 0 and 1 do
    // not inherit the flag. If the child kept the writing end of its own input, it would never see
    // that input end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> environment{"SDL_VIDEODRIVER=dummy"};
    // Inherited values of these two variables are left out, so the developer's shell cannot change
    // the expected output or the display. The comparison is case-sensitive and includes the equals
    // sign.
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).substr(0, 5) != "NO87=" &&
            std::string_view(*entry).substr(0, 16) != "SDL_VIDEODRIVER=")
            environment.emplace_back(*entry);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    // These pointers lead into the strings of `environment`, which must not change until the spawn
    // is done.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char program[] = KESTREL4_PATH;
    char* argv[] = {program, nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this writing end of the output open, read would never report the end
    // of the output.
    close(in[0]);
    close(out[1]);
    Outcome outcome;
    if (spawned != 0) return outcome;
    if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return outcome;
    close(in[1]);
    if (closeOutputEarly) close(out[0]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buffer[4096];
    while (!closeOutputEarly && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{out[0], POLLIN, 0};
        // Waiting in steps of 100 ms lets the loop look at the deadline even when the child is
        // silent. A closed pipe also wakes poll, and the read then returns 0.
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
    if (!closeOutputEarly) close(out[0]);
    int status = 0;
    // WNOHANG returns 0 while the child still runs. Past the deadline it is killed, and the next
    // rounds collect its status.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) kill(child, SIGKILL);
        usleep(10'000);
    }
    // A death by signal is mapped as shells do it: SIGKILL, number 9, gives 137.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

const std::string firstPrompt = "First, just a triangle\r\nHit any key to start\r\n";
const std::string no87Line = "some text \r\n";
// The erasure overwrites the prompt with blanks of equal length: 22 for its first line and 20 for
// its second.
const std::string firstErasure = std::string(22, ' ') + "\r\n" + std::string(20, ' ') + "\r\n";

struct RedirectedCase {
    const char* name;
    std::string input;
    std::vector<std::string> environment;
    std::string output;
};

class RedirectedRun : public ::testing::TestWithParam<RedirectedCase> {};

TEST_P(RedirectedRun, WritesExactlyItsBytesAndEndsWithZero) {
    const Outcome outcome = runProgram(GetParam().input, GetParam().environment);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, GetParam().output);
}

// The zero byte is built with a length because a plain literal would convert to an empty string.
// The NO87 text loses its leading blanks but keeps the trailing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RedirectedRun,
    ::testing::Values(RedirectedCase{"EmptyInputEndsAtTheFirstWait", "", {}, firstPrompt},
                      RedirectedCase{"OneByteEndsAtTheTrianglesFirstPoll", "x", {}, firstPrompt + firstErasure},
                      RedirectedCase{"SecondByteIsTheTrianglesKey", "xy", {}, firstPrompt + firstErasure},
                      RedirectedCase{"ByteZeroIsAKey", std::string(1, '\0'), {}, firstPrompt + firstErasure},
                      RedirectedCase{"No87TextComesFirst", "", {"NO87=  some text "}, no87Line + firstPrompt},
                      RedirectedCase{"No87WithoutValueWritesNothing", "", {"NO87="}, firstPrompt},
                      RedirectedCase{"No87InLowerCaseIsNotRecognised", "", {"no87=text"}, firstPrompt}),
    testing_support::caseName<RedirectedCase>);

// A child ended by SIGPIPE would show as 141 here, so 0 means it got past the closed pipe.
TEST(ClosedOutput, LosesTheTextAndEndsNormally) { EXPECT_EQ(runProgram("x", {}, true).exitCode, 0); }

}  // namespace
