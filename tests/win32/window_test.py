#!/usr/bin/env python3
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

"""kestrel4.exe under wine on an X server with a window manager: the window's pixels at each wait
against the Linux headless pictures at 1x and 2x, keys by xdotool, Alt+Enter and back, a
screenshot, the recording, the endings and their exit codes, and redirected output's bytes.

Run by window_test.sh, which starts the X server, openbox and the wine prefix. Every wait polls a
state the program shows (the window's pixels, its geometry, its title, a file) up to a time-out;
every wine process has a time-out of its own.

Usage: window_test.py KESTREL4_EXE LINUX_HEADLESS LINUX_KESTREL4 WORK_DIR"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image, ImageSequence

KESTREL4_EXE, LINUX_HEADLESS, LINUX_KESTREL4, WORK_DIR = sys.argv[1:5]
del sys.argv[1:5]

STATE_TIMEOUT = 20  # seconds: the triangle under load
WINDOW_TIMEOUT = 60  # seconds: a cold wine start
RUN_TIMEOUT = 120  # seconds: any one wine process
WIDTH, HEIGHT = 640, 480


def headless_pictures():
    """The pictures at the three waits of a Linux headless run, as RGB images."""
    folder = tempfile.mkdtemp(dir=WORK_DIR)
    subprocess.run([LINUX_HEADLESS, "--wait-pictures", folder], check=True, stdout=subprocess.DEVNULL, timeout=60)
    return [Image.open(os.path.join(folder, f"wait-{n}.png")).convert("RGB") for n in (1, 2, 3)]


PICTURES = headless_pictures()


def poll(what, look, timeout=STATE_TIMEOUT):
    """look() until it gives something true; fails naming `what` and the last answer."""
    deadline = time.monotonic() + timeout
    answer = None
    while time.monotonic() < deadline:
        answer = look()
        if answer:
            return answer
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what} (last: {answer!r})")


def x_tool(*arguments):
    result = subprocess.run(list(arguments), capture_output=True, text=True, timeout=10)
    return result.stdout if result.returncode == 0 else ""


def window_ids(process):
    """The windows of the wine process under `timeout`: wine names its Unix process on them."""
    children = x_tool("pgrep", "-P", str(process.pid)).split()
    return [window for child in children for window in x_tool("xdotool", "search", "--all", "--pid", child, "--name", "^KESTREL4").split()]


def geometry(window):
    """(x, y, width, height) of the X window, or None once it is gone."""
    lines = dict(
        line.strip().split(":", 1) for line in x_tool("xwininfo", "-id", window).splitlines() if ":" in line
    )
    try:
        return tuple(int(lines[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    except (KeyError, ValueError):
        return None


def grab(window):
    """The X window's pixels as an RGB image, or None."""
    size = geometry(window)
    if size is None:
        return None
    raw = subprocess.run(["import", "-window", window, "-depth", "8", "rgb:-"], capture_output=True, timeout=10)
    if raw.returncode != 0 or len(raw.stdout) != size[2] * size[3] * 3:
        return None
    return Image.frombytes("RGB", size[2:], raw.stdout)


def first_difference(expected, actual):
    if actual is None:
        return "no picture"
    if expected.size != actual.size:
        return f"size {actual.size}, expected {expected.size}"
    a, b = expected.tobytes(), actual.tobytes()
    for i in range(0, len(a), 3):
        if a[i : i + 3] != b[i : i + 3]:
            pixel = i // 3
            return f"first difference at ({pixel % expected.width}, {pixel // expected.width})"
    return None


def at_scale(picture, scale, canvas=None):
    """The picture at a whole scale, nearest-neighbour, centred on a black canvas of that size."""
    scaled = picture.resize((WIDTH * scale, HEIGHT * scale), Image.NEAREST)
    if canvas is None:
        return scaled
    whole = Image.new("RGB", canvas)
    whole.paste(scaled, ((canvas[0] - scaled.width) // 2, (canvas[1] - scaled.height) // 2))
    return whole


class Kestrel4:
    """kestrel4.exe started under wine in its own folder."""

    def __init__(self, *arguments):
        self.folder = tempfile.mkdtemp(dir=WORK_DIR)
        self.process = subprocess.Popen(
            ["timeout", "-s", "KILL", str(RUN_TIMEOUT), "wine", KESTREL4_EXE, *arguments],
            cwd=self.folder,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
        )
        self.window = None

    def find_window(self):
        def look():
            if self.process.poll() is not None:
                _, error = self.process.communicate()
                raise AssertionError(f"kestrel4.exe ended with {self.process.returncode} before its window: {error!r}")
            return next(iter(window_ids(self.process)), None)

        self.window = poll("the window", look, WINDOW_TIMEOUT)
        return self.window

    def wait_for_picture(self, what, expected):
        last = []

        def look():
            difference = first_difference(expected, grab(self.window))
            last[:] = [difference]
            return difference is None

        try:
            poll(what, look)
        except AssertionError:
            raise AssertionError(f"timed out waiting for {what}: {last[0] if last else 'nothing'}") from None

    def key(self, *keys):
        """Typed through XTEST into the window once it has the focus: a key sent to a window that
        has none (xdotool key --window) may never reach the program."""
        subprocess.run(["xdotool", "windowactivate", "--sync", self.window], check=True, timeout=10)
        poll("the focus", lambda: x_tool("xdotool", "getwindowfocus").strip() == str(int(self.window)))
        subprocess.run(["xdotool", "key", *keys], check=True, timeout=10)

    def title(self):
        return x_tool("xdotool", "getwindowname", self.window).strip()

    def end(self):
        """The exit code once the process ends, and what it wrote to standard error."""
        try:
            _, error = self.process.communicate(timeout=STATE_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise AssertionError("kestrel4.exe did not end") from None
        return self.process.returncode, error.decode(errors="replace")

    def stop(self):
        """Whatever happened, nothing of the run outlives its test."""
        if self.process.poll() is None:
            for child in x_tool("pgrep", "-P", str(self.process.pid)).split():
                os.kill(int(child), signal.SIGKILL)
            self.process.kill()
        self.process.communicate()


def screen_size():
    for line in x_tool("xdpyinfo").splitlines():
        if "dimensions:" in line:
            width, height = line.split()[1].split("x")
            return int(width), int(height)
    raise AssertionError("no screen size from xdpyinfo")


class KestrelTest(unittest.TestCase):
    def start(self, *arguments):
        run = Kestrel4(*arguments)
        self.addCleanup(run.stop)
        return run


class WholeRun(KestrelTest):
    """A whole run at each scale: every wait's picture, and the run's ending and recording."""

    def run_at(self, scale, extra_checks):
        run = self.start("--window-console", "--scale", str(scale), "--record", "run.gif")
        run.find_window()
        poll("the window at its scale", lambda: (geometry(run.window) or (0, 0, 0, 0))[2:] == (WIDTH * scale, HEIGHT * scale))
        for wait, picture in enumerate(PICTURES, 1):
            run.wait_for_picture(f"the picture at wait {wait}", at_scale(picture, scale))
            if wait == 2:
                extra_checks(run, picture)
            run.key("a")
        code, error = run.end()
        self.assertEqual(code, 0, error)
        self.check_recording(os.path.join(run.folder, "run.gif"))

    def check_recording(self, path):
        """Each wait's picture is a frame of the recording, and the last frame is the last picture."""
        with Image.open(path) as recording:
            frames = [frame.convert("RGB") for frame in ImageSequence.Iterator(recording)]
        self.assertEqual(frames[0].size, (WIDTH, HEIGHT))
        for wait, picture in enumerate(PICTURES, 1):
            self.assertTrue(
                any(first_difference(picture, frame) is None for frame in frames), f"no frame shows wait {wait}"
            )
        self.assertIsNone(first_difference(PICTURES[-1], frames[-1]))

    def test_at_1x_with_fullscreen_and_back(self):
        screen = screen_size()

        def fullscreen_and_back(run, picture):
            windowed = geometry(run.window)
            run.key("alt+Return")
            poll("fullscreen", lambda: (geometry(run.window) or (0,) * 4) == (0, 0, *screen))
            scale = min(screen[0] // WIDTH, screen[1] // HEIGHT)
            run.wait_for_picture("the fullscreen picture", at_scale(picture, scale, screen))
            run.key("alt+Return")
            poll("the window again", lambda: (geometry(run.window) or (0,) * 4)[2:] == windowed[2:])
            run.wait_for_picture("the windowed picture again", picture)

        self.run_at(1, fullscreen_and_back)

    def test_at_2x_with_a_screenshot(self):
        def screenshot(run, picture):
            run.key("shift+Print")
            path = os.path.join(run.folder, "kestrel4-0001.png")
            poll("the screenshot's note in the title", lambda: "screenshot" in run.title())
            self.assertIn("screenshot saved as", run.title())
            poll("the screenshot", lambda: os.path.exists(path))
            self.assertIsNone(first_difference(picture, Image.open(path).convert("RGB")))

        self.run_at(2, screenshot)


def whole_scale_for(size):
    """The window's rule for a drawable: its largest whole scale while that is 90 % of the fit
    scale at least; None when the rule wants the fit instead."""
    fit = min(size[0] / WIDTH, size[1] / HEIGHT)
    whole = int(fit)
    return whole if whole >= 1 and whole >= 0.9 * fit else None


class Resizing(KestrelTest):
    def test_a_maximised_window_follows_the_fullscreen_rule(self):
        run = self.start("--window-console", "--scale", "1")
        run.find_window()
        run.wait_for_picture("the first prompt", PICTURES[0])
        subprocess.run(["wmctrl", "-i", "-r", run.window, "-b", "add,maximized_vert,maximized_horz"], check=True,
                       timeout=10)
        size = poll("the maximised window", lambda: (geometry(run.window) or (0,) * 4)[2] > WIDTH and geometry(run.window)[2:])
        scale = whole_scale_for(size)
        self.assertIsNotNone(scale, f"a maximised window of {size} is a fit on this screen: no exact picture to compare")
        self.assertGreater(scale, 1)
        run.wait_for_picture("the picture at the maximised window's scale", at_scale(PICTURES[0], scale, size))


class Endings(KestrelTest):
    def test_the_close_button_ends_with_exit_code_0(self):
        run = self.start("--window-console", "--scale", "1")
        run.find_window()
        run.wait_for_picture("the first prompt", PICTURES[0])
        subprocess.run(["wmctrl", "-i", "-c", run.window], check=True, timeout=10)
        code, error = run.end()
        self.assertEqual(code, 0, error)

    def test_ctrl_c_ends_with_exit_code_0(self):
        run = self.start("--window-console", "--scale", "1")
        run.find_window()
        run.wait_for_picture("the first prompt", PICTURES[0])
        wine = subprocess.run(["pgrep", "-P", str(run.process.pid)], capture_output=True, text=True, timeout=10)
        self.assertTrue(wine.stdout.split(), "no wine process under timeout")
        for pid in wine.stdout.split():
            os.kill(int(pid), signal.SIGINT)  # wine gives a console program SIGINT as Ctrl+C
        code, error = run.end()
        self.assertEqual(code, 0, error)

    def test_a_key_while_the_triangle_is_drawn_ends_the_run(self):
        run = self.start("--window-console", "--scale", "1", "--pace", "2000")
        run.find_window()
        run.wait_for_picture("the first prompt", PICTURES[0])
        run.key("a")
        poll("the triangle's first lines", lambda: first_difference(PICTURES[0], grab(run.window)) is not None)
        run.key("b")
        code, error = run.end()
        self.assertEqual(code, 0, error)


class RedirectedStreams(unittest.TestCase):
    def test_output_bytes_equal_the_linux_programs(self):
        """One key byte in: the first prompt and the spaces that erase it, as bytes (no \\r added)."""

        def output_of(command):
            with tempfile.TemporaryFile() as out:
                subprocess.run(command, input=b"x", stdout=out, stderr=subprocess.DEVNULL, timeout=RUN_TIMEOUT,
                               check=True, cwd=WORK_DIR)
                out.seek(0)
                return out.read()

        linux = output_of([LINUX_KESTREL4])
        windows = output_of(["timeout", "-s", "KILL", str(RUN_TIMEOUT), "wine", KESTREL4_EXE])
        self.assertGreater(len(linux), 0)
        self.assertEqual(windows, linux)


if __name__ == "__main__":
    unittest.main(verbosity=2)
