#!/usr/bin/python3
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

"""An animated GIF as Pillow (an independent decoder) composes it, for the page's tests: one JSON
object with the colour table (0xRRGGBB numbers), the loop count, and each composed frame as its
delay in ms and the SHA-256 of its 640x480 colour indices; a colour outside the table fails.

usage: gif_frames.py FILE.gif
"""
import hashlib
import json
import sys

from PIL import Image


def main(path):
    with Image.open(path) as gif:
        colours = gif.palette.palette
        table = [int.from_bytes(colours[i:i + 3], "big") for i in range(0, len(colours), 3)]
        index_of = {colour: index for index, colour in enumerate(table)}
        frames = []
        for number in range(gif.n_frames):
            gif.seek(number)
            rgb = gif.convert("RGB").tobytes()
            indices = bytes(index_of[int.from_bytes(rgb[i:i + 3], "big")] for i in range(0, len(rgb), 3))
            frames.append({"delay": gif.info["duration"], "indices": hashlib.sha256(indices).hexdigest(),
                           "size": list(gif.size)})
        print(json.dumps({"palette": table, "loop": gif.info.get("loop"), "frames": frames}))


if __name__ == "__main__":
    main(sys.argv[1])
