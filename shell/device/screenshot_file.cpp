/*
 * Places screenshots and writes them as files. screenshot_folder makes the module's folder under
 * the documents folder. next_screenshot_file picks an unused numbered name in it through a
 * caller-held counter. write_argb_bmp turns top-down 0xAARRGGBB pixels into a 24-bit bitmap and
 * writes it there. Each function reports failure with an empty path or false.
 */
#include "shell/device/screenshot_file.h"

#include <cstdio>
#include <limits>
#include <system_error>

#include "platform/fs.h"

namespace hm {

std::filesystem::path screenshot_folder(const std::filesystem::path& documents, const std::string& module_name) {
  const std::filesystem::path folder = documents / "Hoofmarch Screenshots" / module_name;
  if (!platform::create_folders(folder)) return {};
  return folder;
}

std::filesystem::path next_screenshot_file(const std::filesystem::path& folder, std::int32_t& counter) {
  std::error_code ec;
  // Stops before the counter would overflow; because the counter survives between calls, the next
  // call resumes after the last name found or taken.
  while (counter < std::numeric_limits<std::int32_t>::max()) {
    ++counter;
    std::filesystem::path file = folder / ("hoofmarch" + std::to_string(counter) + ".bmp");
    const bool taken = std::filesystem::exists(file, ec);
    // A folder that cannot be looked into takes no picture either.
    if (ec) return {};
    if (!taken) return file;
  }
  return {};
}

namespace {

// Bitmap fields are little-endian: low byte first.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFFu);
  put_u16(out, v >> 16);
}

}  // namespace

bool write_argb_bmp(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb) {
  // Far beyond any screen, and small enough that the file's size fits its
  // 32-bit field.
  constexpr int max_side = 16384;
  if (width <= 0 || height <= 0 || width > max_side || height > max_side ||
      argb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;
  // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes, (15 + 3) & ~3 =
  // 16, so one zero byte follows each row.
  const std::uint32_t row_bytes = (static_cast<std::uint32_t>(width) * 3u + 3u) & ~3u;
  const std::uint32_t pixel_bytes = row_bytes * static_cast<std::uint32_t>(height);
  constexpr std::uint32_t headers = 14 + 40;
  std::vector<std::uint8_t> out;
  out.reserve(headers + pixel_bytes);
  out.push_back('B');
  out.push_back('M');
  put_u32(out, headers + pixel_bytes);
  put_u32(out, 0);
  put_u32(out, headers);
  put_u32(out, 40);
  put_u32(out, static_cast<std::uint32_t>(width));
  put_u32(out, static_cast<std::uint32_t>(height));  // rows from the bottom
  put_u16(out, 1);
  put_u16(out, 24);
  put_u32(out, 0);  // no compression
  put_u32(out, pixel_bytes);
  put_u32(out, 2835);  // 72 dots an inch
  put_u32(out, 2835);
  put_u32(out, 0);
  put_u32(out, 0);
  // The height is written positive, so the file stores the bottom row first, while argb starts
  // with the top row.
  for (int y = height - 1; y >= 0; --y) {
    const std::uint32_t* row = argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      // Bytes go out blue, green, red from the low bits up; alpha is dropped.
      out.push_back(static_cast<std::uint8_t>(row[x]));
      out.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      out.push_back(static_cast<std::uint8_t>(row[x] >> 16));
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3u; pad < row_bytes; ++pad) out.push_back(0);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  const bool closed = std::fclose(f) == 0;
  // A partly written file is deleted so that no broken picture stays behind.
  if (!(written && closed)) std::remove(path.c_str());
  return written && closed;
}

}  // namespace hm
