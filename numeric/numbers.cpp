// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The checked division; the other operations are inline in the header.
#include "numeric/numbers.h"

#include <cmath>

#include "runtime/run_end.h"

namespace numeric {

Number divide(Number a, Number b, runtime::SourceLocation where) {
    // 0 / 0 is invalid (error 6, below); any other finite dividend over zero is error 11.
    if (b == 0 && a != 0 && std::isfinite(a)) runtime::raiseRunTimeError(runtime::divisionByZero, where);
    return checked(a / b, where);
}

}  // namespace numeric
