// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The numeric environment's one start-up setting, NO87.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace numeric {

// The text that start-up writes for the first entry spelled exactly "NO87=": its value from the
// first non-blank character on, trailing blanks kept; nothing for an empty or all-blank value.
std::optional<std::string> no87Text(const std::vector<std::string>& environmentEntries);

}  // namespace numeric
