#pragma once
// The launcher's picture of the chosen module: the module folder's main.bmp,
// or the working folder's when the module has none, read from an uncompressed
// Windows bitmap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hm {

struct launcher_picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // 0xAARRGGBB, rows from the top, width x height of them.
  std::vector<std::uint32_t> pixels;
  bool empty() const { return pixels.empty(); }
};

// The largest side a picture may have.
inline constexpr std::int32_t max_picture_side = 4096;

// Reads an uncompressed bitmap file: an information header of 40 bytes or
// more, 8 bits with a palette, 24 or 32 bits, rows from the bottom or (a
// negative height) from the top; every pixel opaque. False with a reason for
// anything else (another kind of file, compression, a side of 0 or above
// 4096, a palette index past the palette, a file shorter than its pixels);
// then `out` is unchanged.
bool read_bmp(const std::uint8_t* data, std::size_t size, launcher_picture& out, std::string& error);

// The module's main.bmp, else the working folder's; empty when neither reads.
launcher_picture load_launcher_picture(const std::string& module_name);

}  // namespace hm
