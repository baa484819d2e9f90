// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// kestrel_desktop_bench: kestrel4 and the minimal SDL program as processes with windows on the X
// server that DISPLAY names (scripts/bench starts Xvfb). The time from launch to the first
// picture in the window; the CPU that kestrel4 uses while it waits at a prompt; the peak resident
// size of both; and the time from a key press (through XTEST) to the finished picture on the
// screen (read back with XGetImage); and a paced run with --record beside the same run without.
// Each round launches both programs (or both runs), in an order that alternates, and prints one
// "sample NAME ROUND VALUE UNIT" line per result.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/recorded_run.h"
#include "bench/window_reader.h"
#include "tests/window/kestrel_process.h"
#include "tests/window/x_session.h"

namespace {

using namespace std::chrono_literals;
using bench::Picture;
using window_testing::Clock;
using window_testing::KestrelProcess;
using window_testing::Seconds;
using window_testing::XWindowId;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr const char* kestrelTitle = "KESTREL4";
constexpr const char* recordingTitle = "KESTREL4 \u25CF REC";
constexpr const char* minimalTitle = "minimal SDL window";
constexpr Seconds windowTimeout{15};
constexpr Seconds pictureTimeout{5};
constexpr auto settle = 300ms;  // after the window shows its first picture: the program is in its wait
const window_testing::KeyStroke keyA{"a", {}};

struct Desktop {
    std::string display;
    window_testing::XSession keyboard;  // finds windows, types keys
    bench::WindowReader reader;         // reads them back
    explicit Desktop(const std::string& name) : display(name), keyboard(name), reader(name) {}
};

struct Programs {
    std::string kestrel, minimal, frameFile, promptFile, recordingFile;
};

double millisecondsSince(Clock::time_point start) { return Milliseconds(Clock::now() - start).count(); }

// Polls every millisecond, finer than the start-up it times; false after the timeout.
template <class Condition>
bool pollUntil(Condition&& condition, Seconds timeout) {
    const Clock::time_point start = Clock::now();
    while (!condition())
        if (Clock::now() - start > timeout)
            return false;
        else
            std::this_thread::sleep_for(1ms);
    return true;
}

// CPU time of a process in nanoseconds, from the scheduler's own count.
double cpuNanoseconds(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double onCpu = -1;
    schedstat >> onCpu;
    return onCpu;
}

// The peak resident set size (VmHWM), in kB.
double peakResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        double kilobytes = -1;
        fields >> kilobytes;
        return kilobytes;
    }
    return -1;
}

struct RoundFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs round(0) .. round(repetitions - 1). A round whose window never shows what it should (seen
// once in 21 rounds with the machine's load at 14) is left out, and said so; when more than a
// third fail, so does the bench.
template <class Round>
void eachRound(const char* what, int repetitions, Round&& round) {
    int failed = 0;
    for (int r = 0; r < repetitions; ++r) {
        try {
            round(r);
        } catch (const RoundFailed& error) {
            ++failed;
            std::printf("note: %s, round %d left out: %s\n", what, r, error.what());
        }
    }
    if (3 * failed > repetitions) {
        std::fprintf(stderr, "kestrel_desktop_bench: %s failed in %d of %d rounds\n", what, failed, repetitions);
        std::exit(1);
    }
}

// A program running with its window mapped; ended with SIGTERM when dropped.
class Launched {
public:
    Launched(Desktop& on, const std::string& program, std::vector<std::string> arguments, const char* title)
        : desktop(on), windowTitle(title) {
        window_testing::LaunchSettings settings;
        settings.arguments = std::move(arguments);
        settings.display = desktop.display;
        if (!process.start(program, settings)) fail(process.error());
        pollUntil(
            [&] {
                window = desktop.keyboard.findWindow(title, process.pid());
                return window || !process.running();
            },
            windowTimeout);
        if (!window) fail(std::string("no window titled ") + title + "; error output: " + process.errorOutput());
    }
    ~Launched() {
        process.sendSignal(SIGTERM);
        process.waitForExit(pictureTimeout);
    }
    Launched(const Launched&) = delete;
    Launched& operator=(const Launched&) = delete;

    pid_t pid() const { return process.pid(); }

    // SDL can replace the window it created first by one made for its renderer, under the same
    // title: while the picture is not there, the window is looked up again.
    void waitToShow(const Picture& picture, const char* what) {
        const bool shown = pollUntil(
            [&] {
                if (desktop.reader.shows(*window, picture)) return true;
                window = desktop.keyboard.findWindow(windowTitle, process.pid()).value_or(*window);
                return false;
            },
            pictureTimeout);
        if (!shown) fail(std::string("the window never showed ") + what);
    }

    // Milliseconds from the key press to the first look that finds `picture` on the screen.
    double keyToPicture(const Picture& picture) {
        const Clock::time_point pressed = Clock::now();
        desktop.keyboard.pressKey(keyA);
        while (!desktop.reader.shows(*window, picture))
            if (millisecondsSince(pressed) > 1000 * pictureTimeout.count()) fail("the picture never came");
        return millisecondsSince(pressed);
    }

    void press() { desktop.keyboard.pressKey(keyA); }

private:
    [[noreturn]] static void fail(const std::string& why) { throw RoundFailed(why); }

    Desktop& desktop;
    const char* windowTitle;
    KestrelProcess process;
    std::optional<XWindowId> window;
};

const Picture& pictureAt(bench::Wait wait) { return bench::recordedRun().pictures[wait]; }
const Picture blackPicture(640 * 480, 0);

void sample(const char* name, int round, double value, const char* unit) {
    std::printf("sample %s %d %.6g %s\n", name, round, value, unit);
    std::fflush(stdout);
}

// Launch to the first picture in the window: kestrel4's first prompt; the minimal program's
// frame, the same picture, through a texture.
double startUp(Desktop& desktop, const std::string& program, std::vector<std::string> arguments, const char* title,
               const Picture& picture) {
    const Clock::time_point launched = Clock::now();
    Launched running(desktop, program, std::move(arguments), title);
    running.waitToShow(picture, "its first picture");
    return millisecondsSince(launched);
}

void measureStartUp(Desktop& desktop, const Programs& programs, int repetitions) {
    const Picture& prompt = pictureAt(bench::firstPrompt);
    eachRound("start-up", repetitions, [&](int round) {
        const auto kestrel = [&] {
            sample("kestrel4-start-up", round,
                   startUp(desktop, programs.kestrel, {"--scale", "1"}, kestrelTitle, prompt), "ms");
        };
        const auto minimal = [&] {
            sample("minimal-start-up", round,
                   startUp(desktop, programs.minimal, {"--show", programs.promptFile}, minimalTitle, prompt), "ms");
        };
        if (round % 2 == 0) {
            kestrel();
            minimal();
        } else {
            minimal();
            kestrel();
        }
    });
}

// Five seconds at the first prompt.
void measureIdle(Desktop& desktop, const Programs& programs) {
    eachRound("idle", 1, [&](int round) {
        Launched kestrel(desktop, programs.kestrel, {"--scale", "1"}, kestrelTitle);
        kestrel.waitToShow(pictureAt(bench::firstPrompt), "the first prompt");
        std::this_thread::sleep_for(settle);
        const double cpuBefore = cpuNanoseconds(kestrel.pid());
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(5s);
        const double cpu = cpuNanoseconds(kestrel.pid()) - cpuBefore;
        const double elapsed = millisecondsSince(start) * 1e6;
        kestrel.waitToShow(pictureAt(bench::firstPrompt), "the first prompt after the wait");
        sample("idle-cpu-percent", round, 100 * cpu / elapsed, "%");
    });
}

// kestrel4 at its final prompt, after the whole run; the minimal program after its one
// present, and once more after it showed a frame through a texture, as kestrel4 shows its picture.
void measureMemory(Desktop& desktop, const Programs& programs, int repetitions) {
    eachRound("memory", repetitions, [&](int round) {
        {
            Launched kestrel(desktop, programs.kestrel, {"--scale", "1"}, kestrelTitle);
            kestrel.waitToShow(pictureAt(bench::firstPrompt), "the first prompt");
            kestrel.press();
            kestrel.waitToShow(pictureAt(bench::patternPrompt), "the pattern prompt");
            kestrel.press();
            kestrel.waitToShow(pictureAt(bench::finalPrompt), "the final prompt");
            std::this_thread::sleep_for(settle);
            sample("kestrel4-peak-rss", round, peakResidentKilobytes(kestrel.pid()) / 1024, "MiB");
        }
        {
            Launched minimal(desktop, programs.minimal, {}, minimalTitle);
            minimal.waitToShow(blackPicture, "its black frame");
            std::this_thread::sleep_for(settle);
            sample("minimal-peak-rss", round, peakResidentKilobytes(minimal.pid()) / 1024, "MiB");
        }
        // Not a goal's figure: what showing a picture through a texture costs the same program.
        Launched textured(desktop, programs.minimal, {"--frame", programs.frameFile}, minimalTitle);
        textured.waitToShow(blackPicture, "its black frame");
        textured.press();
        textured.waitToShow(pictureAt(bench::patternPrompt), "its frame");
        std::this_thread::sleep_for(settle);
        sample("minimal-textured-peak-rss", round, peakResidentKilobytes(textured.pid()) / 1024, "MiB");
    });
}

// Each round a fresh process of each, in turn, so that drift in the machine's load falls on both alike.
void measureLatency(Desktop& desktop, const Programs& programs, int repetitions) {
    eachRound("key to picture", repetitions, [&](int round) {
        {
            Launched kestrel(desktop, programs.kestrel, {"--scale", "1"}, kestrelTitle);
            kestrel.waitToShow(pictureAt(bench::firstPrompt), "the first prompt");
            std::this_thread::sleep_for(settle);
            sample("kestrel4-key-to-triangle", round, kestrel.keyToPicture(pictureAt(bench::patternPrompt)), "ms");
        }
        Launched minimal(desktop, programs.minimal, {"--frame", programs.frameFile}, minimalTitle);
        minimal.waitToShow(blackPicture, "its black frame");
        std::this_thread::sleep_for(settle);
        sample("minimal-key-to-frame", round, minimal.keyToPicture(pictureAt(bench::patternPrompt)), "ms");
    });

    // How finely a look resolves those times: one XGetImage and comparison.
    eachRound("a look", 1, [&](int) {
        Launched minimal(desktop, programs.minimal, {}, minimalTitle);
        minimal.waitToShow(blackPicture, "its black frame");
        for (int round = 0; round < 50; ++round) {
            const Clock::time_point start = Clock::now();
            minimal.waitToShow(blackPicture, "its black frame");
            sample("window-look", round, millisecondsSince(start), "ms");
        }
    });
}

// The paced lines' rate of the recording's figure: a run of 1.8 s, long beside a look's
// millisecond, short enough for a round of two runs to take seconds.
constexpr int recordingPace = 10'000;

// What a paced run with --record costs beside the same run without: the time from the key at the
// first prompt to the final picture in the window, a key given at the pattern prompt as soon as it
// shows, and the CPU the process used meanwhile. The pace sets the time, so it grows only when the
// recording makes the lines fall behind their schedule. Both runs in each round, in an order that
// alternates; SIGTERM at the final prompt ends the recording, which must be a whole GIF.
void measurePacedRecording(Desktop& desktop, const Programs& programs, int repetitions) {
    const std::vector<std::string> paced{"--scale", "1", "--pace", std::to_string(recordingPace)};
    std::vector<std::string> recorded = paced;
    recorded.insert(recorded.end(), {"--record", programs.recordingFile});
    const auto run = [&](const std::vector<std::string>& arguments, const char* title, const char* name, int round) {
        Launched kestrel(desktop, programs.kestrel, arguments, title);
        kestrel.waitToShow(pictureAt(bench::firstPrompt), "the first prompt");
        std::this_thread::sleep_for(settle);
        const double cpuBefore = cpuNanoseconds(kestrel.pid());
        const Clock::time_point start = Clock::now();
        kestrel.press();
        kestrel.waitToShow(pictureAt(bench::patternPrompt), "the pattern prompt");
        kestrel.press();
        kestrel.waitToShow(pictureAt(bench::finalPrompt), "the final prompt");
        const double elapsed = millisecondsSince(start);
        const double cpu = (cpuNanoseconds(kestrel.pid()) - cpuBefore) / 1e6;
        sample((std::string(name) + "-time").c_str(), round, elapsed, "ms");
        sample((std::string(name) + "-cpu").c_str(), round, cpu, "ms");
    };
    eachRound("paced run", repetitions, [&](int round) {
        const auto withRecording = [&] { run(recorded, recordingTitle, "paced-run-recorded", round); };
        const auto without = [&] { run(paced, kestrelTitle, "paced-run-plain", round); };
        if (round % 2 == 0) {
            withRecording();
            without();
        } else {
            without();
            withRecording();
        }
    });
    std::ifstream file(programs.recordingFile, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    const bool whole = bytes.rfind("GIF89a", 0) == 0 && bytes.back() == ';';
    std::printf("check: the paced run's recording is %zu bytes, %s\n", bytes.size(),
                whole ? "from GIF89a to its trailer" : "NOT a whole GIF");
    if (!whole) std::exit(1);
}

void writeFrame(const std::string& path, const Picture& picture) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
}

}  // namespace

int main(int argc, char** argv) {
    int repetitions = 9;
    if (argc == 3 && std::string(argv[1]) == "--repetitions") repetitions = std::max(1, std::atoi(argv[2]));
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "kestrel_desktop_bench: DISPLAY names no X server (scripts/bench starts Xvfb)\n");
        return 1;
    }
    Desktop desktop(display);
    if (!desktop.keyboard.connected() || !desktop.keyboard.hasXTest() || !desktop.reader.connected()) {
        std::fprintf(stderr, "kestrel_desktop_bench: no X server with XTEST on %s\n", display);
        return 1;
    }
    desktop.keyboard.setNumLock(false);
    // The minimal program's frame and the recording go into the working directory (scripts/bench: its
    // results).
    const Programs programs{KESTREL4_PROGRAM, MINIMAL_PROGRAM, "minimal-frame.indices", "minimal-prompt.indices",
                            "paced-run.gif"};
    writeFrame(programs.frameFile, pictureAt(bench::patternPrompt));
    writeFrame(programs.promptFile, pictureAt(bench::firstPrompt));

    measureStartUp(desktop, programs, repetitions);
    measureIdle(desktop, programs);
    measureMemory(desktop, programs, 3);
    measureLatency(desktop, programs, repetitions);
    // Two runs of seconds each a round: a third of the rounds, as their ratio varies by a few tenths
    // of a per cent.
    measurePacedRecording(desktop, programs, std::max(3, repetitions / 3));
    return 0;
}
