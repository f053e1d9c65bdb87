// The window check's eyes for what a drawing path lost, on small frames
// painted here: 160 x 120 pixels, the interface's space (1 wide, 0.75 high,
// y from the bottom) over them, 160 pixels to a unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png_file.h"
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

// The shader path's picture of a screen: a sky over a field, its colours
// varying across the frame as a scene's do.
std::vector<std::uint32_t> scene_with_shaders() {
  std::vector<std::uint32_t> f = frame_of(0);
  paint(f, 0, 0, width, height, [](std::uint32_t x, std::uint32_t y) {
    return y < 50 ? 0xFF000000u | (100 + y) << 16 | (130 + y) << 8 | 200u
                  : 0xFF000000u | (60 + x / 4) << 16 | (120 + y / 4) << 8 | 50u;
  });
  return f;
}

// Every channel of every pixel this much lighter (at most 255).
std::vector<std::uint32_t> lighter(std::vector<std::uint32_t> f, std::uint32_t by) {
  for (std::uint32_t& c : f) {
    std::uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) out |= std::min(((c >> shift) & 0xFFu) + by, 255u) << shift;
    c = out;
  }
  return f;
}

// A cottage in the bottom right corner: 14 x 12 pixels (a hundredth of the
// frame, as a cottage at the side of the village's lane is of a window),
// lying across the edges of the 10 x 12 pixel tiles, timber and thatch in
// rows, or all white.
void paint_house(std::vector<std::uint32_t>& f, bool white) {
  paint(f, 143, 104, 157, 116, [&](std::uint32_t, std::uint32_t y) {
    return white ? 0xFFFFFFFFu : y % 2 ? 0xFF5A3C22u : 0xFFA08850u;
  });
}

// The fixed-function path's frame held against the shader path's: a little
// lighter all over, as the paths' lights differ, is alike; one house drawn
// white where the shader path draws it timbered differs, though the whole
// frame's figure stays within what the paths' honest differences reach; a
// frame lighter all over by more than they do differs as a whole.
TEST(DrawingPathCheck, AFrameInOtherColoursOrOneHouseInACornerDiffers) {
  std::vector<std::uint32_t> shaders = scene_with_shaders();
  paint_house(shaders, false);
  std::vector<std::uint32_t> honest = lighter(shaders, 8);  // 0.031 on every pixel
  std::vector<std::uint32_t> white_house = honest;
  paint_house(white_house, true);
  ASSERT_LT(picture_rmse(shaders, white_house), alike_rmse) << "the house alone must not move the whole frame enough";
  struct row {
    const char* what;
    std::vector<std::uint32_t> fixed;
    std::vector<std::string> found;  // the findings' opening words
  };
  const std::string differs = finding::colours_differ;
  for (const row& r : {row{"lit a little otherwise", honest, {}},
                       row{"one house white", white_house, {differs + " in a part of the frame"}},
                       row{"lighter all over", lighter(shaders, 30), {differs + " (RMSE"}}}) {
    const std::vector<std::string> found = check_colours_kept(shaders, r.fixed, width, height);
    ASSERT_EQ(found.size(), r.found.size()) << r.what;
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_TRUE(starts(found[i], r.found[i])) << r.what << ": " << found[i];
  }
  // The tile named is the first of those the house covers most of (7 x 8
  // pixels of columns 15 and 16 in the bottom row): column 15, row 10.
  const std::vector<std::string> house = check_colours_kept(shaders, white_house, width, height);
  ASSERT_EQ(house.size(), 1u);
  EXPECT_NE(house[0].find("column 15, row 10 of 16x10"), std::string::npos) << house[0];
  // Frames of other sizes are not held against each other pixel by pixel.
  EXPECT_EQ(check_colours_kept(shaders, std::vector<std::uint32_t>(100, 0xFF000000u), width, height),
            std::vector<std::string>{"the two frames differ in size"});
}

// On the fixed-function path a frame is held against the shader path's
// picture of its screen, read from its file: without that picture there is
// nothing to hold it against, which the check says rather than passing; with
// it, a house drawn white is found. The shader path's own frame needs no
// picture.
TEST(DrawingPathCheck, WithoutTheShaderPathsPictureTheCheckFailsWithItItCompares) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "drawing_path_check_test";
  std::filesystem::create_directories(folder);
  const std::string missing = (folder / "play_missing.png").string();
  std::filesystem::remove(missing);
  std::vector<std::uint32_t> shaders = scene_with_shaders();
  paint_house(shaders, false);
  std::vector<std::uint32_t> white_house = lighter(shaders, 8);
  paint_house(white_house, true);
  const std::vector<std::uint32_t> bare = white_house;

  std::vector<std::string> found =
      check_drawing_path(drawing_path::fixed_function, white_house, bare, width, height, missing);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], std::string(finding::no_shader_picture) + ": " + missing);
  EXPECT_TRUE(check_drawing_path(drawing_path::shaders, shaders, shaders, width, height, missing).empty());

  // A picture of another size is none of this screen's.
  const std::string other_size = (folder / "play_other_size.png").string();
  ASSERT_TRUE(platform::write_argb_png(other_size, 80, 60, std::vector<std::uint32_t>(80 * 60, 0xFF000000u)));
  found = check_drawing_path(drawing_path::fixed_function, white_house, bare, width, height, other_size);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(starts(found[0], finding::no_shader_picture)) << found[0];

  const std::string picture = (folder / "play_scene.png").string();
  ASSERT_TRUE(platform::write_argb_png(picture, static_cast<int>(width), static_cast<int>(height), shaders));
  found = check_drawing_path(drawing_path::fixed_function, white_house, bare, width, height, picture);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(starts(found[0], std::string(finding::colours_differ) + " in a part of the frame")) << found[0];
  EXPECT_TRUE(
      check_drawing_path(drawing_path::fixed_function, lighter(shaders, 8), bare, width, height, picture).empty());
  std::filesystem::remove_all(folder);
}

}  // namespace
