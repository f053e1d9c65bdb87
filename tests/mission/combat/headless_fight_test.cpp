// Two agents fight in a headless mission with scripted input until one
// falls: the same seed gives the same blows, damage and end.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "engine/core/timer.h"
#include "engine/settings/game_options.h"
#include "mission/combat/attack_damage.h"
#include "mission/combat/attack_direction.h"
#include "mission/combat/blows.h"
#include "mission/combat/combat_hooks.h"
#include "mission/combat/defence.h"
#include "mission/frame/agent_frame.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/support/combat_fixtures.h"
#include "module/base/module_settings.h"
#include "module/records/item_kind.h"

namespace hm {
namespace {

// Indices into g_item_kinds as install_items lays it out: the sword at 0 and the mail at 1.
constexpr int sword_kind = 0;
constexpr int mail_kind = 1;
// Each frame adds dt / swing_seconds to a swing's progress, so at fight's 0.02 s frames a swing
// lasts about 40 frames.
constexpr float swing_seconds = 0.8f;

// A seeded generator of the services, a flat ground at height 0; the
// fighters step through the whole agent frame with the arena's own draws.
class arena_services : public whole_frame_services {
 public:
  explicit arena_services(std::uint32_t seed) : state_(seed) {}
  int random_next() override {
    // A linear congruential step, so the same seed always yields the same sequence of draws.
    state_ = state_ * 214013u + 2531011u;
    // Keeps bits 16 to 30 of the state, giving draws from 0 to 32767.
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  // Every point has ground at height 0 and reports it as found.
  bool ground_height(mission&, const vec3&, float& out) override {
    out = 0.0f;
    return true;
  }

 private:
  std::uint32_t state_;
};

// Replaces the whole table, so each fight starts from the same two kinds.
void install_items() {
  g_item_kinds.assign(2, item_kind{});
  item_kind& sword = g_item_kinds[sword_kind];
  sword.flags = item_type::one_handed;
  sword.speed_rating = 100;
  sword.swing_damage = 28;              // cut
  // The low byte holds the damage and the byte above it holds 1, so the stored word is 22 + 256 =
  // 278.
  sword.thrust_damage = 22 | (1 << 8);  // pierce
  sword.weapon_length = 95;
  item_kind& mail = g_item_kinds[mail_kind];
  mail.flags = item_type::body_armor;
  mail.body_armor = 12;
  mail.leg_armor = 4;
}

// The weapon use the scripted fighters stand on: an attack held starts a
// swing in a direction drawn from the agent's own draws; in the swing's hit
// window an enemy within reach in front is struck once.
void scripted_weapon_use(mission& m, agent& a, float dt, std::ostringstream& log) {
  // A fallen agent neither starts nor continues a swing.
  if (!a.is_alive()) return;
  mission_combat_random random(m.services());
  action_channel& upper = a.channels[1];
  // State 0 is idle. Since fight sets attack_held and never clears it, a new swing starts on the
  // frame after the last one ends.
  if (a.attack_state == 0) {
    if ((a.input.action_flags & input_bit::attack_held) == 0) return;
    attack_choice_inputs in;
    const attack_choice c = choose_attack_actions(
        in, [](int, int d) { return attack_action_ids{160 + 3 * d, 161 + 3 * d, 162 + 3 * d}; }, random);
    a.attack_direction = c.direction;
    a.release_action = c.actions[1];
    // Clears the channel so the new swing's progress starts from 0.
    upper = action_channel{};
    upper.action = c.actions[1];
    upper.flags = 10;
    a.attack_state = 2;
    // Cleared so this swing may strike once.
    a.agent_hit = 0;
    return;
  }
  upper.progress += dt / swing_seconds;
  // The hit window lies between 0.2 and 0.85 progress, roughly frames 9 to 34 of a swing, and
  // closes once agent_hit is set.
  if (upper.progress > 0.2f && upper.progress < 0.85f && a.agent_hit == 0) {
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      agent* t = m.get_agent(i);
      if (t == nullptr || t == &a || !t->is_alive() || !m.teams_are_enemies(a.team, t->team)) continue;
      const vec3 to = t->position() - a.position();
      // The target must be within 1.6 and in front. The fighters spawn 1.2 apart, so they are in
      // reach from the start.
      if (to.length() > 1.6f || dot_product(to, a.forward()) <= 0.0f) continue;
      // Set before the block check, so a blocked swing has also spent its one strike.
      a.agent_hit = 1;
      if (agent_is_attack_blocked(m, a, *t, 0, false, vec3())) {
        log << "blocked " << a.index << "\n";
        break;
      }
      const attack_damage_result d = agent_compute_attack_damage(m, a, 0, nullptr, t->index, 1.0f);
      blow b;
      b.attacker = a.index;
      b.hit_position = t->position() + vec3(0.0f, 0.0f, 1.2f);
      b.direction = get_normalized(to);
      b.impact_direction = b.direction;
      b.bone = 8;
      b.raw_damage = d.damage;
      b.damage_type = d.is_thrust ? 1 : 0;
      b.item_kind = sword_kind;
      // Takes the same seeded random, so the damage that reaches pending_blow follows the seed as
      // well. The log line records both raw and pending damage.
      queue_blow(m, *t, b, random);
      log << "blow " << a.index << "->" << t->index << " dir " << a.attack_direction << " raw " << d.damage
          << " dmg " << t->pending_blow.damage << "\n";
      break;
    }
  }
  // After progress passes 0.99 the channel and state return to idle.
  if (upper.progress > 0.99f) {
    upper = action_channel{};
    a.attack_state = 0;
  }
}

// The scripted legs: turn to the nearest enemy and close in to reach.
void scripted_approach(mission& m, agent& a) {
  if (!a.is_alive()) return;
  // Only the first live enemy found steers the agent, because the loop returns after it.
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* t = m.get_agent(i);
    if (t == nullptr || t == &a || !t->is_alive() || !m.teams_are_enemies(a.team, t->team)) continue;
    vec3 to = t->position() - a.position();
    // Flattened so the facing stays horizontal.
    to.z = 0.0f;
    const float distance = to.length();
    // Below this distance the facing is left unchanged rather than divided by nearly zero.
    if (distance > 1e-4f) {
      a.body_frame.rot.f = to * (1.0f / distance);
      // The side axis is forward × up; forward (0, -1, 0) gives (-1, 0, 0), matching fighter 1's
      // spawn frame.
      a.body_frame.rot.s = cross_product(a.body_frame.rot.f, vec3(0.0f, 0.0f, 1.0f));
    }
    // At the spawn gap of exactly 1.2 the test 1.2 > 1.2 fails, so both fighters start standing.
    a.forward_speed = distance > 1.2f ? 1.5f : 0.0f;
    return;
  }
}

struct fight_end {
  std::string log;
  int frames = 0;
  // Stays -1 while nobody has fallen.
  int loser = -1;
  int loser_state = 0;
};

fight_end fight(std::uint32_t seed) {
  // All global state is reset, so two calls with one seed start identically.
  reset_clocks();
  reset_combat_hooks();
  install_items();
  g_module_settings.set_defaults();
  g_game_options = game_options{};
  arena_services services(seed);
  mission m;
  m.set_services(&services);
  m.scene_min_x = -20.0f;
  m.scene_min_y = -20.0f;
  m.scene_max_x = 20.0f;
  m.scene_max_y = 20.0f;
  m.set_team_relation(0, 1, team_relation_enemy);

  for (int i = 0; i < 2; ++i) {
    // Fighter 0 stands at the origin and fighter 1 at y = 1.2, both well inside the ±20 scene
    // bounds.
    agent& a = spawn_standing_agent(m, agent_kind_human, i, vec3(0.0f, i == 0 ? 0.0f : 1.2f, 0.0f), 45.0f);
    if (i == 1) {
      // Turns fighter 1 to face -y, toward fighter 0.
      a.body_frame.rot.f = vec3(0.0f, -1.0f, 0.0f);
      a.body_frame.rot.s = vec3(-1.0f, 0.0f, 0.0f);
    }
    a.equipment[0] = item{sword_kind, 0};
    a.equipment[equipment_slot::body] = item{mail_kind, 0};
    a.wielded_slots = {0, -1};
    // Scripted input: the AI does not drive these two.
    a.controller = agent_controller_player;
    a.input.action_flags = input_bit::attack_held;
  }

  std::ostringstream log;
  // The hooks replace the AI's actions and weapon use. The log is captured by reference, which is
  // why the hooks are reset before fight returns.
  g_combat_hooks().update_actions = [](mission& mm, agent& a, float) { scripted_approach(mm, a); };
  g_combat_hooks().use_weapon = [&log](mission& mm, agent& a, float dt) { scripted_weapon_use(mm, a, dt, log); };

  fight_end end;
  // The cap is 10000 frames of 0.02 s, or 200 seconds. If nobody falls, loser stays -1 and the
  // test's ASSERT fails.
  for (end.frames = 0; end.frames < 10000; ++end.frames) {
    m.frame(0.02f, false);
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent* a = m.get_agent(i);
      // The first agent found not alive becomes the loser, and only once.
      if (a->state != agent_state_alive && end.loser < 0) {
        end.loser = a->index;
        end.loser_state = a->state;
      }
    }
    if (end.loser >= 0) break;
  }
  // The frame count and the loser's state join the log, so comparisons cover the ending too.
  log << "end " << end.frames << " loser " << end.loser << " state " << end.loser_state;
  end.log = log.str();
  // Detached before the local services object is destroyed.
  m.set_services(nullptr);
  reset_combat_hooks();
  return end;
}

TEST(HeadlessFight, SameSeedSameFight) {
  const fight_end first = fight(1234);
  const fight_end again = fight(1234);
  ASSERT_GE(first.loser, 0) << first.log;
  // Without troops a fallen man is knocked out.
  EXPECT_EQ(first.loser_state, agent_state_unconscious);
  // Every blow and block is in the log, so equal logs mean the same blows in the same order.
  EXPECT_EQ(first.log, again.log);
  EXPECT_NE(first.log.find("blow"), std::string::npos);

  const fight_end other = fight(99);
  ASSERT_GE(other.loser, 0);
  // Another seed must change at least one draw's effect on the logged fight.
  EXPECT_NE(first.log, other.log);
}

}  // namespace
}  // namespace hm
