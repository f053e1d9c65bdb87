#pragma once
// A small PNG writer for 8-bit grey or RGB pictures: the content tools'
// pictures and the game's screenshots, deflated with zlib.
#include <cstdint>
#include <string>
#include <vector>

namespace hm::platform {

// channels 1 (grey) or 3 (RGB); pixels row by row, top row first. False when
// the file cannot be written.
bool write_png(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels);

// Writes pixels given as 0xAARRGGBB (a back buffer read back) as an RGB
// picture; alpha is dropped.
bool write_argb_png(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb);

}  // namespace hm::platform
