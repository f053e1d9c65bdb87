/*
 * Runs the pixel checks for a test run's drawing path. `check_drawing_path` is the entry point. It
 * takes the UI's drawn items from `drawn_items`, so the UI manager must still hold the frame's
 * screen. It looks for a blank frame and block glyphs on every path. On the fixed-function path it
 * also reads the shader path's PNG from the gallery, which that path's run must already have
 * written. It compares that PNG with the frame twice: cell by cell for lost texture through
 * `texture_of` and `check_textures_kept`, and as a whole and tile by tile for changed colours.
 * `take_drawing_path_settings` must run before the device is made.
 */
#include "widgets/support/drawing_path_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "engine/settings/ruv_config.h"
#include "platform/png_file.h"
#include "render/view/interface_view.h"
#include "widgets/support/application_frame.h"
#include "support/png_read.h"

namespace hm::test {
namespace {

// Luminance 0..255 of an ARGB pixel (Rec. 601 weights, no gamma: the eyes
// compare pixels with their neighbours, not colours with colours).
float luminance(std::uint32_t c) {
  // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The weights sum to 1, so white
  // gives 255 and black gives 0.
  return 0.299f * static_cast<float>((c >> 16) & 0xFFu) + 0.587f * static_cast<float>((c >> 8) & 0xFFu) +
         0.114f * static_cast<float>(c & 0xFFu);
}

std::string percent(float share) {
  char text[32];
  // `%.0f` rounds, so 0.995 prints as "100%" and 0.7 as "70%"; `%%` writes the sign itself.
  std::snprintf(text, sizeof text, "%.0f%%", 100.0 * static_cast<double>(share));
  return text;
}

// The cells of a texture map inside an item's box (interface space, y from
// the bottom).
struct cell_range {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

cell_range cells_of(const texture_map& map, const drawn_item& item) {
  const view_rectangle r =
      interface_area_pixels(item.x0, item.y0, item.x1 - item.x0, item.y1 - item.y0, map.width, map.height);
  cell_range c;
  // Only cells wholly inside the box: its edges are the neighbours' edges.
  c.x0 = (r.x + map.cell - 1) / map.cell;
  c.y0 = (r.y + map.cell - 1) / map.cell;
  // Rounding the end down and clamping to the grid drops partial cells. For r.x 20 and width 40,
  // (60) / 16 = 3, so cells 2 and 3 are excluded and cell 2 ends at pixel 48. A box narrower than
  // a cell gives x0 >= x1 and an empty range.
  c.x1 = std::min(map.columns, (r.x + r.width) / map.cell);
  c.y1 = std::min(map.rows, (r.y + r.height) / map.cell);
  return c;
}

// Of the cells the shader path textured in the range, the share the fixed
// path drew flat; `textured` receives how many the shader path textured.
float share_lost(const texture_map& shaders, const texture_map& fixed, const cell_range& c, std::size_t& textured) {
  std::size_t lost = 0;
  textured = 0;
  for (std::uint32_t y = c.y0; y < c.y1; ++y)
    for (std::uint32_t x = c.x0; x < c.x1; ++x) {
      // Indexing both maps with the shader map's columns relies on the caller having checked that
      // the two grids match.
      const std::size_t i = std::size_t{y} * shaders.columns + x;
      if (shaders.roughness[i] < textured_roughness) continue;
      ++textured;
      // A fixed-path cell with roughness between 0.75 and 3 counts as neither lost nor kept.
      if (fixed.roughness[i] < flat_roughness) ++lost;
    }
  // With nothing textured the share is 0, so callers must also look at `textured` before trusting
  // a low share.
  return textured == 0 ? 0.0f : static_cast<float>(lost) / static_cast<float>(textured);
}

}  // namespace

const char* path_name(drawing_path path) {
  return path == drawing_path::shaders ? "shaders" : "fixed function";
}

drawing_path drawing_path_of_run() {
  const char* path = std::getenv("HOOFMARCH_DRAWING_PATH");
  // Only the exact value "fixed_function" selects that path; an unset variable or any other text
  // means shaders.
  return path && std::string_view(path) == "fixed_function" ? drawing_path::fixed_function : drawing_path::shaders;
}

void take_drawing_path_settings(drawing_path path) {
  // Both shader flags come from one value, so a run never has vertex shaders without pixel
  // shaders.
  const std::int32_t on = path == drawing_path::shaders ? 1 : 0;
  g_ruv_config.use_vertex_shaders = on;
  g_ruv_config.use_pixel_shaders = on;
}

std::vector<std::string> check_not_blank(const std::vector<std::uint32_t>& shown, std::uint32_t width,
                                         std::uint32_t height) {
  const std::size_t pixels = std::size_t{width} * height;
  // The zero-pixel guard keeps the division below from dividing by zero.
  if (shown.size() < pixels || pixels == 0) return {"the frame was not read back"};
  std::unordered_map<std::uint32_t, std::size_t> counts;
  // Alpha is masked off, so pixels that differ only in alpha count as one colour.
  for (std::size_t i = 0; i < pixels; ++i) ++counts[shown[i] & 0xFFFFFFu];
  std::pair<std::uint32_t, std::size_t> most{0, 0};
  for (const auto& c : counts)
    if (c.second > most.second) most = c;
  const float share = static_cast<float>(most.second) / static_cast<float>(pixels);
  // At 1280x800 (1,024,000 pixels), the frame is blank once one colour covers 1,018,880 pixels or
  // more.
  if (share < blank_share) return {};
  char colour[16];
  std::snprintf(colour, sizeof colour, "%06X", most.first);
  return {std::string(finding::blank_screen) + " (" + percent(share) + " of it " + colour + ")"};
}

std::vector<std::string> check_glyph_shapes(const std::vector<drawn_item>& items,
                                            const std::vector<std::uint32_t>& shown,
                                            const std::vector<std::uint32_t>& bare, std::uint32_t width,
                                            std::uint32_t height) {
  std::vector<std::string> found;
  const std::size_t pixels = std::size_t{width} * height;
  if (shown.size() < pixels || bare.size() < pixels) return {"the frame was not read back"};
  for (const drawn_item& item : items) {
    // Looks are skipped; only texts, control labels and log lines are measured.
    if (item.kind == drawn_item::look) continue;
    const view_rectangle r =
        interface_area_pixels(item.x0, item.y0, item.x1 - item.x0, item.y1 - item.y0, width, height);
    // A text a few pixels across says too little either way.
    if (r.width < 12 || r.height < 6) continue;
    std::size_t changed = 0, all = 0;
    for (std::uint32_t y = r.y; y < std::min(r.y + r.height, height); ++y)
      for (std::uint32_t x = r.x; x < std::min(r.x + r.width, width); ++x) {
        const std::size_t i = std::size_t{y} * width + x;
        ++all;
        // A pixel counts as changed when a channel moved by at least 13, the same threshold
        // `colours_of` uses.
        changed += channel_distance(shown[i], bare[i]) >= 13 ? 1 : 0;
      }
    const float share = all == 0 ? 0.0f : static_cast<float>(changed) / static_cast<float>(all);
    // For a 100x20 box with 1,500 of its 2,000 pixels changed, the share is 0.75 and the finding
    // reads "75% of its box drawn over".
    if (share > block_share)
      found.push_back(std::string(finding::glyphs_as_blocks) + ": " + item.what + " (" + percent(share) +
                      " of its box drawn over)");
  }
  return found;
}

texture_map texture_of(const std::vector<std::uint32_t>& picture, std::uint32_t width, std::uint32_t height) {
  texture_map map;
  map.width = width;
  map.height = height;
  map.columns = width / map.cell;
  // At 1280x800 the grid is 80 by 50 cells. Pixels past the last whole cell on the right or top
  // are never measured.
  map.rows = height / map.cell;
  map.roughness.assign(std::size_t{map.columns} * map.rows, 0.0f);
  // A short picture still returns a full-size map, with every cell at roughness 0 (flat).
  if (picture.size() < std::size_t{width} * height) return map;
  for (std::uint32_t cy = 0; cy < map.rows; ++cy)
    for (std::uint32_t cx = 0; cx < map.columns; ++cx) {
      float sum = 0.0f;
      std::uint32_t n = 0;
      // Stopping one short of the cell's end keeps both neighbours inside the cell. A 16-pixel
      // cell has 15x15 origin pixels, each adding two differences, so n is 450.
      for (std::uint32_t y = cy * map.cell; y + 1 < (cy + 1) * map.cell; ++y)
        for (std::uint32_t x = cx * map.cell; x + 1 < (cx + 1) * map.cell; ++x) {
          const float here = luminance(picture[std::size_t{y} * width + x]);
          sum += std::abs(here - luminance(picture[std::size_t{y} * width + x + 1]));
          sum += std::abs(here - luminance(picture[std::size_t{y + 1} * width + x]));
          n += 2;
        }
      map.roughness[std::size_t{cy} * map.columns + cx] = n == 0 ? 0.0f : sum / static_cast<float>(n);
    }
  return map;
}

std::vector<std::uint32_t> read_gallery_picture(const std::string& png, std::uint32_t width, std::uint32_t height) {
  const std::optional<hm::test::png_picture> picture = hm::test::read_png(png);
  // The PNG must have the exact frame size and three channels; any mismatch returns empty, and
  // `check_drawing_path` reports that as having no shader picture.
  if (!picture || picture->width != static_cast<int>(width) || picture->height != static_cast<int>(height) ||
      picture->channels != 3)
    return {};
  std::vector<std::uint32_t> argb(std::size_t{width} * height);
  for (std::size_t i = 0; i < argb.size(); ++i)
    argb[i] = 0xFF000000u | std::uint32_t{picture->pixels[i * 3]} << 16 | std::uint32_t{picture->pixels[i * 3 + 1]} << 8 |
              picture->pixels[i * 3 + 2];
  return argb;
}

float picture_rmse(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  // Only the shared prefix is compared, and an empty picture gives 0. Two pictures that differ by
  // 255 in one channel at every pixel give sqrt(1/3), about 0.577.
  const std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return 0.0f;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    for (int shift : {16, 8, 0}) {
      const double d = (static_cast<double>((a[i] >> shift) & 0xFFu) - static_cast<double>((b[i] >> shift) & 0xFFu)) / 255.0;
      sum += d * d;
    }
  return static_cast<float>(std::sqrt(sum / (3.0 * static_cast<double>(n))));
}

tile_difference worst_tile(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                           std::uint32_t width, std::uint32_t height) {
  tile_difference worst;
  const std::size_t pixels = std::size_t{width} * height;
  // A frame that is too small or short returns rmse 0, which never exceeds the tile threshold.
  if (a.size() < pixels || b.size() < pixels || width < tile_columns || height < tile_rows) return worst;
  for (std::uint32_t row = 0; row < tile_rows; ++row)
    for (std::uint32_t column = 0; column < tile_columns; ++column) {
      // Tile edges come from integer division, so uneven widths give tiles a pixel apart in size.
      // At 1366 wide, column 0 spans pixels 0 to 85 and column 1 spans 85 to 170.
      const std::uint32_t x0 = column * width / tile_columns, x1 = (column + 1) * width / tile_columns;
      const std::uint32_t y0 = row * height / tile_rows, y1 = (row + 1) * height / tile_rows;
      double sum = 0.0;
      for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) {
          const std::size_t i = std::size_t{y} * width + x;
          for (int shift : {16, 8, 0}) {
            const double d =
                (static_cast<double>((a[i] >> shift) & 0xFFu) - static_cast<double>((b[i] >> shift) & 0xFFu)) / 255.0;
            sum += d * d;
          }
        }
      const double n = 3.0 * static_cast<double>(x1 - x0) * static_cast<double>(y1 - y0);
      const float rmse = static_cast<float>(std::sqrt(sum / n));
      // The comparison is strict, so ties keep the first tile in row-major order.
      if (rmse > worst.rmse) worst = {rmse, column, row};
    }
  return worst;
}

std::vector<std::string> check_colours_kept(const std::vector<std::uint32_t>& shaders,
                                            const std::vector<std::uint32_t>& fixed, std::uint32_t width,
                                            std::uint32_t height) {
  // Both frames must hold exactly width times height pixels.
  if (shaders.size() != fixed.size() || shaders.size() != std::size_t{width} * height)
    return {"the two frames differ in size"};
  std::vector<std::string> found;
  const float rmse = picture_rmse(shaders, fixed);
  if (rmse > alike_rmse) {
    char text[96];
    std::snprintf(text, sizeof text, " (RMSE %.3f against the shader path's picture, at most %.2f)",
                  static_cast<double>(rmse), static_cast<double>(alike_rmse));
    found.push_back(std::string(finding::colours_differ) + text);
  }
  const tile_difference tile = worst_tile(shaders, fixed, width, height);
  if (tile.rmse > alike_tile_rmse) {
    char text[160];
    std::snprintf(text, sizeof text,
                  " in a part of the frame (RMSE %.3f in the tile at column %u, row %u of %ux%u from the top left, at "
                  "most %.2f)",
                  static_cast<double>(tile.rmse), tile.column + 1, tile.row + 1, tile_columns, tile_rows,
                  static_cast<double>(alike_tile_rmse));
    found.push_back(std::string(finding::colours_differ) + text);
  }
  return found;
}

std::vector<std::string> check_textures_kept(const texture_map& shaders, const texture_map& fixed,
                                             const std::vector<drawn_item>& items) {
  // Differing grids would make the shared cell index in `share_lost` point at different places in
  // the two maps.
  if (shaders.columns != fixed.columns || shaders.rows != fixed.rows) return {"the two frames differ in size"};
  std::vector<std::string> found;
  // A hundredth of the interface's area, which is 1 by 0.75.
  const float least_area = 0.01f * 0.75f;
  for (const drawn_item& item : items) {
    // Item areas are in interface units, so this threshold does not depend on resolution.
    if (item.kind != drawn_item::look || (item.x1 - item.x0) * (item.y1 - item.y0) < least_area) continue;
    std::size_t textured = 0;
    const float lost = share_lost(shaders, fixed, cells_of(shaders, item), textured);
    // A look the shader path draws with a few textured cells (a border, a
    // picture's edge) is not a textured surface.
    if (textured < 8 || lost < untextured_share) continue;
    found.push_back(std::string(finding::untextured) + ": " + item.what + " (" + percent(lost) + " of " +
                    std::to_string(textured) + " textured cells flat)");
  }
  std::size_t textured = 0;
  // The whole grid catches texture lost in the scene, which has no drawn item of its own.
  const float lost = share_lost(shaders, fixed, {0, 0, shaders.columns, shaders.rows}, textured);
  if (textured >= 8 && lost >= untextured_share)
    found.push_back(std::string(finding::untextured) + ": the frame (" + percent(lost) + " of " +
                    std::to_string(textured) + " textured cells flat)");
  return found;
}

std::vector<std::string> check_drawing_path(drawing_path path, const std::vector<std::uint32_t>& shown,
                                            const std::vector<std::uint32_t>& bare, std::uint32_t width,
                                            std::uint32_t height, const std::string& shader_picture) {
  const std::vector<drawn_item> items = drawn_items();
  std::vector<std::string> found = check_not_blank(shown, width, height);
  for (std::string& f : check_glyph_shapes(items, shown, bare, width, height)) found.push_back(std::move(f));
  // On the shader path the checks stop here, because that run is the one that produces the
  // reference picture.
  if (path != drawing_path::fixed_function) return found;
  const std::vector<std::uint32_t> shader_pixels = read_gallery_picture(shader_picture, width, height);
  if (shader_pixels.empty()) {
    found.push_back(std::string(finding::no_shader_picture) + ": " + shader_picture);
    return found;
  }
  for (std::string& f : check_textures_kept(texture_of(shader_pixels, width, height), texture_of(shown, width, height),
                                            items))
    found.push_back(std::move(f));
  const std::size_t pixels = std::size_t{width} * height;
  // Trimming `shown` to width times height matches the exact size `check_colours_kept` requires; a
  // short `shown` stays short and is reported there.
  const std::vector<std::uint32_t> fixed(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(std::min(pixels, shown.size())));
  const tile_difference tile = worst_tile(shader_pixels, fixed, width, height);
  std::printf("RMSE between the paths' pictures %s at %ux%u: %.3f, in the tile that differs most (%u, %u): %.3f\n",
              shader_picture.substr(shader_picture.find_last_of('/') + 1).c_str(), width, height,
              static_cast<double>(picture_rmse(shader_pixels, fixed)), tile.column + 1, tile.row + 1,
              static_cast<double>(tile.rmse));
  for (std::string& f : check_colours_kept(shader_pixels, fixed, width, height)) found.push_back(std::move(f));
  return found;
}

}  // namespace hm::test
