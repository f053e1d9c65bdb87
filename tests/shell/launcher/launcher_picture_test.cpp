// The launcher's picture: uncompressed bitmaps of 8, 24 and 32 bits read in
// either row order, and every kind of broken file refused without a change.
#include "shell/launcher/launcher_picture.h"

#include <gtest/gtest.h>

#include "shell/support/bitmap_files.h"

namespace hm {
namespace {

using test::bitmap_fields;
using test::make_bitmap;

bool read(const std::string& bytes, launcher_picture& out, std::string& error) {
  return read_bmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out, error);
}

TEST(LauncherPicture, UncompressedBitmapsReadTopRowFirst) {
  struct row {
    const char* what;
    bitmap_fields f;
    std::vector<std::uint32_t> pixels;
  };
  // 24 bits, 2 x 2 from the bottom: the bottom row red, green; the top row
  // blue, white; each row of 6 bytes padded to 8.
  bitmap_fields bottom_up;
  bottom_up.width = 2;
  bottom_up.height = 2;
  bottom_up.rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  // 32 bits, 1 x 2 from the top; the fourth byte is not alpha.
  bitmap_fields top_down;
  top_down.height = -2;
  top_down.bits = 32;
  top_down.rows = {1, 2, 3, 0, 4, 5, 6, 9};
  // 8 bits, 3 x 1, a palette of two: (R 30, G 20, B 10) and (R 60, G 50, B 40).
  bitmap_fields mapped;
  mapped.width = 3;
  mapped.bits = 8;
  mapped.palette = {10, 20, 30, 0, 40, 50, 60, 0};
  mapped.rows = {1, 0, 1, 0};
  for (const row& r : {row{"24 bits", bottom_up, {0xFF0000FFu, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u}},
                       row{"32 bits", top_down, {0xFF030201u, 0xFF060504u}},
                       row{"8 bits", mapped, {0xFF3C3228u, 0xFF1E140Au, 0xFF3C3228u}}}) {
    SCOPED_TRACE(r.what);
    launcher_picture p;
    std::string error;
    ASSERT_TRUE(read(make_bitmap(r.f), p, error)) << error;
    EXPECT_EQ(p.width, r.f.width);
    EXPECT_EQ(p.height, r.f.height < 0 ? -r.f.height : r.f.height);
    EXPECT_EQ(p.pixels, r.pixels);
  }
}

TEST(LauncherPicture, BrokenBitmapsAreRefusedAndLeaveThePictureAlone) {
  bitmap_fields good;
  good.rows = {1, 2, 3, 0};
  struct row {
    const char* what;
    std::string bytes;
  };
  auto with = [&good](auto change) {
    bitmap_fields f = good;
    change(f);
    return make_bitmap(f);
  };
  std::string truncated = make_bitmap(good);
  truncated.pop_back();
  std::string other = make_bitmap(good);
  other[0] = 'P';
  std::string offset_past_end = make_bitmap(good);
  offset_past_end[10] = static_cast<char>(0xFF);
  offset_past_end[11] = static_cast<char>(0xFF);
  const row rows[] = {
      {"empty", ""},
      {"another kind of file", other},
      {"compressed", with([](bitmap_fields& f) { f.compression = 1; })},
      {"16 bits", with([](bitmap_fields& f) { f.bits = 16; })},
      {"no width", with([](bitmap_fields& f) { f.width = 0; })},
      {"too tall", with([](bitmap_fields& f) { f.height = 5000; })},
      {"too tall from the top", with([](bitmap_fields& f) { f.height = -5000; })},
      {"pixels cut short", truncated},
      {"pixels past the end", offset_past_end},
      {"an index past the palette", with([](bitmap_fields& f) {
         f.bits = 8;
         f.palette = {1, 2, 3, 0, 4, 5, 6, 0};
         f.rows = {2, 0, 0, 0};
       })},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    launcher_picture p;
    p.width = 7;
    p.pixels = {5};
    std::string error;
    EXPECT_FALSE(read(r.bytes, p, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(p.width, 7);
    EXPECT_EQ(p.pixels, std::vector<std::uint32_t>{5});
  }
}

}  // namespace
}  // namespace hm
