// A module of the tests' own (tests/modules/horse_archers/) played by the
// running game: the sample with the player and his two horsemen riding with
// hunting bows and arrows (the player with horse archery 3 and power draw 2,
// the horsemen with power draw 2, riding 2 and no horse archery).
// battle_horse_archers.txt takes the first menu's battle: the player looses
// an arrow at the gallop, and the horsemen ride and shoot at the looters.
// battle_dismount_order.txt tells the horsemen to dismount, then everyone to
// hold fire and mount.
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
#include "mission/scripting/mission_script_host.h"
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
  int bone = -1;
  int shooter_troop = -1;
  int victim_troop = -1;
  float speed_ratio = 0.0f;  // |theirs - the arrow's velocity| / launch speed
  float hit_points_before = 0.0f;
  float hit_points_fall = -1.0f;  // -1 until the blow is seen taken
};

// The hunting bow: difficulty 2, missile speed 50, thrust 15; its arrows
// thrust 3, so a shot carries 18.
constexpr float bow_speed = 50.0f;
constexpr float bow_and_arrow_damage = 18.0f;

constexpr int horseman_troop = 6;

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
  std::map<int, float> hit_points;  // each man's, in the frame before
  const bool ok = replay("battle_horse_archers.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    // A struck man's hit points once the blow is taken (in the frame it was
    // offered or the next).
    for (struck& h : kept.hits) {
      const agent* a = m.get_agent(h.victim);
      if (h.hit_points_fall < 0.0f && a != nullptr && a->hit_points < h.hit_points_before)
        h.hit_points_fall = h.hit_points_before - a->hit_points;
    }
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
      const float ratio = rel.length() / mi.launch_speed;
      float expected = std::pow(ratio, g_module_settings.missile_damage_speed_power) * mi.damage;
      expected *= 0.85f + 0.15f * std::trunc(t->proficiencies[3]) * 0.01f;
      const int draw = std::max(0, agent_troop_skill(m, *shooter, skill_power_draw));
      expected *= 1.0f + 0.14f * static_cast<float>(std::min(draw, 2 + 4));
      expected *= 0.8f + 0.019f * static_cast<float>(std::max(0, agent_troop_skill(m, *shooter, skill_horse_archery)));
      expected += static_cast<float>(t->strength()) * 0.2f;
      kept.hits.push_back({mi.shooter, i, b.raw_damage, std::clamp(expected, 0.0f, 500.0f), b.bone, shooter->troop,
                           a->troop, ratio, hit_points[i]});
      if (a->hit_points < hit_points[i]) kept.hits.back().hit_points_fall = hit_points[i] - a->hit_points;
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
      hit_points[i] = a->hit_points;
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

// An arrow from the saddle strikes a looter. Its raw damage is the missile
// rule's: (its speed against the struck man's over the launch speed, the
// horse's speed at release included in the first) ^ 1.9 x the 18 of bow and
// arrows, then the archer's bow proficiency, power draw, horse archery in the
// saddle (x 0.8 + 0.019 level) and a fifth of his strength; it is read a
// frame before the strike, so within 1 %. Looters carry nothing but a spear:
// no armour soaks or reduces it, and the armour routine leaves raw x (0.6 +
// 0.4 r), x 1.2 on the head and x 0.9 on bones 1 and 4; a head struck by an
// arrow takes x 1.75 more. The looters are enemies, so no difficulty option
// scales it: his hit points fall by that, or to 0 when under 1 are left.
TEST_F(HorseArchersModule, AnArrowFromTheSaddleStrikesForTheMissileRulesDamage) {
  const play& p = played();
  ASSERT_FALSE(p.hits.empty()) << "no arrow from the saddle struck anyone";
  constexpr int looter_troop = 4;
  for (const struck& h : p.hits) {
    SCOPED_TRACE(testing::Message() << h.shooter << " struck " << h.victim << " on bone " << h.bone);
    EXPECT_NEAR(h.raw_damage, h.expected, 0.01f * h.expected);
    ASSERT_EQ(h.victim_troop, looter_troop);
    // A horseman's shot worked by hand: archery 30 (x 0.895), power draw 2
    // (x 1.28), horse archery 0 (x 0.8), strength 9 (+ 1.8).
    if (h.shooter_troop == horseman_troop) {
      const float worked = std::pow(h.speed_ratio, 1.9f) * 18.0f * 0.895f * 1.28f * 0.8f + 1.8f;
      EXPECT_NEAR(h.raw_damage, worked, 0.01f * worked);
    }
    const float place = h.bone == 9 ? 1.2f * 1.75f : (h.bone == 1 || h.bone == 4 ? 0.9f : 1.0f);
    const float most = h.expected * place * 1.01f, least = h.expected * place * 0.6f * 0.99f;
    ASSERT_GE(h.hit_points_fall, 0.0f) << "the blow was never taken";
    if (h.hit_points_fall < h.hit_points_before) {
      EXPECT_GE(h.hit_points_fall, least);
      EXPECT_LE(h.hit_points_fall, most);
    } else {
      EXPECT_GE(most, h.hit_points_before - 1.0f);
    }
  }
}

// One of the horsemen through battle_dismount_order.txt.
struct horseman_story {
  int index = -1;
  int horse = -1;               // the horse he rode in on
  int dismounted_at = -1;       // frame
  float speed_at_dismount = 0.0f;
  bool horse_left_free = true;  // it stood riderless while he was off
  std::vector<int> foot_modes;  // his modes on foot before the mount order
  int remounted_at = -1;
  int mode_mounting = -1;
  float gap_before_mounting = 0.0f;
};

// Told to dismount, a rider's group carries the riding order 2 (the script
// reads it back). A rider of it far from the enemy (over 5 m) weighs
// dismounting at 50, above every fighting mode, stops, and once slower than
// 0.5 gets off: his horse stays on the field without him and he, now of the
// foot soldiers' group (no riding order), fights on foot. The mount order
// to everyone after it reads 1: a horseman (a mounted-only troop) weighs a
// free horse within 60 m at 2.2, so each, once no longer pressed in a melee
// (5 / D), walks to the horse's side and gets on when within 0.99 m of it
// on the ground.
TEST_F(HorseArchersModule, TheDismountOrderPutsTheHorsemenOnFootAndTheMountOrderBackInTheSaddle) {
  const float frame_time = 1.0f / 60.0f;
  std::vector<horseman_story> men;
  std::vector<int> riding_orders;  // the riders' group's riding order as the script reads it, as it changes
  std::vector<int> foot_orders;    // and the foot soldiers' group's
  int frame = 0;
  bool mount_order_given = false;
  std::map<int, vec3> before;  // every agent's place in the frame before
  ASSERT_TRUE(replay("battle_dismount_order.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    mission& m = *current_mission;
    ++frame;
    const agent* player = m.get_live_agent(m.player_agent);
    if (player == nullptr) return;
    const int team = agent_team_index(player->team);
    const mission_script_host host(m);
    const int riders = host.class_order(team, 2, script_mission_host::order_field::riding);
    const int walkers = host.class_order(team, 0, script_mission_host::order_field::riding);
    if (riding_orders.empty() || riding_orders.back() != riders) riding_orders.push_back(riders);
    if (foot_orders.empty() || foot_orders.back() != walkers) foot_orders.push_back(walkers);
    if (walkers == 1) mount_order_given = true;
    if (men.empty()) {
      for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
        const agent* a = m.get_agent(i);
        if (a->kind == agent_kind_human && a->troop == horseman_troop && a->team == player->team)
          men.push_back(horseman_story{i, a->mount, -1, 0.0f, true, {}, -1, -1, 0.0f});
      }
    }
    for (horseman_story& s : men) {
      const agent* a = m.get_live_agent(s.index);
      if (a == nullptr || !a->is_alive()) continue;
      const agent* horse = m.get_agent(s.horse);
      if (s.dismounted_at < 0 && a->mount < 0 && horse != nullptr) {
        s.dismounted_at = frame;
        s.speed_at_dismount = agent_world_velocity(m, *horse).length();
      }
      if (s.dismounted_at < 0 || s.remounted_at >= 0) continue;
      if (a->mount >= 0) {
        s.remounted_at = frame;
        s.mode_mounting = a->ai.mode;
        const auto man = before.find(s.index), mounted = before.find(a->mount);
        if (man != before.end() && mounted != before.end()) {
          const vec3 gap = mounted->second - man->second;
          s.gap_before_mounting = std::hypot(gap.x, gap.y);
        }
      } else if (!mount_order_given) {
        if (horse == nullptr || !horse->is_alive() || horse->rider >= 0) s.horse_left_free = false;
        if (s.foot_modes.empty() || s.foot_modes.back() != a->ai.mode) s.foot_modes.push_back(a->ai.mode);
      }
    }
    before.clear();
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i))
      before[i] = m.get_agent(i)->position();
  }));
  // None (0) until the order, 2 after it, 1 once everyone is told to mount.
  EXPECT_EQ(riding_orders, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(foot_orders, (std::vector<int>{0, 1}));
  ASSERT_EQ(men.size(), 2u);
  int remounted = 0;
  for (const horseman_story& s : men) {
    SCOPED_TRACE(s.index);
    ASSERT_GE(s.horse, 0) << "he rode in";
    ASSERT_GE(s.dismounted_at, 0) << "he never got off";
    // Slower than 0.5 when he gets off; the speed is read in the frame he
    // does, which the horse's braking can leave a frame's worth (under 0.1)
    // from what the movement pass read.
    EXPECT_LT(s.speed_at_dismount, 0.5f + 0.1f);
    EXPECT_TRUE(s.horse_left_free);
    // He gets off in the dismount mode and keeps it until his next choice,
    // which, on foot and with no riding order, is a fight.
    ASSERT_GE(s.foot_modes.size(), 2u);
    EXPECT_EQ(s.foot_modes.front(), ai_mode_dismount);
    for (std::size_t k = 1; k < s.foot_modes.size(); ++k) {
      EXPECT_NE(s.foot_modes[k], ai_mode_dismount);
      EXPECT_NE(s.foot_modes[k], ai_mode_mount);
      EXPECT_NE(s.foot_modes[k], ai_mode_ride_and_shoot);
    }
    EXPECT_TRUE(std::any_of(s.foot_modes.begin(), s.foot_modes.end(),
                            [](int mode) { return mode == ai_mode_melee || mode == ai_mode_shoot; }))
        << "he does not fight on foot";
    if (s.remounted_at < 0) continue;
    ++remounted;
    EXPECT_EQ(s.mode_mounting, ai_mode_mount);
    // Pressed within 0.99 m; a frame's walk (under 3 m/s) is the most he can
    // have come nearer since the frame before.
    EXPECT_LE(s.gap_before_mounting, 0.99f + 3.0f * frame_time);
  }
  EXPECT_EQ(remounted, 2) << "a horseman was left standing by a horse";
}

}  // namespace
