// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The PNG writer, on Debian's libpng.
#include "platform/desktop/png_file.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/desktop/output_file.h"

namespace pngfile {
namespace {

// Where the encoder's bytes go, and why the first write failed (an errno), so that the failure
// names its cause ("No space left on device") and not only the encoder's.
struct Sink {
    int descriptor = -1;
    int writeError = 0;
};

void writeToSink(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    while (length > 0) {
        const ssize_t written = ::write(sink->descriptor, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            sink->writeError = written < 0 ? errno : EIO;
            png_error(png, "write");
        }
        data += written;
        length -= static_cast<png_size_t>(written);
    }
}

void flushSink(png_structp) {}  // every write goes straight to the descriptor

// libpng's own handlers print to standard error; the caller reports the failure once, itself.
[[noreturn]] void failQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// libpng reports failures by longjmp: everything that must be released, and the sink that the
// callbacks change, lives outside this frame.
bool encode(Sink& sink, const std::vector<std::uint8_t>& rgb, int width, int height, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = sink.writeError != 0 ? std::strerror(sink.writeError) : "the PNG encoder failed";
        return false;
    }
    png_set_write_fn(png, &sink, writeToSink, flushSink);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePicture(int descriptor, const std::uint8_t* pixels, int width, int height,
                  const std::array<std::uint32_t, 16>& palette, std::string& error) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++i) {
        const std::uint32_t colour = palette[pixels[i] & 15];
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                               static_cast<std::uint8_t>(colour)});
    }
    Sink sink{descriptor};
    return encode(sink, rgb, width, height, error);
}

bool replacePicture(const std::string& path, const std::uint8_t* pixels, int width, int height,
                    const std::array<std::uint32_t, 16>& palette, std::string& error) {
    desktop::OutputFile file = desktop::OutputFile::replacing(path);
    if (file.isOpen() && writePicture(file.descriptor(), pixels, width, height, palette, error) && file.keep())
        return true;
    if (file.error() != 0) error = std::strerror(file.error());
    return false;
}

}  // namespace pngfile
