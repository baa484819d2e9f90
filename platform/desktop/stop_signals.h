// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The POSIX signals that ask for the end of a run in order, listed once (Windows has none of
// SIGHUP's kind: its console sends Ctrl+C, Ctrl+Break and the close to a handler instead).
#pragma once

#include <array>
#include <csignal>

namespace desktop {

inline constexpr std::array<int, 3> stopSignals{SIGINT, SIGTERM, SIGHUP};

}  // namespace desktop
