// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Writing a recording through its own descriptor, never reopened by name.
#include "platform/desktop/recording_file.h"

#include <cstring>

#include "platform/desktop/printable.h"

namespace desktop {

RecordingFile::RecordingFile(const std::string& path) : file_(OutputFile::replacing(path)) {}

bool RecordingFile::append(const std::uint8_t* bytes, std::size_t count) {
    if (!file_.isOpen() || error_ != 0) return false;
    error_ = file_.write(bytes, count);
    return error_ == 0;
}

bool RecordingFile::keep() { return error_ == 0 && file_.isOpen() && file_.keep(); }

std::string RecordingFile::problem() const {
    const std::string reason = error_ != 0 ? std::strerror(error_) : file_.reason();
    return "cannot write the recording " + quoted(file_.path()) + ": " + reason;
}

std::string RecordingFile::savedNote() const { return "recording saved as " + printable(file_.path()); }

}  // namespace desktop
