// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The host as Linux gives it: a system that passes the start-up's version checks, and memory
// enough for any data area.
#include <limits>

#include "platform/platform.h"

namespace platform {

// The checks guard against an old DOS, and Linux has no DOS version to compare: it passes. The
// kernel's release is no such version ("2.6" under setarch --uname-2.6, a custom kernel's name
// that is no number at all), and taken as one it stopped runs that had nothing wrong.
HostVersion hostVersion() { return {2, 10}; }  // the first version that both checks accept

std::size_t memoryForDataArea() { return std::numeric_limits<std::size_t>::max(); }

}  // namespace platform
