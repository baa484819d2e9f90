// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The NO87 start-up setting: found by its exact upper-case name, printed when it has a value.
#include "numeric/environment.h"

#include <string_view>

namespace numeric {

std::optional<std::string> no87Text(const std::vector<std::string>& environmentEntries) {
    constexpr std::string_view name = "NO87=";
    for (const std::string& entry : environmentEntries) {
        if (!std::string_view(entry).starts_with(name)) continue;
        // Only the first such entry counts; blanks are the space character alone.
        const std::size_t valueStart = entry.find_first_not_of(' ', name.size());
        if (valueStart == std::string::npos) return std::nullopt;
        return entry.substr(valueStart);
    }
    return std::nullopt;
}

}  // namespace numeric
