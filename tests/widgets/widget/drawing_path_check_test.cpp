// The window check's eyes for what a drawing path lost, on small frames
// painted here: 160 x 120 pixels, the interface's space (1 wide, 0.75 high,
// y from the bottom) over them, 160 pixels to a unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "widgets/support/drawing_path_check.h"

using namespace hm;
using namespace hm::test;

namespace {

constexpr std::uint32_t width = 160;
constexpr std::uint32_t height = 120;

std::vector<std::uint32_t> frame_of(std::uint32_t colour) {
  return std::vector<std::uint32_t>(std::size_t{width} * height, colour);
}

// Pixels x0..x1, y0..y1 (from the top) painted by paint(x, y).
template <typename Paint>
void paint(std::vector<std::uint32_t>& f, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
           Paint colour) {
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) f[std::size_t{y} * width + x] = colour(x, y);
}

// A box of the interface's space over pixels x0..x1, y0..y1 from the top.
drawn_item item_over(drawn_item::kind_t kind, const char* what, float x0, float y0, float x1, float y1) {
  drawn_item i;
  i.kind = kind;
  i.what = what;
  i.x0 = x0 / 160.0f;
  i.x1 = x1 / 160.0f;
  i.y0 = (120.0f - y1) / 160.0f;
  i.y1 = (120.0f - y0) / 160.0f;
  return i;
}

bool starts(const std::string& found, const std::string& words) { return found.rfind(words, 0) == 0; }

// One colour over 99.5% of the frame or more is blank; a frame of that
// colour with a text block over 2% of it is not.
TEST(DrawingPathCheck, AFrameOfOneColourIsBlank) {
  std::vector<std::uint32_t> white = frame_of(0xFFFFFFFFu);
  const std::vector<std::string> found = check_not_blank(white, width, height);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(starts(found[0], finding::blank_screen)) << found[0];
  paint(white, 10, 10, 34, 26, [](std::uint32_t, std::uint32_t) { return 0xFF202020u; });  // 384 of 19,200
  EXPECT_TRUE(check_not_blank(white, width, height).empty());
}

// Letters change about a third of their line's box; glyphs drawn as blocks
// change nearly all of it. The rows are the share of the box a text changes.
TEST(DrawingPathCheck, TextThatFillsItsBoxIsDrawnAsBlocks) {
  const std::vector<std::uint32_t> bare = frame_of(0xFF403020u);
  const drawn_item text = item_over(drawn_item::text, "text \"Start\"", 20, 40, 120, 60);  // 100 x 20
  struct row {
    const char* what;
    std::uint32_t columns_of_ten;  // painted columns in every ten
    bool blocks;
  };
  for (const row& r : {row{"letters", 3, false}, row{"most of it", 6, false}, row{"blocks", 9, true}}) {
    std::vector<std::uint32_t> shown = bare;
    paint(shown, 20, 40, 120, 60,
          [&](std::uint32_t x, std::uint32_t) { return x % 10 < r.columns_of_ten ? 0xFFF0E0C0u : 0xFF403020u; });
    const std::vector<std::string> found = check_glyph_shapes({text}, shown, bare, width, height);
    EXPECT_EQ(found.size(), r.blocks ? 1u : 0u) << r.what;
    if (!found.empty()) {
      EXPECT_TRUE(starts(found[0], finding::glyphs_as_blocks)) << found[0];
    }
  }
}

// A look the shader path draws with a texture (a checker of 2 pixels, which
// neighbouring pixels tell apart) and the fixed-function path flat is
// untextured, and so is the frame whose textured cells it holds; a look
// textured on both paths, or flat on both, is not.
TEST(DrawingPathCheck, ASurfaceTheShaderPathTexturesAndThisPathDrawsFlatIsUntextured) {
  const auto checker = [](std::uint32_t x, std::uint32_t y) { return (x / 2 + y / 2) % 2 ? 0xFF806040u : 0xFF604830u; };
  const auto flat = [](std::uint32_t, std::uint32_t) { return 0xFF705438u; };
  // A panel over pixels 16..144 by 16..96 (8 by 5 cells of 16).
  const drawn_item panel = item_over(drawn_item::look, "box at the panel", 16, 16, 144, 96);
  std::vector<std::uint32_t> shaders = frame_of(0xFF000000u);
  paint(shaders, 16, 16, 144, 96, checker);
  std::vector<std::uint32_t> lost = frame_of(0xFF000000u);
  paint(lost, 16, 16, 144, 96, flat);
  std::vector<std::uint32_t> kept = frame_of(0xFF000000u);
  paint(kept, 16, 16, 144, 96, checker);
  const texture_map with_texture = texture_of(shaders, width, height);
  std::vector<std::string> found = check_textures_kept(with_texture, texture_of(lost, width, height), {panel});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_TRUE(starts(found[0], std::string(finding::untextured) + ": box at the panel")) << found[0];
  EXPECT_TRUE(starts(found[1], std::string(finding::untextured) + ": the frame")) << found[1];
  EXPECT_TRUE(check_textures_kept(with_texture, texture_of(kept, width, height), {panel}).empty());
  const texture_map flat_on_both = texture_of(lost, width, height);
  EXPECT_TRUE(check_textures_kept(flat_on_both, flat_on_both, {panel}).empty());
}

}  // namespace
