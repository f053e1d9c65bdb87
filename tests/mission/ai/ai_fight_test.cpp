#include "mission/ai/ai_fight.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/timer.h"
#include "mission/ai/ai_behaviour.h"
#include "mission/ai/ai_movement.h"
#include "mission/ai/ai_neighbours.h"
#include "mission/ai/ai_think.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/records/item_kind.h"
#include "mission/support/combat_fixtures.h"
#include "mission/support/recording_services.h"

namespace hm {
namespace {

TEST(RangedTimings, AimTestChanceAndWaitByLevel) {
  // (level + 1) x 0.2: a level-3 archer tests with chance 0.8, from level 4
  // on every pass.
  EXPECT_TRUE(ranged_aim_roll(0.79f, 3));
  EXPECT_FALSE(ranged_aim_roll(0.8f, 3));
  EXPECT_TRUE(ranged_aim_roll(0.9999f, 4));
  // A shot at 10 m by a level-10 archer: (r + 2.5) x 0.8 x 35 / 45.
  EXPECT_NEAR(aim_wait(0.0f, 10.0f, 10, false), 1.5556f, 1e-3f);
  EXPECT_NEAR(aim_wait(0.9999f, 10.0f, 10, false), 2.1777f, 1e-3f);
  EXPECT_NEAR(aim_wait(0.0f, 10.0f, 10, true), 0.7778f, 1e-3f);
  // The distance factor is held to 0.7 .. 1.2.
  EXPECT_NEAR(aim_wait(0.0f, 0.0f, 0, false), 2.5f * 0.7f, 1e-4f);
  EXPECT_NEAR(aim_wait(0.0f, 200.0f, 0, false), 2.5f * 1.2f, 1e-4f);
}

TEST(MeleeTimings, ReachAndReleaseWait) {
  EXPECT_FLOAT_EQ(own_reach(-1.0f, false, false), 2.5f);          // bare hands
  EXPECT_FLOAT_EQ(own_reach(100.0f, false, false), 2.1f);
  EXPECT_FLOAT_EQ(own_reach(100.0f, true, false), 1.8f);          // riding
  EXPECT_FLOAT_EQ(own_reach(100.0f, false, true), 2.8f);          // target rides
  EXPECT_FLOAT_EQ(target_reach(100.0f), 2.9f * 1.3f);
  EXPECT_FLOAT_EQ(target_reach(-1.0f), 2.5f * 1.3f);
  // Speed 100, level 10, combat_ai 0: 4.9 / 50 + 0.6.
  EXPECT_NEAR(release_wait(100, 10, 0), 0.698f, 1e-4f);
  EXPECT_NEAR(release_wait(50, 10, 2), 2.0f * (0.098f + 0.5f + 0.6f), 1e-4f);
}

// Two agents of enemy teams run their whole AI, frame by frame; the
// input delivered each frame is recorded.
class Duel : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_clocks();
    m.set_services(&services);
    m.set_team_relation(0, 1, -1);
    m.scene_min_x = m.scene_min_y = -100.0f;
    m.scene_max_x = m.scene_max_y = 100.0f;
    ai_agent_buckets(m).forget();
  }
  void place(float gap) {
    a = &spawn_standing_agent(m, agent_kind_human, 0, vec3(0.0f, 0.0f, 0.0f));
    b = &spawn_standing_agent(m, agent_kind_human, 1, vec3(0.0f, gap, 0.0f));
    b->body_frame.rotate_z(3.14159265f);
    a->ai.flags = b->ai.flags = 1;  // alarmed
  }
  // Runs the frames; counts the frames whose delivered input held each bit.
  void run(int frames) {
    for (int f = 0; f < frames; ++f) {
      advance_clock(clock_mission, 0.05f);
      for (agent* x : {a, b}) {
        agent_ai_think(m, *x, 0.05f);
        agent_get_ai_input(*x, x->input);
        const std::uint32_t bits = x->input.action_flags;
        record& r = x == a ? ra : rb;
        if ((bits & input_bit::attack_held) != 0) ++r.attack;
        if ((bits & input_bit::attack_pressed) != 0) ++r.newly_pressed;
        if ((bits & 0x1u) != 0) ++r.forward;
      }
    }
  }
  struct record {
    int attack = 0;
    int newly_pressed = 0;
    int forward = 0;
  };

  recording_services services;
  mission m;
  agent* a = nullptr;
  agent* b = nullptr;
  record ra, rb;
};

TEST_F(Duel, AgentsAtArmsLengthTakeEachOtherAndPressAttack) {
  place(1.5f);
  run(60);
  for (agent* x : {a, b}) {
    EXPECT_EQ(x->ai.mode, ai_mode_melee);
    EXPECT_EQ(x->ai.combat_target, x == a ? b->index : a->index);
    EXPECT_NE(x->ai.permission & fight_permitted, 0u);
  }
  // The attack stays held while no action machine readies the blow; the
  // newly-pressed bit shows once, when the press first arrives.
  EXPECT_GT(ra.attack, 10);
  EXPECT_GT(rb.attack, 10);
  EXPECT_EQ(ra.newly_pressed, 1);
  EXPECT_EQ(rb.newly_pressed, 1);
}

TEST_F(Duel, AgentsFarApartWalkTowardsEachOtherFacingTheEnemy) {
  place(12.0f);
  run(30);
  EXPECT_GT(ra.forward, 10);
  EXPECT_GT(rb.forward, 10);
  EXPECT_EQ(ra.attack, 0);
  EXPECT_GT(a->input.direction[1], 0.9f);
  EXPECT_LT(b->input.direction[1], -0.9f);
}

TEST_F(Duel, NoTargetNoWeaponMeansNoPressAndAHeldAttackIsCancelled) {
  place(1.5f);
  b->state = agent_state_dead;
  ai_combat_words words;
  words.previous_action_flags = input_bit::attack_held;
  a->ai.combat_target = b->index;
  a->ai.permission = fight_permitted;
  a->ai.combat_state = 3;
  agent_ai_fight(m, *a, words);
  EXPECT_EQ(a->ai.action_flags, input_bit::attack_held | input_bit::defend_held);
  EXPECT_EQ(a->ai.combat_state, 0);
}

// A rider with a lance and a shield keeps the shield up against an armed
// enemy ahead unless he himself is on the lance run (his gallop action): his
// horse's gait alone does not make one.
TEST_F(Duel, TheLanceRunIsTheRidersGallopNotTheHorses) {
  const std::vector<item_kind> saved = g_item_kinds;
  g_item_kinds.assign(3, item_kind{});
  g_item_kinds[0].flags = item_type::polearm;
  g_item_kinds[0].weapon_length = 250;
  g_item_kinds[0].speed_rating = 80;
  g_item_kinds[1].flags = item_type::shield;
  g_item_kinds[2].flags = item_type::one_handed;
  g_item_kinds[2].weapon_length = 90;
  g_item_kinds[2].speed_rating = 100;
  struct row {
    int rider_action;
    std::uint32_t horse_gait;
    bool shield_up;
  };
  const row rows[] = {{71, 5, false}, {70, 5, true}, {71, 3, false}, {65, 1, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "rider action " << r.rider_action << " gait " << r.horse_gait);
    mission local;
    local.set_services(&services);
    local.set_team_relation(0, 1, -1);
    agent& rider = spawn_standing_agent(local, agent_kind_human, 0, vec3());
    agent& horse = spawn_standing_agent(local, agent_kind_horse, 0, vec3());
    agent& enemy = spawn_standing_agent(local, agent_kind_human, 1, vec3(0.0f, 8.0f, 0.0f));
    enemy.body_frame.rotate_z(3.14159265f);
    rider.mount = horse.index;
    horse.rider = rider.index;
    horse.gait_state = r.horse_gait;
    rider.channels[0].action = r.rider_action;
    rider.equipment[0] = item{0, 0};
    rider.equipment[1] = item{1, 0};
    rider.wielded_slots = {0, 1};
    enemy.equipment[0] = item{2, 0};
    enemy.wielded_slots = {0, -1};
    rider.ai.combat_target = enemy.index;
    rider.ai.permission = fight_permitted;
    ai_combat_words words;
    agent_ai_fight(local, rider, words);
    EXPECT_EQ((rider.ai.action_flags & input_bit::defend_held) != 0, r.shield_up);
  }
  g_item_kinds = saved;
}

// Two men of enemy teams a step and a half apart, face to face, the first
// allowed to fight the second, on a mission of their own whose draws the
// test gives.
struct face_off {
  recording_services draws;
  mission local;
  agent* own = nullptr;
  agent* enemy = nullptr;
  face_off() {
    local.set_services(&draws);
    local.set_team_relation(0, 1, -1);
    own = &spawn_standing_agent(local, agent_kind_human, 0, vec3());
    enemy = &spawn_standing_agent(local, agent_kind_human, 1, vec3(0.0f, 1.5f, 0.0f));
    enemy->body_frame.rotate_z(3.14159265f);
    own->ai.combat_target = enemy->index;
    own->ai.permission = fight_permitted;
  }
};

// A weapon parry ends when its guard wait is over, and while the enemy is
// not swinging the parrying agent still rolls for a counter-attack, guard
// wait over or not: below 0.9 and then below 0.4 it attacks after 0.2 s.
// Each pass first draws its two duel predictions, then the parry's draws.
TEST_F(Duel, AParryRollsForTheCounterAttackAlsoWhenItsGuardEnds) {
  struct row {
    bool guard_over;
    int target_phase;
    std::vector<int> parry_draws;  // raw values; x / 15817 is the fraction
    int state;
  };
  const row rows[] = {
      {true, 0, {1000, 1000}, 3},    // 0.06, 0.06: counter-attack
      {true, 0, {1000, 10000}, 0},   // 0.06, 0.63: back to neutral
      {true, 0, {15000}, 0},         // 0.95: the state kept is the neutral one
      {false, 0, {1000, 1000}, 3},
      {false, 0, {15000}, 2},        // still parrying
      {false, 1, {}, 2},             // the enemy swings: no roll
      {true, 1, {}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "guard over " << r.guard_over << " phase " << r.target_phase);
    face_off f;
    agent& own = *f.own;
    agent& enemy = *f.enemy;
    recording_services& draws = f.draws;
    enemy.attack_state = r.target_phase;
    own.ai.combat_state = 2;
    own.ai.timers[ai_guard_timer].set_elapsed(r.guard_over ? 1.0f : -1.0f);
    own.ai.timers[ai_attack_timer].set_elapsed(5.0f);
    draws.draws = {0, 0};
    draws.draws.insert(draws.draws.end(), r.parry_draws.begin(), r.parry_draws.end());
    ai_combat_words words;
    agent_ai_fight(f.local, own, words);
    EXPECT_EQ(own.ai.combat_state, r.state);
    EXPECT_EQ(draws.next_draw, draws.draws.size());
    EXPECT_NE(own.ai.action_flags & input_bit::defend_held, 0u);
    if (r.state == 3) {
      EXPECT_NEAR(own.ai.timers[ai_attack_timer].elapsed(), -0.2f, 1e-3f);
    }
  }
}

// While it holds a readied blow for release, an agent whose blow recoils off a
// parry goes back to neutral at once: any attack set's recoil (the last action
// of each attack triple) and the lance's, not only the recoil of the set it
// readied last. An attack's release and no action at all keep the wait.
TEST_F(Duel, AParriedRecoilOfAnyAttackSetEndsTheHoldForRelease) {
  struct row {
    int upper_action;
    int own_bounce_action;
    int state;
  };
  const row rows[] = {
      {159, 162, 0},  // another set's recoil
      {198, -1, 0},   // the last triple's recoil, no set readied
      {68, -1, 0},    // the lance charge parried
      {162, 162, 0},  // the readied set's own recoil
      {161, 162, 4},  // a release is no recoil
      {-1, -1, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "upper action " << r.upper_action);
    face_off f;
    agent& own = *f.own;
    own.ai.combat_state = 4;
    own.ai.timers[ai_attack_timer].set_elapsed(-1.0f);
    own.channels[1].action = r.upper_action;
    own.bounce_action = r.own_bounce_action;
    f.draws.draws = {0, 0};  // the duel predictions; a bare-handed enemy asks no more
    ai_combat_words words;
    agent_ai_fight(f.local, own, words);
    EXPECT_EQ(own.ai.combat_state, r.state);
  }
}

}  // namespace
}  // namespace hm
