// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// GIF89a for 16 colours: the blocks in the order a decoder reads them, and the LZW coder.
#include "platform/recording/gif_file.h"

#include <cstring>
#include <memory>

namespace gif {
namespace {

constexpr int colourBits = 4;  // 16 colours: also LZW's minimum code size
constexpr int clearCode = 1 << colourBits;
constexpr int endCode = clearCode + 1;
constexpr int firstFreeCode = clearCode + 2;
constexpr int codeLimit = 4096;  // codes are at most 12 bits
constexpr int widestCode = 12;

void appendWord(Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void appendText(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

// Codes packed from the least significant bit up, cut into sub-blocks as they fill.
class CodeWriter {
public:
    explicit CodeWriter(Bytes& out) : out_(out) {}

    void put(int code, int width) {
        bits_ |= static_cast<std::uint32_t>(code) << bitCount_;
        bitCount_ += width;
        while (bitCount_ >= 8) {
            putByte(static_cast<std::uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
    }

    void finish() {
        if (bitCount_ > 0) putByte(static_cast<std::uint8_t>(bits_ & 0xFF));
        if (blockLength_ > 0) flushBlock();
        out_.push_back(0);  // the terminator: a sub-block of no bytes
    }

private:
    void putByte(std::uint8_t byte) {
        block_[blockLength_++] = byte;
        if (blockLength_ == block_.size()) flushBlock();
    }

    void flushBlock() {
        out_.push_back(static_cast<std::uint8_t>(blockLength_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(blockLength_));
        blockLength_ = 0;
    }

    Bytes& out_;
    std::uint32_t bits_ = 0;  // at most 7 bits waiting plus one code of 12
    int bitCount_ = 0;
    std::array<std::uint8_t, 255> block_{};
    std::size_t blockLength_ = 0;  // 0..254 between calls
};

// The string table as a tree: child[code][index] is the code of that string followed by the index,
// or 0 for none (0 is never a child: the first 16 codes are the single indices).
class StringTable {
public:
    StringTable() : child_(std::make_unique<std::array<std::uint16_t, clearCode>[]>(codeLimit)) { reset(); }

    void reset() {
        std::memset(child_.get(), 0, sizeof(child_[0]) * static_cast<std::size_t>(codeLimit));
        next_ = firstFreeCode;
        width_ = colourBits + 1;
    }

    int find(int prefix, std::uint8_t index) const { return child_[static_cast<std::size_t>(prefix)][index]; }
    bool full() const { return next_ == codeLimit; }
    int width() const { return width_; }

    // The decoder learns each string one code later than the encoder and widens its codes when its
    // next free code no longer fits: widening as each code is added keeps the two in step.
    void add(int prefix, std::uint8_t index) {
        child_[static_cast<std::size_t>(prefix)][index] = static_cast<std::uint16_t>(next_);
        widenFor(next_);
        ++next_;
    }
    // At the end the decoder still adds the string it is owed, and may widen for it.
    void widenForTheDecodersLastString() {
        if (!full()) widenFor(next_);
    }

private:
    void widenFor(int code) {
        if (code == (1 << width_) && width_ < widestCode) ++width_;
    }

    std::unique_ptr<std::array<std::uint16_t, clearCode>[]> child_;
    int next_ = firstFreeCode;    // firstFreeCode..codeLimit
    int width_ = colourBits + 1;  // 5..12 bits
};

}  // namespace

void appendHeader(Bytes& out, int width, int height, const std::array<std::uint32_t, 16>& palette) {
    appendText(out, "GIF89a");
    appendWord(out, width);
    appendWord(out, height);
    // A global table of 2^(3+1) colours, 8 bits a channel (the field says 3 + 1 bits: the first
    // byte's bits 6..4), background index 0, square pixels.
    out.push_back(static_cast<std::uint8_t>(0x80 | (3 << 4) | (colourBits - 1)));
    out.push_back(0);
    out.push_back(0);
    for (const std::uint32_t colour : palette) {
        out.push_back(static_cast<std::uint8_t>(colour >> 16));
        out.push_back(static_cast<std::uint8_t>(colour >> 8));
        out.push_back(static_cast<std::uint8_t>(colour));
    }
    // The application extension that browsers and viewers read as "loop for ever".
    out.push_back(0x21);
    out.push_back(0xFF);
    out.push_back(11);
    appendText(out, "NETSCAPE2.0");
    out.push_back(3);
    out.push_back(1);
    appendWord(out, 0);
    out.push_back(0);
}

void appendFrame(Bytes& out, const Rectangle& where, const std::uint8_t* indices, int delayCentiseconds,
                 std::optional<std::uint8_t> transparent) {
    // Graphic control: disposal 1 (leave the frame in place), the transparent index if any.
    out.push_back(0x21);
    out.push_back(0xF9);
    out.push_back(4);
    out.push_back(static_cast<std::uint8_t>((1 << 2) | (transparent ? 1 : 0)));
    appendWord(out, delayCentiseconds);
    out.push_back(transparent.value_or(0));
    out.push_back(0);
    // The image descriptor: no local colour table, not interlaced.
    out.push_back(0x2C);
    appendWord(out, where.left);
    appendWord(out, where.top);
    appendWord(out, where.width);
    appendWord(out, where.height);
    out.push_back(0);
    appendImageData(out, indices, static_cast<std::size_t>(where.width) * static_cast<std::size_t>(where.height));
}

void appendTrailer(Bytes& out) { out.push_back(0x3B); }

void appendImageData(Bytes& out, const std::uint8_t* indices, std::size_t count) {
    out.push_back(colourBits);
    CodeWriter codes(out);
    StringTable table;
    codes.put(clearCode, table.width());
    if (count > 0) {
        int prefix = indices[0] & 0x0F;
        for (std::size_t i = 1; i < count; ++i) {
            const auto index = static_cast<std::uint8_t>(indices[i] & 0x0F);
            const int longer = table.find(prefix, index);
            if (longer != 0) {
                prefix = longer;
                continue;
            }
            codes.put(prefix, table.width());
            if (table.full()) {
                codes.put(clearCode, table.width());
                table.reset();
            } else {
                table.add(prefix, index);
            }
            prefix = index;
        }
        codes.put(prefix, table.width());
        table.widenForTheDecodersLastString();
    }
    codes.put(endCode, table.width());
    codes.finish();
}

}  // namespace gif
