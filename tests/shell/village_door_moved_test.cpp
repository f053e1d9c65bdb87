// The village's lane as the program plays it, with module code moving the
// tavern's door: the door's body in the scene's collision world goes with it,
// so what meets the door meets it where it now stands and no longer where it
// stood.
#include <gtest/gtest.h>

#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "script/interpreter/executor.h"
#include "script/program/operation.h"
#include "shell/support/village_visit.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class VillageDoorMoved : public test::village_visit {};

constexpr int door_register = 10;

// A post from ankle to head height at (x, y) on the door's own level: the
// door's body (a capsule of radius 0.5 from 0.5 to 1.7 above its foot) stands
// across it where the door is.
bool post_is_clear(const mission& m, float x, float y, float z) {
  return m.scene->segment_is_clear(vec3(x, y, z + 0.2f), vec3(x, y, z + 2.0f));
}

// Module code takes the door's frame into a position register, moves it ten
// metres west along the world's x axis and sets the door there (operations
// 1850, 720 and 1855); the scene's next step carries the door's body with it.
TEST_F(VillageDoorMoved, ModuleCodeMovesTheDoorAndItsBodyGoesWithIt) {
  mission* entered = enter_from_the_village("Walk through the village");
  ASSERT_NE(entered, nullptr);
  mission& m = *entered;
  ASSERT_NE(m.scene, nullptr);
  int door = -1;
  for (int i = 0; i < static_cast<int>(m.scene_prop_instances.size()); ++i)
    if (m.scene_prop_instances[static_cast<std::size_t>(i)].kind == prop_kind_passage) door = i;
  ASSERT_GE(door, 0);
  const vec3 old_place = m.scene_prop_instances[static_cast<std::size_t>(door)].current_frame.origin;
  ASSERT_NEAR(old_place.x, 36.0f, 0.01f);
  ASSERT_NEAR(old_place.y, 37.0f, 0.01f);
  const vec3 new_place = old_place + vec3(-10.0f, 0.0f, 0.0f);
  EXPECT_FALSE(post_is_clear(m, old_place.x, old_place.y, old_place.z));
  EXPECT_TRUE(post_is_clear(m, new_place.x, new_place.y, new_place.z));

  statement_block move;
  append_operation(move, single_operation(1850, {door_register, door}));
  append_operation(move, single_operation(720, {door_register, -1000, 1}));
  append_operation(move, single_operation(1855, {door, door_register}));
  ASSERT_TRUE(run_statement_block(move, 0));
  const scene_prop_instance& moved = m.scene_prop_instances[static_cast<std::size_t>(door)];
  EXPECT_NEAR(moved.current_frame.origin.x, new_place.x, 1e-3f);
  EXPECT_NEAR(moved.current_frame.origin.y, new_place.y, 1e-3f);
  frame();
  frame();
  ASSERT_NE(moved.entity, nullptr);
  EXPECT_NEAR(moved.entity->frame.origin.x, new_place.x, 1e-3f);
  EXPECT_TRUE(post_is_clear(m, old_place.x, old_place.y, old_place.z));
  EXPECT_FALSE(post_is_clear(m, new_place.x, new_place.y, new_place.z));
  // Half a metre past the capsule's side the new place is open again.
  EXPECT_TRUE(post_is_clear(m, new_place.x, new_place.y + 0.6f, new_place.z));
}

}  // namespace
