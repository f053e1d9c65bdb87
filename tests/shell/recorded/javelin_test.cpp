// A battle of data/inputs/ replayed by the running game in this process: the
// player takes the supply chest's javelins into the first menu's battle, aims
// one from his standing horse and throws it. His aim settles on the thrown
// weapon's rule, and the javelin leaves at the speed and with the damage the
// launch gives a thrown weapon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mission/combat/combat_actors.h"
#include "mission/records/agent.h"
#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "mission/support/sample_battle.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "script/host/skill_ids.h"
#include "shell/support/recorded_outcome.h"
#include "shell/support/rider_seat.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

// The sample with javelins in its supply chest's sixth place (the tests'
// module: a thrown item kind appended to the sample's, which would move the
// random draws of every recorded battle of the sample itself).
class RecordedJavelin : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("javelins"); }
};

// battle_javelin.txt: the javelins (a thrown weapon: no difficulty, thrust 28,
// missile speed 25, accuracy field 0, so 99 %) in hand on a standing horse,
// the left button held two seconds. While he aims, the aim widens towards
// A = max(0, ((5 x difficulty + thrust + 30) x 8 - P) x 0.00012) + the
// accuracy term (1 - 0.99) x 0.08, with P = 20 x power throw + his throwing
// proficiency; a horse at a standstill adds no movement term. Let go, the
// javelin flies from his hands along his look at sqrt((0.019 x horse
// archery + 0.8) x (1 + 0.1 x power throw)) x 25 x 1.2 (mounted), with the
// launcher's thrust damage.
TEST_F(RecordedJavelin, AJavelinAimedFromTheSaddleSettlesOnItsRuleAndFliesAtItsLaunchSpeed) {
  const int javelins = test::index_of_item_kind("itm_javelins");
  ASSERT_GE(javelins, 0) << "the sample has a thrown weapon";
  float settled = -1.0f;
  float expected_aim = -1.0f;
  float expected_speed = -1.0f;
  int aimed_frames = 0;
  bool thrown = false;
  float launch_speed = 0.0f;
  float damage = 0.0f;
  vec3 flight;
  vec3 look;
  const bool played = replay("battle_javelin.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    const agent* player = m.get_live_agent(m.player_agent);
    if (player == nullptr || player->mount < 0) return;
    const item held = agent_wielded_item(*player, 0);
    if (!thrown) {
      for (int s = m.first_live_missile(); s < m.missiles.count(); m.next_live_missile(s)) {
        const missile* mi = m.missiles.get(s);
        if (mi == nullptr || mi->shooter != player->index || mi->launcher.kind != javelins) continue;
        thrown = true;
        launch_speed = mi->launch_speed;
        damage = mi->damage;
        flight = mi->direction;
      }
    }
    if (held.kind != javelins || player->attack_state != 1) return;
    // Aiming: what the rule gives for him now, and where his aim stands.
    const troop* t = agent_troop_record(*player);
    ASSERT_NE(t, nullptr);
    const item_kind& k = g_item_kinds[static_cast<std::size_t>(javelins)];
    const int power_throw = std::max(0, agent_troop_skill(m, *player, skill_power_throw));
    const int horse_archery = std::max(0, agent_troop_skill(m, *player, skill_horse_archery));
    const float p = 20.0f * static_cast<float>(power_throw) +
                    std::trunc(t->proficiencies[static_cast<std::size_t>(item::get_weapon_class(javelins, 0))]);
    EXPECT_EQ(k.difficulty, 0);
    expected_aim = std::max(0.0f, ((5.0f * 0.0f + 28.0f + 30.0f) * 8.0f - p) * 0.00012f) + (1.0f - 0.99f) * 0.08f;
    expected_speed = std::sqrt((0.019f * static_cast<float>(horse_archery) + 0.8f) *
                               (1.0f + 0.1f * static_cast<float>(power_throw))) * 25.0f * 1.2f;
    settled = player->aim_deviation;
    look = get_normalized(player->input.direction_vec3());
    ++aimed_frames;
  });
  ASSERT_TRUE(played);
  // Two seconds of aiming, less the readying.
  ASSERT_GT(aimed_frames, 60);
  EXPECT_NEAR(settled, expected_aim, 1e-4f);
  ASSERT_TRUE(thrown) << "no javelin left his hands";
  EXPECT_NEAR(launch_speed, expected_speed, 1e-3f);
  EXPECT_FLOAT_EQ(damage, 28.0f);
  // Along his look, turned off it by no more than his aim's error (the
  // player's own throw takes no spread).
  const float off = std::acos(std::clamp(flight.x * look.x + flight.y * look.y + flight.z * look.z, -1.0f, 1.0f));
  EXPECT_LE(off, settled + 2e-3f);
}

// The same aim and throw (ready 125, release 126) leave his hips and legs in
// the saddle: his riding action holds them while the throw drives the rest.
TEST_F(RecordedJavelin, AimingAndThrowingFromTheSaddleKeepsHisSeat) {
  test::seat_watch w;
  ASSERT_TRUE(replay("battle_javelin.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    w.look(*current_mission, true);
  }));
  for (int action : {125, 126})
    EXPECT_NE(std::find(w.actions.begin(), w.actions.end(), action), w.actions.end()) << action;
  EXPECT_GT(w.frames, 100);
  w.expect_seated("battle_javelin.txt");
}

}  // namespace
