// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

#include "screen/shown_text.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "screen/font.h"
#include "screen/screen.h"

namespace screen {
namespace {

// The character a cell shows, ' ' for a blank one, nothing for anything else.
std::optional<char> cellCharacter(std::span<const std::uint8_t> pixels, int row, int column) {
    Glyph lit{};
    std::uint8_t colour = 0;
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < cellWidth; ++x) {
            const std::uint8_t pixel =
                pixels[static_cast<std::size_t>((row * cellHeight + y) * width + column * cellWidth + x)];
            // Colour 0 is the background, so its bit stays clear in the glyph being rebuilt.
            if (pixel == 0) continue;
            if (colour != 0 && pixel != colour) return std::nullopt;
            colour = pixel;
            // Bit 7 is the leftmost pixel: x = 0 sets 0x80 and x = 7 sets 0x01.
            lit[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
        }
    }
    if (colour == 0) return ' ';
    // The search starts after the space, since blank cells are answered above; if two glyphs were
    // alike, the lower code would win.
    for (int code = '!'; code <= '~'; ++code)
        if (glyphs[static_cast<std::size_t>(code)] == lit) return static_cast<char>(code);
    return std::nullopt;
}

// Counts letters anywhere in the piece, so "A1B" passes and "X9" does not. The cast keeps negative
// char values away from isalpha, which is undefined for them.
bool isWord(const std::string& text) {
    return std::count_if(text.begin(), text.end(),
                         [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) >= 2;
}

// Appends `piece`, trimmed, to `line` when it is a word.
void keepWord(std::string& line, std::string& piece) {
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    if (isWord(piece)) line += (line.empty() ? "" : " ") + piece;
    // Cleared even when rejected, so that the next piece starts empty.
    piece.clear();
}

std::string rowText(std::span<const std::uint8_t> pixels, int row) {
    std::string line, piece;
    for (int column = 0; column < textColumns; ++column) {
        const std::optional<char> character = cellCharacter(pixels, row, column);
        // A single space stays inside a piece, while a second one ends it: "GO  ON" gives the
        // pieces "GO" and "ON", joined again as "GO ON".
        const bool secondSpace = character == ' ' && (piece.empty() || piece.back() == ' ');
        if (!character || secondSpace) {
            keepWord(line, piece);
        } else {
            piece.push_back(*character);
        }
    }
    // A piece that runs to the last column has met nothing to end it.
    keepWord(line, piece);
    return line;
}

}  // namespace

std::string shownText(std::span<const std::uint8_t> pixels) {
    std::string text;
    // cellCharacter indexes without a check of its own, so only a full-sized picture goes further.
    if (pixels.size() != static_cast<std::size_t>(width) * height) return text;
    for (int row = 0; row < textRows; ++row) {
        const std::string line = rowText(pixels, row);
        if (line.empty()) continue;
        if (!text.empty()) text.push_back('\n');
        text += line;
    }
    return text;
}

}  // namespace screen
