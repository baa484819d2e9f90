// Sampling, decoding and comparing pictures for the window tests.
#include "tests/window/window_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace window_testing {
namespace {

std::optional<std::uint8_t> indexOf(std::uint32_t rgb) {
    static const std::map<std::uint32_t, std::uint8_t> indices = [] {
        std::map<std::uint32_t, std::uint8_t> table;
        for (std::uint8_t i = 0; i < 16; ++i) table.emplace(pcColour(i), i);
        return table;
    }();
    const auto found = indices.find(rgb);
    if (found == indices.end()) return std::nullopt;
    return found->second;
}

std::string hex(std::uint32_t rgb) {
    std::ostringstream text;
    text << std::hex << std::uppercase;
    text.width(6);
    text.fill('0');
    text << rgb;
    return text.str();
}

void writePixmap(const std::string& path, int width, int height, const auto& colourAt) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = colourAt(x, y);
            const char bytes[3] = {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb)};
            out.write(bytes, 3);
        }
}

void writePicture(const std::string& path, const Picture& picture) {
    writePixmap(path, pictureWidth, pictureHeight, [&](int x, int y) {
        const std::uint8_t index = picture[static_cast<std::size_t>(y * pictureWidth + x)];
        return index < 16 ? pcColour(index) : 0xFF00FFu;  // no colour of the 16: shown magenta
    });
}

// Where the image outside the picture is not black, if anywhere.
std::string letterboxProblem(const RgbImage& image, int left, int top, int scale) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool inside = x >= left && x < left + pictureWidth * scale && y >= top && y < top + pictureHeight * scale;
            const std::uint32_t rgb = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            if (!inside && rgb != 0)
                return "the letterbox at (" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + hex(rgb);
        }
    return {};
}

}  // namespace

std::uint32_t pcColour(std::uint8_t index) {
    const std::uint32_t intensity = (index & 8) ? 0x55 : 0;
    const std::uint32_t red = ((index & 4) ? 0xAA : 0) + intensity;
    const std::uint32_t green = index == 6 ? 0x55 : ((index & 2) ? 0xAA : 0) + intensity;
    const std::uint32_t blue = ((index & 1) ? 0xAA : 0) + intensity;
    return red << 16 | green << 8 | blue;
}

Sampled samplePicture(const RgbImage& image) {
    Sampled result;
    result.scale = std::min(image.width / pictureWidth, image.height / pictureHeight);
    if (result.scale < 1) {
        result.problem = "the image is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                         ", smaller than 640x480";
        return result;
    }
    const int left = (image.width - pictureWidth * result.scale) / 2;
    const int top = (image.height - pictureHeight * result.scale) / 2;
    result.problem = letterboxProblem(image, left, top, result.scale);
    result.picture.assign(static_cast<std::size_t>(pictureWidth * pictureHeight), notAColour);
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            const auto at = [&](int dx, int dy) {
                return image.pixels[static_cast<std::size_t>((top + y * result.scale + dy) * image.width + left +
                                                             x * result.scale + dx)];
            };
            const std::uint32_t rgb = at(0, 0);
            bool uniform = true;
            for (int dy = 0; dy < result.scale && uniform; ++dy)
                for (int dx = 0; dx < result.scale && uniform; ++dx) uniform = at(dx, dy) == rgb;
            const std::optional<std::uint8_t> index = indexOf(rgb);
            if (uniform && index) {
                result.picture[static_cast<std::size_t>(y * pictureWidth + x)] = *index;
            } else if (result.problem.empty()) {
                result.problem = "picture pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                                 (uniform ? "shows " + hex(rgb) + ", none of the 16 colours"
                                          : "is not one colour over its " + std::to_string(result.scale) + "x" +
                                                std::to_string(result.scale) + " block");
            }
        }
    return result;
}

std::optional<RgbImage> readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    RgbImage image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        image.pixels.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    return image;
}

::testing::AssertionResult picturesMatch(const Picture& expected, const Picture& actual, const std::string& name) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << name << ": " << actual.size() << " pixels, expected " << expected.size();
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i] && differing++ == 0) first = i;
    if (differing == 0) return ::testing::AssertionSuccess();
    writePicture(name + "-expected.ppm", expected);
    writePicture(name + "-actual.ppm", actual);
    writePixmap(name + "-diff.ppm", pictureWidth, pictureHeight, [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y * pictureWidth + x);
        return expected[i] != actual[i] ? 0xFF0000u : 0u;
    });
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, the first at ("
                                         << first % pictureWidth << ", " << first / pictureWidth << "): expected "
                                         << int{expected[first]} << ", shown " << int{actual[first]}
                                         << " (255: none of the 16); " << name << "-expected.ppm, -actual.ppm and "
                                         << "-diff.ppm written";
}

FitReference fitReference(int width, int height, const Picture& picture) {
    const bool wide = std::int64_t{width} * 3 >= std::int64_t{height} * 4;
    const int areaWidth = wide ? height * 4 / 3 : width;
    const int areaHeight = wide ? height : width * 3 / 4;
    const int left = (width - areaWidth) / 2, top = (height - areaHeight) / 2;
    const int multiple = std::max((areaWidth + pictureWidth - 1) / pictureWidth, (areaHeight + pictureHeight - 1) / pictureHeight);
    FitReference reference{{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0)},
                           std::vector<bool>(static_cast<std::size_t>(width) * height, true)};
    // Along one axis: the two pixels of the multiple around a sample, as picture pixels, and the
    // weight of the second.
    struct Tap {
        int first, second;
        double weight;
    };
    const auto tap = [multiple](int at, int area, int pictureSide) {
        const int side = pictureSide * multiple;
        const double sample = (at + 0.5) * side / area - 0.5;
        const int before = static_cast<int>(std::floor(sample));
        const int first = std::clamp(before, 0, side - 1), second = std::clamp(before + 1, 0, side - 1);
        return Tap{first / multiple, second / multiple, sample - before};
    };
    for (int y = 0; y < areaHeight; ++y) {
        const Tap row = tap(y, areaHeight, pictureHeight);
        for (int x = 0; x < areaWidth; ++x) {
            const Tap column = tap(x, areaWidth, pictureWidth);
            const auto colourAt = [&](int px, int py) { return pcColour(picture[static_cast<std::size_t>(py * pictureWidth + px)]); };
            const std::uint32_t corners[4] = {colourAt(column.first, row.first), colourAt(column.second, row.first),
                                              colourAt(column.first, row.second), colourAt(column.second, row.second)};
            const double weights[4] = {(1 - column.weight) * (1 - row.weight), column.weight * (1 - row.weight),
                                       (1 - column.weight) * row.weight, column.weight * row.weight};
            std::uint32_t rgb = 0;
            bool exact = true;
            for (int corner = 0; corner < 4; ++corner) exact = exact && (weights[corner] == 0 || corners[corner] == corners[0]);
            for (int shift : {16, 8, 0}) {
                double level = 0;
                for (int corner = 0; corner < 4; ++corner) level += weights[corner] * ((corners[corner] >> shift) & 0xFF);
                rgb |= static_cast<std::uint32_t>(std::lround(level)) << shift;
            }
            const std::size_t at = static_cast<std::size_t>(top + y) * width + left + x;
            reference.image.pixels[at] = exact ? corners[0] : rgb;
            reference.exact[at] = exact;
        }
    }
    return reference;
}

std::string fitMismatch(const RgbImage& shown, const FitReference& reference) {
    constexpr int tolerance = 8;  // of 255; measured: the software renderer strays by up to 6
    const RgbImage& expected = reference.image;
    if (shown.width != expected.width || shown.height != expected.height)
        return "the window is " + std::to_string(shown.width) + "x" + std::to_string(shown.height) + ", not " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
        const std::uint32_t want = expected.pixels[i], got = shown.pixels[i];
        bool close = want == got;
        if (!reference.exact[i]) {
            close = true;
            for (int shift : {16, 8, 0})
                close = close && std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) <= tolerance;
        }
        if (!close)
            return "pixel (" + std::to_string(i % static_cast<std::size_t>(shown.width)) + ", " +
                   std::to_string(i / static_cast<std::size_t>(shown.width)) + ") shows " + hex(got) + ", expected " +
                   hex(want) + (reference.exact[i] ? " exactly" : " within " + std::to_string(tolerance));
    }
    return {};
}

void writeCapture(const RgbImage& image, const std::string& path) {
    writePixmap(path, image.width, image.height,
                [&](int x, int y) { return image.pixels[static_cast<std::size_t>(y * image.width + x)]; });
}

}  // namespace window_testing
