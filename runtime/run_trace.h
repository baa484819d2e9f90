// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// An optional record of what a run did, in order: procedure entries, lines drawn, key polls.
// Off (null) in a normal run; tests and benchmarks switch it on to read a run's figures.
#pragma once

#include <cstdint>
#include <vector>

namespace runtime {

struct TraceEvent {
    enum class Kind : std::uint8_t { procedureEntered, lineDrawn, keyPolled };
    Kind kind;
    std::uint8_t color = 0;                       // lineDrawn: 0..15
    std::int16_t depth = 0;                       // procedureEntered: the depth of the new invocation, from 1
    std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // lineDrawn: converted end points, before clipping
};

using RunTrace = std::vector<TraceEvent>;

// The trace being written, or null.
inline RunTrace* runTrace = nullptr;

}  // namespace runtime
