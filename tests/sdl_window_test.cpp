// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The SDL window on SDL's dummy video driver: the picture through the palette at a whole scale, the
// keys in order, the hotkeys, the quit requests, the pacing and the end-of-run wait.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/console.h"
#include "platform/desktop/options.h"
#include "platform/desktop/release_stack.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_state.h"
#include "tests/case_name.h"
#include "tests/desktop_picture_support.h"

namespace platform {
// Feeds made-up SDL events, signals and pipe bytes to the window functions and checks what the
// polls, the renderer and standard error give back. A test opens the window through its fixture,
// queues its input, then polls as a program would, either as one still drawing or as one that
// waits. The fixture owns the window state and the release stack, and its teardown closes the
// window before it runs the releases. Derived fixtures put a pipe on descriptor 0 or 1 before the
// window opens and restore the descriptor after it has closed. The quit tests run once for each
// way of asking, so a new way added to their lists meets the same checks.
void PrintTo(const KeyEvent& key, std::ostream* out) {
    *out << "(" << int{key.charCode} << ", " << int{key.scanCode} << ")";
}
}  // namespace platform

namespace {

using testing_support::caseName;

using namespace desktop;
using namespace desktop_support;
using namespace sdlplatform;
using namespace std::chrono_literals;
using platform::KeyEvent;
using Kind = platform::PolledEvent::Kind;

// The window on SDL's dummy driver ----------------------------------------------------------------

Options optionsWith(std::optional<int> scale, std::optional<int> linesPerSecond, const std::string& screenshots) {
    // An empty scale or pace is passed on as empty, so a test can set only the option it is about.
    Options options;
    options.scale = scale;
    options.linesPerSecond = linesPerSecond;
    options.screenshotDirectory = screenshots;
    return options;
}

// Opening is left to each test instead of SetUp, because the tests need different options and some
// must capture standard error or set the environment first.
class DummyWindow : public testing::Test {
protected:
    // As kestrel4 starts: the stop signals caught for the run, then the window.
    void open(Options options = {}) {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        // This goes before the window because SDL takes over SIGINT and SIGTERM only where it
        // finds the default action still in place; the order decides whose handler sees a raised
        // signal.
        desktop::catchStopSignals(runReleases);
        window.options = options;
        // A fatal failure here leaves only open(), not the test that called it.
        ASSERT_TRUE(openWindow(window));
        ASSERT_NE(openedWindow(window), nullptr);
    }
    // Also runs after a test that closed the window itself or failed to open it, so it relies on
    // closing being repeatable.
    void TearDown() override {
        closeWindow(window);
        runReleases.releaseAll();
    }

    // A picture drawn, then the polls with which a program begins to wait: it is on the screen.
    void showAtAWait(const std::vector<std::uint8_t>& picture) {
        // The flag tells the poll whether something was drawn: true hands over the new picture,
        // false on the next call marks the start of a wait.
        takeWindowKeyEvent(window, picture.data(), true);
        takeWindowKeyEvent(window, picture.data(), false);
    }

    // The program's wait: polls with nothing drawn until something comes. By the second poll the
    // wait has begun and pumped everything pushed before it.
    platform::PolledEvent nextAtAWait() {
        // The count is bounded so that a test expecting nothing gets an answer instead of hanging.
        // The first event found ends the loop, and later ones stay queued for the next call.
        for (int poll = 0; poll < 3; ++poll) {
            const platform::PolledEvent event = takeWindowKeyEvent(window, blank.data(), false);
            if (event.kind != Kind::nothing) return event;
        }
        // A default event must be of the kind nothing, since the tests that expect no key compare
        // against it.
        return {};
    }

    // Takes the event by value and stamps the window's ID on the copy. The ID is written through
    // the key member of the union, so this is for key events only.
    void push(SDL_Event event) {
        event.key.windowID = SDL_GetWindowID(openedWindow(window));
        // SDL returns 1 only when the event was queued; 0 means that a filter dropped it, which
        // fails the test too.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Queues what SDL sends for a press: the key going down and, for a key that types something, a
    // text event right after it. Keys such as F1 or Return are pushed without text. No release is
    // queued.
    void pushKey(SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE, const char* text = nullptr, Uint8 repeat = 0) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.repeat = repeat;
        down.key.keysym.scancode = scancode;
        down.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        down.key.keysym.mod = modifiers;
        push(down);
        if (text == nullptr) return;
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.windowID = SDL_GetWindowID(openedWindow(window));
        // The event starts zeroed and the last byte is never written, so the text stays terminated
        // even when it is cut.
        std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&typed), 1);
    }

    // Reads what the renderer holds, not what was handed to it, and stores the output size in
    // `size` for the caller to check.
    std::vector<std::uint32_t> readBack(Size& size) {
        SDL_Renderer* renderer = SDL_GetRenderer(openedWindow(window));
        SDL_GetRendererOutputSize(renderer, &size.width, &size.height);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), size.width * 4), 0);
        // The top byte is alpha and no part of the picture: 0xFF102030 becomes 0x102030, so that
        // colours compare by red, green and blue alone.
        for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
        return pixels;
    }

    WindowState window;
    desktop::ReleaseStack runReleases;
    // One palette index per pixel, 307200 bytes, all index 0: the picture for polls whose content
    // does not matter.
    const std::vector<std::uint8_t> blank = std::vector<std::uint8_t>(640 * 480, 0);
};

// At scale 1 each palette index becomes exactly one pixel, so the picture read back has the size
// of the one given.
TEST_F(DummyWindow, ShowsThePictureThroughThePaletteAtAWholeScale) {
    open(optionsWith(1, std::nullopt, "."));
    EXPECT_STREQ(SDL_GetWindowTitle(openedWindow(window)), "KESTREL4");
    const std::vector<std::uint8_t> picture = testPicture();
    showAtAWait(picture);
    Size size;
    const std::vector<std::uint32_t> shown = readBack(size);
    ASSERT_EQ(size, (Size{640, 480}));
    expectSamePicture(scaledColours(picture, 1), shown, size, "WindowAtScale1");
}

// Scale 2 would need 1280×960, too wide and too high for the desktop, so the window falls back to
// 640×480. The capture starts before the opening because the message is written during it.
TEST_F(DummyWindow, LowersAScaleThatDoesNotFitTheDesktopAndSaysSo) {
    testing::internal::CaptureStderr();
    open(optionsWith(2, std::nullopt, "."));  // the dummy desktop is 1024×768
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestrel4: --scale 2 does not fit the desktop (1024x768): scale 1\n");
    Size size;
    SDL_GetWindowSize(openedWindow(window), &size.width, &size.height);
    EXPECT_EQ(size, (Size{640, 480}));
}

TEST_F(DummyWindow, StartsAtTheLargestScaleThatFitsTheDesktop) {
    open();  // the dummy desktop is 1024×768: room for scale 1 only
    Size size;
    SDL_GetWindowSize(openedWindow(window), &size.width, &size.height);
    EXPECT_EQ(size, (Size{640, 480}));
}

// After the first close no SDL subsystem may be left running. The second close then has nothing to
// release, and a poll without a window must still answer with nothing.
TEST_F(DummyWindow, CloseReleasesEverythingAndMayBeRepeated) {
    open();
    closeWindow(window);
    EXPECT_EQ(openedWindow(window), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    closeWindow(window);
    EXPECT_EQ(takeWindowKeyEvent(window, blank.data(), false).kind, Kind::nothing);
    open();  // and it opens again
}

// Does without the fixture, whose open() selects the dummy driver. That variable outlives the test
// that set it, so it is removed here along with the two that name a display.
TEST(NoDisplay, WithoutTheUsersDriverOnlyRealDisplaysCount) {
    if (std::filesystem::exists("/dev/dri")) GTEST_SKIP() << "this machine has a display device for KMSDRM";
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    WindowState window;
    testing::internal::CaptureStderr();
    const bool opened = openWindow(window);
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened) << "an invisible driver was taken for a display";
    EXPECT_EQ(openedWindow(window), nullptr);
    // A failed opening has to undo whatever it had started, and the close below must be harmless
    // after it.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_NE(diagnostic.find("kestrel4: no display"), std::string::npos) << diagnostic;
    closeWindow(window);
}

// Five SDL events go in and three keys come out, since a key and its text make one pair of
// character code and scan code. 'a' is {97, 30}; F1 types nothing, so its character code is 0,
// with scan code 59.
TEST_F(DummyWindow, KeysReachThePollsInOrder) {
    open();
    pushKey(SDL_SCANCODE_A, KMOD_NONE, "a");
    pushKey(SDL_SCANCODE_F1);
    pushKey(SDL_SCANCODE_B, KMOD_NONE, "b");
    std::vector<KeyEvent> keys;
    for (platform::PolledEvent event; (event = nextAtAWait()).kind == Kind::key;) keys.push_back(event.key);
    EXPECT_EQ(keys, (std::vector<KeyEvent>{{97, 30}, {0, 59}, {98, 48}}));
}

// A game controller as SDL's virtual joystick gives it: each button press is the space bar's pair,
// a release nothing.
TEST_F(DummyWindow, AGamepadButtonIsTheSpaceBar) {
    // The dummy driver's window never has the focus, without which SDL holds back a pad's events.
    ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    // The variable is set before this call so that it is in place when SDL starts. The virtual pad
    // can only be attached afterwards, once SDL is running.
    open();
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int device = SDL_JoystickAttachVirtualEx(&pad);
    ASSERT_GE(device, 0) << SDL_GetError();
    // The test opens the joystick for itself because setting a virtual button needs a handle.
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    EXPECT_EQ(nextAtAWait().kind, Kind::nothing);  // the window opens the added pad
    ASSERT_TRUE(SDL_IsGameController(device));
    struct Step {
        SDL_GameControllerButton button;
        Uint8 state;
        bool key;  // the step gives the space bar's pair
    };
    const std::vector<Step> steps{{SDL_CONTROLLER_BUTTON_A, SDL_PRESSED, true},
                                  {SDL_CONTROLLER_BUTTON_A, SDL_RELEASED, false},
                                  {SDL_CONTROLLER_BUTTON_START, SDL_PRESSED, true},
                                  {SDL_CONTROLLER_BUTTON_START, SDL_RELEASED, false}};
    for (const Step& step : steps) {
        // The controller's button number serves as the joystick's button index, as the pad was
        // described with a button for each of the controller's.
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, step.button, step.state), 0) << SDL_GetError();
        const platform::PolledEvent event = nextAtAWait();
        ASSERT_EQ(event.kind, step.key ? Kind::key : Kind::nothing)
            << "button " << step.button << " " << int{step.state};
        if (step.key) {
            // 32 is the space character and 0x39 the scan code of the space bar.
            EXPECT_EQ(event.key, (KeyEvent{32, 0x39}));
        }
    }
    // The pad goes while SDL still runs; teardown shuts SDL down afterwards.
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    ::unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
}

// A poll that brings a newly drawn picture must still hand out a waiting key, and only once: 'x'
// comes as {120, 45}, then nothing is left.
TEST_F(DummyWindow, KeysWaitInTheQueueWhileTheProgramDraws) {
    open();
    pushKey(SDL_SCANCODE_X, KMOD_NONE, "x");
    std::this_thread::sleep_for(2ms);  // a pump is due
    const platform::PolledEvent drawing = takeWindowKeyEvent(window, blank.data(), true);
    ASSERT_EQ(drawing.kind, Kind::key);
    EXPECT_EQ(drawing.key, (KeyEvent{120, 45}));
    EXPECT_EQ(nextAtAWait().kind, Kind::nothing);
}

// The letter pushed after the hotkey shows that the hotkey was handled and swallowed: it is the
// first thing the program sees.
TEST_F(DummyWindow, AltEnterTogglesFullscreenAndIsNoKey) {
    open();
    pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    pushKey(SDL_SCANCODE_A, KMOD_NONE, "a");
    const platform::PolledEvent first = nextAtAWait();
    EXPECT_EQ(first.kind, Kind::key);
    EXPECT_EQ(first.key, (KeyEvent{97, 30})) << "the toggle must not reach the program";
    // SDL's desktop fullscreen flag contains this bit as well, so the check holds for either kind
    // of fullscreen.
    EXPECT_NE(SDL_GetWindowFlags(openedWindow(window)) & SDL_WINDOW_FULLSCREEN, 0u);

    pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
    // This poll is needed before the flags are read, because the second toggle happens only when
    // its event is taken from the queue.
    EXPECT_EQ(nextAtAWait().kind, Kind::nothing);
    EXPECT_EQ(SDL_GetWindowFlags(openedWindow(window)) & SDL_WINDOW_FULLSCREEN, 0u);
}

// Two presses under two scancodes give two files, numbered 0001 and 0002 in the order of the
// presses. The picture has to be on the screen before them, since that is what gets saved.
TEST_F(DummyWindow, PrintScreenSavesTheShownPictureAndIsNoKey) {
    const TemporaryDirectory directory;
    open(optionsWith(std::nullopt, std::nullopt, directory.path()));
    const std::vector<std::uint8_t> picture = testPicture();
    showAtAWait(picture);

    testing::internal::CaptureStderr();
    pushKey(SDL_SCANCODE_PRINTSCREEN);
    pushKey(SDL_SCANCODE_SYSREQ);  // PrintScreen as the evdev-based drivers report it
    // One call is enough for both presses: neither yields an event, so the polls go on past them.
    const platform::PolledEvent event = nextAtAWait();
    const std::string diagnostics = testing::internal::GetCapturedStderr();

    EXPECT_EQ(event.kind, Kind::nothing);
    EXPECT_EQ(diagnostics, "kestrel4: screenshot saved as " + directory.file("kestrel4-0001.png") +
                               "\nkestrel4: screenshot saved as " + directory.file("kestrel4-0002.png") + "\n");
    expectScreenshotOf(directory.file("kestrel4-0001.png"), picture, "PrintScreen");
}

// Four key-down events arrive as for a held key, but only the first has the repeat mark 0. One
// file and one message must come of them.
TEST_F(DummyWindow, PrintScreenHeldDownSavesOncePerPress) {
    const TemporaryDirectory directory;
    open(optionsWith(std::nullopt, std::nullopt, directory.path()));
    showAtAWait(testPicture());

    testing::internal::CaptureStderr();
    pushKey(SDL_SCANCODE_PRINTSCREEN);
    for (int repeat = 0; repeat < 3; ++repeat) pushKey(SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, nullptr, 1);
    const platform::PolledEvent event = nextAtAWait();
    const std::string diagnostics = testing::internal::GetCapturedStderr();

    EXPECT_EQ(event.kind, Kind::nothing);  // the repeats are no keys of the program either
    EXPECT_EQ(diagnostics, "kestrel4: screenshot saved as " + directory.file("kestrel4-0001.png") + "\n");
    EXPECT_FALSE(std::filesystem::exists(directory.file("kestrel4-0002.png")));
}

// With Ctrl held the same key takes no screenshot and goes to the program as {0, 114}, without a
// character; the folder stays empty.
TEST_F(DummyWindow, CtrlPrintScreenIsTheProgramsKey) {
    const TemporaryDirectory directory;
    open(optionsWith(std::nullopt, std::nullopt, directory.path()));
    pushKey(SDL_SCANCODE_PRINTSCREEN, KMOD_LCTRL);
    const platform::PolledEvent event = nextAtAWait();
    EXPECT_EQ(event.kind, Kind::key);
    EXPECT_EQ(event.key, (KeyEvent{0, 114}));
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

// One way of asking for the end. `ask` may be called from a thread other than the one that polls,
// as the stalled write test does, so a new case must allow for that.
struct QuitCase {
    const char* name;
    void (*ask)(SDL_Window* window);  // the window that the request is for
};

// This event is for the whole application and carries no window ID, so the argument goes unused.
void pushQuit(SDL_Window*) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// Unlike the quit event, this one names the window it is meant for by its ID.
void pushWindowClose(SDL_Window* window) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&close);
}

// raise() returns only after the handler has run, so the request is already noted when the next
// poll comes. It needs the handlers that open() installs.
void raiseTerminate(SDL_Window*) { std::raise(SIGTERM); }
void raiseInterrupt(SDL_Window*) { std::raise(SIGINT); }

class QuitRequest : public DummyWindow, public testing::WithParamInterface<QuitCase> {};

// One request must be seen by the waiting poll, the drawing poll, the paced line and the wait for
// a key, one after the other: taking it once does not use it up.
TEST_P(QuitRequest, EndsEveryKindOfWait) {
    open(optionsWith(std::nullopt, 1000, "."));
    pushKey(SDL_SCANCODE_A, KMOD_NONE, "a");  // waiting already: the request goes first
    GetParam().ask(openedWindow(window));
    EXPECT_EQ(nextAtAWait().kind, Kind::quit);
    EXPECT_EQ(takeWindowKeyEvent(window, blank.data(), true).kind, Kind::quit) << "the request must stay";
    // False tells the caller to stop. The pace of 1000 lines a second is set so that the line is
    // really paced.
    EXPECT_FALSE(paceLine(window, blank.data()));
    waitForWindowKey(window);  // returns, or the test hangs
}

INSTANTIATE_TEST_SUITE_P(Window, QuitRequest,
                         testing::Values(QuitCase{"QuitEvent", pushQuit}, QuitCase{"CloseButton", pushWindowClose},
                                         QuitCase{"Sigterm", raiseTerminate}, QuitCase{"Sigint", raiseInterrupt}),
                         caseName<QuitCase>);

// Redirected standard input while the window is open: a pipe whose writer the test holds.
class ByteWait : public DummyWindow {
protected:
    // Once the pipe's reading end has been copied to descriptor 0, its first descriptor is closed.
    // ends[1] is then the only writer, so closing it is what gives the reader the end of input.
    void SetUp() override {
        ASSERT_EQ(::pipe(ends), 0);
        savedInput = ::dup(0);
        ::dup2(ends[0], 0);
        ::close(ends[0]);
    }
    // The window is closed while the pipe is still in place, and only then is the real input
    // restored.
    void TearDown() override {
        DummyWindow::TearDown();
        ::dup2(savedInput, 0);
        ::close(savedInput);
        ::close(ends[1]);
    }
    // A writer that writes `byte` after `delay` unless the test is done first: a wait that would
    // never end fails instead of hanging.
    std::thread lateWriter(std::chrono::milliseconds delay, char byte) {
        // The thread uses the fixture's members, so each test must join it before it returns.
        return std::thread([this, delay, byte] {
            // Sleeping in steps of 10 ms lets a finished test stop the writer almost at once
            // instead of sitting out the whole delay.
            for (auto waited = 0ms; waited < delay && !done; waited += 10ms) std::this_thread::sleep_for(10ms);
            if (!done) {
                EXPECT_EQ(::write(ends[1], &byte, 1), 1);
            }
        });
    }

    int ends[2] = {-1, -1};
    int savedInput = -1;
    // Atomic because the test sets it while the writer's thread reads it.
    std::atomic<bool> done = false;
};

TEST_F(ByteWait, ALateByteIsTakenWithThePictureShownAndTheWindowsKeysDropped) {
    open();
    const std::vector<std::uint8_t> picture = testPicture();
    pushKey(SDL_SCANCODE_A, KMOD_NONE, "a");
    std::thread writer = lateWriter(50ms, 'x');
    // No poll has shown the picture before this call, so the byte wait itself has to put it on the
    // screen.
    const std::optional<std::uint8_t> byte = takeStandardInputByte(window, picture.data(), true);
    // Joined before the checks: a fatal one returning early would destroy a running thread, which
    // terminates the program.
    writer.join();
    EXPECT_EQ(byte, 'x');
    Size size;
    const std::vector<std::uint32_t> shown = readBack(size);
    expectSamePicture(scaledColours(picture, 1), shown, size, "ByteWait");
    EXPECT_EQ(nextAtAWait().kind, Kind::nothing) << "the key typed into the window reached the program";
}

// Both bytes are in the pipe from the start, but each call takes one and leaves the other for the
// next. With the writer gone and the pipe empty, the result is an empty optional.
TEST_F(ByteWait, TakesOneByteAtATimeAndEndsAtTheEnd) {
    open();
    ASSERT_EQ(::write(ends[1], "ab", 2), 2);
    EXPECT_EQ(takeStandardInputByte(window, blank.data(), true), 'a');
    EXPECT_EQ(takeStandardInputByte(window, blank.data(), false), 'b');
    ::close(ends[1]);
    // Marked as closed so that teardown does not close a descriptor that has since been given the
    // same number.
    ends[1] = -1;
    EXPECT_EQ(takeStandardInputByte(window, blank.data(), false), std::nullopt);
}

class QuitAtAByteWait : public ByteWait, public testing::WithParamInterface<QuitCase> {};

// The request is made before the wait begins and must end it without input. The writer's 'z' after
// three seconds is only the way out of a failure: the wait then returns 'z' and the check below
// reports it.
TEST_P(QuitAtAByteWait, EndsTheWaitWithNoByte) {
    open();
    std::thread writer = lateWriter(3s, 'z');
    GetParam().ask(openedWindow(window));
    const std::optional<std::uint8_t> byte = takeStandardInputByte(window, blank.data(), true);
    // Set before the join, or the join would last the full three seconds.
    done = true;
    writer.join();
    EXPECT_EQ(byte, std::nullopt) << "the wait went on until a byte came";
}

INSTANTIATE_TEST_SUITE_P(Window, QuitAtAByteWait,
                         testing::Values(QuitCase{"QuitEvent", pushQuit}, QuitCase{"CloseButton", pushWindowClose},
                                         QuitCase{"Sigterm", raiseTerminate}, QuitCase{"Sigint", raiseInterrupt}),
                         caseName<QuitCase>);

// Standard output a full pipe of one page that nobody reads, while the window is open: the write
// waits on it and the window, and a quit request ends it. Before, it sat in write() for ever (the
// alarm ends the test then).
class QuitAtAStalledWrite : public DummyWindow, public testing::WithParamInterface<QuitCase> {
protected:
    // After this, descriptor 1 is the pipe's only writing end and ends[0] is kept open but unread.
    // With no reading end left, a write would fail instead of waiting.
    void SetUp() override {
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_GE(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
        savedOutput = ::dup(1);
        ::dup2(ends[1], 1);
        ::close(ends[1]);
    }
    void TearDown() override {
        DummyWindow::TearDown();
        ::dup2(savedOutput, 1);
        ::close(savedOutput);
        ::close(ends[0]);
    }
    int ends[2] = {-1, -1};
    int savedOutput = -1;
};

TEST_P(QuitAtAStalledWrite, EndsTheWriteAndTheRestIsLost) {
    open();
    // Sixteen times what the pipe holds, so the write cannot finish without a reader.
    const std::vector<std::uint8_t> text(64 * 1024, 'x');
    ::alarm(10);
    // The request comes from a second thread because the test's own is stuck in the write by then.
    // A raised signal is handled on this second thread, so it does not interrupt the other one's
    // system call; the write has to notice the request itself.
    std::thread user([&] {
        std::this_thread::sleep_for(100ms);
        GetParam().ask(openedWindow(window));
    });
    writeStandardOutput(window, text.data(), text.size());
    user.join();
    ::alarm(0);
    // FIONREAD gives the number of bytes written but not yet read: the first 4096 of the 65536.
    int waiting = 0;
    ::ioctl(ends[0], FIONREAD, &waiting);
    EXPECT_EQ(waiting, 4096) << "a page, as much as the pipe takes";
    // Ending the write must not use up the request, which the program's next poll still has to
    // see.
    EXPECT_EQ(takeWindowKeyEvent(window, blank.data(), true).kind, Kind::quit);
}

INSTANTIATE_TEST_SUITE_P(Window, QuitAtAStalledWrite,
                         testing::Values(QuitCase{"QuitEvent", pushQuit}, QuitCase{"CloseButton", pushWindowClose},
                                         QuitCase{"Sigterm", raiseTerminate}, QuitCase{"Sigint", raiseInterrupt}),
                         caseName<QuitCase>);

// At 1000 lines a second the 20 lines take about 20 ms, time enough for pacing to come across the
// queued key. It must leave the key for the poll, which gets 'q' as {113, 16}.
TEST_F(DummyWindow, PacedLinesGoOnAndKeysWaitForThePoll) {
    open(optionsWith(std::nullopt, 1000, "."));
    pushKey(SDL_SCANCODE_Q, KMOD_NONE, "q");
    for (int line = 0; line < 20; ++line) ASSERT_TRUE(paceLine(window, blank.data()));
    const platform::PolledEvent event = takeWindowKeyEvent(window, blank.data(), true);
    EXPECT_EQ(event.kind, Kind::key);
    EXPECT_EQ(event.key, (KeyEvent{113, 16}));
}

// The order of the calls is the point: 'a' is queued before the discard and 'b' after it. If 'a'
// had survived, it would have ended the wait and 'b' would turn up in the last poll.
TEST_F(DummyWindow, TheEndOfRunWaitTakesOnlyAKeyTypedAfterTheDiscard) {
    open();
    pushKey(SDL_SCANCODE_A, KMOD_NONE, "a");
    discardWindowKeys(window);
    pushKey(SDL_SCANCODE_B, KMOD_NONE, "b");
    waitForWindowKey(window);
    EXPECT_EQ(nextAtAWait().kind, Kind::nothing) << "the wait took the discarded key";
}

}  // namespace
