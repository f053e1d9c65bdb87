// A module of the tests' own (tests/modules/emitters/) played by the running
// game: the battered_shield module's battle (ten archers shooting at the
// player, battle_battered_shield.txt), where module code puts particle
// systems on things:
// - each chest's creation trigger (-40) puts two torch fires on its own
//   entity, 1 m and then 1.5 m above the chest (light position (0, 0, 100)
//   hundredths, 1965, light position (0, 0, 150), 1965), restarts the torch
//   fire of the chest with 20 to emit (1968 10 20: the first of the two, the
//   one 1 m up), and starts a torch fire of the scene's own at the chest's
//   frame (2071 and 1850 into position register 0, then 1969 with value 0,
//   which stands for 100);
// - the game's own simple trigger of a loosed shot (-51, in
//   simple_triggers.txt: the bow itself has no triggers) puts a torch fire
//   on the bone that holds the weapon, the first time the archer shoots (his
//   slot 0 marks it), and at every shot restarts it with 20 to emit (1968);
// and two options of the first menu light a torch fire on the looters'
// band on the map (1678) and put it out (1679).
// The torch fire (the sample's psys_torch_fire) emits forever at 50 a second
// from a box of 0.1 about its place (each corner at most |(0.1, 0.1, 0.1)| =
// 0.173 off), at (0, 0, 0.9) plus at most 0.03 along each axis, times a draw
// s of 0 to 2; a particle lives 0.35 s, so none is ever more than
// 0.173 + 2 x (0.9 + 0.03 x 1.732) x 0.35 = 0.173 + 0.666 = 0.84 from the
// place it was born from (gravity x 0.03 and damping only slow it).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "campaign/party/party.h"
#include "engine/resource/mesh.h"
#include "engine/resource/particle_system.h"
#include "mission/combat/combat_actors.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/scene_world.h"
#include "render/scene/strategic_entity.h"
#include "screens/world_map/world_map_window.h"
#include "shell/support/recorded_outcome.h"
#include "screens/support/world_map_window_access.h"

using namespace hm;

namespace {

constexpr int torch_fire = 10;
constexpr float torch_reach = 0.84f;
constexpr std::int32_t endless = 1000000000;

class EmittersModule : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("emitters"); }

  // The world map opened over the game menu and shown for half a second.
  static world_map_window* map_shown_a_while() {
    open_window(window_id::world_map, 0);
    for (int i = 0; i < 30; ++i) frame();
    return dynamic_cast<world_map_window*>(g_window_manager.window(window_id::world_map));
  }

  // Every live particle within the torch's reach of where its system stands.
  static void expect_within_reach(const particle_system_instance& s, const vec3& place) {
    for (const particle& p : s.particles) EXPECT_LE((p.position - place).length(), torch_reach + 1e-3f);
  }
};

TEST_F(EmittersModule, AChestsTriggerLightsTwoTorchesOnItRestartsTheFirstAndStartsOneOfTheScenesAtIt) {
  // The scene's torch at each chest, as first seen, and what it did.
  struct pooled {
    const particle_system_instance* system = nullptr;
    int largest_count = 0;
  };
  std::map<int, pooled> at_chest;
  // The emission stocks each chest's two torches were seen with.
  std::map<int, std::pair<std::set<std::int32_t>, std::set<std::int32_t>>> stocks;
  std::map<int, int> restarted_emitted;   // the most of its 20 the restarted torch had emitted
  std::map<int, bool> restarted_burned;  // a particle of it was seen alive
  std::map<int, std::size_t> restarted_alive;  // its particles alive on the last frame
  int chests_with_torch = 0;
  int checked_frames = 0;
  const bool played = replay("battle_battered_shield.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    mission& m = *current_mission;
    chests_with_torch = 0;
    for (int i = 0; i < m.prop_instance_count(); ++i) {
      const scene_prop_instance& p = *m.get_scene_prop_instance(i);
      if (p.kind != prop_kind_object || !p.name.equals_cstr("spr_chest")) continue;
      const auto* e = dynamic_cast<const strategic_entity*>(p.entity);
      ASSERT_NE(e, nullptr);
      // Its own torches, in the order the trigger put them on (the chest's
      // up axis is the world's): the first, 1 m up, restarted with 20 to
      // emit; the second, 1.5 m up, untouched by the restart and burning
      // without end.
      ASSERT_EQ(e->particle_instances.size(), 2u);
      const particle_system_instance& restarted = *e->particle_instances[0];
      const particle_system_instance& own = *e->particle_instances[1];
      const vec3 lower = p.current_frame.origin + vec3(0.0f, 0.0f, 1.0f);
      const vec3 above = p.current_frame.origin + vec3(0.0f, 0.0f, 1.5f);
      EXPECT_EQ(restarted.psys_index, torch_fire);
      EXPECT_LT((restarted.world_frame.origin - lower).length(), 1e-4f);
      stocks[i].first.insert(restarted.emit_total);
      expect_within_reach(restarted, lower);
      EXPECT_EQ(own.psys_index, torch_fire);
      EXPECT_LT((own.world_frame.origin - above).length(), 1e-4f);
      stocks[i].second.insert(own.emit_total);
      expect_within_reach(own, above);
      if (!own.particles.empty()) ++chests_with_torch;
      restarted_emitted[i] = std::max(restarted_emitted[i], 20 - restarted.to_emit);
      if (!restarted.particles.empty()) restarted_burned[i] = true;
      restarted_alive[i] = restarted.particles.size();

      // The scene's torch, found at the chest's frame on the first frame.
      pooled& kept = at_chest[i];
      if (kept.system == nullptr) {
        for (int k = 0; k < m.scene->particle_pool_used; ++k) {
          const particle_system_instance* s = m.scene->particle_pool[static_cast<std::size_t>(k)].get();
          if (s->psys_index == torch_fire && (s->world_frame.origin - p.current_frame.origin).length() < 1e-4f)
            kept.system = s;
        }
        ASSERT_NE(kept.system, nullptr) << "no torch of the scene at the chest";
      }
      if (kept.system->psys_index != torch_fire) continue;  // taken back by the scene for blood
      EXPECT_EQ(kept.system->emit_total, 100);
      expect_within_reach(*kept.system, p.current_frame.origin);
      kept.largest_count = std::max(kept.largest_count, static_cast<int>(kept.system->particles.size()));
    }
    ++checked_frames;
  });
  ASSERT_TRUE(played);
  ASSERT_GT(checked_frames, 0);
  ASSERT_EQ(at_chest.size(), 2u) << "the field battle has two chests";
  EXPECT_EQ(chests_with_torch, 2);
  for (const auto& [index, seen] : stocks) {
    SCOPED_TRACE(index);
    EXPECT_EQ(seen.first, std::set<std::int32_t>{20}) << "the first torch restarted with 20";
    EXPECT_EQ(seen.second, std::set<std::int32_t>{endless}) << "the second torch untouched";
  }
  // The restarted torch emitted its 20 (at 50 a second, in 0.4 s) and went out.
  for (const auto& [index, emitted] : restarted_emitted) {
    SCOPED_TRACE(index);
    EXPECT_EQ(emitted, 20);
    EXPECT_TRUE(restarted_burned[index]);
    EXPECT_EQ(restarted_alive[index], 0u);
  }
  // The scene's torches emitted their hundred (at 50 a second, in about two
  // seconds) and stopped: nothing left to emit, no particle alive.
  for (const auto& [index, kept] : at_chest) {
    SCOPED_TRACE(index);
    EXPECT_GT(kept.largest_count, 0);
    if (kept.system->psys_index != torch_fire) continue;
    EXPECT_EQ(kept.system->to_emit, 0);
    EXPECT_TRUE(kept.system->particles.empty());
  }
}

TEST_F(EmittersModule, AnArchersShotRestartsTheTorchAtHisBowsBone) {
  // Per archer: his bow bone's torch, how often it was restarted (its stock
  // up again) and how many of those restarts it emitted from before the
  // next one.
  struct bow_torch {
    const particle_system_instance* system = nullptr;
    std::int32_t last_left = 0;
    int restarts = 0;
    int emitted = 0;
    bool waiting = false;
  };
  std::map<int, bow_torch> torches;
  int born_seen = 0;
  const bool played = replay("battle_battered_shield.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    mission& m = *current_mission;
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent* a = m.get_live_agent(i);
      if (a == nullptr || a->is_horse() || a->index == m.player_agent || !a->agent_entity ||
          !a->agent_entity->animated_skeleton || a->wielded_slots[0] != 0 ||
          !g_item_kinds[static_cast<std::size_t>(a->equipment[0].kind)].id.equals_cstr("itm_hunting_bow"))
        continue;
      const int bone = a->item_bones[0];
      ASSERT_EQ(bone, 14) << "a bow is held in the left hand";
      const bone_attachment& held = std::as_const(*a->agent_entity->animated_skeleton).attachment(bone);
      if (held.meshes.empty() || held.meshes[0]->particle_systems.empty()) continue;
      // One torch however often he shoots: the first shot puts it on.
      ASSERT_EQ(held.meshes[0]->particle_systems.size(), 1u);
      const particle_system_instance& s = *held.meshes[0]->particle_systems[0];
      EXPECT_EQ(s.psys_index, torch_fire);
      EXPECT_EQ(s.emit_total, 20);
      const vec3 place = agent_bone_world_frame(*a, bone).origin;
      EXPECT_LT((s.world_frame.origin - place).length(), 0.05f) << "the torch stands at the bow's bone";
      // The bone moves with the draw: a particle is born within the box
      // about where the torch stands then (age 0 until its next step).
      for (const particle& p : s.particles) {
        if (p.age != 0.0f) continue;
        ++born_seen;
        EXPECT_LE((p.position - s.world_frame.origin).length(), 0.1732f);
      }
      bow_torch& t = torches[i];
      if (t.system != &s) t = bow_torch{&s, 0, 0, 0, false};
      if (s.to_emit > t.last_left) {
        ++t.restarts;
        t.waiting = true;
      } else if (s.to_emit < t.last_left && t.waiting) {
        ++t.emitted;
        t.waiting = false;
      }
      t.last_left = s.to_emit;
    }
  });
  ASSERT_TRUE(played);
  ASSERT_FALSE(torches.empty()) << "no archer shot";
  EXPECT_GT(born_seen, 0);
  int shot_again = 0;
  for (const auto& [index, t] : torches) {
    // Each restart gave it 20 to emit and it emitted from it, but perhaps
    // the last, cut short by the end of the play or his death.
    EXPECT_GE(t.emitted, t.restarts - 1) << "archer " << index;
    if (t.restarts >= 2 && t.emitted >= 2) ++shot_again;
  }
  EXPECT_GT(shot_again, 0) << "no archer's torch was restarted by a later shot and emitted again";
}

TEST_F(EmittersModule, TheLootersCampfireBurnsOnTheMapUntilPutOut) {
  new_game();
  const int looters = 1;
  ASSERT_NO_FATAL_FAILURE(take_option("Light the looters' campfire"));
  const party* band = app->campaign()->state.find_party(looters);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->particle_systems, std::vector<std::int32_t>{torch_fire});

  world_map_window* map = map_shown_a_while();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(world_map_window_access::party_emitter_count(*map, looters), 1);
  EXPECT_EQ(world_map_window_access::party_emitters_alive(*map, looters), 1);

  g_window_manager.set_window(window_id::game_menu);
  frame();
  ASSERT_NO_FATAL_FAILURE(take_option("Put out the looters' campfire"));
  EXPECT_TRUE(band->particle_systems.empty());
  ASSERT_EQ(map_shown_a_while(), map);
  EXPECT_EQ(world_map_window_access::party_emitter_count(*map, looters), 0);
  EXPECT_EQ(world_map_window_access::party_emitters_alive(*map, looters), 0);
}

}  // namespace
