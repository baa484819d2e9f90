// The PNG writer, on Debian's libpng.
#include "platform/desktop/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pngfile {
namespace {

std::FILE* openForWriting(const std::string& path, std::string& error) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (!file) {
        error = std::strerror(errno);
        ::close(descriptor);
    }
    return file;
}

// libpng reports failures by longjmp: everything that must be released lives outside this frame.
bool encode(std::FILE* file, const std::vector<std::uint8_t>& rgb, int width, int height, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "the PNG encoder failed";
        return false;
    }
    png_init_io(png, file);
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

bool writePicture(const std::string& path, const std::uint8_t* pixels, int width, int height,
                  const std::array<std::uint32_t, 16>& palette, std::string& error) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++i) {
        const std::uint32_t colour = palette[pixels[i] & 15];
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                               static_cast<std::uint8_t>(colour)});
    }
    std::FILE* file = openForWriting(path, error);
    if (!file) return false;
    const bool encoded = encode(file, rgb, width, height, error);
    const bool closed = std::fclose(file) == 0;
    if (encoded && !closed) error = std::strerror(errno);
    if (!encoded || !closed) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

}  // namespace pngfile
