// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Windows' UTF-16 text and the program's UTF-8, both ways, for names, arguments and titles.
// Windows only.
#pragma once

#include <string>
#include <string_view>

namespace desktop {

std::wstring utf16Of(std::string_view text);
std::string utf8Of(std::wstring_view text);

}  // namespace desktop
