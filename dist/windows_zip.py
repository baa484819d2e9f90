#!/usr/bin/env python3
# Copyright (C) 2026 The KESTREL4 developers
# SPDX-License-Identifier: GPL-2.0-or-later

"""Makes the Windows release's zip from the files named, the same bytes every time: the entries
in the order given under one folder, each stamped with SOURCE_DATE_EPOCH, with fixed modes and
no extra fields.

Usage: SOURCE_DATE_EPOCH=N windows_zip.py OUT.zip FOLDER NAME=PATH..."""
import os
import sys
import time
import zipfile


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: windows_zip.py OUT.zip FOLDER NAME=PATH...")
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    # A zip's times are local and start in 1980; the release's are UTC.
    stamp = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
    out, folder = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(out + ".part", "w") as archive:
        for member in sys.argv[3:]:
            name, _, path = member.partition("=")
            entry = zipfile.ZipInfo(f"{folder}/{name}", date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix, so that the mode below is read
            entry.external_attr = (0o100755 if name.endswith(".exe") else 0o100644) << 16
            with open(path, "rb") as file:
                archive.writestr(entry, file.read(), compresslevel=9)
    os.replace(out + ".part", out)


main()
