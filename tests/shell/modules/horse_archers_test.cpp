// A module of the tests' own (tests/modules/horse_archers/) played by the
// running game: the sample with the player and his two horsemen riding with
// hunting bows and arrows (the player with horse archery 3 and power draw 2,
// the horsemen with power draw 2 and no horse archery).
// battle_horse_archers.txt takes the first menu's battle: the player looses
// an arrow at the gallop, and the horsemen ride and shoot at the looters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/core/noise.h"
#include "engine/core/timer.h"
#include "engine/settings/game_options.h"
#include "mission/agent/agent_queries.h"
#include "mission/ai/ai_behaviour.h"
#include "mission/combat/combat_actors.h"
#include "mission/records/agent.h"
#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "mission/support/sample_battle.h"
#include "module/base/module_settings.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "script/host/skill_ids.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

// What a rider was doing in the frame before he loosed.
struct rider_before {
  float horse_speed = 0.0f;
  float turn = 0.0f;
  vec3 facing;
  vec3 aim;
  float aim_deviation = 0.0f;
  int mode = -1;
};

// A shot from the saddle, as it left the bow.
struct shot {
  int shooter = -1;
  float launch_speed = 0.0f;
  float speed = 0.0f;
  float damage = 0.0f;
  vec3 direction;
  rider_before before;
};

// A missile as it flew in the frame before it struck.
struct in_flight {
  int shooter = -1;
  vec3 direction;
  float speed = 0.0f;
  float launch_speed = 0.0f;
  float damage = 0.0f;
};

// A blow an arrow from the saddle dealt, with what it struck and what the
// damage rule reads.
struct struck {
  int shooter = -1;
  int victim = -1;
  float raw_damage = 0.0f;
  float expected = 0.0f;
};

// The hunting bow: difficulty 2, missile speed 50, thrust 15; its arrows
// thrust 3, so a shot carries 18.
constexpr float bow_speed = 50.0f;
constexpr float bow_and_arrow_damage = 18.0f;

struct play {
  std::vector<shot> shots;
  std::vector<struck> hits;
  // The player's aim while he drew at a gallop: what it was, and what the
  // rule makes of the frame before.
  std::vector<std::pair<float, float>> aims;
};

class HorseArchersModule : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("horse_archers"); }
  static const play& played();
};

// Plays battle_horse_archers.txt once, keeping every shot loosed from the
// saddle and every blow such a shot dealt.
const play& HorseArchersModule::played() {
  static play kept;
  static bool done = false;
  if (done) return kept;
  done = true;
  const int bow = test::index_of_item_kind("itm_hunting_bow");
  std::map<int, rider_before> riders;
  std::map<const missile*, std::pair<int, in_flight>> flying;  // by record, with its serial
  std::map<int, vec3> velocities;
  std::map<int, blow> last_blows;
  std::map<int, int> serials_seen;
  const bool ok = replay("battle_horse_archers.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    // New blows: one an arrow from the saddle dealt.
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent* a = m.get_agent(i);
      if (a == nullptr || a->kind != agent_kind_human) continue;
      const blow& b = a->pending_blow;
      const auto last = last_blows.find(i);
      const bool fresh = b.striking_missile != nullptr &&
                         (last == last_blows.end() || last->second.striking_missile != b.striking_missile ||
                          last->second.raw_damage != b.raw_damage);
      last_blows[i] = b;
      if (!fresh) continue;
      const auto f = flying.find(b.striking_missile);
      if (f == flying.end()) continue;
      const in_flight& mi = f->second.second;
      const agent* shooter = m.get_agent(mi.shooter);
      if (shooter == nullptr || shooter->mount < 0 || b.item_kind != bow) continue;
      // (|theirs - the arrow's velocity| / launch speed)^1.9 x 18, then the
      // archer's proficiency, his power draw, his horse archery in the
      // saddle, and a fifth of his strength.
      const troop* t = agent_troop_record(*shooter);
      const float theirs_x = velocities[i].x, theirs_y = velocities[i].y, theirs_z = velocities[i].z;
      const vec3 rel(theirs_x - mi.direction.x * mi.speed, theirs_y - mi.direction.y * mi.speed,
                     theirs_z - mi.direction.z * mi.speed);
      float expected = std::pow(rel.length() / mi.launch_speed, g_module_settings.missile_damage_speed_power) *
                       mi.damage;
      expected *= 0.85f + 0.15f * std::trunc(t->proficiencies[3]) * 0.01f;
      const int draw = std::max(0, agent_troop_skill(m, *shooter, skill_power_draw));
      expected *= 1.0f + 0.14f * static_cast<float>(std::min(draw, 2 + 4));
      expected *= 0.8f + 0.019f * static_cast<float>(std::max(0, agent_troop_skill(m, *shooter, skill_horse_archery)));
      expected += static_cast<float>(t->strength()) * 0.2f;
      kept.hits.push_back({mi.shooter, i, b.raw_damage, std::clamp(expected, 0.0f, 500.0f)});
    }
    // New missiles from riders.
    std::map<const missile*, std::pair<int, in_flight>> now;
    for (int s = m.first_live_missile(); s < m.missiles.count(); m.next_live_missile(s)) {
      const missile* mi = m.missiles.get(s);
      if (mi == nullptr) continue;
      now[mi] = {mi->serial, {mi->shooter, mi->direction, mi->speed, mi->launch_speed, mi->damage}};
      if (serials_seen.count(mi->serial) != 0) continue;
      serials_seen[mi->serial] = 1;
      const auto r = riders.find(mi->shooter);
      if (r == riders.end() || mi->launcher.kind != bow) continue;
      kept.shots.push_back({mi->shooter, mi->launch_speed, mi->speed, mi->damage, mi->direction, r->second});
    }
    flying = std::move(now);
    // The player's aim from the saddle, worked from the frame before (his
    // horse, a later agent, moves after his aim is taken).
    const agent* me = m.get_live_agent(m.player_agent);
    const auto mine = riders.find(m.player_agent);
    if (me != nullptr && me->mount >= 0 && mine != riders.end() && me->attack_state != 0 &&
        std::fabs(mine->second.horse_speed) > 1.0f) {
      // Hunting bow: difficulty 2, thrust 15, accuracy field 0 (99 %). His
      // power draw 2 and archery 30: P = 80, W = 40 x 2 + 8 x 15 + 50 = 250.
      const float t = me->aim_timer.elapsed();
      const vec3 at(t, t + 3.0f, 1.5f * t);
      const vec3 n = vector_noise(0.7f, at);
      const float sway = 1.4f + 1.9f * (n.x + n.y);
      const float p = 80.0f, w = 250.0f;
      float target = std::max(0.0f, (w + 50.0f - p) * 0.00006f);
      // In the saddle: horse archery 3, riding 2.
      target += std::max(0.0f, (std::fabs(mine->second.horse_speed) + 3.0f - 3.0f * 7.0f * (p + 200.0f) * 0.0004f) *
                                   0.008f) * 4.0f / 7.0f * sway;
      const float draw_time = 1.25f / get_weapon_speed_factor(m, *me, 0, g_game_options.combat_speed);
      const float hold_time = draw_time + 0.3f;
      if (t < draw_time) {
        target += std::max(0.0f, (draw_time - t) / draw_time - 0.001f * p);
      } else if (t > hold_time) {
        const vec3 k = vector_noise(0.4f, at);
        target += std::min((t - hold_time) * 0.4f, 1.0f) * std::fabs((k.x + k.y + 1.0f) * 0.5f) * w * 0.0006f;
      }
      target += (1.0f - 0.99f) * 0.08f;
      float r = clock_increment_seconds(clock_real_time) * 5.0f;
      if (mine->second.aim_deviation < target) r *= 2.0f;
      r = std::min(r, 1.0f);
      kept.aims.push_back({me->aim_deviation, (1.0f - r) * mine->second.aim_deviation + r * target});
    }
    riders.clear();
    velocities.clear();
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent* a = m.get_agent(i);
      if (a == nullptr || a->kind != agent_kind_human) continue;
      velocities[i] = agent_world_velocity(m, *a);
      const agent* horse = a->mount >= 0 ? m.get_live_agent(a->mount) : nullptr;
      if (horse == nullptr) continue;
      riders[i] = {horse->forward_speed, a->rider_turn_angle, a->forward(), a->input.direction_vec3(),
                   a->aim_deviation, a->ai.mode};
    }
  });
  EXPECT_TRUE(ok);
  return kept;
}

// The player's arrow, loosed at the gallop: the bow's speed with his power
// draw (level min(2, difficulty 2 + 4) = 2: x 1.24) and his horse archery in
// the saddle (x (0.019 x 3 + 0.8) = 0.857): sqrt(0.857 x 1.24) x 50 x 1.2 =
// 61.85 m/s, 4.9 less than the same bow on foot (sqrt(1.24) x 60 = 66.81).
// It flies at that plus the horse's forward speed along his turned body
// (speed x cos turn), with the 18 of bow and arrows, from the horse's facing
// turned by his twist at his aim's height, strayed by no more than his aim.
TEST_F(HorseArchersModule, ThePlayersArrowAtTheGallopFliesAtTheMountedSpeedPlusTheHorses) {
  const play& p = played();
  const int player = current_mission != nullptr ? current_mission->player_agent : 0;
  const auto mine = std::find_if(p.shots.begin(), p.shots.end(), [&](const shot& s) { return s.shooter == player; });
  ASSERT_NE(mine, p.shots.end()) << "the player loosed nothing from the saddle";
  const float launch = std::sqrt(static_cast<float>((0.019 * 3 + 0.8) * 1.24f)) * bow_speed * 1.2f;
  EXPECT_NEAR(launch, 61.85f, 0.01f);
  EXPECT_NEAR(mine->launch_speed, launch, 1e-3f);
  EXPECT_GT(mine->before.horse_speed, 4.0f) << "at the gallop";
  // The horse's speed is read a frame before the shot.
  EXPECT_NEAR(mine->speed, launch + mine->before.horse_speed * std::cos(mine->before.turn), 0.1f);
  EXPECT_FLOAT_EQ(mine->damage, bow_and_arrow_damage);
  const vec3& f = mine->before.facing;
  const float c = std::cos(mine->before.turn), s = std::sin(mine->before.turn);
  vec3 along(f.x * c - f.y * s, f.x * s + f.y * c, 0.0f);
  along.normalize();
  const vec3 aim = get_normalized(mine->before.aim);
  const float flat = std::hypot(aim.x, aim.y);
  const vec3 expected(along.x * flat, along.y * flat, aim.z);
  const float off = std::acos(std::clamp(dot_product(mine->direction, get_normalized(expected)), -1.0f, 1.0f));
  EXPECT_LE(off, mine->before.aim_deviation + 0.01f);
}

// Drawing at the gallop, his aim moves each frame a fifth of the frame time
// (twice that while widening) towards its target: the bow's base (W + 50 -
// P) x 0.00006, the draw not yet finished or held too long, the accuracy
// term 0.0008, and in the saddle above 1 m/s (|v| + 3 - horse archery x
// (riding + 5) x (P + 200) x 0.0004) x 0.008 x 4 / (horse archery + 4) x the
// sway 1.4 + 1.9 (n.x + n.y) of the noise at (t, t + 3, 1.5 t).
TEST_F(HorseArchersModule, HisAimAtTheGallopFollowsTheMountedRule) {
  const play& p = played();
  ASSERT_GT(p.aims.size(), 20u) << "he drew at the gallop for under half a second";
  for (const auto& [aim, expected] : p.aims) EXPECT_NEAR(aim, expected, 1e-4f);
}

// The horsemen (power draw 2, no horse archery) shoot from the saddle in
// their ride-and-shoot mode: sqrt(0.8 x 1.24) x 60 = 59.76 m/s at launch.
TEST_F(HorseArchersModule, TheHorsemenShootFromTheSaddleAtTheirMountedSpeed) {
  const play& p = played();
  const int player = current_mission != nullptr ? current_mission->player_agent : 0;
  const float launch = std::sqrt(static_cast<float>(0.8 * 1.24f)) * bow_speed * 1.2f;
  int theirs = 0;
  for (const shot& s : p.shots) {
    if (s.shooter == player) continue;
    ++theirs;
    SCOPED_TRACE(s.shooter);
    EXPECT_EQ(s.before.mode, ai_mode_ride_and_shoot);
    EXPECT_NEAR(s.launch_speed, launch, 1e-3f);
    EXPECT_NEAR(s.speed, launch + s.before.horse_speed * std::cos(s.before.turn), 0.1f);
  }
  EXPECT_GE(theirs, 2) << "both horsemen shoot";
}

}  // namespace
