// Team orders, scene-prop, spawn-record and camera operations run by the
// script engine's own executor in the sample's first battle, the game's
// mission beneath, with values worked out by hand from the orders' rules:
// what the module's own battles never ask for (an advance, a fall back, an
// order with no leader to hold on, a camera blend halfway).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/timer.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "render/scene/scene_world.h"
#include "module/records/mission_template.h"
#include "script/host/campaign_host.h"
#include "script/host/script_host.h"
#include "script/interpreter/executor.h"
#include "script/program/opcodes.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"
#include "shell/support/started_game.h"
#include "tests/shell/scripting/probe_operations.h"
#include "widgets/widget/ui_manager.h"

using namespace hm;
using namespace hm::test;

namespace {

constexpr int infantry = 0;
constexpr int archers = 1;
constexpr int cavalry = 2;
constexpr int order_advance = 5;
constexpr int order_fall_back = 6;
constexpr int order_hold = 0;
constexpr int order_charge = 2;




class BattleOperationsOnGame : public test::started_game {
 protected:
  static void SetUpTestSuite() {
    start_game();
    const agent* man = nullptr;
    players_man_in_the_first_menus_battle(man);
  }
  void SetUp() override {
    ASSERT_NE(current_mission, nullptr);
    m = current_mission;
    player = m->get_live_agent(m->player_agent);
    ASSERT_NE(player, nullptr);
    t = player->team;
    take_lines();
  }
  team_group& group(int c) { return m->teams[static_cast<std::size_t>(t)].groups[static_cast<std::size_t>(c)]; }

  mission* m = nullptr;
  agent* player = nullptr;
  int t = 0;
};

// An advance moves a holding class 7 m along its facing; a charging class
// does not advance; a fall back first brings a charging class to where it
// stands; a step that would leave the scene rectangle leaves the class
// where it was. The player's team hears each order in the order colour.
TEST_F(BattleOperationsOnGame, AdvanceAndFallBackStepSevenMetresInsideTheScene) {
  const float mid_x = (m->scene_min_x + m->scene_max_x) * 0.5f;
  const float mid_y = (m->scene_min_y + m->scene_max_y) * 0.5f;
  for (int c : {infantry, archers, cavalry}) {
    group(c).facing = vec3(1.0f, 0.0f, 0.0f);
    group(c).mode = 1;
  }
  group(archers).mode = 0;
  group(archers).centre = vec3(mid_x - 20.0f, mid_y, 0.0f);
  pos(10).origin = vec3(mid_x, mid_y, 0.0f);
  run({{opcode::team_set_hold_position, {t, 9, 10}}});
  run({{opcode::team_give_order, {t, infantry, order_advance}}, {opcode::team_give_order, {t, archers, order_advance}}});
  EXPECT_FLOAT_EQ(group(infantry).follow_point.x, mid_x + 7.0f);
  EXPECT_FLOAT_EQ(group(archers).follow_point.x, mid_x) << "a charging class does not advance";
  EXPECT_EQ(group(archers).mode, 0);
  run({{opcode::team_give_order, {t, archers, order_fall_back}}});
  EXPECT_FLOAT_EQ(group(archers).follow_point.x, mid_x - 27.0f) << "from where it stands, 7 m back";
  EXPECT_EQ(group(archers).mode, 1);
  // 3 m inside the east edge: the 7 m step would leave the scene.
  pos(11).origin = vec3(m->scene_max_x - 3.0f, mid_y, 0.0f);
  run({{opcode::team_set_hold_position, {t, cavalry, 11}}, {opcode::team_give_order, {t, cavalry, order_advance}}});
  EXPECT_FLOAT_EQ(group(cavalry).follow_point.x, m->scene_max_x - 3.0f);
  pos(12).origin = vec3(1.0f, 2.0f, 3.0f);
  run({{opcode::team_get_hold_position, {12, t, archers}}});
  EXPECT_FLOAT_EQ(pos(12).origin.x, mid_x - 27.0f);
  const std::vector<std::string> expected = {"infantry, advance ten paces!", "archers, advance ten paces!",
                                             "archers, fall back ten paces!", "cavalry, advance ten paces!"};
  EXPECT_EQ(take_lines(), expected);
  const message_log& log = g_ui_manager.messages;
  EXPECT_EQ(log.log_line_color[static_cast<std::size_t>(log.log_slot)], 0xFFFFFEFBu);
}

// Hold and follow need a leader: without one nothing changes and nothing is
// said, but every man of the team still takes one to two seconds to react.
TEST_F(BattleOperationsOnGame, AnOrderWithoutALeaderChangesNothingButTheReactions) {
  team& tm = m->teams[static_cast<std::size_t>(t)];
  const std::int32_t leader = tm.leader;
  tm.leader = -1;
  group(infantry).mode = 0;
  group(infantry).follow_point = vec3(5.0f, 6.0f, 0.0f);
  reg(20) = unchanged;
  run({{opcode::team_give_order, {t, infantry, order_hold}}, {opcode::team_get_movement_order, {r(20), t, infantry}}});
  EXPECT_EQ(reg(20), 2) << "still charging";
  EXPECT_FLOAT_EQ(group(infantry).follow_point.x, 5.0f);
  EXPECT_TRUE(take_lines().empty());
  int members = 0;
  for (int i = m->first_live_agent(); i < m->agents.count(); i = m->next_live_agent(i)) {
    const agent* a = m->get_live_agent(i);
    if (a == nullptr || a->team != t) continue;
    ++members;
    EXPECT_GE(a->order_reaction_delay, 1.0f);
    EXPECT_LT(a->order_reaction_delay, 2.0f);
  }
  EXPECT_GT(members, 0);
  // A team 9 leaves the player in his team and, the team having no leader,
  // makes him its leader.
  run({{opcode::agent_set_team, {m->player_agent, 9}}, {opcode::agent_get_team, {r(21), m->player_agent}}});
  EXPECT_EQ(reg(21), t);
  EXPECT_EQ(tm.leader, m->player_agent);
  tm.leader = leader;
  run({{opcode::team_give_order, {t, 9, order_charge}}});
  take_lines();
}

// The class of an agent for orders: 2 riding, else 1 with troop flag bit 26,
// else 0.
TEST_F(BattleOperationsOnGame, AnAgentsClassForOrdersFollowsHisHorseAndHisTroop) {
  int checked = 0;
  for (int i = m->first_live_agent(); i < m->agents.count(); i = m->next_live_agent(i)) {
    const agent* a = m->get_live_agent(i);
    if (a == nullptr || a->is_horse()) continue;
    const std::int64_t expected = a->mount >= 0 ? 2
                                  : a->troop >= 0 && (g_game->troops[static_cast<std::size_t>(a->troop)].flags & (1ull << 26))
                                      ? 1
                                      : 0;
    reg(22) = unchanged;
    run({{opcode::agent_get_order_class, {r(22), i}}});
    EXPECT_EQ(reg(22), expected) << "agent " << i;
    ++checked;
  }
  EXPECT_GT(checked, 1);
}

// Scene props: a removed instance is not counted; a move of duration 0 is
// done at the next update. Spawn records: the ninth override is refused. An
// entry point outside 0..63 and a light with a negative flicker change
// nothing; a bad record for reinforcements is said in the message list.
TEST_F(BattleOperationsOnGame, PropsSpawnRecordsAndNextMissionValuesKeepTheirLimits) {
  // The kind of the first prop in use, and how many there are of it.
  int kind = -1;
  int in_use = 0;
  int first = -1;
  for (int i = 0; i < m->prop_instance_count(); ++i) {
    const scene_prop_instance& p = m->scene_prop_instances[static_cast<std::size_t>(i)];
    if (p.removed || p.kind != 0) continue;
    if (kind < 0) {
      kind = p.id;
      first = i;
    }
    in_use += p.id == kind ? 1 : 0;
  }
  if (kind >= 0) {
    reg(30) = unchanged;
    run({{opcode::prop_instance_count, {r(30), kind}}});
    EXPECT_EQ(reg(30), in_use);
    m->scene_prop_instances[static_cast<std::size_t>(first)].removed = 1;
    run({{opcode::prop_instance_count, {r(30), kind}}});
    EXPECT_EQ(reg(30), in_use - 1) << "a removed instance is not counted";
    reg(31) = unchanged;
    EXPECT_FALSE(run({{opcode::prop_instance_find, {r(31), kind, in_use - 1}}}));
    EXPECT_EQ(reg(31), unchanged);
    m->scene_prop_instances[static_cast<std::size_t>(first)].removed = 0;
    pos(13) = m->scene_prop_instances[static_cast<std::size_t>(first)].current_frame;
    pos(13).origin.z += 2.0f;
    run({{opcode::prop_instance_move, {first, 13, 0}}});
    frame();
    EXPECT_FLOAT_EQ(m->scene_prop_instances[static_cast<std::size_t>(first)].current_frame.origin.z, pos(13).origin.z);
  }
  const int tpl = m->template_index;
  ASSERT_GE(tpl, 0);
  const spawn_record& rec = g_mission_templates[static_cast<std::size_t>(tpl)].spawn_records[0];
  run({{opcode::clear_spawn_overrides, {tpl, 0}}});
  for (int i = 0; i < 9; ++i) run({{opcode::add_spawn_override, {tpl, 0, 10 + i}}});
  EXPECT_EQ(rec.item_override_count, 8);
  EXPECT_EQ(rec.item_overrides[7], 17);
  run({{opcode::clear_spawn_overrides, {tpl, 0}}});
  EXPECT_EQ(rec.item_override_count, 0);

  game_script_words& words = current_script_host().campaign->game_words();
  words.next_entry_point = 5;
  run({{opcode::set_next_entry, {64}}});
  EXPECT_EQ(words.next_entry_point, 5);
  run({{opcode::set_next_entry, {63}}});
  EXPECT_EQ(words.next_entry_point, 63);
  words.next_entry_point = 0;

  const std::size_t lights = m->scene ? m->scene->lights.size() : 0;
  run({{opcode::add_scene_light, {-1, 10}}, {opcode::add_scene_light, {10, -1}}});
  EXPECT_EQ(m->scene ? m->scene->lights.size() : 0, lights);

  take_lines();
  const int records = g_mission_templates[static_cast<std::size_t>(tpl)].spawn_record_count();
  run({{opcode::add_reinforcements, {records, 1}}});
  const std::vector<std::string> said = {"Invalid entry no for add_reinforcements"};
  EXPECT_EQ(take_lines(), said);
}

// The camera: a mode word clamped to 0..1, a move blended halfway after
// half its time (eased or not, the middle is the middle), a script text slot
// outside 0..4 left alone.
TEST_F(BattleOperationsOnGame, TheScriptedCameraBlendsAndClampsAsTheRulesSay) {
  run({{opcode::set_camera_mode, {5, 0, 0}}});
  EXPECT_EQ(m->scripted_camera.mode, 1);
  pos(14) = frame::identity();
  pos(14).origin = vec3(10.0f, 20.0f, 30.0f);
  pos(15) = frame::identity();
  pos(15).origin = vec3(30.0f, 60.0f, 90.0f);
  for (int easing : {0, 4}) {
    run({{opcode::set_camera_frame, {14}}, {opcode::move_camera, {15, 1000, easing}}});
    // The scripted camera keeps time on the real-time clock.
    advance_clock(clock_real_time, 0.5f);
    run({{opcode::get_camera_frame, {16}}});
    EXPECT_NEAR(pos(16).origin.x, 20.0f, 1e-3f) << "easing " << easing;
    EXPECT_NEAR(pos(16).origin.y, 40.0f, 1e-3f) << "easing " << easing;
    EXPECT_NEAR(pos(16).origin.z, 60.0f, 1e-3f) << "easing " << easing;
  }
  run({{opcode::set_camera_mode, {-3, 0, 0}}});
  EXPECT_EQ(m->scripted_camera.mode, 0);
  game_script_words& words = current_script_host().campaign->game_words();
  const auto texts = words.script_texts;
  const auto changed = words.script_text_changed;
  g_script_state.string_registers[3] = ruv_string("Never shown");
  run({{opcode::set_script_text, {5, 3}}, {opcode::set_script_text, {-1, 3}}});
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(words.script_texts[i].view(), texts[i].view()) << i;
    EXPECT_EQ(words.script_text_changed[i], changed[i]) << i;
  }
}

}  // namespace
