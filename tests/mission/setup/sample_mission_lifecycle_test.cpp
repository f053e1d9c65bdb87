// The sample module's field battle at the two ends of what the mission
// makes: a man's first frame, before any step has posed him, and the
// mission's clearing, which lets go of what its scene read.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/sample_battle.h"
#include "../support/sample_game.h"
#include "mission/missile/missile_launch.h"
#include "mission/records/agent.h"
#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "mission/setup/agent_spawn.h"
#include "mission/setup/module_mission_setup.h"
#include "module/loading/game.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/ai_mesh.h"

namespace hm {
namespace {

// Where a shot leaves a man's hands, read from his skeleton's frames as they
// stand: 0.65 of bone 9's origin and 0.35 of bone 19's, carried into the
// world by his body's frame, then 0.15 ahead along bone 9.
vec3 hands_of(const agent& a) {
  const skeleton_instance& s = *a.agent_entity->animated_skeleton;
  const frame& b9 = s.pose_frame(9);
  const frame& b19 = s.pose_frame(19);
  return a.agent_entity->frame.transform_point_to_global(b9.origin * 0.65f + b19.origin * 0.35f) + b9.rot.f * 0.15f;
}

TEST(SampleMissionLifecycle, AShotInAMansFirstFrameLeavesFromThePoseHisChannelsGiveThen) {
  test::sample_game& sample = test::the_sample();
  game& g = *g_game;
  test::posed_mission battle;
  mission& m = battle.m;
  ASSERT_TRUE(test::start_sample_field_battle_at_war(m, battle.start, g, sample.campaign->state));

  // A looter joins the battle, as a reinforcement or a script brings one,
  // with a bow in hand; no step has reached him yet.
  spawn_agent_request request;
  request.troop = test::index_of_troop(g, "trp_looter");
  request.team = 1;
  request.at.origin = m.get_agent(m.player_agent)->position() + vec3(6.0f, 0.0f, 0.0f);
  const int index = spawn_agent(m, sample.campaign->state, request, *battle.start.hooks);
  agent* archer = m.get_agent(index);
  ASSERT_NE(archer, nullptr);
  ASSERT_NE(archer->agent_entity, nullptr);
  skeleton_instance& skeleton = *archer->agent_entity->animated_skeleton;
  ASSERT_TRUE(test::arm_with_hunting_bow(m, *archer));
  ASSERT_EQ(skeleton.pose_valid, 0) << "no step has posed him";
  const vec3 unposed = hands_of(*archer);

  const missile* shot = m.missiles.get(release_missile(m, *archer));
  ASSERT_NE(shot, nullptr);
  // The release made the pose and took the hands from it.
  EXPECT_EQ(skeleton.pose_valid, 1);
  const vec3 posed = hands_of(*archer);
  EXPECT_NEAR(shot->start_position.x, posed.x, 1e-4f);
  EXPECT_NEAR(shot->start_position.y, posed.y, 1e-4f);
  EXPECT_NEAR(shot->start_position.z, posed.z, 1e-4f);
  EXPECT_GT((posed - unposed).length(), 0.05f) << "the bones stood otherwise before they were posed";
  // A man standing with a bow looses it from about his chest's height.
  EXPECT_GT(shot->start_position.z - archer->position().z, 0.9f);
  EXPECT_LT(shot->start_position.z - archer->position().z, 1.8f);
}

TEST(SampleMissionLifecycle, ClearingTheMissionGivesBackTheNavigationGraphItsSceneRead) {
  test::sample_game& sample = test::the_sample();
  game& g = *g_game;
  // The second mission's set-up keeps its graph until the mission is
  // cleared for the last time, as the game's hosts keep theirs.
  mission_start again;
  test::posed_mission battle;
  mission& m = battle.m;
  ASSERT_TRUE(test::start_sample_field_battle_at_war(m, battle.start, g, sample.campaign->state));
  ASSERT_NE(m.nav_mesh, nullptr);
  ai_mesh& graph = *m.nav_mesh;
  ASSERT_FALSE(graph.faces.empty());
  const std::size_t faces = graph.faces.size();

  // As the game does before it readies the next mission.
  m.clear();
  EXPECT_EQ(m.nav_mesh, nullptr);
  EXPECT_EQ(graph.vertices.capacity(), 0u);
  EXPECT_EQ(graph.edges.capacity(), 0u);
  EXPECT_EQ(graph.faces.capacity(), 0u);
  EXPECT_EQ(graph.face_grid.cell_start.capacity(), 0u);
  EXPECT_EQ(graph.face_grid.cell_faces.capacity(), 0u);
  EXPECT_EQ(graph.face_grid.everywhere.capacity(), 0u);
  EXPECT_EQ(graph.face_grid.face_count, -1);

  // The next mission on the same field reads its graph again, whole.
  ASSERT_TRUE(test::start_sample_field_battle_at_war(m, again, g, sample.campaign->state));
  ASSERT_NE(m.nav_mesh, nullptr);
  EXPECT_EQ(m.nav_mesh->faces.size(), faces);
  EXPECT_GE(m.nav_mesh->find_face(m.get_agent(m.player_agent)->position()), 0);
}

}  // namespace
}  // namespace hm
