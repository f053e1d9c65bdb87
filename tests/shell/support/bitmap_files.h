#pragma once
// Windows bitmap files made in memory for the launcher's picture: the two
// headers, an optional palette and the rows as given (already padded).
#include <cstdint>
#include <string>
#include <vector>

namespace hm::test {

struct bitmap_fields {
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: rows from the top
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::vector<std::uint8_t> palette;  // B, G, R, 0 per entry
  std::vector<std::uint8_t> rows;
};

inline std::string make_bitmap(const bitmap_fields& f) {
  std::string out;
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(f.palette.size());
  out += "BM";
  put(offset + static_cast<std::uint32_t>(f.rows.size()), 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(f.width), 4);
  put(static_cast<std::uint32_t>(f.height), 4);
  put(1, 2);
  put(f.bits, 2);
  put(f.compression, 4);
  put(static_cast<std::uint32_t>(f.rows.size()), 4);
  put(2835, 4);
  put(2835, 4);
  put(static_cast<std::uint32_t>(f.palette.size() / 4), 4);
  put(0, 4);
  out.append(f.palette.begin(), f.palette.end());
  out.append(f.rows.begin(), f.rows.end());
  return out;
}

}  // namespace hm::test
