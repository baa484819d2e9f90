// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Build-time generator: turns Debian's unifont (a .hex file) into the 8×16 glyph table of the
// character codes 0..255, each code taken through the PC character set (code page 437).
// Usage: make_font <unifont.hex> <output.cpp>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "platform/code_page_437.h"

namespace {

using Glyph = std::array<std::uint8_t, 16>;  // one byte per pixel row, bit 7 the leftmost pixel

// Shown blank whatever the font has for them: NUL, the space and the no-break space.
constexpr bool isBlankCode(int code) { return code == 0 || code == 32 || code == 255; }

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "make_font: " << message << '\n';
    std::exit(1);
}

std::optional<unsigned> hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return std::nullopt;
}

unsigned hexByte(const std::string& digits, std::size_t at, const std::string& context) {
    const auto high = hexDigit(digits[at]);
    const auto low = hexDigit(digits[at + 1]);
    if (!high || !low) fail("bad hexadecimal digit in " + context);
    return *high << 4 | *low;
}

// A 16-wide glyph is halved by OR-ing each pair of neighbouring pixel columns, so that every
// stroke keeps at least one pixel; an 8-wide glyph is taken as it is.
Glyph glyphFromHex(const std::string& digits, const std::string& context) {
    Glyph glyph{};
    if (digits.size() == 32) {
        for (std::size_t row = 0; row < glyph.size(); ++row)
            glyph[row] = static_cast<std::uint8_t>(hexByte(digits, 2 * row, context));
        return glyph;
    }
    if (digits.size() != 64) fail("neither 8 nor 16 pixels wide: " + context);
    for (std::size_t row = 0; row < glyph.size(); ++row) {
        const unsigned wide = hexByte(digits, 4 * row, context) << 8 | hexByte(digits, 4 * row + 2, context);
        unsigned narrow = 0;
        for (unsigned pair = 0; pair < 8; ++pair)
            if (wide >> (2 * pair) & 3u) narrow |= 1u << pair;
        glyph[row] = static_cast<std::uint8_t>(narrow);
    }
    return glyph;
}

// The character a font line is for ("263A:..."), or nothing for a line that is not a glyph.
std::optional<char32_t> characterOf(const std::string& line, std::size_t colon) {
    if (colon == 0 || colon > 6) return std::nullopt;
    char32_t character = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto digit = hexDigit(line[i]);
        if (!digit) return std::nullopt;
        character = character << 4 | *digit;
    }
    return character;
}

// The glyphs of the characters that the PC codes show, read from the font file.
std::map<char32_t, Glyph> readFont(const std::string& path) {
    std::ifstream font(path);
    if (!font)
        fail("cannot read the font file " + path + "; install Debian's unifont package (apt-get install unifont)");
    const std::set<char32_t> wanted(platform::codePage437.begin(), platform::codePage437.end());

    std::map<char32_t, Glyph> glyphs;
    std::string line;
    for (int lineNumber = 1; std::getline(font, line); ++lineNumber) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::optional<char32_t> character = characterOf(line, colon);
        if (!character || !wanted.contains(*character)) continue;
        std::string digits = line.substr(colon + 1);
        if (!digits.empty() && digits.back() == '\r') digits.pop_back();
        glyphs[*character] = glyphFromHex(digits, path + " line " + std::to_string(lineNumber));
    }
    return glyphs;
}

std::string hexName(char32_t character) {
    std::ostringstream name;
    name << "U+" << std::uppercase << std::hex << std::setw(4) << std::setfill('0') << static_cast<unsigned>(character);
    return name.str();
}

std::array<Glyph, 256> buildTable(const std::map<char32_t, Glyph>& font) {
    std::array<Glyph, 256> table{};
    for (int code = 0; code < 256; ++code) {
        if (isBlankCode(code)) continue;
        const char32_t character = platform::codePage437[static_cast<std::size_t>(code)];
        const auto found = font.find(character);
        if (found == font.end())
            fail("the font has no glyph for " + hexName(character) + " (code " + std::to_string(code) + ")");
        table[static_cast<std::size_t>(code)] = found->second;
    }
    return table;
}

std::string sourceText(const std::array<Glyph, 256>& table) {
    std::ostringstream out;
    out << "// Generated at build time by tools/make_font from Debian's unifont; not to be edited.\n"
           "#include \"screen/font.h\"\n\n"
           "namespace screen {\n\n"
           "const std::array<Glyph, 256> glyphs{{\n";
    out << std::hex << std::uppercase << std::setfill('0');
    for (std::size_t code = 0; code < table.size(); ++code) {
        out << "    {{";
        for (std::size_t row = 0; row < table[code].size(); ++row)
            out << (row ? ", " : "") << "0x" << std::setw(2) << static_cast<unsigned>(table[code][row]);
        out << "}},  // " << std::dec << code << ' ' << hexName(platform::codePage437[code]) << std::hex << '\n';
    }
    out << "}};\n\n}  // namespace screen\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: make_font <unifont.hex> <output.cpp>");
    const std::string text = sourceText(buildTable(readFont(argv[1])));
    // Written only once everything is known to be sound, so a failed run leaves no half file.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) fail(std::string("cannot write ") + argv[2]);
    return 0;
}
