// Weapons used through the agents' whole frame in a headless mission on flat
// open ground: a sword swing pressed on the input block strikes the man in
// front for the damage the rules give, and an arrow loosed at a standing man
// strikes him.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/timer.h"
#include "engine/settings/game_options.h"
#include "mission/agent/agent_queries.h"
#include "mission/anim/agent_actions.h"
#include "mission/combat/combat_actors.h"
#include "mission/combat/combat_hooks.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/support/animated_agents.h"
#include "mission/support/combat_fixtures.h"
#include "mission/weapons/use_weapon.h"
#include "mission/weapons/weapon_hit.h"
#include "module/base/module_settings.h"
#include "module/records/item_kind.h"
#include "mission/support/missile_count.h"

namespace hm {
namespace {

// Every draw is 0: the armour's spread then keeps 0.6 of the raw damage.
class zero_draw_services : public mission_services {
 public:
  int random_next() override { return 0; }
};

struct duel : ::testing::Test {
  void SetUp() override {
    reset_combat_globals();
    // Short one-shot actions: a tenth of a second each.
    for (action_record& r : f.actions.actions) {
      for (action_sequence& s : r.sequences) {
        s.flags = 0;
        s.duration = 0.1f;
      }
    }
    m.set_services(&services);
    m.set_team_relation(0, 1, team_relation_enemy);
  }
  void TearDown() override {
    m.set_services(nullptr);
    g_item_kinds.clear();
    reset_clocks();
  }

  agent& fighter(int team, const vec3& at, const vec3& facing) {
    agent& a = f.add_agent(m, agent_kind_human);
    a.team = team;
    a.hit_points = 50.0f;
    a.max_hit_points = 50.0f;
    a.controller = agent_controller_player;
    a.body_frame.origin = at;
    a.body_frame.rot.f = facing;
    a.body_frame.rot.u = vec3(0.0f, 0.0f, 1.0f);
    a.body_frame.orthonormalize();
    a.input.set_direction(facing);
    return a;
  }

  // A one-handed sword of 95 cm that strikes only overhead, 28 cutting.
  static int add_overhead_sword() {
    const int sword = add_item_kind(item_type::one_handed, 0, 0x2);
    item_kind& k = g_item_kinds[static_cast<std::size_t>(sword)];
    k.swing_damage = 28;
    k.speed_rating = 100;
    k.weapon_length = 95;
    return sword;
  }

  // The attack key pressed for one frame after a second at rest.
  void press_attack_once(agent& attacker) {
    run(60);
    attacker.input.action_flags = input_bit::attack_held | input_bit::attack_pressed;
    run(1);
    attacker.input.action_flags = 0;
  }

  void run(int frames) {
    for (int i = 0; i < frames; ++i) m.frame(dt, false);
  }

  static constexpr float dt = 0.02f;
  // Fewer bones than the hand's: the weapon stands at the chest, pointing
  // where the body faces.
  animated_agents f{16};
  zero_draw_services services;
  mission m;
};

TEST_F(duel, SwordSwingStrikesTheManInFrontForTheDamageOfTheRules) {
  // A one-handed sword that strikes only overhead (the draws of 0 ask for a
  // thrust first and an overhead blow second).
  const int sword = add_overhead_sword();

  agent& attacker = fighter(0, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
  agent& victim = fighter(1, vec3(0.0f, 0.8f, 0.0f), vec3(0.0f, -1.0f, 0.0f));
  attacker.equipment[0] = item{sword, 0};
  attacker.wielded_slots = {0, -1};

  // A second at rest readies the arm fully.
  run(60);
  EXPECT_FLOAT_EQ(attacker.readiness, 1.0f);
  EXPECT_EQ(attacker.attack_state, attack_idle);

  // One frame of the key: the ready action (178) starts with power 1.0.
  attacker.input.action_flags = input_bit::attack_held | input_bit::attack_pressed;
  run(1);
  attacker.input.action_flags = 0;
  EXPECT_EQ(attacker.attack_state, attack_readying);
  EXPECT_EQ(attacker.attack_direction, 3);
  EXPECT_EQ(attacker.channels[1].action, 178);
  EXPECT_FLOAT_EQ(attacker.attack_power, 1.0f);

  // Fully readied after 0.1 s, the power grows by 0.8 x dt once and the
  // swing is released; its first frame tests nothing, the second (at 0.4 of
  // the swing) strikes.
  float hit_points_before = victim.hit_points;
  int frames = 0;
  while (victim.hit_points == hit_points_before && frames < 40) {
    run(1);
    ++frames;
  }
  ASSERT_LT(victim.hit_points, hit_points_before) << "no blow landed";
  EXPECT_FLOAT_EQ(attacker.attack_power, 1.0f + dt * 0.8f);

  // Raw damage: 28 x power, x 1.05 overhead, at full timing and no
  // relative speed, x 0.85 for a wielder without proficiency: 28 x 1.016 x
  // 1.05 x 0.85 = 25.38984. No armour; the spread draw 0 keeps 0.6 of it:
  // 15.233904 on the chest.
  const float raw = 28.0f * 1.016f * 1.05f * 0.85f;
  EXPECT_NEAR(victim.hit_points, 50.0f - 0.6f * raw, 1e-3f);
  EXPECT_EQ(victim.last_attacker, attacker.index);
  // A blow of 5 or more lets the swing go on.
  EXPECT_EQ(attacker.attack_state, attack_follow_through);
}

// Without a hand bone the blade is held before the shoulder and carried
// across by the release: a man 1.3 m away, within the sword's reach, is
// struck (a blade standing still in the middle of the body reached 0.8 m).
TEST_F(duel, ASkeletonWithoutAHandBoneStillStrikesWithinTheSwordsReach) {
  const int sword = add_overhead_sword();
  agent& attacker = fighter(0, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
  agent& victim = fighter(1, vec3(0.0f, 1.3f, 0.0f), vec3(0.0f, -1.0f, 0.0f));
  attacker.equipment[0] = item{sword, 0};
  attacker.wielded_slots = {0, -1};
  press_attack_once(attacker);
  run(40);
  EXPECT_LT(victim.hit_points, 50.0f);
  EXPECT_EQ(victim.last_attacker, attacker.index);
  // At rest the blade points where the body faces, before the shoulder.
  const frame rest = agent_weapon_frame(victim);
  EXPECT_NEAR(rest.rot.f.y, -1.0f, 1e-5f);
  EXPECT_GT(1.3f - rest.origin.y, 0.2f);
}

TEST_F(duel, ArrowShotAtAStandingManStrikesHim) {
  const int bow = add_item_kind(item_type::bow, 0, 0x1000);
  item_kind& b = g_item_kinds[static_cast<std::size_t>(bow)];
  b.missile_speed = 50;
  b.thrust_damage = 20 | (1 << 8);
  b.weapon_length = 100;
  const int arrows = add_item_kind(item_type::arrows, 0, 0, 10);
  g_item_kinds[static_cast<std::size_t>(arrows)].weapon_length = 90;

  agent& archer = fighter(0, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
  agent& target = fighter(1, vec3(0.0f, 8.0f, 0.0f), vec3(0.0f, -1.0f, 0.0f));
  archer.equipment[0] = item{bow, 0};
  archer.equipment[1] = item{arrows, 0};
  archer.wielded_slots = {0, -1};
  const int arrows_before = get_ammunition(archer);
  ASSERT_GT(arrows_before, 0);

  run(5);
  archer.input.action_flags = input_bit::attack_held | input_bit::attack_pressed;
  run(1);
  EXPECT_EQ(archer.attack_state, attack_readying);
  archer.input.action_flags = input_bit::attack_held;
  run(10);
  // Let go: the arrow flies.
  archer.input.action_flags = 0;
  run(1);
  EXPECT_EQ(archer.attack_state, attack_idle);
  EXPECT_EQ(get_ammunition(archer), arrows_before - 1);
  ASSERT_EQ(test::live_missiles(m.missiles), 1);
  const missile& arrow = *m.missiles.get(m.missiles.first_live());

  const float hit_points_before = target.hit_points;
  for (int i = 0; i < 30 && arrow.state == missile_flying; ++i) run(1);
  EXPECT_EQ(arrow.state, missile_hit_agent);
  EXPECT_LT(target.hit_points, hit_points_before);
  EXPECT_EQ(target.last_attacker, archer.index);
}

TEST_F(duel, DefendedAndBusyAttacksEndAsTheRulesSay) {
  const int sword = add_item_kind(item_type::one_handed, 0, 0x2);
  agent& a = fighter(0, vec3(), vec3(0.0f, 1.0f, 0.0f));
  a.equipment[0] = item{sword, 0};
  a.wielded_slots = {0, -1};
  run(60);
  a.input.action_flags = input_bit::attack_held | input_bit::attack_pressed;
  run(1);
  ASSERT_EQ(a.attack_state, attack_readying);
  // Defend while readying cancels the attack (readiness 0.8), and in the
  // same frame the guard goes up over the cancel's low priority.
  a.input.action_flags = input_bit::attack_held | input_bit::defend_held;
  run(1);
  EXPECT_FLOAT_EQ(a.readiness, 0.8f);
  EXPECT_EQ(a.defend_state, 1);
  EXPECT_EQ(a.attack_state, attack_idle);
  EXPECT_EQ(a.channels[1].requested_action, a.defend_action);

  // A high-priority upper-body action leaves no attack and no defence.
  a.channels[1].flags = 64;
  a.attack_state = attack_readying;
  a.defend_state = 1;
  engine_combat_random random;
  agent_use_weapon(m, a, dt, random);
  EXPECT_EQ(a.attack_state, attack_idle);
  EXPECT_EQ(a.defend_state, 0);
}

// A shield held up stays up for as long as defend is held: the defence
// (199) plays, its hold (200) takes over and keeps the upper body, so that a
// blow from the front seconds later is stopped by the shield; a heavier
// action that takes the upper body meanwhile (a shout of priority 64) lets
// the guard go up again once it is over; letting go of defend lowers it and
// the next blow lands.
TEST_F(duel, AHeldShieldGuardStaysUpUntilLetGo) {
  const int sword = add_overhead_sword();
  const int shield = add_item_kind(item_type::shield);
  ASSERT_GT(shield, 0);
  agent& attacker = fighter(0, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
  agent& defender = fighter(1, vec3(0.0f, 0.8f, 0.0f), vec3(0.0f, -1.0f, 0.0f));
  attacker.equipment[0] = item{sword, 0};
  attacker.wielded_slots = {0, -1};
  defender.equipment[1] = item{shield, 0};
  defender.equipment[1].set_hit_points(1000);
  defender.wielded_slots = {-1, 1};
  defender.input.action_flags = input_bit::defend_held;
  run(1);
  ASSERT_EQ(defender.defend_state, 1);
  EXPECT_EQ(defender.defend_action, 199);
  EXPECT_EQ(defender.defend_hold_action, 200);
  // The defence lasts a tenth of a second; two seconds on the hold guards.
  for (int second = 0; second < 2; ++second) {
    run(50);
    EXPECT_EQ(defender.channels[1].action, 200) << "after " << second + 1 << " s";
    EXPECT_EQ(defender.defend_state, 1);
  }
  const float whole = defender.hit_points;
  press_attack_once(attacker);
  run(40);
  EXPECT_FLOAT_EQ(defender.hit_points, whole);
  EXPECT_EQ(m.shield_blocks, 1);

  // A shout takes the upper body over the guard; once it is done the guard
  // is raised afresh.
  set_channel_action(defender, 1, 295, 64u | channel_flag_keep, 1.0f);
  run(2);
  EXPECT_EQ(defender.channels[1].action, 295);
  run(25);
  EXPECT_TRUE(defender.channels[1].action == 199 || defender.channels[1].action == 200)
      << defender.channels[1].action;
  EXPECT_EQ(defender.defend_state, 1);

  // Let go: the guard comes down and the next blow strikes.
  defender.input.action_flags = 0;
  run(5);
  EXPECT_EQ(defender.defend_state, 0);
  EXPECT_NE(defender.channels[1].action, 200);
  press_attack_once(attacker);
  run(40);
  EXPECT_LT(defender.hit_points, whole);
  EXPECT_EQ(m.shield_blocks, 1);
}

// A man who raises his guard while the enemy in front readies a blow guards
// where that blow comes from, on his own weapon's style: against an overhead
// blow a one-handed sword of the first defence style (0x100 in the high word
// of its capabilities) raises the overhead guard 217 with its keep 218 and
// parry 219, and the blow is stopped on it. Neither man is the player, so
// this is the AI's choice and the automatic block's alike.
TEST_F(duel, AGuardRaisedAgainstAReadiedBlowMeetsItWhereItComesFrom) {
  const int sword = add_overhead_sword();
  const int guarding_sword = add_item_kind(item_type::one_handed, 0, std::uint64_t{0x100} << 32);
  agent& attacker = fighter(0, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
  agent& defender = fighter(1, vec3(0.0f, 0.8f, 0.0f), vec3(0.0f, -1.0f, 0.0f));
  attacker.equipment[0] = item{sword, 0};
  attacker.wielded_slots = {0, -1};
  defender.equipment[0] = item{guarding_sword, 0};
  defender.wielded_slots = {0, -1};
  press_attack_once(attacker);
  ASSERT_EQ(attacker.attack_state, attack_readying);
  ASSERT_EQ(attacker.attack_direction, 3);
  // Held a moment, then let go: the blow falls on the raised guard.
  attacker.input.action_flags = input_bit::attack_held;
  defender.input.action_flags = input_bit::defend_held;
  run(1);
  EXPECT_EQ(defender.defend_state, 1);
  EXPECT_EQ(defender.defend_action, 217);
  EXPECT_EQ(defender.defend_hold_action, 218);
  EXPECT_EQ(defender.defend_end_action, 219);
  const float whole = defender.hit_points;
  run(10);
  attacker.input.action_flags = 0;
  run(40);
  EXPECT_FLOAT_EQ(defender.hit_points, whole) << "the overhead blow got through the guard";
}

TEST_F(duel, ABowWithoutArrowsTellsThePlayerWhy) {
  std::vector<std::string> lines;
  g_combat_hooks().add_message = [&lines](const std::string& text, std::uint32_t) { lines.push_back(text); };
  const int bow = add_item_kind(item_type::bow, 0, 0x1000);
  g_item_kinds[static_cast<std::size_t>(bow)].missile_speed = 50;
  const int arrows = add_item_kind(item_type::arrows, 0, 0, 1);
  agent& a = fighter(0, vec3(), vec3(0.0f, 1.0f, 0.0f));
  m.player_agent = a.index;
  a.equipment[0] = item{bow, 0};
  a.wielded_slots = {0, -1};
  a.input.action_flags = input_bit::attack_held | input_bit::attack_pressed;
  engine_combat_random random;
  agent_use_weapon(m, a, dt, random);
  a.equipment[1] = item{arrows, 0};
  a.equipment[1].consume_ammo(1);
  agent_use_weapon(m, a, dt, random);
  EXPECT_EQ(a.attack_state, attack_idle);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("ui_you_are_not_carrying_any_arrows"), std::string::npos);
  EXPECT_NE(lines[1].find("ui_no_more_arrows"), std::string::npos);
}

// A man of the computer who holds his attack key while his swing lands
// breaks the swing off (readiness 0.8), and the blow he landed in that frame
// still decides what follows. Overhead at full timing and power 1.016, 0.6
// of the raw damage passing the armour's spread: a weak one (a 5 sword:
// 5 x 1.016 x 1.05 x 0.85 = 4.53 raw, 2.72 on the chest) bounces off with
// the bounce action over the cancel's lower priority; a full one (28: 15.23)
// lets the swing go on. A first pair, let alone, shows the frame the
// blow lands in; a second pair alike holds the key in that frame alone. Each
// pair fights 10 m from the others.
TEST_F(duel, AComputerMansHeldKeyBreaksOffHisSwingButTheBlowStillBouncesOrGoesOn) {
  struct row {
    const char* what;
    std::int32_t swing_damage;
    float raw;
    int state_after;
  };
  const float overhead = 1.016f * 1.05f;
  const row rows[] = {
      {"full blow", 28, 28.0f * overhead * 0.85f, attack_follow_through},
      {"weak blow", 5, 5.0f * overhead * 0.85f, attack_bounced},
  };
  float x = 0.0f;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const int sword = add_overhead_sword();
    g_item_kinds[static_cast<std::size_t>(sword)].swing_damage = r.swing_damage;
    const auto pair = [&]() -> std::pair<agent*, agent*> {
      agent& attacker = fighter(0, vec3(x, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
      agent& victim = fighter(1, vec3(x, 0.8f, 0.0f), vec3(0.0f, -1.0f, 0.0f));
      attacker.equipment[0] = item{sword, 0};
      attacker.wielded_slots = {0, -1};
      x += 10.0f;
      return {&attacker, &victim};
    };
    const auto landed = [&](const agent& victim, int blocks) {
      return victim.hit_points < 50.0f || m.shield_blocks > blocks;
    };
    const auto [first, first_victim] = pair();
    press_attack_once(*first);
    int blocks = m.shield_blocks;
    int frames = 1;
    while (!landed(*first_victim, blocks) && frames < 40) {
      run(1);
      ++frames;
    }
    ASSERT_TRUE(landed(*first_victim, blocks)) << "no blow landed";

    const auto [attacker, victim] = pair();
    ASSERT_NE(attacker->index, m.player_agent);
    press_attack_once(*attacker);
    run(frames - 2);
    ASSERT_EQ(attacker->attack_state, attack_releasing);
    blocks = m.shield_blocks;
    ASSERT_FALSE(landed(*victim, blocks));
    attacker->input.action_flags = input_bit::attack_held;
    run(1);
    attacker->input.action_flags = 0;
    ASSERT_TRUE(landed(*victim, blocks));
    EXPECT_EQ(attacker->attack_direction, 3);
    EXPECT_NEAR(victim->hit_points, 50.0f - 0.6f * r.raw, 1e-3f);
    EXPECT_FLOAT_EQ(attacker->readiness, 0.8f);
    EXPECT_EQ(attacker->attack_state, r.state_after);
    if (r.state_after == attack_bounced) {
      EXPECT_EQ(attacker->channels[1].requested_action, attacker->bounce_action);
      EXPECT_EQ(attacker->channels[1].flags, 0x1400023u);
    }
  }
}

// The wield mode follows the item in the hand: a shield 3, a melee weapon 1,
// a ranged weapon 1 only for the shooting styles 0x20 and 0x30 of its
// capabilities' bits 12 to 19, else 0; an empty hand leaves it as it was.
TEST_F(duel, TheWieldModeFollowsTheItemInTheHandAndAnEmptyHandKeepsIt) {
  struct row {
    int type;
    std::uint64_t capabilities;
    int mode;
  };
  const row rows[] = {
      {item_type::shield, 0, 3},          {item_type::one_handed, 0, 1}, {item_type::polearm, 0, 1},
      {item_type::bow, 0x20000, 1},       {item_type::crossbow, 0x30000, 1}, {item_type::bow, 0, 0},
      {item_type::thrown, 0x40000, 0},
  };
  agent& a = fighter(0, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
  for (const row& r : rows) {
    a.equipment[0] = item{add_item_kind(r.type, 0, r.capabilities), 0};
    a.wielded_slots = {0, -1};
    a.wield_mode = 9;
    agent_set_wielded_item_mode(a, 0);
    EXPECT_EQ(a.wield_mode, r.mode) << "type " << r.type << " capabilities " << r.capabilities;
  }
  a.wielded_slots = {-1, -1};
  a.wield_mode = 9;
  agent_set_wielded_item_mode(a, 0);
  agent_set_wielded_item_mode(a, 1);
  EXPECT_EQ(a.wield_mode, 9);
}

// In the frame: a man with a sword and no shield raises his guard; his
// empty shield hand leaves the mode his last use gave.
TEST_F(duel, AGuardWithAnEmptyShieldHandKeepsTheWieldMode) {
  const int sword = add_overhead_sword();
  agent& a = fighter(0, vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
  a.equipment[0] = item{sword, 0};
  a.wielded_slots = {0, -1};
  a.wield_mode = 0;
  a.input.action_flags = input_bit::defend_held;
  run(1);
  ASSERT_EQ(a.defend_state, 1);
  EXPECT_EQ(a.wield_mode, 0);
  // His sword's blow sets it to the melee mode.
  a.input.action_flags = 0;
  run(5);
  press_attack_once(a);
  ASSERT_EQ(a.attack_state, attack_readying);
  EXPECT_EQ(a.wield_mode, 1);
}

TEST(WeaponHit, SwingWithoutAValidPreviousFrameTestsNothing) {
  mission m;
  agent& a = m.allocate_agent();
  a.kind = agent_kind_human;
  a.state = agent_state_alive;
  a.weapon_frame = frame::identity();
  a.previous_weapon_frame = agent::invalid_weapon_frame();
  blow b;
  float strength = 1.0f;
  engine_combat_random random;
  EXPECT_EQ(agent_process_weapon_hit(m, a, 0, nullptr, b, strength, random), weapon_hit_nothing);
}

TEST(WeaponHit, SampleCountsRoundHalvesDown) {
  // round_to_int takes the floor and adds 1 only above a half.
  EXPECT_EQ(hit_sample_count(0.0f, 20.0f), 1);
  EXPECT_EQ(hit_sample_count(0.125f, 20.0f), 3);   // 2.5 -> 2, + 1
  EXPECT_EQ(hit_sample_count(0.13f, 20.0f), 4);    // 2.6 -> 3, + 1
}

}  // namespace
}  // namespace hm
