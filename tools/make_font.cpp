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

namespace {

using Glyph = std::array<std::uint8_t, 16>;  // one byte per pixel row, bit 7 the leftmost pixel

// The Unicode character that each PC code shows; codes 1..31 and 127 are the PC's pictures, not
// control characters.
constexpr std::array<char32_t, 256> codePage437{
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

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
    const std::set<char32_t> wanted(codePage437.begin(), codePage437.end());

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
        const char32_t character = codePage437[static_cast<std::size_t>(code)];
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
        out << "}},  // " << std::dec << code << ' ' << hexName(codePage437[code]) << std::hex << '\n';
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
