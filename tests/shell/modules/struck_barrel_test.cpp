// The sample with tests/modules/struck_barrel/: the player goes into the
// first menu's battle on foot (his horse taken from his troop), the field's
// barrels are destructible (flag 0x8000) with the sample's 50 hit points,
// and a barrel's triggers count what strikes it:
// - struck (-42): global 621 counts the strikes, 622 sums the damage handed
//   in trigger parameter 2, 623 keeps the last damage and 624 the instance
//   (trigger parameter 1);
// - destroyed (-43): 625 counts its runs, 626 keeps the strike count at
//   that moment and 627 the damage of the strike.
// A second into the battle a trigger lifts the first barrel (its instance in
// 620) 1.3 m, where an overhead swing's blade passes, and puts the player
// 0.6 m behind it, facing it (628 = 1 when done). The player then swings
// his sword at it, ten times.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/app/recorded_input.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "script/state/script_state.h"
#include "shell/support/started_game.h"

using namespace hm;

namespace {

std::int64_t global(int i) { return get_global_variable(i); }

class StruckBarrelModule : public test::started_game {
 protected:
  static void SetUpTestSuite() {
    start_game("struck_barrel");
    new_game();
    take_the_first_menus_battle();
    for (int i = 0; i < 200 && current_mission != nullptr && global(628) == 0; ++i) frame();
    if (current_mission == nullptr || global(628) == 0) return;
    const scene_prop_instance* barrel = current_mission->get_scene_prop_instance(static_cast<int>(global(620)));
    if (barrel == nullptr) return;
    hit_points_before = barrel->hit_points;
    // Each swing: the button held 40 frames (the pointer moved up as it goes
    // down: an overhead swing), then let go for 40 (the blow delivered).
    std::vector<recorded_input_event> swings;
    for (std::uint32_t n = 0; n < 10; ++n) {
      const std::uint32_t at = app->frame_counter + 10 + n * 80;
      swings.push_back({at, recorded_input_event::kind::button, 0, 0, 0, true});
      swings.push_back({at + 1, recorded_input_event::kind::move, 0, 0, -40, false});
      swings.push_back({at + 40, recorded_input_event::kind::button, 0, 0, 0, false});
    }
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(swings)));
    for (int i = 0; i < 900 && !app->recorded()->finished(); ++i) {
      frame();
      // The strikes as the triggers saw them, frame by frame.
      if (global(621) > strikes_seen) {
        strikes_seen = global(621);
        if (const scene_prop_instance* b = current_mission->get_scene_prop_instance(static_cast<int>(global(620))))
          hit_points_after.push_back(b->hit_points);
        damage_handed.push_back(global(623));
      }
    }
    app->use_recorded_input(nullptr);
  }
  static inline float hit_points_before = 0.0f;
  static inline std::int64_t strikes_seen = 0;
  static inline std::vector<float> hit_points_after;
  static inline std::vector<std::int64_t> damage_handed;
};

// Each strike hands the triggers the damage cut to an integer and takes the
// whole damage off the barrel's 50 hit points; the strike that takes them to
// 0 or below runs the destroyed trigger, once, and a destroyed barrel is left
// alone by the swings after it.
TEST_F(StruckBarrelModule, StrikesWearTheBarrelDownUntilItIsDestroyedOnce) {
  ASSERT_NE(current_mission, nullptr);
  ASSERT_EQ(global(628), 1) << "the player was not put beside the barrel";
  EXPECT_EQ(hit_points_before, 50.0f) << "the kind's hit points";
  ASSERT_GE(strikes_seen, 2) << "ten swings at the barrel strike it";
  ASSERT_EQ(hit_points_after.size(), static_cast<std::size_t>(strikes_seen)) << "one strike a frame at most";
  EXPECT_EQ(global(624), global(620)) << "trigger parameter 1 names the struck instance";

  float hit_points = hit_points_before;
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < hit_points_after.size(); ++i) {
    SCOPED_TRACE(i);
    const float lost = hit_points - hit_points_after[i];
    EXPECT_GT(lost, 0.0f);
    EXPECT_EQ(damage_handed[i], static_cast<std::int64_t>(lost)) << "the damage, truncated, is what the barrel lost";
    sum += damage_handed[i];
    hit_points = hit_points_after[i];
    // Every strike but the last left the barrel standing.
    if (i + 1 < hit_points_after.size()) {
      EXPECT_GT(hit_points, 0.0f);
    }
  }
  EXPECT_LE(hit_points, 0.0f) << "the swings destroy it";
  EXPECT_EQ(global(622), sum);
  EXPECT_EQ(global(625), 1) << "the destroyed trigger runs once";
  EXPECT_EQ(global(626), strikes_seen) << "on the last strike";
  EXPECT_EQ(global(627), damage_handed.back());
  EXPECT_LT(strikes_seen, 10) << "the swings after it strike nothing";
}

}  // namespace
