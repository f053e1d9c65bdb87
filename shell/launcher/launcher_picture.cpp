/*
 * Turns the bytes of an uncompressed BMP into opaque 0xAARRGGBB pixels, top row first, and picks
 * which file to read for a module. read_bmp checks the headers, the sides and every offset against
 * the buffer before it reads pixels. It builds into a local picture, so `out` changes only on
 * success. load_launcher_picture tries the module's main.bmp and then the working folder's, and
 * logs why each file that exists could not be used.
 */
#include "shell/launcher/launcher_picture.h"

#include "engine/core/log.h"
#include "platform/fs.h"

namespace hm {

namespace {

std::uint32_t u16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8); }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | (u16(p + 2) << 16); }

bool fail(std::string& error, const char* why) {
  error = why;
  return false;
}

}  // namespace

bool read_bmp(const std::uint8_t* data, std::size_t size, launcher_picture& out, std::string& error) {
  constexpr std::size_t file_header = 14;
  // Under 54 bytes there is no room for the file header and a 40-byte information header, and
  // every fixed offset read below relies on that room.
  if (size < file_header + 40 || data[0] != 'B' || data[1] != 'M') return fail(error, "not a bitmap file");
  const std::uint64_t pixel_offset = u32(data + 10);
  const std::uint8_t* info = data + file_header;
  const std::uint64_t info_size = u32(info);
  // info_size comes from the file, so it is checked against the buffer; the palette starts right
  // after this header.
  if (info_size < 40 || file_header + info_size > size) return fail(error, "an information header it does not read");
  const auto width = static_cast<std::int32_t>(u32(info + 4));
  const auto signed_height = static_cast<std::int32_t>(u32(info + 8));
  const std::uint32_t bits = u16(info + 14);
  const std::uint32_t compression = u32(info + 16);
  if (u16(info + 12) != 1) return fail(error, "more than one plane");
  if (compression != 0) return fail(error, "compressed pixels");
  if (bits != 8 && bits != 24 && bits != 32) return fail(error, "a pixel size other than 8, 24 or 32 bits");
  const bool top_down = signed_height < 0;
  const std::int64_t height = top_down ? -static_cast<std::int64_t>(signed_height) : signed_height;
  if (width <= 0 || width > max_picture_side || height <= 0 || height > max_picture_side)
    return fail(error, "a side of 0 or above 4096 pixels");
  std::vector<std::uint32_t> palette;
  if (bits == 8) {
    std::uint64_t count = u32(info + 32);
    // A count of 0 means a full palette of 256 entries, and a larger count is clamped to 256.
    if (count == 0 || count > 256) count = 256;
    const std::uint64_t at = file_header + info_size;
    if (at + count * 4 > size) return fail(error, "a palette past the end of the file");
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint8_t* c = data + at + i * 4;
      // Entries are stored blue, green, red, reserved; the reserved byte is dropped and alpha is
      // forced opaque.
      palette.push_back(0xFF000000u | (static_cast<std::uint32_t>(c[2]) << 16) |
                        (static_cast<std::uint32_t>(c[1]) << 8) | c[0]);
    }
  }
  // Rows are padded to 4 bytes: 3 pixels at 24 bits take 9 bytes, and (72 + 31) / 32 * 4 = 12.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  // pixel_offset is checked against size first, so size - pixel_offset cannot wrap; with sides of
  // at most 4096, the 64-bit product cannot overflow.
  if (pixel_offset > size || stride * static_cast<std::uint64_t>(height) > size - pixel_offset)
    return fail(error, "pixels past the end of the file");
  launcher_picture picture;
  picture.width = width;
  picture.height = static_cast<std::int32_t>(height);
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int64_t row = 0; row < height; ++row) {
    // Bottom-up files store the last shown row first, so output row 0 reads stored row height - 1.
    const std::int64_t stored = top_down ? row : height - 1 - row;
    const std::uint8_t* p = data + pixel_offset + static_cast<std::uint64_t>(stored) * stride;
    std::uint32_t* to = picture.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
    for (std::int32_t x = 0; x < width; ++x) {
      if (bits == 8) {
        // With a 16-entry palette, any index of 16 or more fails the whole read.
        if (p[x] >= palette.size()) return fail(error, "a palette index past the palette");
        to[x] = palette[p[x]];
      } else {
        const std::uint8_t* c = p + static_cast<std::size_t>(x) * (bits / 8);
        to[x] = 0xFF000000u | (static_cast<std::uint32_t>(c[2]) << 16) | (static_cast<std::uint32_t>(c[1]) << 8) | c[0];
      }
    }
  }
  out = std::move(picture);
  return true;
}

launcher_picture load_launcher_picture(const std::string& module_name) {
  launcher_picture picture;
  for (const std::string& path : {"Modules\\" + module_name + "\\main.bmp", std::string("main.bmp")}) {
    if (!platform::file_exists(path)) continue;
    const std::optional<std::string> bytes = platform::read_whole_file(path, false);
    std::string error;
    if (bytes && read_bmp(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), picture, error))
      return picture;
    log_line("The launcher's picture " + path + " cannot be shown: " + (bytes ? error : "it cannot be read") + "\n");
  }
  return picture;
}

}  // namespace hm
