// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The screen state of the run and the services that set its mode, clear it and choose colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "runtime/source_location.h"

namespace screen {

inline constexpr int width = platform::surfaceWidth;
inline constexpr int height = platform::surfaceHeight;
inline constexpr int cellWidth = 8;
inline constexpr int cellHeight = 16;
inline constexpr int textColumns = 80;
inline constexpr int textRows = 30;
inline constexpr std::uint8_t textMode = 0;
inline constexpr std::uint8_t graphicsMode = 12;  // 640×480, 16 colours

struct PixelPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

inline constexpr PixelPoint centrePoint{320, 240};

struct Screen {
    std::uint8_t mode = textMode;
    std::array<std::uint8_t, width * height> pixels{};  // colour indices 0..15, row by row
    std::uint8_t currentColor = 15;                     // 0..15
    std::uint8_t backgroundColor = 0;                   // 0..15
    PixelPoint lastPoint = centrePoint;
    std::uint8_t cursorRow = 1;     // 1..30
    std::uint8_t cursorColumn = 1;  // 1..81; 81: the row is full
    std::uint8_t textWindowTop = 1;
    std::uint8_t textWindowBottom = 29;
    std::uint8_t outputColumn = 1;  // redirected standard output's column
    bool pictureChanged = false;    // pixels written since the last key poll

    std::uint8_t& pixel(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    std::uint8_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The one screen of the run.
Screen& runScreen();

void setGraphicsMode(Screen& screen, int mode, runtime::SourceLocation where = runtime::SourceLocation::current());
// `option`: absent, 0 or 1 clear everything; 2 clears the text window.
void clearScreen(Screen& screen, std::optional<int> option = std::nullopt,
                 runtime::SourceLocation where = runtime::SourceLocation::current());
// `background` must be absent in mode 12.
void setColor(Screen& screen, int color, std::optional<int> background = std::nullopt,
              runtime::SourceLocation where = runtime::SourceLocation::current());

}  // namespace screen
