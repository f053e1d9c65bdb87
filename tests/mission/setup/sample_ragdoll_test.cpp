// A body that falls in the sample module's field battle starts its ragdoll
// with the speeds its animation gave its bones the moment before.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/sample_battle.h"
#include "../support/sample_game.h"
#include "mission/agent/agent_ragdoll.h"
#include "mission/physics/physics_worlds.h"
#include "mission/physics/scene_surroundings.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/scene_world.h"

namespace hm {
namespace {

float length(const platform::physics::vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The turn of a bone's last pose step as an angle (radians).
float step_angle(const quaternion& d) {
  const float axis = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return 2.0f * std::atan2(axis, d.w);
}

TEST(SampleRagdoll, AWalkingMansBodyFallsWithTheSpeedsHisWalkGaveHisBones) {
  test::sample_game& sample = test::the_sample();
  game& g = *g_game;
  const int swordsman = test::index_of_troop(g, "trp_swordsman");
  ASSERT_GE(swordsman, 0);
  mission m;
  test::posing_services services;
  m.set_services(&services);
  mission_start start;
  ASSERT_TRUE(test::start_sample_field_battle(m, start, g, sample.campaign->state));
  constexpr float step = 1.0f / 60.0f;
  m.frame(step, false);
  // One of the swordsmen is walked forward (as a player holds his key), so
  // his limbs swing.
  agent* walker = nullptr;
  for_each_live_agent(m.agents, [&](agent& a) {
    if (walker == nullptr && a.troop == swordsman && a.agent_entity != nullptr) walker = &a;
  });
  ASSERT_NE(walker, nullptr);
  m.player_agent = walker->index;
  walker->controller = agent_controller_player;
  for (int i = 0; i < 90; ++i) {
    walker->input.action_flags = input_bit::walk_forward;
    m.frame(step, false);
  }
  ASSERT_GT(walker->forward_speed, 0.5f);

  // Every pose step gives each bone the speed of its turn in that step:
  // angle / step time about the turn's axis.
  const skeleton_instance& k = *walker->agent_entity->animated_skeleton;
  float fastest = 0.0f;
  for (int b = 0; b < k.bone_count; ++b) {
    const float expected = step_angle(k.rotation_delta(b)) / step;
    EXPECT_NEAR(k.angular_velocity(b).length(), expected, 0.02f * expected + 1e-3f) << "bone " << b;
    fastest = std::max(fastest, expected);
  }
  EXPECT_GT(fastest, 0.5f) << "the walker's limbs stand still";

  // He falls as he walks: his ragdoll's bones start turning as his limbs
  // swung, and moving with him.
  physics_world_list list;
  scene_ragdoll_surroundings around(m.scene.get());
  ASSERT_TRUE(create_agent_ragdoll(list, *walker, nullptr, nullptr, around));
  const physics_world_record& record = *list.record(walker->ragdoll_body.physics_world);
  float turning = 0.0f;
  for (platform::physics::body_id bone : record.bones) turning = std::max(turning, length(record.world->get_omega(bone)));
  EXPECT_GT(turning, 0.5f);
  list.release_physics_world(walker->ragdoll_body.physics_world);
  m.clear();
}

}  // namespace
}  // namespace hm
