// The sample with the files of tests/modules/chest_and_scene_change/, played
// by the built game with recorded keys:
// - the village walk's template gains a trigger: K names the village (scene
//   1) as the next scene, a copy of the walk's template without the trigger
//   (6) and entry 0, and writes the first quest's first note from the lane's
//   walking text, dated today;
// - the chest kind is a chest (type 5) with the barrel's body to be looked
//   at, and the village's first chest (number 0) is kept by the supply chest
//   troop (7); the village's ground is made from its terrain code (the
//   sample's village has no ground to walk on);
// - the module keeps its quests as notes, so the quests key in a scene opens
//   the notes window's quest page.
// The player walks the lane, presses K and is moved to the village; there he
// turns to the chest, walks up to it, opens it, and then looks at his quests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/resource/mesh.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "module/records/scene_prop.h"
#include "screens/inventory/inventory_window.h"
#include "screens/mission/action_prompt.h"
#include "screens/mission/mission_screen_window.h"
#include "screens/notes/note_window.h"
#include "script/host/script_host.h"
#include "shell/support/village_visit.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

constexpr int key_k = 37;
constexpr int key_q = 16;

class ChestAndSceneChangeModule : public test::village_visit {
 protected:
  static void SetUpTestSuite() {
    start_game("chest_and_scene_change");
    new_game();
  }
  static mission_screen_window* screen() {
    return dynamic_cast<mission_screen_window*>(g_window_manager.window(window_id::mission_screen));
  }
  static void press(int code) {
    const std::uint32_t now = app->frame_counter;
    install(key(now + 1, code, "down") + key(now + 2, code, "up"));
    frame();
    frame();
    frame();
    app->use_recorded_input(nullptr);
  }
  // The lane walked into and left for the village with K: the village's
  // mission, or null.
  static mission* moved_to_the_village(std::int32_t& lane_sequence) {
    mission* lane = enter_from_the_village("Walk through the village");
    if (!lane) return nullptr;
    EXPECT_EQ(lane->scene_index, 4);
    lane_sequence = lane->mission_sequence;
    press(key_k);
    for (int i = 0; i < 60 && !(current_mission && current_mission->scene_index == 1); ++i) frame();
    for (int i = 0; i < 10; ++i) frame();
    return current_mission && current_mission->scene_index == 1 ? current_mission : nullptr;
  }
  static void move_pointer(int dx, int dy) {
    install(std::to_string(app->frame_counter + 1) + " move " + std::to_string(dx) + " " + std::to_string(dy) + "\n");
    frame();
  }
  static float look_z() {
    const agent* a = current_mission->get_live_agent(current_mission->player_agent);
    return a ? a->input.direction_vec3().z : 0.0f;
  }
  // Looks a little down (the chest is knee high, eight paces off), then
  // turns right, a little each frame (the prompt looks again every tenth of
  // a second), until the prompt names the chest.
  static bool turned_to_the_chest(const mission_screen_window& s) {
    for (int i = 0; i < 40 && look_z() > -0.11f; ++i) move_pointer(0, 4);
    for (int i = 0; i < 600 && s.state.prompt != prompt_kind::chest; ++i) move_pointer(1, 0);
    app->use_recorded_input(nullptr);
    for (int i = 0; i < 10; ++i) frame();
    return s.state.prompt == prompt_kind::chest;
  }
  // W held until the chest is four and a half paces off, then the look
  // lowered to it until it is within reach.
  static void walk_up_to(const mission& m, const scene_prop_instance& chest, const mission_screen_window& s) {
    const auto off = [&] {
      const agent* a = m.get_live_agent(m.player_agent);
      const vec3 d = chest.current_frame.origin - a->position();
      return std::hypot(d.x, d.y);
    };
    install(key(app->frame_counter + 1, 17, "down"));
    for (int i = 0; i < 200 && off() > 4.5f; ++i) frame();
    install(key(app->frame_counter + 1, 17, "up"));
    for (int i = 0; i < 20; ++i) frame();
    for (int i = 0; i < 200 && !(s.state.prompt == prompt_kind::chest && s.state.prompt_in_range); ++i) {
      move_pointer(0, 1);
      for (int k = 0; k < 4; ++k) frame();
    }
    app->use_recorded_input(nullptr);
    frame();
    frame();
  }
  // A click the window's own frame sees (the game's input step would clear
  // it).
  static void click(widget* w) {
    ASSERT_NE(w, nullptr);
    w->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    frame();
  }
  static std::vector<std::string> overlay_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < g_ui_manager.overlay_count; ++i)
      lines.emplace_back(g_ui_manager.overlay_texts[static_cast<std::size_t>(i)].view());
    return lines;
  }
};

// Module code asks for another scene in the middle of a mission: the lane's
// mission ends there and the village is set up in its place, as the Parts
// set up a mission asked for from a menu, from the game's pending values:
// scene 1, template 6, entry 0, the next mission number. The village has its
// chest and none of the lane's passages; the template puts the player at the
// village's entry 0 (38, 33), and the merchant the menu placed in the lane
// stays there: the village's entries name no one. The pending values are
// taken. Then the chest: looked at, it shows "Chest" (white,
// 0.027) over an empty line and "Open" (orange, 0.035 each) in the middle of
// the screen, its box's foot at 0.41; within 5 paces F opens the inventory
// on the supply chest's goods (the other side named by no one), its five things (arrows, hunting bow, spear,
// arrows, round shield). Last, Q opens the notes on the first quest's page,
// the note K wrote on it today.
TEST_F(ChestAndSceneChangeModule, KMovesThePlayerToTheVillageWhoseChestAndQuestNotesOpen) {
  std::int32_t lane_sequence = -1;
  mission* village = moved_to_the_village(lane_sequence);
  ASSERT_NE(village, nullptr) << "K did not lead to the village";
  mission& m = *village;
  EXPECT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  EXPECT_EQ(m.template_index, 6);
  EXPECT_EQ(m.mission_sequence, lane_sequence + 1);
  EXPECT_EQ(m.player_entry_point, 0);
  // The village's own objects: its chest, and none of the lane's passages.
  int chests = 0;
  int passages = 0;
  for (const scene_prop_instance& p : m.scene_prop_instances) {
    chests += p.kind == prop_kind_object && p.id == 2 ? 1 : 0;
    passages += p.kind == prop_kind_passage ? 1 : 0;
  }
  EXPECT_EQ(chests, 1);
  EXPECT_EQ(passages, 0);
  const agent* player = m.get_live_agent(m.player_agent);
  ASSERT_NE(player, nullptr);
  EXPECT_NEAR(player->position().x, 38.0f, 0.05f);
  EXPECT_NEAR(player->position().y, 33.0f, 0.05f);
  int men = 0;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) men += 1;
  EXPECT_EQ(men, 1);
  EXPECT_EQ(agent_of_troop(m, "trp_merchant"), nullptr);
  const game_script_words& words = app->campaign()->campaign_host.game_words();
  EXPECT_EQ(words.next_scene, -1);

  // The chest.
  mission_screen_window* s = screen();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(turned_to_the_chest(*s)) << "no chest prompt while turning right";
  const scene_prop_instance* chest = m.get_scene_prop_instance(s->state.prompt_target);
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->variation, 0);
  EXPECT_NEAR(chest->current_frame.origin.x, 42.0f, 0.01f);
  EXPECT_NEAR(chest->current_frame.origin.y, 40.0f, 0.01f);
  walk_up_to(m, *chest, *s);
  ASSERT_EQ(s->state.prompt, prompt_kind::chest);
  ASSERT_EQ(s->state.prompt_in_range, 1);
  EXPECT_EQ(overlay_lines(), (std::vector<std::string>{"Chest", "", "Open"}));
  EXPECT_EQ(g_ui_manager.overlay_line_colours[0], 0xFFFFFFFFu);
  EXPECT_EQ(g_ui_manager.overlay_line_colours[1], 0xFFFF9D10u);
  EXPECT_EQ(g_ui_manager.overlay_line_colours[2], 0xFFFF9D10u);
  EXPECT_FLOAT_EQ(g_ui_manager.overlay_line_sizes[0], 0.027f);
  EXPECT_FLOAT_EQ(g_ui_manager.overlay_line_sizes[1], 0.01f);
  EXPECT_FLOAT_EQ(g_ui_manager.overlay_line_sizes[2], 0.035f);
  ASSERT_NE(g_ui_manager.overlay_mesh, nullptr);
  g_ui_manager.overlay_mesh->compute_bounding_box();
  const vec3 lo = g_ui_manager.overlay_mesh->bbox.min;
  const vec3 hi = g_ui_manager.overlay_mesh->bbox.max;
  EXPECT_NEAR(g_ui_manager.overlay_position.x + 0.5f * (lo.x + hi.x), 0.5f, 0.001f);
  // The box reaches 0.01 below the lowest line.
  EXPECT_NEAR(g_ui_manager.overlay_position.y + lo.y - 0.01f, 0.41f, 0.001f);

  press_action_key();
  ASSERT_EQ(g_window_manager.top_id(), window_id::inventory);
  auto* inv = dynamic_cast<inventory_window*>(g_window_manager.top());
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(inv->mode, 3);
  EXPECT_EQ(inv->return_window, window_id::mission_screen);
  const std::int32_t supply_chest = 7;
  EXPECT_EQ(inv->other_troop, supply_chest);
  // The other side names no one in this mode.
  ASSERT_NE(inv->name_texts[1], nullptr);
  EXPECT_EQ(std::string(inv->name_texts[1]->text.view()), "");
  const troop& box = g_game->troops[static_cast<std::size_t>(supply_chest)];
  const std::vector<int> goods = {3, 4, 2, 3, 5};
  for (std::size_t k = 0; k < goods.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(box.inventory[k].kind, goods[k]);
    ASSERT_NE(inv->inventory_slot_widgets[1][k], nullptr);
    EXPECT_NE(inv->inventory_slot_widgets[1][k]->get_mesh(slot_up), nullptr);
  }
  EXPECT_EQ(inv->inventory_slot_widgets[1][goods.size()]->get_mesh(slot_up), nullptr);
  click(inv->leave_button);
  ASSERT_EQ(g_window_manager.top_id(), window_id::mission_screen);

  // The quests.
  press(key_q);
  ASSERT_EQ(g_window_manager.top_id(), window_id::note);
  auto* notes = dynamic_cast<note_window*>(g_window_manager.top());
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->return_window, window_id::mission_screen);
  EXPECT_EQ(notes->current, (note_page{4, 0}));
  ASSERT_NE(notes->title, nullptr);
  EXPECT_EQ(std::string(notes->title->text.view()), "Deliver a Letter");
  EXPECT_EQ(notes->data_text,
            "You walk the streets: the merchant keeps his stall on the square, and a lane leads over to the "
            "village. (This report is current.)");
  // The game's start wrote the second quest's note: both are listed by name,
  // this page's own without a link.
  EXPECT_EQ(notes->keys_text, "<qst=1>Clear the Looters</>\nDeliver a Letter");
  ASSERT_NE(notes->tabs[2], nullptr);
  EXPECT_TRUE(notes->tabs[2]->is_disabled());
  ASSERT_NE(notes->tabs[6], nullptr);
  click(notes->tabs[6]);
  EXPECT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  EXPECT_EQ(current_mission, &m);
}

}  // namespace
