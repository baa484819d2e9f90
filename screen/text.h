// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Text in the 8×16 cells of the graphics screen: the cursor and printing.
#pragma once

#include <optional>

#include "runtime/source_location.h"
#include "screen/screen.h"
#include "screen/strings.h"

namespace screen {

// What printText does after the string: nothing, a line end, or a move to the next print zone.
enum class TextEnding : std::uint8_t { none, lineEnd, nextZone };

// Moves the text cursor; an omitted row or column keeps its value. The cursor-shape arguments
// are checked (visibility 0 or 1, scan lines 0..31, no last line without a first) and have no
// visible effect. Any bad argument: error 5, the cursor stays.
void locateCursor(Screen& screen, std::optional<int> row, std::optional<int> column,
                  std::optional<int> cursorVisible = std::nullopt, std::optional<int> firstScanLine = std::nullopt,
                  std::optional<int> lastScanLine = std::nullopt,
                  runtime::SourceLocation where = runtime::SourceLocation::current());

// Prints `text` at the cursor in the current colour (or to standard output when it is
// redirected), acting on control codes; releases `text` if it is a temporary.
void printText(Screen& screen, const StringValue& text, TextEnding ending);

}  // namespace screen
