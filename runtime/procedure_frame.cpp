// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The procedure frame's trace record.
#include "runtime/procedure_frame.h"

namespace runtime {

void traceProcedureEntry(int depth) {
    runTrace->push_back({.kind = TraceEvent::Kind::procedureEntered, .depth = static_cast<std::int16_t>(depth)});
}

}  // namespace runtime
