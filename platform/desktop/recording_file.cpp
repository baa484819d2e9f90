// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Writing a recording through its own descriptor, never reopened by name.
#include "platform/desktop/recording_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/desktop/printable.h"

namespace desktop {

RecordingFile::RecordingFile(const std::string& path) : file_(OutputFile::replacing(path)) {}

bool RecordingFile::append(const std::uint8_t* bytes, std::size_t count) {
    if (!file_.isOpen() || error_ != 0) return false;
    while (count > 0) {
        const ssize_t written = ::write(file_.descriptor(), bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : ENOSPC;  // a regular file that takes nothing is full
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool RecordingFile::keep() { return error_ == 0 && file_.isOpen() && file_.keep(); }

std::string RecordingFile::problem() const {
    const int error = error_ != 0 ? error_ : file_.error();
    return "cannot write the recording " + quoted(file_.path()) + ": " + std::strerror(error);
}

}  // namespace desktop
