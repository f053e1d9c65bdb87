// A module of the tests' own (tests/modules/battered_shield/) played by the
// running game: the sample with a battered shield (12 hit points, resistance
// 1) added after every item it has, carried by the player, who goes on foot,
// and ten archers in the looters' band. battle_battered_shield.txt takes the
// first menu's battle and holds the shield up towards the archers on the
// crest until their arrows break it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "mission/combat/combat_actors.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "mission/support/sample_battle.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "render/entity/entity.h"
#include "render/scene/dynamic_entity.h"
#include "shell/support/recorded_outcome.h"
#include "shell/support/sounds_heard.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class BatteredShieldModule : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("battered_shield"); }
};

constexpr int shield_put_away = 109;
constexpr int deformed = 5;

// What the frame of the break left, and how the shield's remains went on.
struct shield_break {
  int frame = -1;
  item in_slot;           // the man's slot after the break
  item troops_item;       // the player troop's item of the same slot
  std::int32_t hand1 = 0;
  action_channel upper;   // the man's upper body
  hm::frame bone;         // his shield hand's bone, in the world
  vec3 man;
  int prop = -1;
  std::vector<vec3> sounded;
  std::vector<std::string> new_lines;
};

// battle_battered_shield.txt: the shield (12 points, resistance 1) wears by
// each arrow the raised shield stops, d = damage - 1, times 1 - 0.08 x shield
// skill (the player's is 0); at 0 it breaks. The break empties hand 1 (the
// shield put away from the arm), sounds the shield's break at the man and
// drops the shield as a kind-7 instance at the world frame of his bone 12:
// a tumbling body that starts upwards at 1 to 3 m/s (with up to 1 and 2 m/s
// more along two of its axes).
// The player's own shield in a mission whose template has flag bit 1 steps
// down in quality with a draw below 0.2: from modifier 0 to 5 ("Your shield
// is deformed.", colour 0xDDBBBB), restored to its full points under the new
// modifier, 12 - 26 held to 1, in his hand's slot and in his troop's alike.
TEST_F(BatteredShieldModule, ArrowsBreakTheRaisedShieldWhichDropsTumblingFromHisArm) {
  const int battered = test::index_of_item_kind("itm_battered_shield");
  ASSERT_GE(battered, 0);
  test::audio_recording heard;
  ASSERT_NE(heard.audio, nullptr) << "the game plays on the silent output in tests";
  const std::set<int> break_sound = test::sample_handles_of("snd_shield_broken");
  ASSERT_FALSE(break_sound.empty()) << "the sample has the shield's break sound";

  shield_break seen;
  int frames = 0;
  int first_points = -1;
  int props_before = -1;
  std::size_t lines_before = 0;
  bool taken_up_again = false;
  vec3 highest;
  vec3 last;
  const bool played = replay("battle_battered_shield.txt", [&] {
    ++frames;
    const std::vector<platform::audio_call> calls = heard.take();
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    mission& m = *current_mission;
    const agent* man = m.get_live_agent(m.player_agent);
    if (man == nullptr) return;
    g_ui_manager.flush_pending_messages();
    const std::vector<ruv_string>& history = g_ui_manager.messages.log_history;
    if (seen.frame < 0) {
      if (props_before < 0) {
        props_before = m.prop_instance_count();
        first_points = man->equipment[1].hit_points();
      }
      // Dying archers drop their weapons (kind 6): the break is the frame
      // that adds a shield's remains.
      int broken = -1;
      for (int i = props_before; i < m.prop_instance_count(); ++i)
        if (m.get_scene_prop_instance(i)->kind == prop_kind_shield) broken = i;
      props_before = m.prop_instance_count();
      if (broken < 0) {
        lines_before = history.size();
        return;
      }
      // The frame of the break.
      seen.frame = frames;
      seen.in_slot = man->equipment[1];
      seen.troops_item = g_game->find_troop(g_game->player_troop)->equipment[1];
      seen.hand1 = man->wielded_slots[1];
      seen.upper = man->channels[1];
      seen.bone = agent_bone_world_frame(*man, 12);
      seen.man = man->position();
      seen.prop = broken;
      seen.sounded = test::places_played(calls, break_sound);
      for (std::size_t i = lines_before; i < history.size(); ++i) seen.new_lines.emplace_back(history[i].c_str());
      const entity* remains = m.get_scene_prop_instance(seen.prop)->second_entity;
      ASSERT_NE(remains, nullptr);
      highest = last = remains->frame.origin;
      return;
    }
    if (man->wielded_slots[1] >= 0) taken_up_again = true;
    const scene_prop_instance* p = m.get_scene_prop_instance(seen.prop);
    if (p == nullptr || p->second_entity == nullptr) return;
    const vec3 at = p->second_entity->frame.origin;
    if (at.z > highest.z) highest = at;
    last = at;
  });
  ASSERT_TRUE(played);
  EXPECT_EQ(first_points, 12) << "the module's shield is whole at the start";
  ASSERT_GE(seen.frame, 0) << "no arrow broke the shield while he held it up";

  // Off his arm, and he holds no shield for the rest of the play.
  EXPECT_EQ(seen.hand1, -1);
  EXPECT_FALSE(taken_up_again);
  // Hand 1 emptied of a shield puts it away on the upper body (action 109),
  // which the hit reaction's priority 16 does not displace.
  EXPECT_EQ(seen.upper.requested_action >= 0 ? seen.upper.requested_action : seen.upper.action, shield_put_away);

  // The break is heard where he stands.
  ASSERT_EQ(seen.sounded.size(), 1u);
  EXPECT_LT((seen.sounded[0] - seen.man).length(), 0.01f);

  // His shield's quality: either it stepped down to deformed, told and made
  // whole again under the new modifier in both places, or it lies at 0
  // points in his slot with his troop's shield untouched.
  const bool stepped = seen.in_slot.modifier() == deformed;
  if (stepped) {
    EXPECT_EQ(seen.new_lines, std::vector<std::string>{"Your shield is deformed."});
    const message_log& log = g_ui_manager.messages;
    bool coloured = false;
    for (std::size_t i = 0; i < log.log_line_text.size(); ++i)
      if (log.log_line_text[i].equals_cstr("Your shield is deformed.")) coloured = log.log_line_color[i] == 0xDDBBBBu;
    EXPECT_TRUE(coloured);
    EXPECT_EQ(seen.in_slot.hit_points(), 1);
    EXPECT_EQ(seen.troops_item.kind, battered);
    EXPECT_EQ(seen.troops_item.modifier(), deformed);
    EXPECT_EQ(seen.troops_item.hit_points(), 1);
  } else {
    EXPECT_TRUE(seen.new_lines.empty());
    EXPECT_EQ(seen.in_slot.hit_points(), 0);
    EXPECT_EQ(seen.troops_item.kind, battered);
    EXPECT_EQ(seen.troops_item.modifier(), 0);
  }
  EXPECT_EQ(seen.in_slot.kind, battered);

  // The remains: one kind-7 instance of the battered shield, placed at his
  // shield hand's bone, its own tumbling body with the shield's mesh.
  mission& m = *current_mission;
  ASSERT_LT(seen.prop, m.prop_instance_count());
  const scene_prop_instance& p = *m.get_scene_prop_instance(seen.prop);
  EXPECT_EQ(p.kind, prop_kind_shield);
  EXPECT_EQ(p.id, battered);
  EXPECT_EQ(p.entity, nullptr);
  EXPECT_LT((p.placed_frame.origin - seen.bone.origin).length(), 1e-3f);
  ASSERT_NE(p.second_entity, nullptr);
  ASSERT_EQ(p.second_entity->get_type_id(), dynamic_entity_type);
  ASSERT_EQ(p.second_entity->meshes.size(), 1u);
  EXPECT_TRUE(p.second_entity->meshes[0]->name.equals_cstr("shield_round_a"));
  // Off it flies, up first, then down to the ground, landing a few metres
  // off at most.
  EXPECT_GT(highest.z, p.placed_frame.origin.z + 0.02f);
  EXPECT_LT(last.z, highest.z);
  EXPECT_LT(std::hypot(last.x - seen.man.x, last.y - seen.man.y), 8.0f);
}

}  // namespace
