#!/usr/bin/python3
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

"""The command lines of kestrel4-headless and kestrel4 as a user meets them: --help gives the usage
on standard output; a wrong command line gives its one-line error and the line that points to
--help on standard error, exit code 2, and nothing on standard output. kestrel4 ends so before
it opens any display.

usage: command_line_test.py KESTREL4_HEADLESS [KESTREL4]
"""
import os
import subprocess
import sys
import unittest

headless = sys.argv[1]
window = sys.argv[2] if len(sys.argv) > 2 else None
del sys.argv[1:]


def run(program, *arguments):
    # No display: a kestrel4 that got past its options would fail to open one.
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([program, *arguments], stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                          env=environment)


def refusal(name, error):
    return f"{name}: {error}\nTry '{name} --help' for more information.\n".encode()


class CommandLine(unittest.TestCase):
    def expect_refused(self, program, name, rows):
        for case, arguments, error in rows:
            with self.subTest(case):
                done = run(program, *arguments)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr, refusal(name, error))
                self.assertEqual(done.stdout, b"")

    def test_headless_help_lists_its_options(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag):
                done = run(headless, flag)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(done.stderr, b"")
                self.assertTrue(done.stdout.startswith(b"Usage: kestrel4-headless [OPTION]...\n"), done.stdout)
                for option in (b"--picture FILE.png", b"--wait-pictures DIR", b"--record FILE.gif", b"--pace N",
                               b"-h, --help"):
                    self.assertIn(option, done.stdout)

    def test_headless_refusals(self):
        self.expect_refused(headless, "kestrel4-headless", [
            ("UnknownOption", ["--bogus"], "unknown option '--bogus'"),
            ("UnknownAfterHelp", ["--help", "--bogus"], "unknown option '--bogus'"),
            ("Argument", ["picture.png"], "unexpected argument 'picture.png'"),
            ("ValueMissing", ["--picture"], "option '--picture' needs a value"),
            ("EmptyPicture", ["--picture", ""], "option '--picture' needs a file"),
            ("EmptyWaitPictures", ["--wait-pictures", ""], "option '--wait-pictures' needs a directory"),
            ("EmptyRecording", ["--record", ""], "option '--record' needs a file"),
            ("PaceNotANumber", ["--record", "run.gif", "--pace", "2k"],
             "option '--pace' needs a whole number from 1 to 1000000, not '2k'"),
            ("PaceWithoutRecord", ["--pace", "5"], "--pace sets the clock of a recording: it needs --record"),
            ("ControlBytesEscaped", ["--\x1b]0;TITLE\a"], "unknown option '--\\x1b]0;TITLE\\x07'"),
        ])

    @unittest.skipIf(window is None, "kestrel4 is not built (KESTREL_BUILD_SDL=OFF)")
    def test_window_refusals(self):
        self.expect_refused(window, "kestrel4", [
            ("UnknownOption", ["--bogus"], "unknown option '--bogus'"),
            ("WrongValue", ["--scale", "0"], "option '--scale' needs a whole number from 1 to 16 or 'fit', not '0'"),
            ("Argument", ["picture.png"], "unexpected argument 'picture.png'"),
        ])

    @unittest.skipIf(window is None, "kestrel4 is not built (KESTREL_BUILD_SDL=OFF)")
    def test_window_help(self):
        done = run(window, "--help")
        self.assertEqual(done.returncode, 0)
        self.assertTrue(done.stdout.startswith(b"Usage: kestrel4 [OPTION]...\n"), done.stdout)


if __name__ == "__main__":
    unittest.main()
