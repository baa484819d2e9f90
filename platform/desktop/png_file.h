// Writing a 640×480 picture of colour indices as a PNG file, through a 16-colour palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pngfile {

// Writes `pixels` (width × height colour indices, row by row) as an RGB PNG at `path`, each index
// shown as palette[index & 15] (0xRRGGBB). On failure returns false and says why in `error`; a
// partly written file is removed.
bool writePicture(const std::string& path, const std::uint8_t* pixels, int width, int height,
                  const std::array<std::uint32_t, 16>& palette, std::string& error);

}  // namespace pngfile
