// A battle of data/inputs/ replayed by the running game in this process: the
// player gallops at the looters with a spear, couches it above 5.5 m/s, and
// its point strikes a man ahead before the horse reaches him, for the damage
// the couched lance's rule gives by the speed they met at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "mission/agent/agent_queries.h"
#include "mission/combat/combat_actors.h"
#include "mission/combat/combat_hooks.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/base/module_settings.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "script/host/skill_ids.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedLance : public test::recorded_outcome {};

// What the couched lance's rule reads, as the frame before the blow left it.
struct lance_state {
  vec3 mine;   // the horse's forward axis times its forward speed
  vec3 theirs; // the struck man's planar velocity
  vec3 axis;   // the weapon bone's axis in the world
  float thrust = 0.0f;
  float proficiency = 0.0f;
  int power_strike = 0;
  int strength = 0;
};

// battle_couched_lance.txt: the spear (a polearm) taken from the first
// menu's chest, the player gallops at the looters of the first menu's battle.
// A couched lance deals (thrust + 5) x approach^1.8 x (0.2 - rel . a) x the
// module's multiplier (0.65 in the sample) x 0.2, rel the struck man's
// velocity less the rider's, normalised, and a the lance's axis; then x (0.85
// + 0.15 x proficiency / 100), x (1 + 0.08 x power strike), + strength x 0.2,
// and x 0.675 for a polearm on horseback. The player is told "Couched lance!
// You delivered N damage." with N that rounded.
TEST_F(RecordedLance, ACouchedSpearStrikesTheManAheadForItsSpeedsDamage) {
  std::vector<std::string> messages;
  std::function<void(const std::string&, std::uint32_t)> kept;
  lance_state before;
  bool have_before = false;
  int victim = -1;
  float victim_hit_points = 0.0f;
  float victim_after = 0.0f;
  float expected = -1.0f;
  float lance_ahead = 0.0f;
  int shown = -1;
  std::vector<float> last_points(256, -1.0f);
  std::vector<vec3> velocities(256);
  const bool played = replay(
      "battle_couched_lance.txt",
      [&] {
        if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
        const mission& m = *current_mission;
        const agent* player = m.get_live_agent(m.player_agent);
        if (player == nullptr) return;
        const agent* horse = m.get_live_agent(player->mount);
        for (const std::string& said : messages) {
          if (said.rfind("Couched lance!", 0) != 0 || expected >= 0.0f || !have_before) continue;
          // The struck man: the enemy whose hit points the blow took.
          for (int i = 0; i < 256; ++i) {
            const agent* a = m.get_agent(i);
            if (a == nullptr || a->kind != agent_kind_human || a->index == player->index) continue;
            if (last_points[static_cast<std::size_t>(i)] > a->hit_points) {
              victim = i;
              victim_hit_points = last_points[static_cast<std::size_t>(i)];
              victim_after = a->hit_points;
            }
          }
          if (victim < 0) continue;
          shown = std::atoi(said.c_str() + said.find_first_of("0123456789"));
          before.theirs = velocities[static_cast<std::size_t>(victim)];
          vec3 rel = before.theirs - before.mine;
          const float approach = rel.length();
          rel = rel * (1.0f / approach);
          float damage = (before.thrust + 5.0f) * std::pow(approach, 1.8f);
          damage *= (0.2f - (rel.x * before.axis.x + rel.y * before.axis.y + rel.z * before.axis.z)) *
                    g_module_settings.couched_lance_damage_multiplier * 0.2f;
          damage *= 0.85f + 0.15f * before.proficiency * 0.01f;
          damage *= 1.0f + 0.08f * static_cast<float>(before.power_strike);
          damage += static_cast<float>(before.strength) * 0.2f;
          damage *= 0.675f;
          expected = std::clamp(damage, 0.0f, 500.0f);
          const agent* struck = m.get_agent(victim);
          lance_ahead = std::hypot(struck->position().x - player->position().x,
                                   struck->position().y - player->position().y);
        }
        messages.clear();
        for (int i = 0; i < 256; ++i) {
          const agent* a = m.get_agent(i);
          last_points[static_cast<std::size_t>(i)] = a != nullptr ? a->hit_points : -1.0f;
        }
        have_before = horse != nullptr && is_lance_couched(*player);
        if (!have_before) return;
        before.mine = horse->forward() * horse->forward_speed;
        before.axis = get_normalized(player->weapon_frame.rot.f);
        const item spear = agent_wielded_item(*player, 0);
        before.thrust = spear.get_damage(1);
        const troop* t = agent_troop_record(*player);
        before.proficiency = std::trunc(t->proficiencies[static_cast<std::size_t>(item::get_weapon_class(spear.kind, 0))]);
        before.power_strike = std::max(0, agent_troop_skill(m, *player, skill_power_strike));
        before.strength = t->strength();
        // Every man's velocity: the struck one's is read by the blow.
        for (int i = 0; i < 256; ++i) {
          const agent* a = m.get_agent(i);
          velocities[static_cast<std::size_t>(i)] = a != nullptr ? agent_world_velocity(m, *a) : vec3();
        }
      },
      [&] {
        kept = g_combat_hooks().add_message;
        g_combat_hooks().add_message = [&](const std::string& text, std::uint32_t colour) {
          messages.push_back(text);
          if (kept) kept(text, colour);
        };
      });
  g_combat_hooks().add_message = kept;
  ASSERT_TRUE(played);
  ASSERT_GE(victim, 0) << "the couched spear struck no one";
  ASSERT_GE(expected, 0.0f);
  SCOPED_TRACE(expected);
  // Struck by the point, a horse's length and more ahead of the rider, not
  // by the horse's chest.
  EXPECT_GT(lance_ahead, 1.5f);
  // The speeds are read a frame before the blow: a rounding either way.
  EXPECT_NEAR(static_cast<float>(shown), expected, 1.0f);
  EXPECT_LT(victim_after, victim_hit_points) << "the blow hurt him";
}

}  // namespace
