#pragma once
// How well each line of the message log stands out from the scene drawn
// behind it, as a player reads it: over the line's glyph box, how far the
// drawn pixels stand from the bare scene in their most changed colour
// channel, taken over the twentieth of the box that changed most (the
// letters' strokes, or the dark edge round them). Letters in a colour near
// the scene's, with nothing round them, stay near the scene everywhere.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "render/view/interface_view.h"
#include "render/view/message_log.h"
#include "widgets/support/application_frame.h"
#include "widgets/widget/ui_manager.h"

namespace hm::test {

// A line stands out when its letters stand at least half the range of a
// colour channel from the scene.
inline constexpr float log_letters_apart = 128.0f;

// The lines the game writes round a save, one in each of the log's colours
// that matter: white, red and the default.
inline void write_log_lines_of_a_save() {
  clear_message_log(g_ui_manager.messages);
  add_message_line(g_ui_manager.messages, ruv_string("Game saved successfully."), 0xFFFFFFFFu);
  add_message_line(g_ui_manager.messages, ruv_string("Error: Unable to save game!!!!!"), 0xFFFF3333u);
  add_message_line_default(g_ui_manager.messages, ruv_string("Your party has nothing to eat!"));
}

// `shown` is the frame with the interface over the scene, `bare` the same
// frame without it; both `width` x `height`, rows from the top. One value a
// drawn line, newest first.
inline std::vector<float> log_line_contrast(const std::vector<std::uint32_t>& shown,
                                            const std::vector<std::uint32_t>& bare, std::uint32_t width,
                                            std::uint32_t height) {
  std::vector<float> lines;
  for (const ui_manager::drawn_log_line& line : g_ui_manager.message_log_lines()) {
    if (!(line.x1 > line.x0 && line.y1 > line.y0)) continue;
    const view_rectangle r =
        interface_area_pixels(line.x0, line.y0, line.x1 - line.x0, line.y1 - line.y0, width, height);
    std::vector<std::uint32_t> apart;
    for (std::uint32_t y = r.y; y < std::min(r.y + r.height, height); ++y)
      for (std::uint32_t x = r.x; x < std::min(r.x + r.width, width); ++x) {
        const std::size_t i = std::size_t{y} * width + x;
        apart.push_back(channel_distance(shown[i], bare[i]));
      }
    if (apart.empty()) {
      lines.push_back(0.0f);
      continue;
    }
    std::sort(apart.begin(), apart.end(), std::greater<>());
    const std::size_t most = std::max<std::size_t>(1, apart.size() / 20);
    float sum = 0.0f;
    for (std::size_t i = 0; i < most; ++i) sum += static_cast<float>(apart[i]);
    lines.push_back(sum / static_cast<float>(most));
  }
  return lines;
}

}  // namespace hm::test
