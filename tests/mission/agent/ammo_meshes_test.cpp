#include <gtest/gtest.h>

#include "engine/resource/mesh.h"
#include "mission/agent/item_visibility.h"
#include "mission/control/guard_and_ammunition.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/setup/agent_visuals.h"
#include "mission/support/animated_agents.h"
#include "mission/support/combat_fixtures.h"
#include "module/records/item_kind.h"
#include "support/mesh_building.h"

namespace hm {
namespace {

// The slot's item entity with a mesh whose vertex animation runs to time
// 1000, so that any time asked for is kept.
mesh& animated_mesh(animated_agents& f, agent& a, int slot) {
  mesh& m = *give_item_entity(f, a, slot).meshes[0];
  test::add_vertex_anim_key(m, 0, vertex_anim_key{});
  test::add_vertex_anim_key(m, 1000, vertex_anim_key{});
  return m;
}

class ammo_meshes : public ::testing::Test {
 protected:
  void SetUp() override { reset_combat_globals(); }
  void TearDown() override { reset_combat_globals(); }
  animated_agents f;
  mission m;
};

TEST_F(ammo_meshes, quivers_and_bundles_show_the_pieces_left_and_one_fewer_while_one_is_in_hand) {
  agent& a = f.add_agent(m, agent_kind_human);
  struct row {
    const char* what;
    int type;
    int pieces;
    int used;
    float time;  // 10 n + 10 for n pieces shown; -1 untouched
  };
  const row rows[] = {
      {"thrown weapons in hand: one of the five is held", item_type::thrown, 5, 0, 50.0f},
      {"a quiver of 30 with 7 shot", item_type::arrows, 30, 7, 240.0f},
      {"an empty bolt case", item_type::bolts, 12, 12, 10.0f},
      {"a sword has no pieces", item_type::one_handed, 0, 0, -1.0f},
  };
  mesh* meshes[4] = {};
  for (int slot = 0; slot < 4; ++slot) {
    const row& r = rows[slot];
    item it{add_item_kind(r.type, 0, 0, r.pieces), 0};
    it.consume_ammo(r.used);
    a.equipment[static_cast<std::size_t>(slot)] = it;
    meshes[slot] = &animated_mesh(f, a, slot);
  }
  a.wielded_slots = {0, -1};
  update_ammo_meshes(a);
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(meshes[slot]->anim_time, rows[slot].time) << rows[slot].what;
}

TEST_F(ammo_meshes, a_shot_takes_a_piece_from_the_quiver_the_archer_sees) {
  agent& a = f.add_agent(m, agent_kind_human);
  a.equipment[0] = item{add_item_kind(item_type::bow), 0};
  a.equipment[1] = item{add_item_kind(item_type::arrows, 0, 0, 20), 0};
  a.wielded_slots = {0, -1};
  mesh& quiver = animated_mesh(f, a, 1);
  EXPECT_EQ(consume_ammunition(m, a, 3), 3);
  // 17 arrows left: time 180.
  EXPECT_EQ(quiver.anim_time, 180.0f);
}

// Dressed again, a man's item in hand goes to vertex-animation time 20; his
// other items keep theirs (a quiver shows its arrows).
TEST_F(ammo_meshes, a_dressed_mans_items_in_hand_go_to_time_twenty) {
  agent& a = f.add_agent(m, agent_kind_human);
  const int sword_kind = add_item_kind(item_type::one_handed);
  g_item_kinds[static_cast<std::size_t>(sword_kind)].flags |= item_flag::wieldable;
  a.equipment[0] = item{sword_kind, 0};
  a.equipment[1] = item{add_item_kind(item_type::arrows, 0, 0, 30), 0};
  mesh& sword = animated_mesh(f, a, 0);
  mesh& quiver = animated_mesh(f, a, 1);
  sword.set_vertex_anim_time(500.0f);
  a.wielded_slots = {0, -1};
  rebuild_agent_visuals(m, a);
  EXPECT_EQ(sword.anim_time, 20.0f);
  EXPECT_EQ(quiver.anim_time, 310.0f);

  // Made ready for a window, the player draws his sword, which goes to 20
  // too.
  m.player_agent = a.index;
  m.flags |= mission_flag_player_draws_weapons;
  sword.set_vertex_anim_time(500.0f);
  prepare_agent_visuals(m, a);
  EXPECT_EQ(a.wielded_slots[0], 0);
  EXPECT_EQ(sword.anim_time, 20.0f);
}

}  // namespace
}  // namespace hm
