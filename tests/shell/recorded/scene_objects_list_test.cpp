// The edit-mode dialog's lists and number fields, replayed by the built
// game, headless, in the first battle's scene: the scene-object list chooses
// an object (a double click also brings the camera to it), the kinds list
// places one a metre before the camera (double click), and the number typed
// for an object is held to 0..63.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "render/scene/scene_objects.h"
#include "shell/support/recorded_replay.h"
#include "shell/support/shell_test_support.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;

class RecordedSceneObjectsList : public test::recorded_replay {
 protected:
  // Replays the recording, which saves the battle's scene, and reads the
  // scene's objects as the build made them and as saved.
  void replay_and_read(const char* file, scene_objects& before, scene_objects& after) {
    const fs::path generated =
        fs::path(HOOFMARCH_BINARY_DIR) / "data" / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco";
    const fs::path saved = home.data() / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco";
    fs::remove(saved);
    const std::string log = replay_input(fs::path(HOOFMARCH_DATA_DIR) / "inputs" / file);
    ASSERT_NE(log.find("Scene saved to "), std::string::npos) << log;
    ASSERT_TRUE(load_scene_objects(generated.string(), "scn_field_battle", before, {}, nullptr));
    ASSERT_TRUE(load_scene_objects(saved.string(), "scn_field_battle", after, {}, nullptr));
  }
};

float horizontal_distance(const vec3& a, const vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Every object selected (Ctrl+A), then a double click on the fifth in the
// list: it alone stays selected (Delete removes it and nothing else) and the
// camera glides towards a point 4 m back from it and 2 m up. A double click
// on the kinds list's "Entry Point" adds one at the frame a metre before the
// camera. Its number typed 7 is taken; 64 and a word are refused and leave
// it 7.
TEST_F(RecordedSceneObjectsList, ADoubleClickBringsTheCameraToAnObjectAndAnotherPlacesAnEntryBeforeIt) {
  scene_objects before;
  scene_objects after;
  replay_and_read("scene_objects_list.txt", before, after);
  if (HasFatalFailure()) return;
  ASSERT_GT(before.prop_instances.size(), 5u);
  const stored_scene_object removed = before.prop_instances[4];
  // The others keep their order; the new entry point comes last.
  ASSERT_EQ(after.prop_instances.size(), before.prop_instances.size());
  for (std::size_t i = 0, j = 0; i < before.prop_instances.size(); ++i) {
    if (i == 4) continue;
    SCOPED_TRACE(i);
    EXPECT_STREQ(after.prop_instances[j].name.c_str(), before.prop_instances[i].name.c_str());
    EXPECT_FLOAT_EQ(after.prop_instances[j].placement.origin.x, before.prop_instances[i].placement.origin.x);
    EXPECT_FLOAT_EQ(after.prop_instances[j].placement.origin.y, before.prop_instances[i].placement.origin.y);
    ++j;
  }
  const stored_scene_object& entry = after.prop_instances.back();
  EXPECT_EQ(entry.object_class, 1);
  EXPECT_EQ(entry.variation_id, 7);
  // The camera started at the player's eyes, 1.5 m over entry point 0,
  // and glides to the object's point of view: 4 m back from the object
  // towards where the camera stood, 2 m above it. Each 1/60-s frame takes
  // 1/60 of the way left, for two seconds: (59/60)^120 of it remains.
  const stored_scene_object& start_entry = before.prop_instances[0];
  ASSERT_EQ(start_entry.object_class, 1);
  ASSERT_EQ(start_entry.variation_id, 0);
  const vec3 start = start_entry.placement.origin + vec3(0.0f, 0.0f, 1.5f);
  const vec3 object = removed.placement.origin;
  vec3 back = start - object;
  back.z = 0.0f;
  back.normalize();
  const vec3 target = object + back * 4.0f + vec3(0.0f, 0.0f, 2.0f);
  const float left = std::pow(59.0f / 60.0f, 120.0f);
  const vec3 camera = target + (start - target) * left;
  // The entry stands on the level a metre before the camera.
  EXPECT_NEAR(entry.placement.origin.z, camera.z, 0.05f);
  EXPECT_NEAR(horizontal_distance(entry.placement.origin, camera), 1.0f, 0.05f);
}

// The first barrel, chosen in the scene-object list (the seventh object,
// after six entry points), is carried, turned and scaled by the keys; R and
// Alt+B put its turn and scale back, "Invert" on Y mirrors it and its
// variation is typed as 3. Two plants are added last and picked with the
// right button, the second with Ctrl.
TEST_F(RecordedSceneObjectsList, TheBarrelChosenInTheListIsMirroredAndNumbered) {
  scene_objects before;
  scene_objects after;
  replay_and_read("scene_objects_dialog.txt", before, after);
  if (HasFatalFailure()) return;
  ASSERT_EQ(after.prop_instances.size(), before.prop_instances.size() + 2);
  ASSERT_EQ(before.prop_instances[5].object_class, 1);
  const stored_scene_object& barrel = after.prop_instances[6];
  EXPECT_STREQ(barrel.name.c_str(), "spr_barrel");
  EXPECT_EQ(before.prop_instances[6].variation_id, 0);
  EXPECT_EQ(barrel.variation_id, 3);
  EXPECT_FLOAT_EQ(barrel.scale.x, 1.0f);
  EXPECT_FLOAT_EQ(barrel.scale.y, -1.0f);
  EXPECT_FLOAT_EQ(barrel.scale.z, 1.0f);
  for (std::size_t i = before.prop_instances.size(); i < after.prop_instances.size(); ++i) {
    EXPECT_EQ(after.prop_instances[i].object_class, 4);
  }
  // The second plant, added to the selection with Ctrl and so its primary,
  // has its random turn put back by R.
  const frame& second = after.prop_instances.back().placement;
  EXPECT_NEAR(second.rot.s.x, 1.0f, 1e-4f);
  EXPECT_NEAR(second.rot.f.y, 1.0f, 1e-4f);
  EXPECT_NEAR(second.rot.u.z, 1.0f, 1e-4f);
}

}  // namespace
