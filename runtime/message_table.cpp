// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The message table as one block of bytes: the marker, then each entry as its number (low byte
// first) and its text closed by a zero byte, then the number FFFF.
#include "runtime/message_table.h"

#include <array>
#include <string>

namespace runtime {
namespace {

struct Entry {
    std::uint16_t number;
    std::string_view text;
};

constexpr std::string_view marker = "<<FMSG>>";
constexpr std::uint16_t endOfTable = 0xFFFF;
constexpr std::uint16_t unprintableError = 0x10FF;

constexpr std::array entries{
    Entry{0x1005, "Illegal function call"},
    Entry{0x1006, "Overflow"},
    Entry{0x100B, "Division by zero"},
    Entry{0x100E, "Out of string space"},
    Entry{0x1010, "String formula too complex"},
    Entry{unprintableError, "Unprintable error"},
    Entry{0x8007, "Hit any key to return to system"},
    Entry{0x8008, " in "},
    Entry{0x800B, "module "},
    Entry{0x800C, " at address "},
    Entry{0x9007, "Out of stack space"},
    Entry{0x9800, "Requires DOS 2.10 or later"},
    Entry{0x9802, "Out of memory"},
};

std::string buildTable() {
    std::string table(marker);
    for (const Entry& entry : entries) {
        table += static_cast<char>(entry.number & 0xFF);
        table += static_cast<char>(entry.number >> 8);
        table += entry.text;
        table += '\0';
    }
    table += static_cast<char>(endOfTable & 0xFF);
    table += static_cast<char>(endOfTable >> 8);
    return table;
}

const std::string& messageTable() {
    static const std::string table = buildTable();
    return table;
}

// Scans past the marker for `entry`; an empty result means the number has no entry.
std::string_view scanFor(std::uint16_t entry) {
    const std::string_view table = messageTable();
    std::size_t at = marker.size();
    for (;;) {
        const auto number = static_cast<std::uint16_t>(static_cast<unsigned char>(table[at]) |
                                                       static_cast<unsigned char>(table[at + 1]) << 8);
        if (number == endOfTable) return {};
        const std::size_t textStart = at + 2;
        const std::size_t textEnd = table.find('\0', textStart);
        if (number == entry) return table.substr(textStart, textEnd - textStart);
        at = textEnd + 1;
    }
}

}  // namespace

std::string_view lookupMessage(std::uint16_t entry) {
    const std::string_view text = scanFor(entry);
    return text.empty() ? scanFor(unprintableError) : text;
}

}  // namespace runtime
