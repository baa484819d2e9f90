// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Reading GIF files with giflib for the tests.
#include "tests/gif_reading.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gif_reading {
namespace {

// Decodes a GIF held in memory with giflib and rebuilds each frame as the full picture a viewer
// would show. decode gives giflib a Reader and the callback readFromMemory, slurps the whole file,
// then draws the frames in order onto one canvas of palette indices that carries over from frame
// to frame. Departures from the expected form are reported as gtest failures. decodeFile loads a
// file's bytes and goes the same way.
struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t offset = 0;
};

int readFromMemory(GifFileType* file, GifByteType* into, int count) {
    auto& reader = *static_cast<Reader*>(file->UserData);
    // Clamped to what is left, so a read past the end comes back short: with 10 bytes, offset 8
    // and count 5, n is 2. giflib takes a short count as a read error.
    const std::size_t n = std::min(static_cast<std::size_t>(count), reader.bytes->size() - reader.offset);
    std::memcpy(into, reader.bytes->data() + reader.offset, n);
    reader.offset += n;
    return static_cast<int>(n);
}

bool isLoopBlock(const SavedImage& image) {
    // The name and its data are neighbouring blocks, so the loop looks at pairs; with fewer than
    // two blocks it does not run.
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& name = image.ExtensionBlocks[i];
        const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
        // The data is the sub-block id 1 and a 16-bit repeat count, where 0 means for ever; a
        // finite count does not match.
        if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
            std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 && data.Bytes[0] == 1 &&
            data.Bytes[1] == 0 && data.Bytes[2] == 0)
            return true;
    }
    return false;
}

}  // namespace

DecodedFile decode(const std::vector<std::uint8_t>& bytes) {
    Reader reader{&bytes};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, readFromMemory, &error);
    DecodedFile decoded;
    if (file == nullptr) {
        ADD_FAILURE() << "giflib cannot open the file: " << GifErrorString(error);
        return decoded;
    }
    if (DGifSlurp(file) != GIF_OK) ADD_FAILURE() << "giflib cannot read the file: " << GifErrorString(file->Error);
    decoded.width = file->SWidth;
    decoded.height = file->SHeight;
    if (file->SColorMap != nullptr)
        for (int i = 0; i < file->SColorMap->ColorCount; ++i) {
            const GifColorType c = file->SColorMap->Colors[i];
            decoded.colours.push_back(static_cast<std::uint32_t>(c.Red << 16 | c.Green << 8 | c.Blue));
        }
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(file->SWidth) * static_cast<std::size_t>(file->SHeight),
                                     0);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        // giflib attaches extension blocks to the image that follows them, so a loop block ahead
        // of the first frame is found there.
        if (i == 0) decoded.loops = isLoopBlock(image);
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(file, i, &control), GIF_OK) << "frame " << i;
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "frame " << i;
        EXPECT_EQ(image.ImageDesc.ColorMap, nullptr) << "frame " << i << " has a colour table of its own";
        const GifImageDesc& d = image.ImageDesc;
        EXPECT_TRUE(d.Left >= 0 && d.Top >= 0 && d.Width > 0 && d.Height > 0 && d.Left + d.Width <= file->SWidth &&
                    d.Top + d.Height <= file->SHeight)
            << "frame " << i;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifByteType index = image.RasterBits[y * d.Width + x];
                // A transparent pixel keeps what earlier frames drew. Without transparency
                // TransparentColor is -1, which no index equals.
                if (index == control.TransparentColor) continue;
                // On a screen 10 wide, a frame at left 2, top 1 puts its pixel x 3, y 0 at 10 + 2
                // + 3 = 15.
                canvas[static_cast<std::size_t>((d.Top + y) * file->SWidth + d.Left + x)] = index;
            }
        // The canvas is copied, so later frames do not alter this one.
        decoded.frames.push_back({canvas, control.DelayTime});
    }
    DGifCloseFile(file, &error);
    return decoded;
}

DecodedFile decodeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return decode(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}));
}

}  // namespace gif_reading
