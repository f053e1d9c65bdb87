// The mission screen's frame driven by a recorded sequence of key states,
// headless: the player agent's input block, orders, group selection, the
// action key, leaving and the switches to other screens.
#include "screens/mission/mission_screen_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/resource/mesh.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "render/scene/dynamic_entity.h"
#include "render/scene/scene_world.h"
#include "render/entity/entity.h"
#include "mission/records/scene_prop_instance.h"
#include "mission/support/combat_fixtures.h"
#include "mission/support/recording_services.h"
#include "module/records/item_kind.h"
#include "module/records/mission_template.h"
#include "module/records/presentation_table.h"
#include "render/view/scene_view.h"
#include "script/state/script_state.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/presentation/presentation.h"
#include "module/base/module_settings.h"
#include "widgets/widget/container.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

namespace hm {
namespace {

class recording_host final : public mission_screen_host {
 public:
  std::int64_t check_template_triggers(mission&, std::int32_t event_code) override {
    calls.push_back("triggers " + std::to_string(event_code));
    return event_code == -21 ? leave_trigger_result : 0;
  }
  void add_message(const std::string& t, std::uint32_t colour) override { messages.push_back({t, colour}); }
  void show_overlay(const std::vector<overlay_line>& lines, float, float) override { overlay = lines; }
  std::string text(const char* key) override {
    if (std::string(key) == "ui_str_hear_me") return "%s, hear me! %d %s";
    return key;
  }
  void issue_order(mission&, int team, int code) override {
    calls.push_back("order " + std::to_string(team) + " " + std::to_string(code));
  }
  bool set_window(int id) override {
    calls.push_back("set_window " + std::to_string(id));
    return true;
  }
  bool push_window(int id) override {
    calls.push_back("push_window " + std::to_string(id));
    return true;
  }
  // The set-up a request leads to takes the game's next scene.
  void dispatch_requests() override {
    ++dispatches;
    next_scene_word = -1;
  }
  std::int32_t next_scene() override { return next_scene_word; }
  std::int32_t next_entry() override { return next_entry_word; }
  void set_next_scene(std::int32_t scene, std::int32_t entry) override {
    next_scene_word = scene;
    next_entry_word = entry;
  }
  void set_next_entry(std::int32_t entry) override { next_entry_word = entry; }
  void quick_save() override { calls.push_back("quick_save"); }
  void apply_mission_results(mission&) override { calls.push_back("results"); }
  void request_mission_setup(int scene, int entry) override {
    calls.push_back("setup " + std::to_string(scene) + " " + std::to_string(entry));
  }
  int menu_item_count() override { return menu_items; }
  bool run_menu_item(mission&, int item) override {
    calls.push_back("menu_item " + std::to_string(item));
    return item_starts_mission;
  }
  void request_menu_mission() override { calls.push_back("menu_mission"); }
  std::int32_t passage_target(mission&, int passage) override {
    return passage >= 0 && passage < static_cast<int>(passages.size()) ? passages[static_cast<std::size_t>(passage)]
                                                                        : -1;
  }
  int scene_count() override { return 3; }
  bool rest_pending() override { return resting; }
  bool quick_save_blocked() override { return blocked; }
  void select_note_page(std::int32_t kind, std::int32_t id) override {
    calls.push_back("note_page " + std::to_string(kind) + " " + std::to_string(id));
  }
  std::int32_t take_question_answer() override { return std::exchange(answer, -1); }
  std::int32_t take_requested_presentation() override { return std::exchange(requested_presentation, -1); }
  std::uint64_t current_menu_flags() override { return menu_flags; }
  void request_menu_refresh() override { calls.push_back("menu_refresh"); }
  void start_conversation(mission&, int agent) override { calls.push_back("talk " + std::to_string(agent)); }
  void enter_edit_mode(mission&, edit_mode_view&) override { calls.push_back("edit_enter"); }
  void edit_mode_frame(mission&, edit_mode_view&) override { calls.push_back("edit_frame"); }
  void leave_edit_mode(mission&, edit_mode_view&) override { calls.push_back("edit_leave"); }
  bool ask_about_unsaved_scene_edits(mission&, edit_mode_view&) override { return false; }
  void forget_edit_selection() override { calls.push_back("edit_forget"); }

  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::uint32_t>> messages;
  std::vector<std::int32_t> passages;
  std::vector<overlay_line> overlay;
  int dispatches = 0;
  std::int32_t next_scene_word = -1;
  std::int32_t next_entry_word = 0;
  std::int64_t leave_trigger_result = 0;
  bool resting = false;
  bool blocked = false;
  std::int32_t answer = -1;
  std::int32_t requested_presentation = -1;
  std::uint64_t menu_flags = 0;
  int menu_items = -1;
  bool item_starts_mission = false;
};

struct plain_window final : top_level_window {};

class MissionScreenFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ruv_config.cheat_mode = 0;
    g_mission_templates.clear();
    m.set_services(&services);
    st.first_frames = 5;
    self.return_window = window_id::world_map;
  }
  void TearDown() override {
    m.set_services(nullptr);
    g_mission_templates.clear();
    g_ruv_config.cheat_mode = 0;
  }

  agent& add_player(const vec3& at = vec3(0.0f, 0.0f, 0.0f)) {
    agent& a = spawn_standing_agent(m, agent_kind_human, 0, at);
    m.player_agent = a.index;
    return a;
  }

  // One frame with these keys down (the previous frame's keys become the
  // previous state, so a key down now and not before is clicked).
  void frame(std::initializer_list<int> keys) {
    std::copy(std::begin(input.keys), std::end(input.keys), std::begin(input.previous_keys));
    std::fill(std::begin(input.keys), std::end(input.keys), 0);
    for (int k : keys) input.keys[k] = 0x80;
    mission_screen_frame(m, st, hud, host, in, settings, 0.02f, self);
  }
  int key(int control) const { return bindings.keys[control][0]; }
  std::uint32_t player_flags() { return m.get_agent(m.player_agent)->input.action_flags; }

  recording_services services;
  mission m;
  mission_screen_state st;
  mission_hud_widgets hud;
  recording_host host;
  input_state input;
  key_bindings bindings;
  screen_input in{&input, &bindings};
  player_input_settings settings;
  plain_window self;
};

// Every build empties the scene editor's selection, and about one build in
// twenty has the device objects made anew before the next drawing.
class MissionScreenBuild : public test::ui_test {};

TEST_F(MissionScreenBuild, ForgetsTheEditSelectionAndNowAndThenRemakesTheDeviceObjects) {
  mission m;
  recording_host host;
  mission_screen_window window([&m] { return &m; });
  window.set_host(&host);
  constexpr int builds = 4000;
  int remade = 0;
  for (int i = 0; i < builds; ++i) {
    g_scene_view.device_objects_stale = false;
    host.calls.clear();
    window.build();
    ASSERT_EQ(std::count(host.calls.begin(), host.calls.end(), "edit_forget"), 1);
    if (g_scene_view.device_objects_stale) ++remade;
  }
  g_scene_view.device_objects_stale = false;
  // 5% of 4000 is 200; the bounds lie some five standard deviations out.
  EXPECT_GT(remade, 130);
  EXPECT_LT(remade, 270);
}

TEST_F(MissionScreenFrame, MovementAndAttackKeysFillThePlayersInputBlock) {
  add_player();
  frame({key(control::move_forward)});
  EXPECT_EQ(player_flags(), 0x200000u | 0x1u);
  // Shift walks; backward gives way to forward, left to right.
  frame({key(control::move_backward), key(control::move_left), platform::key::left_shift});
  EXPECT_EQ(player_flags(), 0x2u | 0x8u);
  frame({key(control::move_forward), key(control::move_backward), key(control::move_right), key(control::move_left),
         platform::key::left_shift});
  EXPECT_EQ(player_flags(), 0x1u | 0x4u);
  // The attack press is reported once, the hold as long as it lasts.
  frame({key(control::attack), platform::key::left_shift});
  EXPECT_EQ(player_flags(), 0x100u | 0x400u);
  frame({key(control::attack), key(control::defend), platform::key::left_shift});
  EXPECT_EQ(player_flags(), 0x100u | 0x200u);
  frame({key(control::jump), platform::key::left_shift});
  EXPECT_EQ(player_flags(), 0x100000u);
}

TEST_F(MissionScreenFrame, MountedKeysUseTheRidingBits) {
  agent& p = add_player();
  agent& horse = spawn_standing_agent(m, agent_kind_horse, 0, vec3(0.0f, 0.0f, 0.0f));
  p.mount = horse.index;
  st.prompt = prompt_kind::dismount;
  frame({key(control::move_forward), key(control::move_right), platform::key::left_shift});
  EXPECT_EQ(player_flags(), 0x80000u | 0x10u | 0x40u);
  frame({key(control::move_forward), key(control::action), platform::key::left_shift});
  EXPECT_EQ(player_flags(), 0x10u | 0x10000u);
}

TEST_F(MissionScreenFrame, OrderKeysGiveTheirCodesAndTogglesAlternate) {
  add_player();
  frame({key(21)});
  frame({key(27)});
  frame({key(24)});
  frame({});
  frame({key(24)});
  frame({key(30)});
  frame({key(25)});
  // Ctrl held: no order.
  frame({platform::key::left_control});
  frame({platform::key::left_control, key(22)});
  const std::vector<std::string> expected = {"order 0 0", "order 0 6", "order 0 4", "order 0 3", "order 0 9",
                                             "order 0 12"};
  EXPECT_EQ(host.calls, expected);
}

TEST_F(MissionScreenFrame, FirstOrderAfterAQuietSpellShowsTheListBriefly) {
  add_player();
  st.order_timer.set_elapsed(9.0f);
  frame({});
  EXPECT_EQ(st.order_state, order_display::armed);
  frame({key(23)});
  EXPECT_EQ(st.order_state, order_display::shown);
  EXPECT_NEAR(st.order_timer.elapsed(), 7.5f, 0.01f);
  // The title and five orders; the given one (charge) stands out.
  ASSERT_EQ(host.overlay.size(), 6u);
  EXPECT_EQ(host.overlay[0].text, "ui_order_group");
  EXPECT_EQ(host.overlay[3].text, "F3 - ui_order_charge");
  EXPECT_EQ(host.overlay[3].colour, 0xFF50FF60u);
  EXPECT_EQ(host.overlay[1].colour, 0xFFD0D0D0u);
  // A second order within eight seconds keeps the list and its timer.
  frame({key(21)});
  EXPECT_EQ(st.order_state, order_display::shown);
  EXPECT_NEAR(st.order_timer.elapsed(), 7.5f, 0.01f);
}

TEST_F(MissionScreenFrame, TheOrderListNamesTheKeyOfEachOrderAsThePlayerBoundIt) {
  add_player();
  // Follow moved to K and to the second key only; mount and dismount
  // (one control) left without a key.
  bindings.keys[22][0] = key_bindings::no_key;
  bindings.keys[22][1] = platform::key::k;
  bindings.keys[24][0] = bindings.keys[24][1] = key_bindings::no_key;
  frame({});
  frame({bindings.keys[control::view_orders][0]});
  ASSERT_EQ(host.overlay.size(), 6u);
  const char* const expected[] = {"ui_order_group",     "F1 - ui_order_hold_position", "K - ui_order_follow",
                                  "F3 - ui_order_charge", "ui_order_vidid",            "ui_order_dismount"};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(host.overlay[i].text, expected[i]) << i;
}

TEST_F(MissionScreenFrame, GroupKeysReplaceOrAddToTheSelection) {
  add_player();
  const team& t = m.team_of(0);
  const auto selected = [&] {
    return std::vector<int>{t.groups[0].selected, t.groups[1].selected, t.groups[2].selected};
  };
  frame({key(33)});
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 0}));
  frame({key(34), platform::key::right_shift});
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 1}));
  frame({key(32)});
  EXPECT_EQ(selected(), (std::vector<int>{1, 0, 0}));
  ASSERT_FALSE(host.messages.empty());
  // The translated text's extra placeholders stay as written.
  EXPECT_NE(host.messages.back().first.find(", hear me! %d %s"), std::string::npos);
  EXPECT_EQ(host.messages.back().second, 0xFFDDEE88u);
  frame({key(31)});
  EXPECT_EQ(selected(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(host.messages.back().first, "ui_everyone_hear_me");
  // "Others" inverts the selection; leaving none selects all three again.
  frame({key(35)});
  EXPECT_EQ(selected(), (std::vector<int>{1, 1, 1}));
  frame({key(33)});
  frame({key(35)});
  EXPECT_EQ(selected(), (std::vector<int>{1, 0, 1}));
}

// Q opens the quests window, or, for a module that keeps its quests as
// notes, the notes window at its quest page (kind 4, id 0).
TEST_F(MissionScreenFrame, TheQuestKeyOpensTheQuestsOrTheNotesQuestPage) {
  add_player();
  frame({key(control::quests_window)});
  g_module_settings.show_quest_notes = 1;
  frame({});
  frame({key(control::quests_window)});
  g_module_settings.show_quest_notes = 0;
  EXPECT_EQ(host.calls, (std::vector<std::string>{"set_window 13", "note_page 4 0", "set_window 26"}));
}

TEST_F(MissionScreenFrame, SpectatingLeavesThePlayersKeysAloneButNotTheScreenKeys) {
  frame({key(21)});
  frame({key(31)});
  frame({key(control::inventory_window)});
  frame({key(control::character_window)});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(host.messages.empty());
  frame({key(control::game_log_window)});
  frame({platform::key::escape});
  frame({key(control::quick_save)});
  const std::vector<std::string> expected = {"set_window 25", "set_window 5", "quick_save"};
  EXPECT_EQ(host.calls, expected);
}

// The game's block (the host's answer, read every frame) keeps every window
// key and quick save from doing anything; quick save is refused aloud, in
// white, while blocked as in a battle.
TEST_F(MissionScreenFrame, QuickSaveIsRefusedInBattlesAndWhileBlocked) {
  add_player();
  host.blocked = true;
  for (int c : {control::character_window, control::quests_window, control::game_log_window}) frame({key(c)});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(host.messages.empty());
  frame({key(control::quick_save)});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.messages, (std::vector<std::pair<std::string, std::uint32_t>>{{"ui_cant_quick_save", 0xFFFFFFFFu}}));
  host.messages.clear();
  host.blocked = false;
  frame({});
  frame({key(control::quick_save)});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"quick_save"}));
  mission_template battle;
  battle.flags = 2;
  g_mission_templates.push_back(battle);
  m.template_index = 0;
  frame({});
  frame({key(control::quick_save)});
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, "ui_cant_quick_save");
  // In a battle Escape opens the options instead of the game menu.
  frame({platform::key::escape});
  EXPECT_EQ(host.calls.back(), "set_window 18");
}

TEST_F(MissionScreenFrame, RetreatIsRefusedWithAnEnemyWithinEightUnits) {
  mission_template battle;
  battle.flags = 2;
  g_mission_templates.push_back(battle);
  m.template_index = 0;
  add_player();
  m.set_team_relation(0, 1, -1);
  agent& enemy = spawn_standing_agent(m, agent_kind_human, 1, vec3(8.0f, 0.0f, 0.0f));
  st.prompt = prompt_kind::leave;
  frame({key(control::action)});
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, "ui_cant_retreat_there_are_enemies_nearby");
  EXPECT_EQ(host.messages[0].second, 0xFFFF3344u);
  enemy.position().x = 8.01f;
  frame({});
  frame({key(control::action)});
  EXPECT_EQ(host.calls.back(), "push_window 0");
  EXPECT_EQ(st.leave_answer, -1);
  // The box answers "leave": the next frame ends the mission.
  st.leave_answer = 0;
  frame({});
  const std::vector<std::string> tail = {"push_window 0", "triggers -30", "results", "set_window 7"};
  ASSERT_GE(host.calls.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(host.calls.end() - 4, host.calls.end()), tail);
}

TEST_F(MissionScreenFrame, LeavingOutsideABattleNeedsNoQuestion) {
  add_player();
  st.prompt = prompt_kind::leave;
  frame({key(control::action)});
  EXPECT_EQ(st.leave_answer, 0);
  frame({});
  EXPECT_EQ(host.calls.back(), "set_window 7");
}

TEST_F(MissionScreenFrame, LeaveKeyEndsTheMissionWhenATriggerSaysSo) {
  add_player();
  frame({key(control::leave)});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"triggers -21"}));
  host.leave_trigger_result = 1;
  frame({});
  frame({key(control::leave), platform::key::left_alt});
  EXPECT_EQ(host.calls.size(), 1u);
  frame({});
  frame({key(control::leave)});
  EXPECT_EQ(host.calls.back(), "set_window 7");
}

TEST_F(MissionScreenFrame, DoorsLeadToAnotherSceneOrOutOfIt) {
  add_player();
  host.passages = {passage_leaves_scene, 2, 3};
  st.prompt = prompt_kind::door;
  st.prompt_in_range = 1;
  // A passage index the scene does not have does nothing.
  st.prompt_target = 7;
  frame({key(control::action)});
  EXPECT_TRUE(host.calls.empty());
  st.prompt_target = 1;
  frame({});
  frame({key(control::action)});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"results", "setup 2 0"}));
  EXPECT_EQ(host.next_scene_word, -1);
  // A target at the scene count is an exit, not one past the table.
  host.calls.clear();
  st.prompt_target = 2;
  frame({});
  frame({key(control::action)});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"results", "set_window 7"}));
  host.calls.clear();
  st.prompt_target = 0;
  frame({});
  frame({key(control::action)});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"results", "set_window 7"}));
}

// The action key at a passage runs the menu item of its second number and
// leads to the entry of its first. An item that starts a mission ends this
// one in the same frame, its outcome applied once, with the new one asked
// for and no debrief; any other item leaves the mission running.
TEST_F(MissionScreenFrame, APassageRunsItsMenuItemWhoseMissionTakesThisOnesPlace) {
  add_player();
  host.menu_items = 3;
  const int passage = m.add_scene_prop_instance(prop_kind_passage, -1, 1, frame::identity());
  scene_prop_instance& p = m.scene_prop_instances[static_cast<std::size_t>(passage)];
  p.variation_2 = 2;
  st.prompt = prompt_kind::go;
  st.prompt_in_range = 1;
  st.prompt_target = passage;
  // The prompt stays as set: the search (every 0.1 s) would find nothing in
  // a mission without a scene.
  const auto press = [&] {
    st.prompt_timer.reset();
    frame({});
    st.prompt_timer.reset();
    frame({key(control::action)});
  };

  press();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"menu_item 2"}));
  EXPECT_EQ(host.next_entry_word, 1);

  host.calls.clear();
  host.item_starts_mission = true;
  press();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"menu_item 2", "results", "menu_mission"}));
  // Nothing of it is left for a later frame.
  host.calls.clear();
  frame({});
  EXPECT_TRUE(host.calls.empty());

  // The menu changed since the prompt was made and has no item 2 now; then
  // the passage is gone: the key does nothing.
  host.menu_items = 2;
  press();
  EXPECT_TRUE(host.calls.empty());
  host.menu_items = 3;
  p.removed = 1;
  press();
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(MissionScreenFrame, CheatTimeKeysNeedCheatMode) {
  add_player();
  frame({platform::key::left_control, platform::key::f11});
  EXPECT_FLOAT_EQ(m.frame_time, 0.02f);
  g_ruv_config.cheat_mode = 1;
  frame({});
  frame({platform::key::left_control, platform::key::f11});
  EXPECT_FLOAT_EQ(m.frame_time, 0.0f);
  frame({platform::key::left_control});
  frame({platform::key::left_control, platform::key::f11});
  EXPECT_FLOAT_EQ(m.frame_time, 0.02f);
  frame({platform::key::left_control});
  frame({platform::key::left_control, function_key(9)});
  EXPECT_FLOAT_EQ(m.frame_time, 0.02f * 0.2f);
}

// The cheat's blows are blows like any other: offered to the man through his
// armour, which takes its share and draws its chances. Raw 100 (200 for the
// player's own) of blunt damage on a man without armour leaves 0.6 to 1.0 of
// it; never the whole raw damage untouched.
TEST_F(MissionScreenFrame, CheatBlowsPassTheArmourLikeAnyBlow) {
  g_ruv_config.cheat_mode = 1;
  agent& player = add_player();
  m.set_team_relation(0, 1, -1);
  agent& enemy = spawn_standing_agent(m, agent_kind_human, 1, vec3(5.0f, 0.0f, 0.0f));
  const struct {
    int key;
    agent* struck;
    float raw;
  } rows[] = {{function_key(4), &enemy, 100.0f}, {function_key(3), &player, 200.0f}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.raw);
    r.struck->hit_points = r.struck->max_hit_points = 10000.0f;
    frame({platform::key::left_control});
    frame({platform::key::left_control, r.key});
    const blow& b = r.struck->pending_blow;
    EXPECT_FLOAT_EQ(b.raw_damage, r.raw);
    EXPECT_EQ(b.damage_type, 2);
    EXPECT_EQ(b.attacker, player.index);
    EXPECT_GE(b.damage, 0.6f * r.raw);
    EXPECT_LT(b.damage, r.raw);
    frame({});
  }
}

// Down and Up move the point count under which small meshes are drawn in
// batches by 5 each, without cheat mode; the meshes read it as they are drawn.
TEST_F(MissionScreenFrame, TheArrowsMoveTheMeshBatchLimitByFive) {
  add_player();
  const int was = g_mesh_batch_point_limit;
  g_mesh_batch_point_limit = 30;
  frame({platform::key::down});
  EXPECT_EQ(g_mesh_batch_point_limit, 25);
  frame({platform::key::down});
  EXPECT_EQ(g_mesh_batch_point_limit, 25);
  frame({});
  frame({platform::key::up});
  frame({});
  frame({platform::key::up});
  EXPECT_EQ(g_mesh_batch_point_limit, 35);
  g_mesh_batch_point_limit = was;
}

TEST_F(MissionScreenFrame, ZoomNarrowsTheFieldOfViewWithinItsBounds) {
  add_player();
  st.cam.field_of_view = 97.0f;
  frame({key(control::zoom)});
  EXPECT_NEAR(st.cam.field_of_view, 97.0f - 7.0f, 1e-4f);
  for (int i = 0; i < 20; ++i) frame({key(control::zoom)});
  EXPECT_FLOAT_EQ(st.cam.field_of_view, 37.0f);
  for (int i = 0; i < 40; ++i) frame({});
  EXPECT_FLOAT_EQ(st.cam.field_of_view, 97.0f);
}

TEST_F(MissionScreenFrame, TheActionKeyTakesAnItemFromTheGround) {
  g_item_kinds.assign(2, item_kind());
  g_item_kinds[1].flags = 2;
  agent& p = add_player();
  p.wielded_slots = {-1, -1};
  const int lying = m.add_scene_prop_instance(prop_kind_spawned_item, 1, 0, frame::identity());
  st.prompt = prompt_kind::equip;
  st.prompt_in_range = 1;
  st.prompt_target = lying;
  frame({key(control::action)});
  EXPECT_EQ(m.get_agent(m.player_agent)->equipment[0].kind, 1);
  EXPECT_EQ(m.scene_prop_instances[static_cast<std::size_t>(lying)].removed, 1);
  // Pressed again before the prompt moves on: the item is gone, nothing more
  // is taken.
  frame({});
  frame({key(control::action)});
  EXPECT_EQ(m.get_agent(m.player_agent)->equipment[1].kind, -1);
  g_item_kinds.clear();
}

TEST_F(MissionScreenFrame, TheEndGoesToRestOrBackToTheGameMenu) {
  add_player();
  m.end_requested = 1;
  m.end_timer.set_elapsed(1.0f);
  host.resting = true;
  frame({});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"results", "set_window 7"}));

  // Return window 100 hands the end to the dispatcher; a menu with flag 0x10
  // asks to be run again first.
  host.calls.clear();
  host.resting = false;
  self.return_window = return_to_game_menu;
  host.menu_flags = 0x10;
  const int before = host.dispatches;
  frame({});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"results", "menu_refresh"}));
  EXPECT_EQ(host.dispatches, before + 1);
  host.calls.clear();
  host.menu_flags = 0x8;
  frame({});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"results"}));
}

// The answer to a question module code asked (an answer word of 2) is the
// template's triggers' first parameter with event -8, once.
TEST_F(MissionScreenFrame, TheAnswerToAModulesQuestionGoesToTheTemplatesTriggers) {
  add_player();
  frame({});
  EXPECT_TRUE(host.calls.empty());
  host.answer = 2;
  g_script_state.trigger_param_1 = 0;
  frame({});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"triggers -8"}));
  EXPECT_EQ(g_script_state.trigger_param_1, 2);
  EXPECT_EQ(host.answer, -1);
  frame({});
  EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(MissionScreenFrame, PresentationsRunOverTheScreenUntilTheirTimeIsUp) {
  g_presentation_table.presentations.resize(2);
  g_presentation_table.presentations[1].flags = 0x1;
  window_container root;
  self.root = &root;
  // What the device is told of the pointer, beneath the window manager's hook.
  std::vector<bool> device_cursor;
  const auto saved_hook = std::exchange(g_window_manager.show_cursor,
                                        [&device_cursor](bool shown) { device_cursor.push_back(shown); });
  // The battle hid the pointer.
  add_player();
  host.requested_presentation = 0;
  frame({});
  EXPECT_EQ(host.requested_presentation, -1);
  ASSERT_EQ(g_current_presentation, &self.hosted);
  EXPECT_EQ(st.pending_presentation, 0);
  // It takes the mouse: the cursor shows and the mission keeps no input.
  EXPECT_TRUE(presentation_blocks_input(self));
  EXPECT_EQ(device_cursor, std::vector<bool>{true});
  self.hosted.duration = 0.0f;
  self.hosted.start -= 100;
  frame({});
  EXPECT_EQ(g_current_presentation, nullptr);
  EXPECT_EQ(st.pending_presentation, -1);
  EXPECT_FALSE(presentation_blocks_input(self));
  // Its end hides the pointer again.
  EXPECT_EQ(device_cursor, (std::vector<bool>{true, false}));

  // Flag bit 0 leaves the input, the camera and the hidden pointer to the
  // mission.
  host.requested_presentation = 1;
  frame({});
  ASSERT_EQ(g_current_presentation, &self.hosted);
  EXPECT_FALSE(presentation_blocks_input(self));
  EXPECT_EQ(device_cursor, (std::vector<bool>{true, false}));
  end_running_presentation();
  self.root = nullptr;
  g_presentation_table.presentations.clear();
  g_window_manager.show_cursor = saved_hook;
}

TEST_F(MissionScreenFrame, AltAndLPutWhatTumblesBackWhereItWasPlacedInAGameThatEditsScenes) {
  add_player();
  m.scene = std::make_unique<scene_world>();
  hm::frame placed = hm::frame::identity();
  placed.origin = vec3(4.0f, 5.0f, 2.5f);
  const vec3 fallen(6.0f, 5.5f, 0.1f);
  // A broken shield's remains, fallen; a prop that never tumbles; the
  // remains of a shield taken out of the mission.
  m.scene_prop_instances.resize(3);
  for (int i = 0; i < 3; ++i) {
    scene_prop_instance& p = m.scene_prop_instances[static_cast<std::size_t>(i)];
    p.kind = i == 1 ? prop_kind_object : prop_kind_shield;
    p.placed_frame = placed;
    entity* e = m.scene->create_entity(i == 1 ? static_entity_type : dynamic_entity_type);
    e->frame.origin = fallen;
    // Come to rest where it fell.
    if (i != 1) static_cast<dynamic_entity*>(e)->at_rest = 1;
    (i == 1 ? p.entity : p.second_entity) = e;
  }
  m.scene_prop_instances[2].removed = 1;
  const auto origin_of = [&](int i) {
    const scene_prop_instance& p = m.scene_prop_instances[static_cast<std::size_t>(i)];
    return (p.second_entity != nullptr ? p.second_entity : p.entity)->frame.origin;
  };
  const auto at_fallen = [&](int i) { return (origin_of(i) - fallen).length() < 1e-4f; };

  const std::int32_t edit_before = g_ruv_config.enable_edit_mode;
  g_ruv_config.enable_edit_mode = 0;
  frame({platform::key::left_alt, platform::key::l});
  frame({platform::key::left_alt});
  EXPECT_TRUE(at_fallen(0)) << "not in a game that cannot edit its scenes";

  g_ruv_config.enable_edit_mode = 1;
  frame({platform::key::l});
  frame({});
  EXPECT_TRUE(at_fallen(0)) << "L let go without Alt";
  frame({platform::key::left_alt, platform::key::l});
  EXPECT_TRUE(at_fallen(0)) << "L pressed, not yet let go";
  frame({platform::key::left_alt});
  EXPECT_LT((origin_of(0) - placed.origin).length(), 1e-4f);
  EXPECT_TRUE(at_fallen(1));
  EXPECT_TRUE(at_fallen(2));
  g_ruv_config.enable_edit_mode = edit_before;
  m.scene_prop_instances.clear();
  m.scene.reset();
}

}  // namespace
}  // namespace hm
