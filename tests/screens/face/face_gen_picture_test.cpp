// The face generator drawn offscreen on OpenGL as the application draws it,
// on the player's face of the sample's new game: the head stands in the
// preview, at a size a player can see, inside the preview's box, the whole
// head framed by the view's height; a random face redraws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../../render/support/gl_test_device.h"
#include "../../widgets/support/application_frame.h"
#include "../../screens/support/sample_picture_game.h"
#include "engine/text/font_details.h"
#include "module/base/module_paths.h"
#include "module/loading/game.h"
#include "module/text/translation_table.h"
#include "platform/png_file.h"
#include "render/entity/entity.h"
#include "render/view/interface_view.h"
#include "screens/face/face_gen_window.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"
#include "screens/window_table/window_table.h"

namespace hm {
namespace {

constexpr std::uint32_t width = 1280;
constexpr std::uint32_t height = 600;
// The preview's own ground colour.
constexpr std::uint32_t preview_ground = 0xFF201815u;

struct suite_state : test::sample_picture_game {
  font_details font;
};

using test::channel_distance;

// The box (x0, y0, x1, y1 from the top left, inclusive) of the pixels of
// `r` that are not the ground colour; false when there are none.
bool drawn_box(const std::vector<std::uint32_t>& picture, const view_rectangle& r, std::uint32_t ground,
               std::uint32_t (&box)[4], int& count) {
  box[0] = box[1] = ~0u;
  box[2] = box[3] = 0;
  count = 0;
  for (std::uint32_t y = r.y; y < std::min(r.y + r.height, height); ++y)
    for (std::uint32_t x = r.x; x < std::min(r.x + r.width, width); ++x) {
      if (channel_distance(picture[std::size_t{y} * width + x], ground) <= 12) continue;
      ++count;
      box[0] = std::min(box[0], x);
      box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x);
      box[3] = std::max(box[3], y);
    }
  return count > 0;
}

TEST(FaceGeneratorPicture, ThePlayersHeadStandsInThePreviewAndARandomFaceRedrawsIt) {
  suite_state s;
  test::open_sample_picture_game(s, "face generator picture", width, height);
  if (!s.gl) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
  // The engine's texts, then the module's over them, as the game loads them.
  load_translations("");
  load_translations(module_folder_path().view());
  test::attach_game_scene_view(*s.device, 15);
  read_font_details(s.font, "Data\\font_data.xml");
  g_ui_manager.default_font = &s.font;
  create_game_windows(g_window_manager);

  auto* w = dynamic_cast<face_gen_window*>(g_window_manager.window(window_id::face_gen));
  ASSERT_NE(w, nullptr);
  // Opened as the character window opens it on the player's picture.
  w->state_word = 99;
  ASSERT_TRUE(open_face_generator(g_game->player_troop, window_id::character));
  ASSERT_EQ(g_window_manager.top_id(), window_id::face_gen);
  ASSERT_NE(w->face_view, nullptr);
  ASSERT_NE(w->face_entity, nullptr);
  ASSERT_FALSE(w->face_entity->meshes.empty()) << "the preview holds no head";
  // The window's frames, and the interface laid out as the pointer finds it.
  const auto frames = [&] {
    for (int f = 0; f < 2; ++f) {
      g_window_manager.frame(0.02f);
      mouse_input in;
      in.client_width = static_cast<std::int32_t>(width);
      in.client_height = static_cast<std::int32_t>(height);
      g_ui_manager.process_input(0.02f, in);
    }
  };
  frames();
  const auto draw = [&] {
    return test::draw_application_frame(*s.device, width, height, true,
                                        [](std::uint32_t wide, std::uint32_t high) {
                                          g_window_manager.queue_scenes(wide, high);
                                        });
  };
  const std::vector<std::uint32_t> first = draw();
  ASSERT_EQ(first.size(), std::size_t{width} * height);
  platform::write_argb_png(HOOFMARCH_BINARY_DIR "/face_generator_picture.png", width, height, first);

  const widget& view = *w->face_view;
  const view_rectangle area =
      interface_area_pixels(view.absolute_position.x, view.absolute_position.y, view.size.x, view.size.y, width, height);
  ASSERT_GT(area.width, 100u);
  ASSERT_GT(area.height, 100u);
  // The preview's ground fills the box where the head is not: its corner
  // is the ground colour, so the view is drawn where the window puts it.
  EXPECT_LE(channel_distance(first[std::size_t{area.y + 2} * width + area.x + 2], preview_ground), 12u);
  // The head: a body of pixels of its own inside the box, a good share of
  // it tall and wide, clear of the box's edges (it is neither cut off nor
  // drawn at no size).
  std::uint32_t head[4];
  int count = 0;
  ASSERT_TRUE(drawn_box(first, area, preview_ground, head, count)) << "nothing drawn in the preview";
  EXPECT_GT(count, static_cast<int>(area.width * area.height) / 20) << count;
  EXPECT_GT(head[2] - head[0], area.width / 5);
  EXPECT_GT(head[3] - head[1], area.height / 4);
  EXPECT_GT(head[0], area.x);
  EXPECT_LT(head[2], area.x + area.width - 1);
  // The camera takes in 35 degrees from the view's bottom to its top: the
  // crown stands inside the box (only the neck runs out of its foot).
  EXPECT_GT(head[1], area.y + 2);

  // Randomise: a new face, drawn again in the same place.
  ASSERT_NE(w->randomise, nullptr);
  const face_code before = w->code;
  w->randomise->raise_event(ui_event::clicked);
  frames();
  EXPECT_NE(w->code, before);
  const std::vector<std::uint32_t> second = draw();
  int changed = 0;
  for (std::uint32_t y = area.y; y < area.y + area.height; ++y)
    for (std::uint32_t x = area.x; x < area.x + area.width; ++x)
      if (channel_distance(first[std::size_t{y} * width + x], second[std::size_t{y} * width + x]) > 16) ++changed;
  EXPECT_GT(changed, 50) << "the random face drew the same picture";

  g_window_manager.set_window(window_id::main_menu);
  g_window_manager.destroy_game_windows();
  g_ui_manager.default_font = nullptr;
  g_translation_table.clear();
  test::close_sample_picture_game(s);
}

}  // namespace
}  // namespace hm
