#!/usr/bin/env python3
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

"""Puts PNG icons into one .ico file, each kept as PNG (Windows Vista and later read those).

Run as: make_ico.py OUT.ico ICON.png...  The sizes come from each PNG's own header."""
import struct
import sys


def png_size(data, path):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"make_ico.py: {path} is no PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if not (1 <= width <= 256 and 1 <= height <= 256):
        sys.exit(f"make_ico.py: {path} is {width}x{height}; an icon is 256x256 at most")
    return width, height


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: make_ico.py OUT.ico ICON.png...")
    images = []
    for path in sys.argv[2:]:
        with open(path, "rb") as file:
            data = file.read()
        images.append((png_size(data, path), data))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, bodies = b"", b""
    for (width, height), data in images:
        # 0 stands for 256 in the directory's one-byte sizes.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    with open(sys.argv[1], "wb") as file:
        file.write(header + entries + bodies)


main()
