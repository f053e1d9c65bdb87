// The loading window loads the sample module one step a frame, its bar and
// text following the steps, then opens the main menu; the main menu built
// from the loaded module.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/resource/mesh.h"
#include "widgets/widget/ui_manager.h"
#include "module/base/module_settings.h"
#include "module/loading/module_script_host.h"
#include "module/loading/module_start.h"
#include "module/support/module_test_support.h"
#include "screens/menus/front_menus.h"
#include "screens/menus/load_window.h"
#include "screens/menus/menu_window_host.h"
#include "screens/support/stand_in_menu_host.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/widget/container.h"
#include "widgets/windows/window_manager.h"
#include "screens/window_table/window_table.h"
#include "support/resources.h"

namespace hm {
namespace {

class counting_host final : public test::stand_in_menu_host {
 public:
  void module_loaded() override { ++loaded; }
  int loaded = 0;
};

class LoadWindow : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    create_game_windows(g_window_manager);
  }
  void TearDown() override {
    end_running_presentation();
    g_window_manager.destroy_game_windows();
    test::ui_test::TearDown();
  }
  counting_host host;
  scoped_menu_window_host installed{host};
};

TEST_F(LoadWindow, ProgressFollowsTheModuleLoadThenTheMainMenuOpens) {
  test::scoped_working_folder in_data(HOOFMARCH_DATA_DIR);
  test::scoped_generated_folder generated(HOOFMARCH_BINARY_DIR "/data");
  test::log_capture log;
  load_core_resource_files();
  g_module_settings.set_defaults();
  start_module("Sample");
  install_module_script_host();

  // The warrior picture is drawn from the game's own generator, so a run
  // given a seed takes the same draws in a window and without one: seed
  // 12345 gives the draw 7584 (state x 214013 + 2531011, bits 16 to 30),
  // 7584 / 15817 = 0.48 picks the third of the four warriors, and the
  // picture takes that one draw.
  random_seed(12345);
  g_window_manager.set_window(window_id::load);
  auto* w = dynamic_cast<load_window*>(g_window_manager.window(window_id::load));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(random_state(), 12345u * 214013u + 2531011u);
  EXPECT_STREQ(loading_picture(7584), "ini_pic_hoofmarch_warrior_3");
  ASSERT_NE(w->progress, nullptr);
  // Nothing loaded yet: the bar shows its least, never an empty handle.
  EXPECT_FLOAT_EQ(w->progress->get_float_value(), 0.01f);

  // A frame corner among the interface's resources, 0.2 by 0.1 by 1 (the
  // sample brings none), that the module.ini step finds.
  {
    auto corner = std::make_unique<mesh>();
    corner->name = "frame_corner_b";
    const vec3 points[3] = {{0.0f, 0.0f, 0.0f}, {0.2f, 0.0f, 1.0f}, {0.2f, 0.1f, 0.0f}};
    for (const vec3& p : points) corner->add_vertex(corner->add_point(p), 0.0f, 0.0f, 0xFFFFFFFFu, vec3(0, 0, 1));
    corner->add_face(0, 1, 2);
    test::adopt_resource(resources, std::move(corner));
  }
  g_ui_manager.frame_strip.reset();

  std::vector<float> bar;
  std::vector<std::string> texts;
  for (int frame = 0; frame < 12 && g_window_manager.top_id() == window_id::load; ++frame) {
    g_window_manager.frame(0.02f);
    if (frame == 1) {
      EXPECT_EQ(g_ui_manager.frame_strip, nullptr);  // module.ini not processed yet
    }
    if (frame == 2) {
      // The module.ini step: the light strip, 0.1 by 1.0 at the origin with
      // the texture from (0, 0) to (0.1, 1), the corner scaled by 1.3 across
      // (0.26 by 0.13, its height 1 kept), the black strip last.
      ASSERT_NE(g_ui_manager.frame_strip, nullptr);
      ASSERT_NE(g_ui_manager.frame_strip_dark, nullptr);
      for (mesh* strip : {g_ui_manager.frame_strip.get(), g_ui_manager.frame_strip_dark.get()}) {
        strip->compute_bounding_box();
        EXPECT_FLOAT_EQ(strip->bbox.min.x, 0.0f);
        EXPECT_FLOAT_EQ(strip->bbox.min.y, 0.0f);
        EXPECT_FLOAT_EQ(strip->bbox.max.x, 0.1f);
        EXPECT_FLOAT_EQ(strip->bbox.max.y, 1.0f);
        float max_u = 0.0f, max_v = 0.0f;
        for (const mesh_vertex& v : strip->get_vertices()) {
          max_u = std::max(max_u, v.uv[0]);
          max_v = std::max(max_v, v.uv[1]);
        }
        EXPECT_FLOAT_EQ(max_u, 0.1f);
        EXPECT_FLOAT_EQ(max_v, 1.0f);
      }
      for (const mesh_vertex& v : g_ui_manager.frame_strip->get_vertices()) EXPECT_EQ(v.color, 0xA0FFFFFFu);
      for (const mesh_vertex& v : g_ui_manager.frame_strip_dark->get_vertices()) EXPECT_EQ(v.color, 0xFF000000u);
      EXPECT_EQ(g_ui_manager.frame_corners[0], nullptr);
      ASSERT_NE(g_ui_manager.frame_corners[1], nullptr);
      const bounding_box& b = g_ui_manager.frame_corners[1]->bbox;
      EXPECT_NEAR(b.max.x - b.min.x, 0.26f, 1e-6f);
      EXPECT_NEAR(b.max.y - b.min.y, 0.13f, 1e-6f);
      EXPECT_NEAR(b.max.z - b.min.z, 1.0f, 1e-6f);
    }
    if (g_window_manager.top_id() != window_id::load) break;
    bar.push_back(w->progress->get_float_value());
    texts.emplace_back(w->status_text->text.view());
  }
  // A step a frame: 1/7 after the first, 2/7, 3/7, then 5/7 once the Data
  // files and actions are in, and a full bar before the switch.
  ASSERT_GE(bar.size(), 4u);
  EXPECT_FLOAT_EQ(bar[0], 1.0f / 7.0f);
  EXPECT_FLOAT_EQ(bar[1], 2.0f / 7.0f);
  EXPECT_FLOAT_EQ(bar[2], 3.0f / 7.0f);
  EXPECT_FLOAT_EQ(bar[3], 5.0f / 7.0f);
  EXPECT_FLOAT_EQ(bar.back(), 1.0f);
  for (std::size_t i = 1; i < bar.size(); ++i) EXPECT_GE(bar[i], bar[i - 1]);
  for (const std::string& t : texts) EXPECT_FALSE(t.empty());

  EXPECT_EQ(g_window_manager.top_id(), window_id::main_menu);
  EXPECT_EQ(host.loaded, 1);
  EXPECT_NE(log.text().find("Finished All..."), std::string::npos);

  // The main menu of the loaded module: no saved game, so no restore.
  auto* menu = dynamic_cast<main_menu_window*>(g_window_manager.window(window_id::main_menu));
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->restore_button, nullptr);
  EXPECT_TRUE(menu->restore_button->is_disabled());
  EXPECT_FALSE(menu->new_game_button->is_disabled());

  // The version label shows its text at 0.7 of its height (0.028): the mesh
  // it shows is the one laid out at that size.
  widget* version = menu->version_label;
  ASSERT_NE(version, nullptr);
  EXPECT_FLOAT_EQ(version->text_size.y, 0.028f);
  mesh* shown = version->get_mesh(slot_text);
  ASSERT_NE(shown, nullptr);
  ASSERT_FALSE(shown->get_faces().empty());
  shown->compute_bounding_box();
  const bounding_box before = shown->bbox;
  version->rebuild_text_mesh();
  mesh* again = version->get_mesh(slot_text);
  again->compute_bounding_box();
  EXPECT_NEAR(before.max.y - before.min.y, again->bbox.max.y - again->bbox.min.y, 1e-6f);
  EXPECT_NEAR(before.max.x - before.min.x, again->bbox.max.x - again->bbox.min.x, 1e-6f);
}

// A quad from (-1, -2) to (3, 2): a handle mesh in units of its own.
std::unique_ptr<mesh> big_quad() {
  auto m = std::make_unique<mesh>();
  const vec3 corners[4] = {{-1.0f, -2.0f, 0.0f}, {3.0f, -2.0f, 0.0f}, {3.0f, 2.0f, 0.0f}, {-1.0f, 2.0f, 0.0f}};
  for (int i = 0; i < 4; ++i) m->add_vertex(m->add_point(corners[i]), 0.0f, 0.0f, 0xFFFFFFFFu, vec3(0, 0, 1));
  m->add_face(0, 1, 2);
  m->add_face(0, 2, 3);
  return m;
}

// The fill grows inside its bar with the value, from the bar's left, whatever
// the size the handle mesh was made in.
TEST(LoadingBar, TheFillGrowsInsideTheBar) {
  container parent;
  const std::unique_ptr<mesh> handle = big_quad();
  loading_progress_bar* bar = make_loading_progress_bar(parent, 0.1f, 0.07f, 0.8f, 0.03f);
  ASSERT_NE(bar, nullptr);
  bar->fill_source = handle.get();
  for (const float value : {0.01f, 0.5f, 1.0f}) {
    SCOPED_TRACE(value);
    bar->set_float_value(value);
    bar->rebuild_fill();
    mesh* fill = bar->get_mesh(slot_down);
    ASSERT_NE(fill, nullptr);
    fill->compute_bounding_box();
    const float inset = bar->handle_rect[0];
    EXPECT_GT(inset, 0.0f);
    EXPECT_NEAR(fill->bbox.min.x, inset, 1e-5f);
    EXPECT_NEAR(fill->bbox.max.x, inset + (0.8f - 2.0f * inset) * value, 1e-5f);
    EXPECT_NEAR(fill->bbox.min.y, inset, 1e-5f);
    EXPECT_NEAR(fill->bbox.max.y, 0.03f - inset, 1e-5f);
  }
}

TEST(LoadingBar, ClampsToItsRangeAndPicturesFallInQuarters) {
  loading_progress_bar b;
  b.set_float_value(-3.0f);
  EXPECT_FLOAT_EQ(b.get_float_value(), 0.01f);
  b.set_float_value(0.005f);
  EXPECT_FLOAT_EQ(b.get_float_value(), 0.01f);
  b.set_float_value(0.5f);
  EXPECT_FLOAT_EQ(b.get_float_value(), 0.5f);
  b.set_float_value(7.0f);
  EXPECT_FLOAT_EQ(b.get_float_value(), 1.0f);
  // 3954 / 15817 is just below a quarter, 3955 just above.
  EXPECT_STREQ(loading_picture(0), "ini_pic_hoofmarch_warrior_2");
  EXPECT_STREQ(loading_picture(3954), "ini_pic_hoofmarch_warrior_2");
  EXPECT_STREQ(loading_picture(3955), "ini_pic_hoofmarch_warrior_3");
  EXPECT_STREQ(loading_picture(7909), "ini_pic_hoofmarch_warrior_4");
  EXPECT_STREQ(loading_picture(11863), "ini_pic_hoofmarch_warrior_1");
  EXPECT_STREQ(loading_picture(15817), "ini_pic_hoofmarch_warrior_2");
  EXPECT_STREQ(in_game_menu_picture(15816), "pic_hoofmarch_warrior_4");
}

}  // namespace
}  // namespace hm
