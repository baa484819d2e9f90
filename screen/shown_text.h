// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The words that a picture's text cells show, read back from its pixels through the glyphs: the
// page's text alternative for its canvas, which names the prompt on the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace screen {

// Each row's words, rows joined by line feeds. A cell shows a printable ASCII character when its
// pixels are that glyph in one colour on colour 0, and a space when all are colour 0; words are
// kept where two or more letters stand with single spaces between them, so that a stray cell of
// a figure that looks like a glyph is no word.
std::string shownText(std::span<const std::uint8_t> pixels);

}  // namespace screen
