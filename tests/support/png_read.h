#pragma once
// Reading back the PNG pictures the game and the tools write (screenshots,
// the content tools' pictures), so that a test can look at what was drawn:
// 8-bit, non-interlaced grey or RGB pictures, any of the five row filters.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace hm::test {

// A picture read back: rows from the top, `channels` bytes a pixel.
struct png_picture {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> pixels;
};

inline std::uint32_t png_crc32_of(const std::uint8_t* data, std::size_t n) {
  return static_cast<std::uint32_t>(::crc32(0L, data, static_cast<uInt>(n)));
}

inline constexpr int max_png_side = 16384;

inline std::uint32_t png_get_u32_be(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

inline int png_paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the row filters in place; false on an unknown filter.
inline bool png_unfilter(std::vector<std::uint8_t>& raw, std::size_t row, int height, int channels, std::vector<std::uint8_t>& out) {
  out.assign(row * static_cast<std::size_t>(height), 0);
  const auto bpp = static_cast<std::size_t>(channels);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t filter = raw[static_cast<std::size_t>(y) * (row + 1)];
    const std::uint8_t* in = &raw[static_cast<std::size_t>(y) * (row + 1) + 1];
    std::uint8_t* cur = &out[static_cast<std::size_t>(y) * row];
    const std::uint8_t* up = y > 0 ? cur - row : nullptr;
    for (std::size_t x = 0; x < row; ++x) {
      const int a = x >= bpp ? cur[x - bpp] : 0;
      const int b = up ? up[x] : 0;
      const int c = up && x >= bpp ? up[x - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = png_paeth(a, b, c); break;
        default: return false;
      }
      cur[x] = static_cast<std::uint8_t>(in[x] + predicted);
    }
  }
  return true;
}

inline std::optional<png_picture> decode_png(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data || size < 8 || std::memcmp(data, signature, 8) != 0) return std::nullopt;
  png_picture picture;
  bool header_seen = false;
  bool end_seen = false;
  std::vector<std::uint8_t> z;
  for (std::size_t at = 8; !end_seen;) {
    if (size - at < 12) return std::nullopt;
    const std::uint32_t n = png_get_u32_be(data + at);
    if (n > size - at - 12) return std::nullopt;
    const std::uint8_t* type = data + at + 4;
    const std::uint8_t* body = data + at + 8;
    if (png_crc32_of(type, std::size_t{n} + 4) != png_get_u32_be(body + n)) return std::nullopt;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (n != 13 || header_seen) return std::nullopt;
      const std::uint32_t w = png_get_u32_be(body);
      const std::uint32_t h = png_get_u32_be(body + 4);
      if (w == 0 || h == 0 || w > max_png_side || h > max_png_side) return std::nullopt;
      if (body[8] != 8 || (body[9] != 0 && body[9] != 2) || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return std::nullopt;
      picture.width = static_cast<int>(w);
      picture.height = static_cast<int>(h);
      picture.channels = body[9] == 0 ? 1 : 3;
      header_seen = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (!header_seen) return std::nullopt;
      z.insert(z.end(), body, body + n);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      end_seen = true;
    }
    at += 12 + n;
  }
  if (!header_seen) return std::nullopt;
  const std::size_t row = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
  const std::size_t expected = (row + 1) * static_cast<std::size_t>(picture.height);
  // Deflate packs at most about 1032 bytes into one: a header that claims
  // more rows than its data can hold is refused before any room is made.
  if (expected / 1032 > z.size() + 64) return std::nullopt;
  // One byte more than the rows need tells data that inflates too far.
  std::vector<std::uint8_t> raw(expected + 1);
  uLongf raw_size = static_cast<uLongf>(raw.size());
  const int inflated = uncompress(raw.data(), &raw_size, z.data(), static_cast<uLong>(z.size()));
  if (inflated != Z_OK || raw_size != expected) return std::nullopt;
  if (!png_unfilter(raw, row, picture.height, picture.channels, picture.pixels)) return std::nullopt;
  return picture;
}

inline std::optional<png_picture> read_png(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  if (!ok) return std::nullopt;
  return decode_png(bytes.data(), bytes.size());
}

}  // namespace hm::test
