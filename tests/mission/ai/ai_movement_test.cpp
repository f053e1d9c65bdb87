#include "mission/ai/ai_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "mission/agent/agent_perception.h"
#include "mission/agent/agent_queries.h"
#include "mission/ai/ai_behaviour.h"
#include "mission/ai/ai_neighbours.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/support/animated_agents.h"
#include "mission/support/combat_fixtures.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "mission/support/recording_services.h"
#include "render/entity/entity.h"

namespace hm {
namespace {

TEST(Fear, GrowsByLevelAndOptionUnlessFearless) {
  struct row {
    const char* what;
    float enemy, friends, u;
    int level, combat_ai;
    bool no_fear;
    float from, to;
  };
  const row rows[] = {
      // (40 - 10) x 0.012 + 2 x 0.5 = 1.36 at least, pressure adding up to 20 u k.
      {"level 10, option 2, no pressure", 0.0f, 1.0f, 0.0f, 10, 2, false, 0.0f, 1.36f},
      {"level 10, option 2, full pressure", 1.0f, 0.0f, 0.5f, 10, 2, false, 0.0f, 1.36f + 3.0f},
      {"fearless gets only the pressure", 1.0f, 0.0f, 0.5f, 10, 2, true, 0.0f, 3.0f},
      {"held to 11", 1.0f, 0.0f, 0.9f, 0, 4, false, 9.0f, 11.0f},
      {"a stored value over 30 is cut first", 0.0f, 0.0f, 0.0f, 40, 0, false, 50.0f, 11.0f},
  };
  for (const row& r : rows) {
    EXPECT_NEAR(grow_fear(r.from, r.enemy, r.friends, r.u, r.level, r.combat_ai, r.no_fear), r.to, 1e-4f) << r.what;
  }
  // A level-10 soldier under option 2 backs off (fear 10) within 8 passes.
  float fear = 0.0f;
  int passes = 0;
  while (fear < 10.0f && passes < 100) {
    fear = grow_fear(fear, 0.0f, 0.0f, 0.0f, 10, 2, false);
    ++passes;
  }
  EXPECT_EQ(passes, 8);
  // Calming: 20 u clamp(1.3 friends - enemies, 0.01, 0.3).
  EXPECT_NEAR(calm_fear(10.0f, 0.0f, 1.0f, 0.5f), 7.0f, 1e-4f);
  EXPECT_NEAR(calm_fear(0.05f, 1.0f, 0.0f, 1.0f), 0.0f, 1e-6f);
}

TEST(RidePast, AHorseArcherRidesShortOfItsTargetAndToItsSide) {
  // Target 30 m north: the point lies 10 m from the archer along the line
  // and 13 m to its right, lifted 100 m above the archer.
  const vec3 p = ride_past_point(vec3(0.0f, 0.0f, 5.0f), vec3(0.0f, 30.0f, 0.0f));
  EXPECT_NEAR(p.x, 13.0f, 1e-4f);
  EXPECT_NEAR(p.y, 10.0f, 1e-4f);
  EXPECT_NEAR(p.z, 105.0f, 1e-4f);
}

class MovementPass : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_clocks();
    m.set_services(&services);
    m.scene_min_x = m.scene_min_y = -100.0f;
    m.scene_max_x = m.scene_max_y = 100.0f;
  }
  recording_services services;
  mission m;
};

TEST_F(MovementPass, MountedModesOnFootChooseAgainAtOnce) {
  for (int mode : {ai_mode_ride_and_shoot, ai_mode_charge, ai_mode_ride_through}) {
    agent& a = spawn_standing_agent(m, agent_kind_human, 0, vec3());
    a.ai.flags = 1;
    a.ai.mode = mode;
    a.ai.retarget_period = 5.0f;
    agent_ai_decide_movement(m, a);
    EXPECT_FLOAT_EQ(a.ai.retarget_period, 0.0f) << mode;
    EXPECT_FLOAT_EQ(a.ai.combat_period, 0.0f) << mode;  // the combat pass follows at once
  }
}

// A charging rider whose lance is couched and whose target lies ahead
// (cosine above 0.2) keeps following the target, however far and whatever
// it rides; otherwise, far from a man on foot, it rides for a lead point.
TEST_F(MovementPass, AChargerWithItsLanceCouchedKeepsFollowingATargetAhead) {
  m.set_team_relation(0, 1, team_relation_enemy);
  struct row {
    const char* what;
    float couch_progress;
    vec3 target_at;
    bool follows;
  };
  // 20 m off, so the close-at-a-walk rule never applies; cos 80 deg = 0.17.
  const float side = 20.0f * std::sin(80.0f * 3.14159265f / 180.0f);
  const float ahead = 20.0f * std::cos(80.0f * 3.14159265f / 180.0f);
  const row rows[] = {
      {"couched, straight ahead", 0.5f, vec3(0.0f, 20.0f, 0.0f), true},
      {"couched, 80 degrees aside", 0.5f, vec3(side, ahead, 0.0f), false},
      {"lance only just lowered", 0.05f, vec3(0.0f, 20.0f, 0.0f), false},
  };
  for (const row& r : rows) {
    ai_target_buckets(m).forget();
    agent& horse = spawn_standing_agent(m, agent_kind_horse, 0, vec3());
    agent& rider = spawn_standing_agent(m, agent_kind_human, 0, vec3());
    rider.mount = horse.index;
    horse.rider = rider.index;
    horse.velocity = vec3(0.0f, 6.0f, 0.0f);
    rider.velocity = horse.velocity;
    rider.channels[1].action = action_couched_lance;
    rider.channels[1].progress = r.couch_progress;
    rider.ai.flags = 1;
    rider.ai.mode = ai_mode_charge;
    agent& target = spawn_standing_agent(m, agent_kind_human, 1, r.target_at);
    agent_ai_decide_movement(m, rider);
    EXPECT_EQ(rider.ai.combat_target, target.index) << r.what;
    EXPECT_EQ(rider.ai.mode, ai_mode_charge) << r.what;
    EXPECT_EQ((rider.goal_flags & agent_movement_follow) != 0, r.follows) << r.what;
    EXPECT_EQ((rider.goal_flags & goal_pass_beside) != 0, r.follows) << r.what;
    EXPECT_EQ(rider.ai.backing_off, r.follows ? 0 : 1) << r.what;
    // Target and rider leave the field for the next row.
    target.state = agent_state_dead;
    horse.state = rider.state = agent_state_dead;
  }
}

// Measured on the ground: a horse a little up a slope is as near to his
// hands as one on the level.
TEST_F(MovementPass, MountingPressesOnlyWithin099Metres) {
  struct row {
    float distance;
    float height;
    bool presses;
  };
  for (const row r : {row{0.99f, 0.0f, true}, row{0.95f, 0.4f, true}, row{1.0f, 0.0f, false}, row{3.0f, 0.0f, false}}) {
    agent& horse = spawn_standing_agent(m, agent_kind_horse, 0, vec3(r.distance, 0.0f, r.height));
    agent& a = spawn_standing_agent(m, agent_kind_human, 0, vec3());
    a.ai.flags = 1;
    a.ai.mode = ai_mode_mount;
    a.ai.target = horse.index;
    agent_ai_decide_movement(m, a);
    EXPECT_EQ((a.ai.extra_flags & 0x20000u) != 0, r.presses) << r.distance;
    EXPECT_EQ(a.goal_flags != 0, !r.presses) << r.distance;  // else it walks to the horse
    EXPECT_FLOAT_EQ(a.ai.speed_factor, 0.15f);
  }
}

// A field whose ground rises along x by a set slope, on which every agent
// runs its whole frame: the AI's passes, the walk and the bodies' contacts.
class sloping_field : public whole_frame_services {
 public:
  bool ground_height(mission&, const vec3& p, float& out) override {
    out = slope * p.x;
    return true;
  }
  float slope = 0.0f;
};

// A hero told to mount walks from wherever he stands to a horse standing
// still (facing +y) and gets on, pressing within 0.99 m of it on the ground.
// From behind, the horse's hindquarters keep a man about 1.07 m from its
// middle, so he must come to its side; beside it he must stop near enough;
// and on a slope the height between his feet and the horse's is no distance
// for his hands.
TEST(MountingInPlay, AManToldToMountReachesTheHorsesSideAndGetsOn) {
  struct row {
    const char* what;
    vec3 start;
    float slope;
  };
  const row rows[] = {
      {"from behind", vec3(0.0f, -4.0f, 0.0f), 0.0f},
      {"from behind and to the right", vec3(2.83f, -2.83f, 0.0f), 0.0f},
      {"from ahead", vec3(0.0f, 4.0f, 0.0f), 0.0f},
      {"from ahead and to the left", vec3(-2.83f, 2.83f, 0.0f), 0.0f},
      {"from the left", vec3(-4.0f, 0.0f, 0.0f), 0.0f},
      {"from the right", vec3(4.0f, 0.0f, 0.0f), 0.0f},
      {"from the left, downhill of the horse", vec3(-4.0f, 0.0f, 0.0f), 0.4f},
      {"from behind, on the slope", vec3(0.0f, -4.0f, 0.0f), 0.4f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    reset_combat_globals();
    random_seed(3);
    g_game = std::make_unique<game>();
    g_game->troops.resize(1);
    g_game->troops[0].flags = troop_flag::hero;
    sloping_field field;
    field.slope = r.slope;
    mission m;
    m.set_services(&field);
    m.scene_min_x = m.scene_min_y = -50.0f;
    m.scene_max_x = m.scene_max_y = 50.0f;
    m.water_level = -100.0f;
    m.teams[0].groups[0].mount_order = 1;
    const int horse = spawn_standing_agent(m, agent_kind_horse, 0, vec3()).index;
    agent& man = spawn_standing_agent(m, agent_kind_human, 0, r.start + vec3(0.0f, 0.0f, r.slope * r.start.x));
    man.troop = 0;
    man.height_factor = 1.0f;
    man.ai.flags = 1;  // alarmed
    const int index = man.index;
    float gap = -1.0f;  // on the ground, in the frame before he got on
    for (int frame = 0; frame < 20 * 60; ++frame) {
      const vec3 apart = m.get_agent(horse)->position() - m.get_agent(index)->position();
      m.frame(1.0f / 60.0f, false);
      if (m.get_agent(index)->mount >= 0) {
        gap = std::hypot(apart.x, apart.y);
        break;
      }
    }
    EXPECT_EQ(m.get_agent(index)->mount, horse);
    EXPECT_GT(gap, 0.0f);
    // A frame's walk (under 3 m/s) at most since the press.
    EXPECT_LE(gap, 0.99f + 3.0f / 60.0f);
    m.set_services(nullptr);
    g_game.reset();
  }
}

// Men standing with bodies of their own, which the sight test looks for.
struct bodied_men {
  std::vector<std::unique_ptr<skeleton_entity>> bodies;
  agent& spawn(mission& m, int team, const vec3& at) {
    agent& x = spawn_standing_agent(m, agent_kind_human, team, at);
    bodies.push_back(std::make_unique<skeleton_entity>());
    bodies.back()->frame = x.body_frame;
    x.agent_entity = bodies.back().get();
    return x;
  }
};

// An archer on foot whose shot at a seen enemy is blocked by a friend steps
// aside (about a point 0.7 m towards the enemy, within 1.8 m) rather than
// walking up to the enemy.
TEST_F(MovementPass, AnArcherOnFootWithAFriendInTheWaySideSteps) {
  struct open_field : recording_services {
    bool segment_is_clear(mission&, const vec3&, const vec3&) override { return true; }
  } field;
  m.set_services(&field);
  bodied_men men;
  m.set_team_relation(0, 1, team_relation_enemy);
  m.set_team_relation(0, 0, team_relation_ally);
  const int bow = add_item_kind(item_type::bow);
  g_item_kinds[static_cast<std::size_t>(bow)].missile_speed = 50;
  agent& a = men.spawn(m, 0, vec3());
  a.equipment[0] = item{bow, 0};
  a.wielded_slots = {0, -1};
  agent& friend_in_way = men.spawn(m, 0, vec3(0.0f, 3.0f, 0.0f));
  agent& enemy = men.spawn(m, 1, vec3(0.0f, 6.0f, 0.0f));
  int blocking = -1;
  ASSERT_EQ(check_shot(m, a, enemy.index, blocking), shot_friends_in_way);
  EXPECT_EQ(blocking, friend_in_way.index);
  a.ai.flags = 1;
  a.ai.mode = ai_mode_shoot;
  a.ai.target = a.ai.combat_target = enemy.index;
  agent_ai_decide_movement(m, a);
  ASSERT_NE(a.goal_flags, 0u);
  // The scatter reaches 1.8 along each axis.
  EXPECT_LE(std::fabs(a.goal_position.x), 1.8f + 1e-4f);
  EXPECT_LE(std::fabs(a.goal_position.y - 0.7f), 1.8f + 1e-4f);
  EXPECT_GT((a.goal_position - enemy.position()).length(), 2.0f);
  g_item_kinds.clear();
  m.set_services(&services);
}

// An archer on foot picks a new goal only on a draw below 0.3: up to a target
// out of its range (within 1.0 of it), or, in range but without a clear
// shot (unseen, or a friend in the way), a point 0.7 m towards it (within
// 1.8); a clear shot clears the goal whatever the draw. Every draw of the
// pass is the same: 4000 gives r = 4000 x 6.322312e-5 = 0.2529 (below 0.3;
// above the 0.2 of a new target), so the scatter moves the goal by
// (r - 0.5) x 2 = -0.4942 of the scatter along x and y; 15816 gives 0.99994.
TEST_F(MovementPass, AnArcherOnFootPicksANewGoalOnlyOnADrawBelowThreeTenths) {
  struct field : recording_services {
    bool segment_is_clear(mission&, const vec3&, const vec3&) override { return clear; }
    bool clear = true;
  };
  struct row {
    const char* what;
    vec3 enemy_at;
    bool friend_between;
    bool seen;
    int draw;
    enum { new_goal, kept, cleared } goal;
    vec3 expected;  // the new goal
  };
  const float k = (4000 * 6.322312e-5f - 0.5f) * 2.0f;
  const row rows[] = {
      {"out of range, low draw", vec3(0.0f, 60.0f, 0.0f), false, true, 4000, row::new_goal,
       vec3(k * 1.0f, 60.0f + k * 1.0f, 0.0f)},
      {"out of range, high draw", vec3(0.0f, 60.0f, 0.0f), false, true, 15816, row::kept, vec3()},
      {"unseen, low draw", vec3(0.0f, 6.0f, 0.0f), false, false, 4000, row::new_goal, vec3(k * 1.8f, 0.7f + k * 1.8f, 0.0f)},
      {"unseen, high draw", vec3(0.0f, 6.0f, 0.0f), false, false, 15816, row::kept, vec3()},
      {"friend in the way, low draw", vec3(0.0f, 6.0f, 0.0f), true, true, 4000, row::new_goal,
       vec3(k * 1.8f, 0.7f + k * 1.8f, 0.0f)},
      {"friend in the way, high draw", vec3(0.0f, 6.0f, 0.0f), true, true, 15816, row::kept, vec3()},
      {"clear shot, low draw", vec3(0.0f, 6.0f, 0.0f), false, true, 4000, row::cleared, vec3()},
  };
  const int bow = add_item_kind(item_type::bow);
  g_item_kinds[static_cast<std::size_t>(bow)].missile_speed = 50;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    field f;
    f.clear = r.seen;
    f.draws.assign(400, r.draw);
    mission field_mission;
    mission& fm = field_mission;
    fm.set_services(&f);
    fm.scene_min_x = fm.scene_min_y = -100.0f;
    fm.scene_max_x = fm.scene_max_y = 100.0f;
    fm.set_team_relation(0, 1, team_relation_enemy);
    fm.set_team_relation(0, 0, team_relation_ally);
    bodied_men men;
    agent& a = men.spawn(fm, 0, vec3());
    a.equipment[0] = item{bow, 0};
    a.wielded_slots = {0, -1};
    if (r.friend_between) men.spawn(fm, 0, r.enemy_at * 0.5f);
    agent& enemy = men.spawn(fm, 1, r.enemy_at);
    ASSERT_LT(6.0f, std::min(0.7f * get_shooting_range(fm, a), 30.0f)) << "6 m is within the bow's reach";
    a.ai.flags = 1;
    a.ai.mode = ai_mode_shoot;
    a.ai.target = a.ai.combat_target = enemy.index;
    // A goal left from before, which only a new goal or a clear shot replaces.
    a.goal_flags = agent_movement_to_goal;
    a.goal_position = vec3(-50.0f, -50.0f, 0.0f);
    agent_ai_decide_movement(fm, a);
    EXPECT_EQ(a.ai.combat_target, enemy.index);
    if (r.goal == row::new_goal) {
      EXPECT_NE(a.goal_flags & agent_movement_to_goal, 0u);
      EXPECT_NEAR(a.goal_position.x, r.expected.x, 1e-3f);
      EXPECT_NEAR(a.goal_position.y, r.expected.y, 1e-3f);
    } else if (r.goal == row::cleared) {
      EXPECT_EQ(a.goal_flags & agent_movement_to_goal, 0u);
    } else {
      // No new goal: the old one stands.
      EXPECT_EQ(a.goal_position.x, -50.0f);
      EXPECT_EQ(a.goal_position.y, -50.0f);
    }
    fm.set_services(nullptr);
  }
  g_item_kinds.clear();
}

// The best target weighs closeness against the attackers already on a man:
// min(3 / (d + 2), 1) / (attackers + 7), and ties go to the lower index.
TEST_F(MovementPass, TheBestTargetWeighsClosenessAgainstAttackersAndTiesGoToTheLowerIndex) {
  m.set_team_relation(0, 1, -1);
  ai_target_buckets(m).forget();
  agent& self = spawn_standing_agent(m, agent_kind_human, 0, vec3());
  // 2 m with ten attackers: 0.75 / 17 = 0.044; 6 m with none: 0.375 / 7 = 0.054.
  agent& crowded = spawn_standing_agent(m, agent_kind_human, 1, vec3(2.0f, 0.0f, 0.0f));
  crowded.ai.attackers = 10;
  agent& free_one = spawn_standing_agent(m, agent_kind_human, 1, vec3(0.0f, -6.0f, 0.0f));
  EXPECT_EQ(find_best_target(m, self, enemy_humans_filter(), 300.0f), free_one.index);
  // Another free man at 6 m on the far side of the cells scores the same.
  spawn_standing_agent(m, agent_kind_human, 1, vec3(-6.0f, 0.0f, 0.0f));
  EXPECT_EQ(find_best_target(m, self, enemy_humans_filter(), 300.0f), free_one.index);
  // Within reach or none at all; an enemy beyond the scene's edge still counts.
  free_one.state = agent_state_dead;
  crowded.state = agent_state_dead;
  EXPECT_EQ(find_best_target(m, self, enemy_humans_filter(), 5.0f), -1);
  agent& far_off = spawn_standing_agent(m, agent_kind_human, 1, vec3(260.0f, 0.0f, 0.0f));
  m.get_agent(far_off.index - 1)->state = agent_state_dead;
  EXPECT_EQ(find_best_target(m, self, enemy_humans_filter(), 300.0f), far_off.index);
  EXPECT_EQ(find_best_target(m, self, enemy_humans_filter(), 250.0f), -1);
}

// A search through the scene's cells picks what a walk over every agent
// picks, for men on foot and riders, in a crowd spread over the field and
// beyond its edges, with men standing at equal distances.
TEST_F(MovementPass, TheBestTargetOfACrowdIsTheOneAWalkOverEveryAgentPicks) {
  m.set_team_relation(0, 1, -1);
  ai_target_buckets(m).forget();
  std::uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 400; ++i) {
    const vec3 at(std::round(next() * 260.0f - 130.0f), std::round(next() * 260.0f - 130.0f), 0.0f);
    agent& o = spawn_standing_agent(m, next() < 0.1f ? agent_kind_horse : agent_kind_human, i % 2, at);
    o.ai.attackers = static_cast<int>(next() * 4.0f);
    o.body_frame.rot.f = get_normalized(vec3(next() - 0.5f, next() - 0.5f, 0.0f));
  }
  const auto walk = [&](const agent& a, int filter, float reach) {
    int best = -1;
    float best_score = 0.0f;
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      float d = 0.0f;
      if (!matches_filter(m, a, i, filter, reach, d)) continue;
      const agent* o = m.get_live_agent(i);
      float s = std::min(3.0f / (d + 2.0f), 1.0f) / static_cast<float>(o->ai.attackers + 7);
      if (a.mount >= 0 && d < 40.0f && d > 1e-4f) {
        const float c = dot_product((o->position() - a.position()) * (1.0f / d), a.forward());
        if (c > 0.0f) s *= (40.0f - d) * c * c + 1.0f;
      }
      if (s > best_score) {
        best_score = s;
        best = i;
      }
    }
    return best;
  };
  int riders = 0;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    agent& a = *m.get_agent(i);
    if (a.is_horse()) continue;
    // Every fourth man rides the horse after him, when there is one.
    a.mount = -1;
    if (i % 4 == 0 && m.get_agent(i + 1) != nullptr && m.get_agent(i + 1)->is_horse()) {
      a.mount = i + 1;
      ++riders;
    }
    for (const int filter : {enemy_humans_filter(), enemy_humans_in_front_filter()}) {
      for (const float reach : {300.0f, 150.0f, 12.0f}) {
        ASSERT_EQ(find_best_target(m, a, filter, reach), walk(a, filter, reach))
            << "agent " << i << ", filter " << filter << ", reach " << reach;
      }
    }
  }
  EXPECT_GT(riders, 0);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// The pressure in melee is worked out four men at a time; its sums must be
// those of a walk taking one man at a time in slot order, to the bit (fear,
// backing off and the way away all read them): in a crowd of enemies,
// friends and neutrals with horses and the dead among them, a man on the
// fighter's own spot and one a hair from it (no direction), men at 5 m and
// just inside, and a count that does not fill the last block of four.
TEST_F(MovementPass, MeleePressureIsTheSumOfAWalkOverEveryManToTheBit) {
  m.set_team_relation(0, 1, team_relation_enemy);
  m.set_team_relation(0, 2, team_relation_ally);
  m.set_team_relation(1, 2, team_relation_enemy);
  const auto walk = [&](const agent& a, int target) {
    melee_pressure out;
    for (int i = 0; i < m.agents.count(); ++i) {
      const agent* o = m.get_live_agent(i);
      if (o == nullptr || !o->is_alive() || o->is_horse() || i == a.index || i == target) continue;
      const vec3 offset = o->position() - a.position();
      const float d = offset.length();
      const float w = (2.0f / (2.0f + d)) * (2.0f / (2.0f + d));
      const vec3 unit = d > 1e-4f ? offset * (1.0f / d) : vec3();
      if (m.team_relation(a.team, o->team) == team_relation_enemy) {
        out.enemy_weight += w;
        out.enemy_sum += unit * w;
        if (d < 5.0f) {
          ++out.close_enemies;
          out.last_close = i;
        }
      } else {
        out.friend_weight += w;
        out.friend_sum += unit * w;
      }
    }
    return out;
  };
  std::uint32_t state = 4242;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  spawn_standing_agent(m, agent_kind_human, 0, vec3(1.5f, -2.25f, 0.3f));
  for (const vec3& at : {vec3(1.5f, -2.25f, 0.3f), vec3(1.50005f, -2.25f, 0.3f), vec3(6.5f, -2.25f, 0.3f),
                         vec3(1.5f, 2.74f, 0.3f)}) {
    spawn_standing_agent(m, agent_kind_human, 1, at);
  }
  for (int i = 0; i < 302; ++i) {
    const vec3 at((next() - 0.5f) * 180.0f, (next() - 0.5f) * 180.0f, next() * 3.0f);
    agent& o = spawn_standing_agent(m, next() < 0.1f ? agent_kind_horse : agent_kind_human,
                                    static_cast<int>(next() * 4.0f), at);
    if (next() < 0.1f) o.state = agent_state_dead;
  }
  const auto same = [](const vec3& p, const vec3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  // Outside the frame's walk the scan reads the records; inside it, the
  // frame's rows.
  for (const bool walking : {false, true}) {
    if (walking) m.scan_rows.open();
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent& a = *m.get_agent(i);
      if (a.is_horse() || (i > 8 && i % 5 != 0)) continue;
      const int target = (i * 7 + 3) % m.agents.count();
      const melee_pressure got = measure_melee_pressure(m, a, target);
      const melee_pressure want = walk(a, target);
      SCOPED_TRACE(testing::Message() << "fighter " << i << ", target " << target << (walking ? ", rows" : ""));
      EXPECT_EQ(got.enemy_weight, want.enemy_weight);
      EXPECT_EQ(got.friend_weight, want.friend_weight);
      EXPECT_TRUE(same(got.enemy_sum, want.enemy_sum));
      EXPECT_TRUE(same(got.friend_sum, want.friend_sum));
      EXPECT_EQ(got.close_enemies, want.close_enemies);
      EXPECT_EQ(got.last_close, want.last_close);
    }
    if (walking) m.scan_rows.close();
  }
  // The fighter at 0: on its own spot and a hair away give weight but no
  // direction; 5 m exactly is not close, 4.99 m is.
  const melee_pressure first = measure_melee_pressure(m, *m.get_agent(0), -1);
  EXPECT_GE(first.close_enemies, 3);
}

}  // namespace
}  // namespace hm
