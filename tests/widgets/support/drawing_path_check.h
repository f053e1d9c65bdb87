#pragma once
// The eyes that look at a frame for what its drawing path lost. The game
// draws every screen on one of two paths: with shaders, or without them on
// the fixed-function path a player picks in the launcher. Looked at on the
// drawn pixels:
// - a screen drawn blank: one colour over nearly all of the frame;
// - text whose glyphs are drawn as solid blocks: the letters fill their box;
// - a surface the shader path draws with a texture (its pixels vary from one
//   to the next, as stone, cloth or lettering do) that the fixed-function
//   path draws flat.
#include <cstdint>
#include <string>
#include <vector>

#include "drawn_window_check.h"

namespace hm::test {

namespace finding {
inline constexpr const char* blank_screen = "the screen is blank";
inline constexpr const char* glyphs_as_blocks = "text drawn as blocks";
inline constexpr const char* untextured = "surface drawn untextured";
inline constexpr const char* colours_differ = "drawn in other colours than with shaders";
inline constexpr const char* no_shader_picture = "no picture of the shader path to hold this one against";
}  // namespace finding

// The ways the game draws: through its shaders, and the launcher's "Fixed
// function" (no vertex shaders, no pixel shaders).
enum class drawing_path { shaders, fixed_function };
const char* path_name(drawing_path path);
// The path a picture test's run draws on: "fixed_function" in the
// environment's HOOFMARCH_DRAWING_PATH, else the shaders. The test's ctest
// entry for the fixed-function path sets it; the run makes its device for
// the path from the start, as the game does with the launcher's setting.
drawing_path drawing_path_of_run();
// The run's settings for the path: "use_vertex_shaders" and
// "use_pixel_shaders" both on or both off, taken before the device is made.
void take_drawing_path_settings(drawing_path path);
#ifdef HOOFMARCH_BINARY_DIR
// The gallery folder of a size for the path: window_gallery/<w>x<h>/ in the
// build folder, and its fixed_function/ folder for that path.
inline std::string gallery_folder(std::uint32_t width, std::uint32_t height, drawing_path path) {
  std::string folder = std::string(HOOFMARCH_BINARY_DIR) + "/window_gallery/" + std::to_string(width) + "x" +
                       std::to_string(height);
  if (path == drawing_path::fixed_function) folder += "/fixed_function";
  return folder;
}
#endif

// A frame drawn blank: this share of its pixels one colour.
inline constexpr float blank_share = 0.995f;
std::vector<std::string> check_not_blank(const std::vector<std::uint32_t>& shown, std::uint32_t width,
                                         std::uint32_t height);

// Letters fill about a third of the box of their line; glyphs drawn as
// blocks fill most of it. A text whose drawing changed more than this share
// of its box's pixels is drawn as blocks.
inline constexpr float block_share = 0.7f;
// `shown` and `bare` as for check_drawn_pixels: the frame with and without
// its texts.
std::vector<std::string> check_glyph_shapes(const std::vector<drawn_item>& items,
                                            const std::vector<std::uint32_t>& shown,
                                            const std::vector<std::uint32_t>& bare, std::uint32_t width,
                                            std::uint32_t height);

// How much a picture varies from pixel to pixel, cell by cell of a grid: the
// mean difference in luminance (0..255) between neighbouring pixels. A smooth
// shading or a flat colour stays near 0; a texture lies well above it.
struct texture_map {
  std::uint32_t width = 0, height = 0;
  std::uint32_t cell = 16;
  std::uint32_t columns = 0, rows = 0;
  std::vector<float> roughness;
};
texture_map texture_of(const std::vector<std::uint32_t>& picture, std::uint32_t width, std::uint32_t height);

// A cell textured from this roughness up; flat below flat_roughness.
inline constexpr float textured_roughness = 3.0f;
inline constexpr float flat_roughness = 0.75f;
// A surface lost its texture when this share of the cells the shader path
// textured in it are flat on the fixed-function path.
inline constexpr float untextured_share = 0.3f;

// The fixed-function path's frame against the shader path's picture of the
// same screen: each look of at least a hundredth of the screen, and the
// frame as a whole (the scene a screen shows), whose texture the
// fixed-function path lost.
std::vector<std::string> check_textures_kept(const texture_map& shaders, const texture_map& fixed,
                                             const std::vector<drawn_item>& items);

// A picture the gallery holds as ARGB pixels; empty when there is none of
// that size.
std::vector<std::uint32_t> read_gallery_picture(const std::string& png, std::uint32_t width, std::uint32_t height);

// How far two pictures of one size differ: the root mean square of the
// differences of their red, green and blue channels, each read as 0..1.
float picture_rmse(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
// The two paths light differently (a vertex's light against a pixel's, the
// sun's shadow map only with shaders), so their pictures of a screen differ
// a little: today's pairs of the window checks lie at 0.03 to 0.05 over the
// whole frame, the village's lane at 0.065 (the ground before the player
// lit by his torch per pixel with shaders, per vertex without). A surface
// drawn in other colours (a white wall for a timbered one, glaring men, a
// black face) takes them further apart than this.
inline constexpr float alike_rmse = 0.08f;
// A surface that covers little of the frame (one house in a corner) moves
// the whole frame's figure little: the frame is also compared tile by tile,
// tile_columns x tile_rows tiles of equal size, and the tile that differs
// most counts. The paths' honest differences stay at or under 0.23 in every
// tile of today's pairs (the lane's ground before the player, the starting
// screen's figure 0.17, a battle's 0.12); a house drawn white where the
// shader path draws timber and thatch, the size of a cottage at the side of
// the lane (a hundredth of the frame), takes the tile it covers most of far
// over it, wherever it stands across the tiles' edges.
inline constexpr std::uint32_t tile_columns = 16;
inline constexpr std::uint32_t tile_rows = 10;
inline constexpr float alike_tile_rmse = 0.30f;
// The tile of two pictures of one size that differ most, and by how much.
struct tile_difference {
  float rmse = 0.0f;
  std::uint32_t column = 0, row = 0;
};
tile_difference worst_tile(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                           std::uint32_t width, std::uint32_t height);
// The fixed-function path's frame against the shader path's picture of the
// same screen: as a whole, and tile by tile.
std::vector<std::string> check_colours_kept(const std::vector<std::uint32_t>& shaders,
                                            const std::vector<std::uint32_t>& fixed, std::uint32_t width,
                                            std::uint32_t height);

// The eyes of the drawing path on a frame of the run's path: blank, glyphs
// as blocks and, on the fixed-function path, against the shader path's
// picture of the screen (`shader_picture`, its file in the gallery; the
// shader path's run writes it first), the textures and the colours kept.
// Without that picture there is nothing to hold the frame against, which is
// a finding of its own: a check that compares nothing must not pass. The
// difference of the two pictures is printed with the picture's name.
std::vector<std::string> check_drawing_path(drawing_path path, const std::vector<std::uint32_t>& shown,
                                            const std::vector<std::uint32_t>& bare, std::uint32_t width,
                                            std::uint32_t height, const std::string& shader_picture);

}  // namespace hm::test
