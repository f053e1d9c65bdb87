// The mission window's troop board, the debrief closing on Enter's release,
// the factions report's rounding and the mission window's one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/app/input_state.h"
#include "engine/resource/mesh.h"
#include "script/ops/encounter.h"
#include "screens/menus/briefing_windows.h"
#include "screens/menus/front_menus.h"
#include "screens/menus/menu_window_host.h"
#include "screens/support/stand_in_menu_host.h"
#include "widgets/support/drawn_area.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/widget/container.h"
#include "widgets/windows/window_manager.h"
#include "screens/window_table/window_table.h"
#include "platform/input/key_codes.h"

namespace hm {

namespace key = platform::key;
namespace {


class mission_host final : public test::stand_in_menu_host {
 public:
  void set_up_mission(std::int32_t serial) override { serials.push_back(serial); }
  std::vector<std::int32_t> serials;
};

class Briefing : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    g_meta_mission = meta_mission_words{};
    create_game_windows(g_window_manager);
    g_window_manager.dispatch_meta_mission_requests = [this] { ++dispatches; };
  }
  void TearDown() override {
    g_window_manager.destroy_game_windows();
    g_window_manager.dispatch_meta_mission_requests = nullptr;
    g_input_state = input_state{};
    test::ui_test::TearDown();
  }
  mission_host host;
  scoped_menu_window_host installed{host};
  int dispatches = 0;
};

TEST_F(Briefing, TroopBoardLinesFallByTroopGroupAndSide) {
  auto* w = dynamic_cast<mission_window*>(g_window_manager.window(window_id::mission));
  ASSERT_NE(w, nullptr);
  // Side 0: a group of two and a group of one; side 1: a group of one.
  w->troops = {{{1, 2}, {3}}, {{4}}};
  g_meta_mission.mission_kind = 2;
  g_window_manager.set_window(window_id::mission);
  std::vector<float> ys;
  for (const auto& c : w->root->children)
    if (c.get() != w->description_label) ys.push_back(c->local_position.y);
  const std::vector<float> expected = {0.7f, 0.68f, 0.655f, 0.62f};
  ASSERT_EQ(ys.size(), expected.size());
  for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(ys[i], expected[i], 1e-5f) << i;

  // No sides: an empty board.
  w->troops.clear();
  g_window_manager.set_window(window_id::mission);
  EXPECT_EQ(w->root->children.size(), 1u);
}

TEST_F(Briefing, MissionWindowSetsTheMissionUpOnceAndHandsOnItsReturn) {
  auto* w = g_window_manager.window(window_id::mission);
  w->return_window = 100;
  g_window_manager.set_window(window_id::mission);
  g_window_manager.frame(0.02f);
  EXPECT_EQ(host.serials, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  EXPECT_EQ(g_window_manager.window(window_id::mission_screen)->return_window, 100);
  EXPECT_EQ(g_window_manager.window(window_id::debrief)->return_window, 100);
  g_window_manager.set_window(window_id::mission);
  g_window_manager.frame(0.02f);
  EXPECT_EQ(host.serials, (std::vector<std::int32_t>{0, 1}));
}

TEST_F(Briefing, DebriefClosesWhenEnterComesUpNotWhenItGoesDown) {
  g_window_manager.set_window(window_id::mission_screen);
  g_window_manager.push_window(window_id::debrief);
  g_input_state.keys[key::enter] = 1;
  g_input_state.previous_keys[key::enter] = 0;
  g_window_manager.frame(0.02f);
  EXPECT_EQ(dispatches, 0);
  g_input_state.previous_keys[key::enter] = 1;
  g_window_manager.frame(0.02f);
  EXPECT_EQ(dispatches, 0);
  g_input_state.keys[key::enter] = 0;
  g_window_manager.frame(0.02f);
  EXPECT_EQ(dispatches, 1);
}

// The party name box stands on a ground of its own size: the background
// material repeating twice per unit, white, from its corner to its size.
TEST_F(Briefing, PartyNameBoxStandsOnABackgroundOfItsOwnSize) {
  game_window* w = g_window_manager.window(window_id::party_name);
  ASSERT_NE(w, nullptr);
  w->parameters[0] = 3;
  g_window_manager.set_window(window_id::party_name);
  ASSERT_NE(w->root, nullptr);
  const mesh* ground = w->root->get_mesh(slot_background);
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(std::string(ground->material_name.view()), "background");
  // Drawn over the box's whole place on the screen, (0.3, 0.2) to (0.8, 0.5).
  const test::drawn_area area = test::drawn_mesh_area(*w->root, slot_background);
  EXPECT_NEAR(area.x0, 0.3f, 1e-5f);
  EXPECT_NEAR(area.y0, 0.2f, 1e-5f);
  EXPECT_NEAR(area.x1, 0.8f, 1e-5f);
  EXPECT_NEAR(area.y1, 0.5f, 1e-5f);
  ASSERT_EQ(ground->vertices.size(), 4u);
  float u_max = 0.0f, v_min = 0.0f;
  for (const mesh_vertex& v : ground->vertices) {
    u_max = std::max(u_max, v.uv[0]);
    v_min = std::min(v_min, v.uv[1]);
    EXPECT_EQ(v.color, 0xFFFFFFFFu);
  }
  EXPECT_NEAR(u_max, 1.0f, 1e-5f);
  EXPECT_NEAR(v_min, -0.6f, 1e-5f);
  // Its text is the party's id when no campaign names it.
  EXPECT_EQ(std::string(w->root->text.view()), "3");
}

// The brown buttons of the party name box and the factions report carry
// light labels: their looks are brown in every state. (Where a label stands
// in its button is seen by the window check with the game's font.)
TEST_F(Briefing, TheBrownButtonsLabelsAreLight) {
  const auto check = [](const widget* b) {
    ASSERT_NE(b, nullptr);
    SCOPED_TRACE(std::string(b->text.view()));
    const test::drawn_area label = test::drawn_mesh_area(*b, slot_text);
    ASSERT_LT(label.y0, label.y1) << "no label drawn";
    EXPECT_EQ(b->colour, button5_label_colour);
  };
  g_window_manager.window(window_id::party_name)->parameters[0] = 3;
  g_window_manager.set_window(window_id::party_name);
  const auto* name_box = dynamic_cast<const party_name_window*>(g_window_manager.window(window_id::party_name));
  ASSERT_NE(name_box, nullptr);
  check(name_box->done_button);
  g_window_manager.set_window(window_id::factions);
  const auto* factions = dynamic_cast<const factions_window*>(g_window_manager.window(window_id::factions));
  ASSERT_NE(factions, nullptr);
  check(factions->done_button);
  check(factions->title_button);
}

TEST(FactionsReport, RelationsRoundHalvesUp) {
  EXPECT_EQ(faction_report_value(0.125f), 13);
  EXPECT_EQ(faction_report_value(-0.125f), -12);
  EXPECT_EQ(faction_report_value(-1.0f), -100);
  EXPECT_EQ(faction_report_value(0.334f), 33);
}

}  // namespace
}  // namespace hm
