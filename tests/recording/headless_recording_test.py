#!/usr/bin/python3
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

"""kestrel4-headless --record, read back by Pillow (an independent decoder): the composed frame at
each wait is the headless picture at that wait, index for index; the last frame is the final
picture; the colour table is the 16 palette colours; no delay is below 2 cs; two runs give the
same bytes. Then what may be replaced and what is refused at the start, one row each, the
pictures' files too, and the endings that leave the old file: a full file size limit.

usage: headless_recording_test.py KESTREL4_HEADLESS WORK_DIR
"""
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
INDEX_OF = {((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF): i for i, c in enumerate(PALETTE)}
WAIT_HOLD_MS = 1500

program, work = sys.argv[1], sys.argv[2]
del sys.argv[1:3]


def indices(rgb):
    """The picture's RGB bytes as colour indices; a colour outside the palette fails."""
    return bytes(INDEX_OF[tuple(rgb[i:i + 3])] for i in range(0, len(rgb), 3))


def picture(path):
    with Image.open(path) as png:
        return indices(png.convert("RGB").tobytes())


def first_difference(expected, actual):
    for i, (e, a) in enumerate(zip(expected, actual)):
        if e != a:
            return f"({i % 640}, {i // 640}): expected {e}, got {a}"
    return "none"


def run(*arguments, preexec_fn=None):
    return subprocess.run([program, *arguments], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          preexec_fn=preexec_fn)


def frames(path):
    """Each frame composed over the ones before, as Pillow shows it (RGB), with its delay in ms."""
    with Image.open(path) as gif:
        result = []
        for number in range(gif.n_frames):
            gif.seek(number)
            result.append((gif.convert("RGB").tobytes(), gif.info["duration"]))
        return result


class Recording(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.join(work, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)

    def record(self, *pace):
        path = os.path.join(self.dir, "run.gif")
        done = run("--record", path, *pace, "--wait-pictures", self.dir, "--picture", os.path.join(self.dir, "final.png"))
        self.assertEqual(done.returncode, 0, done.stderr)
        return path

    def check_against_the_headless_pictures(self, path):
        waits = [picture(os.path.join(self.dir, f"wait-{n}.png")) for n in (1, 2, 3)]
        final = picture(os.path.join(self.dir, "final.png"))
        decoded = frames(path)
        for number, (_, delay) in enumerate(decoded):
            self.assertGreaterEqual(delay, 20, f"frame {number}")
        # A wait holds its picture 1.5 s: the frames that long are the waits, in order (the last
        # one also holds the end).
        held = [indices(rgb) for rgb, delay in decoded if delay >= WAIT_HOLD_MS]
        self.assertEqual(len(held), len(waits))
        for number, (expected, actual) in enumerate(zip(waits, held)):
            self.assertTrue(expected == actual, f"wait {number + 1}: {first_difference(expected, actual)}")
        last = indices(decoded[-1][0])
        self.assertTrue(last == final, f"last frame: {first_difference(final, last)}")
        with Image.open(path) as gif:
            self.assertEqual(gif.palette.mode, "RGB")
            colours = gif.palette.palette
            self.assertEqual([int.from_bytes(colours[i:i + 3], "big") for i in range(0, len(colours), 3)], PALETTE)
            self.assertEqual(gif.info.get("loop"), 0)
        return decoded

    def test_paced_run_draws_the_figures_in_frames_of_50_a_second(self):
        decoded = self.check_against_the_headless_pictures(self.record("--pace", "2000"))
        # 18,191 lines at 2,000 a second: over 9 s of drawing in frames of 2 cs.
        self.assertGreater(sum(1 for _, delay in decoded if delay == 20), 400)

    def test_unpaced_run_shows_each_figure_at_once(self):
        self.assertEqual(len(self.check_against_the_headless_pictures(self.record())), 3)

    def test_two_runs_make_the_same_bytes(self):
        first = self.record("--pace", "2000")
        with open(first, "rb") as f:
            first_bytes = f.read()
        with open(self.record("--pace", "2000"), "rb") as f:
            self.assertEqual(first_bytes, f.read())

    def test_refusals(self):
        # A wrong command line adds the line that points to --help; a file that cannot be made does not.
        try_help = "Try 'kestrel4-headless --help' for more information.\n"
        rows = [
            ("MissingFolder", ["--record", os.path.join(self.dir, "missing", "run.gif")], ""),
            ("FolderNotWritable", ["--record", "/proc/run.gif"], ""),
            ("PaceWithoutRecord", ["--pace", "2000"], try_help),
            ("PaceNotANumber", ["--record", os.path.join(self.dir, "run.gif"), "--pace", "2k"], try_help),
        ]
        for name, arguments, after in rows:
            with self.subTest(name):
                done = run(*arguments)
                self.assertEqual(done.returncode, 2)
                error = done.stderr.removesuffix(after)
                self.assertTrue(error.endswith("\n") and error.count("\n") == 1, done.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), [])

    def test_what_is_at_the_path_that_is_no_regular_file_is_refused_at_the_start(self):
        # Before, a FIFO (a reader waiting for the GIF) was replaced by a regular file, and so was a
        # device as root; a directory was found only at the end, with the whole run lost.
        rows = [
            ("Fifo", lambda path: os.mkfifo(path), "not a regular file, and only a regular file is replaced"),
            ("Directory", os.mkdir, "Is a directory"),
        ]
        if os.geteuid() == 0:
            rows.append(("Device", lambda path: os.mknod(path, stat.S_IFCHR | 0o644, os.makedev(1, 3)),
                         "not a regular file, and only a regular file is replaced"))
        for name, put, reason in rows:
            with self.subTest(name):
                path = os.path.join(self.dir, name)
                put(path)
                before = os.lstat(path)
                done = run("--record", path)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr, f"kestrel4-headless: cannot write the recording '{path}': {reason}\n")
                self.assertEqual(os.lstat(path).st_ino, before.st_ino)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(name for name, _, _ in rows))

    def test_a_picture_that_cannot_be_written_is_refused_at_the_start(self):
        # The pictures were made only after the whole run, which then ended with exit code 1; the
        # recording of the same run was kept meanwhile.
        os.mkfifo(os.path.join(self.dir, "fifo.png"))
        os.makedirs(os.path.join(self.dir, "waits", "wait-2.png"))
        os.makedirs(os.path.join(self.dir, "free"))
        fifo_reason = "not a regular file, and only a regular file is replaced"
        # Two files of one run under one name: the one kept last took the other's place unsaid.
        same_name = "another file of this run has that name"
        rows = [
            ("Fifo", ["--picture", "fifo.png"], "fifo.png", fifo_reason),
            ("MissingFolder", ["--picture", "missing/final.png"], "missing/final.png", "No such file or directory"),
            ("DirectoryAtAWaitsName", ["--wait-pictures", "waits"], "waits/wait-2.png", "Is a directory"),
            ("TheRecordingsName", ["--picture", "free/../run.gif"], "free/../run.gif", same_name),
            ("AWaitsName", ["--picture", "free/wait-3.png", "--wait-pictures", "free"], "free/wait-3.png", same_name),
        ]
        for name, arguments, refused, reason in rows:
            with self.subTest(name):
                before = sorted(os.walk(self.dir))
                done = subprocess.run([program, "--record", "run.gif", *arguments], cwd=self.dir,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr, f"kestrel4-headless: cannot write the picture '{refused}': {reason}\n")
                self.assertEqual(done.stdout, "")
                self.assertEqual(sorted(os.walk(self.dir)), before)

    @unittest.skipUnless(os.geteuid() == 0, "needs root, to run as another user than the file's owner")
    def test_another_users_file_in_a_sticky_folder_is_refused_at_the_start(self):
        # The rename at the end failed (exit code 1) and the recording was lost. The folder is in the
        # system's temporary folder, which the other user can reach wherever the build tree is.
        folder = tempfile.mkdtemp(prefix="kestrel4-sticky-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        os.chmod(folder, 0o1777)
        path = os.path.join(folder, "run.gif")
        with open(path, "w") as f:
            f.write("root's")
        copy = os.path.join(folder, "kestrel4-headless")
        shutil.copy(program, copy)

        def as_nobody():
            os.setgid(65534)
            os.setuid(65534)

        done = subprocess.run([copy, "--record", path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              preexec_fn=as_nobody)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr, f"kestrel4-headless: cannot write the recording '{path}': "
                                      "another user's file, in a folder that keeps it for them\n")
        with open(path) as f:
            self.assertEqual(f.read(), "root's")
        self.assertEqual(sorted(os.listdir(folder)), ["kestrel4-headless", "run.gif"])

    def test_the_longest_name_is_recorded_and_named(self):
        # The new name was the old one and 19 bytes more: "File name too long" from 237 bytes on.
        path = os.path.join(self.dir, "r" * 251 + ".gif")
        done = run("--record", path)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, f"kestrel4-headless: recording saved as {path}\n")
        self.assertEqual(len(frames(path)), 3)
        self.assertEqual(os.listdir(self.dir), [os.path.basename(path)])

    def test_a_file_size_limit_fails_the_recording_and_leaves_the_old_file(self):
        # SIGXFSZ, in its default disposition, ended the program (exit 153) with the new file left.
        path = os.path.join(self.dir, "run.gif")
        with open(path, "w") as f:
            f.write("the file from before")

        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))

        done = run("--record", path, preexec_fn=limited)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, f"kestrel4-headless: cannot write the recording '{path}': File too large\n")
        with open(path) as f:
            self.assertEqual(f.read(), "the file from before")
        self.assertEqual(os.listdir(self.dir), ["run.gif"])

    def test_an_existing_file_is_replaced_not_written_through(self):
        # A link at the path: a writer that opened the path would fill the file it points to.
        victim = os.path.join(self.dir, "victim")
        with open(victim, "w") as f:
            f.write("keep me")
        path = os.path.join(self.dir, "run.gif")
        os.symlink(victim, path)
        done = run("--record", path)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(victim) as f:
            self.assertEqual(f.read(), "keep me")
        self.assertFalse(os.path.islink(path))
        self.assertEqual(len(frames(path)), 3)
        self.assertEqual(sorted(os.listdir(self.dir)), ["run.gif", "victim"])


if __name__ == "__main__":
    unittest.main()
