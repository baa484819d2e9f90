// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// What an output file may replace, and its failures in words: the same on every system, each of
// which looks at the path in its own way (output_file.cpp, output_file_win32.cpp).
#include "platform/desktop/output_file.h"

#include <cerrno>
#include <cstring>

namespace desktop {

Refusal refusalToReplace(const EntryAtPath& entry) {
    if (entry.kind == EntryKind::directory) return Refusal::directory;
    if (entry.kind == EntryKind::other) return Refusal::notRegularFile;
    if (entry.keptForItsOwner) return Refusal::anotherUsersFile;
    return Refusal::none;
}

std::string OutputFile::reason() const {
    switch (refusal_) {
    case Refusal::none: break;
    case Refusal::directory: return std::strerror(EISDIR);
    case Refusal::notRegularFile: return "not a regular file, and only a regular file is replaced";
    case Refusal::anotherUsersFile: return "another user's file, in a folder that keeps it for them";
    }
    return std::strerror(error_);
}

}  // namespace desktop
