/*
 * Builds a PNG file in memory and writes it in one go. Each row of 8-bit grey or RGB pixels gets a
 * leading filter byte of zero. zlib's compress2 deflates the whole image into one IDAT chunk, and
 * put_chunk frames the IHDR, IDAT and IEND chunks with a big-endian length and a CRC.
 * write_argb_png only repacks 0xAARRGGBB words into RGB bytes, so all checks and file output
 * happen in write_png.
 */
#include "platform/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hm::platform {

namespace {

// Starting zlib's crc32 at 0 gives the plain CRC-32 of the bytes, the checksum each PNG chunk ends
// with.
std::uint32_t crc32_of(const std::uint8_t* data, std::size_t n) {
  return static_cast<std::uint32_t>(::crc32(0L, data, static_cast<uInt>(n)));
}

// Most significant byte first, as PNG stores its integers: 300 (0x0000012C) becomes 00 00 01 2C.
void put_u32_be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// The CRC covers the four type letters and the data but not the length, so type and data are
// gathered in body and checksummed together; type must point to at least four characters.
void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put_u32_be(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_u32_be(out, crc32_of(body.data(), body.size()));
}

}  // namespace

bool write_png(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
  // Only colour types 0 (grey) and 2 (RGB) are written, so other channel counts are refused before
  // any work.
  if (width <= 0 || height <= 0 || (channels != 1 && channels != 3)) return false;
  const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  // Too few pixels fail, and extra ones are ignored: a 4 x 2 RGB picture has row 12 and needs at
  // least 24 bytes.
  if (pixels.size() < row * static_cast<std::size_t>(height)) return false;
  std::vector<std::uint8_t> raw;
  // Each row is preceded by its filter byte, hence row + 1 per row: the 4 x 2 RGB picture takes 26
  // bytes.
  raw.reserve((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
               pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y + 1)));
  }
  // compressBound is the largest size compress2 can produce, so the buffer is always big enough;
  // packed_size then receives the real size.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> z(packed_size);
  if (compress2(z.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return false;
  z.resize(packed_size);

  std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_u32_be(header, static_cast<std::uint32_t>(width));
  put_u32_be(header, static_cast<std::uint32_t>(height));
  // Bit depth 8, colour type 0 or 2, then the compression, filter and interlace methods, all 0.
  header.insert(header.end(), {8, static_cast<std::uint8_t>(channels == 1 ? 0 : 2), 0, 0, 0});
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", z);
  put_chunk(file, "IEND", {});
  // The file is opened only after the whole image is built, so a failed compression leaves no file
  // behind.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose flushes buffered data, so its result counts as much as fwrite's.
  return std::fclose(f) == 0 && ok;
}

bool write_argb_png(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(argb.size() * 3);
  for (std::uint32_t px : argb) {
    // Red, green and blue come from bits 23-16, 15-8 and 7-0; the top byte is never read.
    rgb.push_back(static_cast<std::uint8_t>(px >> 16));
    rgb.push_back(static_cast<std::uint8_t>(px >> 8));
    rgb.push_back(static_cast<std::uint8_t>(px));
  }
  return write_png(path, width, height, 3, rgb);
}

}  // namespace hm::platform
