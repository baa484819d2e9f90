// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Where a call stands in the program's source, for the error reports. The project's own form of
// std::source_location: emscripten's libc++ lacks the standard one, and these builtins serve g++
// and clang alike.
#pragma once

namespace runtime {

struct SourceLocation {
    const char* fileName = "";
    unsigned line = 0;

    // As a default argument, the builtins take the file and line of the call that uses it.
    static constexpr SourceLocation current(const char* fileName = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return {fileName, line};
    }
};

}  // namespace runtime
