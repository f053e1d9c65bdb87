/*
 * Checks the agent query functions of the mission. It starts with pure number helpers: rounding,
 * angle choice, plane reflection, slot remapping, hour of day and deadlines. The fixture tests
 * then build agents in a mission and read their weight, ammunition, shields, wielded items,
 * collision capsules, speed factors, action states, turning, aiming and attack action sets. The
 * fixture swaps its own item-kind table into g_item_kinds before each test and swaps the saved one
 * back afterwards, so any test may rewrite that table. Random choices come from
 * recording_services, whose draws vector and next_draw index the tests set to steer each pick.
 */
#include "mission/agent/agent_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/face.h"
#include "engine/core/timer.h"
#include "mission/records/mission.h"
#include "mission/support/recording_services.h"
#include "module/records/action_table.h"
#include "module/records/item_kind.h"
#include "module/records/mission_template.h"
#include "script/host/equipment_slot_remap.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "support/body_parts.h"
#include "support/skeleton_access.h"

namespace hm {
namespace {

// Each value indexes g_item_kinds, which SetUp resizes to 7; no_kind at 0 keeps a
// default-constructed kind.
enum test_kind : int { no_kind, arrows, shield, sword, polearm, bow, greatsword };

// Stores the item type as the whole flags word; a kind that needs more flag bits ORs them in
// afterwards, as the polearm does.
item_kind make_kind(int type, float weight, std::uint64_t caps = 0) {
  item_kind k;
  k.flags = static_cast<std::uint32_t>(type);
  k.weight = weight;
  k.capabilities = caps;
  return k;
}

class AgentQueries : public ::testing::Test {
 protected:
  // The swap leaves g_item_kinds empty, so resize(7) starts from default kinds; set_services must
  // come before any query that draws a random number.
  void SetUp() override {
    reset_clocks();
    saved.swap(g_item_kinds);
    g_item_kinds.resize(7);
    g_item_kinds[arrows] = make_kind(item_type::arrows, 3.0f);
    g_item_kinds[arrows].max_ammo = 30;
    g_item_kinds[shield] = make_kind(item_type::shield, 4.0f);
    g_item_kinds[shield].hit_points = 50;
    g_item_kinds[shield].speed_rating = 80;
    g_item_kinds[sword] = make_kind(item_type::one_handed, 1.5f, 0x1 | 0x4 | 0x8 | 0x2 | 0x800000);
    g_item_kinds[sword].speed_rating = 100;
    g_item_kinds[polearm] = make_kind(item_type::polearm, 2.5f, 0x100 | 0x1);
    g_item_kinds[polearm].speed_rating = 90;
    // The extra bit sits above the type, and SpeedFactors expects it to cost a mounted polearm a
    // further 0.05.
    g_item_kinds[polearm].flags |= 0x200000;
    g_item_kinds[bow] = make_kind(item_type::bow, 1.0f);
    g_item_kinds[bow].speed_rating = 100;
    g_item_kinds[greatsword] = make_kind(item_type::two_handed, 3.0f, 0x10 | 0x40 | 0x1);
    g_item_kinds[greatsword].speed_rating = 100;
    m.set_services(&services);
  }
  void TearDown() override {
    saved.swap(g_item_kinds);
    reset_clocks();
  }
  // Alive and active is the state the queries expect of a fighting agent; every other field keeps
  // what allocate_agent gives, which is unmounted, as the use-distance check relies on.
  agent& human(int team = 0) {
    agent& a = m.allocate_agent();
    a.state = agent_state_alive;
    a.presence = agent_presence_active;
    a.team = team;
    return a;
  }

  // Holds the real item-kind table for the length of a test; TearDown's swap puts it back.
  std::vector<item_kind> saved;
  // The mission's source of random draws; tests fill draws and reset next_draw to choose what each
  // query sees.
  recording_services services;
  mission m;
};

// The expected values match ceil(x - 0.5): 2.5 gives ceil(2.0) = 2, -0.49 gives ceil(-0.99) = 0
// and -2.6 gives ceil(-3.1) = -3.
TEST(AgentNumbers, RoundingHalvesGoDown) {
  struct round_case {
    float value;
    int expected;
  };
  for (const round_case& c : {round_case{2.5f, 2}, {2.51f, 3}, {-0.5f, -1}, {-1.5f, -2}, {-0.49f, 0}, {3.0f, 3},
                              {0.0f, 0}, {-2.6f, -3}}) {
    EXPECT_EQ(round_to_int(c.value), c.expected) << c.value;
  }
}

// closer_angle returns whichever of its second and third arguments lies nearer the first on the
// circle: from 0, -0.4 is 0.4 away and 0.5 is 0.5 away.
TEST(AgentNumbers, Angles) {
  EXPECT_FLOAT_EQ(closer_angle(0.0f, 0.5f, -0.4f), -0.4f);
  EXPECT_FLOAT_EQ(closer_angle(0.0f, 0.5f, -0.5f), -0.5f);  // a tie gives c
  // Round the circle -3.0 lies 0.28 from 3.0, nearer than 2.0.
  EXPECT_FLOAT_EQ(closer_angle(3.0f, -3.0f, 2.0f), -3.0f);
}

// The velocity is changed in place and the part removed is returned; in every case the new v plus
// taken equals the old v, e.g. (0.8 + 0.2, 0, 0 - 0.5).
TEST(AgentNumbers, VelocityMeetingAPlane) {
  struct reflect_case {
    vec3 v;
    vec3 expected_v;
    vec3 taken;
  };
  const reflect_case cases[] = {
      {vec3(0, 0, -1), vec3(0, 0, 0), vec3(0, 0, -1)},
      {vec3(1, 0, -0.5f), vec3(0.8f, 0, 0), vec3(0.2f, 0, -0.5f)},
      {vec3(0, 2, 1), vec3(0, 2, 1), vec3(0, 0, 0)},  // leaving the plane
  };
  for (const reflect_case& c : cases) {
    vec3 v = c.v;
    const vec3 taken = reflect_velocity_on_plane(v, vec3(0, 0, 1));
    EXPECT_NEAR(v.x, c.expected_v.x, 1e-6f);
    EXPECT_NEAR(v.z, c.expected_v.z, 1e-6f);
    EXPECT_NEAR(taken.x, c.taken.x, 1e-6f);
    EXPECT_NEAR(taken.z, c.taken.z, 1e-6f);
  }
  // A point on the box's face at x = 1 counts as inside, so the upper bound is inclusive.
  EXPECT_TRUE(box_contains_point(vec3(0, 0, 0), vec3(1, 1, 1), vec3(1, 0, 0.5f)));
  EXPECT_FALSE(box_contains_point(vec3(0, 0, 0), vec3(1, 1, 1), vec3(1, 0, 1.5f)));
}

TEST(AgentNumbers, ArmourIndexToEquipmentSlot) {
  // Head, body, foot and hand armour, then the fourth weapon slot; nothing
  // else names a slot.
  const int expected[][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 3}, {5, -1}, {-1, -1}, {9, -1}};
  // Indices below the table (-1) and above it (5, 9) both give -1.
  for (const auto& c : expected) EXPECT_EQ(equipment_slot::remap_equipment_slot_index(c[0]), c[1]) << c[0];
}

// The cases bracket daytime from hour 4 up to hour 20, taken modulo 24: 28 is hour 4 of the next
// day and 44.5 is hour 20.5, so 4 counts as day and 20 does not.
TEST(AgentNumbers, HourOfDayAndDeadlines) {
  struct hour_case {
    float hours;
    bool day;
  };
  for (const hour_case& c : {hour_case{4.0f, true}, {20.0f, false}, {3.5f, false}, {19.5f, true}, {28.0f, true},
                             {44.5f, false}}) {
    reset_clocks();
    // The campaign clock runs at 100000 ticks an hour here, so 3.5 hours is 350000 ticks.
    set_clock_ticks(clock_campaign, static_cast<std::int64_t>(c.hours * 100000.0f));
    EXPECT_EQ(is_daytime(), c.day) << c.hours;
    EXPECT_EQ(is_night(), !c.day) << c.hours;
  }
  reset_clocks();
  // The two half-second steps reach the one-second deadline exactly, so a deadline is met at
  // equality; after the one true poll the timer is spent and stays false.
  deadline_timer t;
  t.arm(1.0f);
  t.arm(5.0f);  // already armed: unchanged
  advance_clock(clock_mission, 0.5f);
  EXPECT_FALSE(t.poll());
  advance_clock(clock_mission, 0.5f);
  EXPECT_TRUE(t.poll());
  EXPECT_FALSE(t.poll());
  reset_clocks();
}

// Bounds of 0 and 1 return 0 without consuming a draw, which next_draw still at 0 proves.
TEST_F(AgentQueries, RandomIntBelowTwoDrawsNothing) {
  services.draws = {7, 7};
  EXPECT_EQ(random_int_below(m, 1), 0);
  EXPECT_EQ(random_int_below(m, 0), 0);
  // The bound of 5 then takes the first 7 for a result of 2, and mission_random_unit takes the
  // second 7 scaled into a unit value.
  EXPECT_EQ(services.next_draw, 0u);
  EXPECT_EQ(random_int_below(m, 5), 2);
  EXPECT_FLOAT_EQ(mission_random_unit(m), 7 * 6.322312e-5f);
}

// Only the two relations set here exist; any other pair of teams, including team 11, is neither
// enemy nor ally and so counts as not enemies.
TEST_F(AgentQueries, RelationsBetweenAgents) {
  m.set_team_relation(0, 1, team_relation_enemy);
  m.set_team_relation(0, 2, team_relation_ally);
  agent& a = human(0);
  const agent& enemy = human(1);
  const agent& ally = human(2);
  const agent& neutral = human(3);
  const agent& stray = human(11);
  struct relation_case {
    const agent& b;
    bool enemies, allies, not_enemies;
  };
  const relation_case cases[] = {{enemy, true, false, false},
                                 {ally, false, true, false},
                                 {neutral, false, false, true},
                                 {stray, false, false, true}};
  for (const relation_case& c : cases) {
    EXPECT_EQ(teams_are_enemies(m, a, c.b), c.enemies) << c.b.team;
    EXPECT_EQ(teams_are_allies(m, a, c.b), c.allies) << c.b.team;
    EXPECT_EQ(teams_not_enemies(m, a, c.b), c.not_enemies) << c.b.team;
  }
  m.teams[7].leader = 4;
  EXPECT_EQ(get_team_leader(m, stray), 4);
  // The reach for using things grows from 1.5 to 2.4 once the agent is mounted.
  EXPECT_EQ(get_use_distance(a), 1.5f);
  a.mount = 9;
  EXPECT_EQ(get_use_distance(a), 2.4f);
}

// A quiver's word counts shots used, so 0, 15 and 30 leave 30, 15 and 0 arrows; its weight scales
// with what is left, so the half-full one weighs 3.0 x 15/30 = 1.5.
TEST_F(AgentQueries, WeightAndAmmunitionCarried) {
  agent& a = human();
  a.equipment[0] = item{arrows, 0};   // full: 30 left
  a.equipment[1] = item{arrows, 15};  // 15 left
  a.equipment[2] = item{arrows, 30};  // empty
  a.equipment[3] = item{shield, 0};   // broken: weighs nothing
  a.equipment[equipment_slot::body] = item{sword, 0};
  a.equipment[equipment_slot::horse] = item{sword, 0};  // not carried by the rider
  // The empty quiver and the broken shield add nothing, and the sword in the horse slot is not
  // counted.
  EXPECT_FLOAT_EQ(get_equipment_weight(a), 3.0f + 1.5f + 0.0f + 0.0f + 1.5f);
  EXPECT_EQ(get_ammunition(a), 45);
  a.equipment[3] = item{shield, 50};
  // The mended shield adds its 4.0 to the 6.0 above.
  EXPECT_FLOAT_EQ(get_equipment_weight(a), 10.0f);
  refill_ammo(a);
  // Refilling resets every quiver to full, 3 x 30 = 90, and leaves the shield's hit points alone.
  EXPECT_EQ(get_ammunition(a), 90);
  EXPECT_EQ(a.equipment[3].word, 50u);
}

// A shield on the back needs more than 10 hit points, is sought from the highest slot down, and
// the slot held in the second hand is passed over unless two_hands is set.
TEST_F(AgentQueries, ShieldOnTheBack) {
  agent& a = human();
  a.equipment[1] = item{shield, 10};
  EXPECT_EQ(find_shield_slot(a).kind, -1);  // exactly 10 is not enough
  a.equipment[1] = item{shield, 11};
  EXPECT_EQ(find_shield_slot(a).word, 11u);
  a.equipment[3] = item{shield, 40};
  EXPECT_EQ(find_shield_slot(a).word, 40u);  // the highest slot first
  a.wielded_slots[1] = 3;
  EXPECT_EQ(find_shield_slot(a).word, 11u);  // the one in hand is not on the back
  a.two_hands = 1;
  EXPECT_EQ(find_shield_slot(a).word, 40u);
  int hp = 0;
  int full = 0;
  // A slot of -1 asks for the slot find_shield_slot chooses, here slot 3 with 40 of the kind's 50
  // hit points.
  get_shield_hit_points(a, -1, hp, full);
  EXPECT_EQ(hp, 40);
  EXPECT_EQ(full, 50);
  // A slot without a shield, or one outside the equipment, gives -1 for both figures.
  get_shield_hit_points(a, 0, hp, full);  // empty slot
  EXPECT_EQ(hp, -1);
  EXPECT_EQ(full, -1);
  get_shield_hit_points(a, 7, hp, full);
  EXPECT_EQ(hp, -1);
}

// The hand index selects an entry of wielded_slots, and the item is read from that equipment slot.
TEST_F(AgentQueries, WieldedItems) {
  agent& a = human();
  a.equipment[0] = item{sword, 0};
  a.equipment[1] = item{shield, 30};
  a.wielded_slots = {0, 1};
  EXPECT_EQ(get_wielded_item(a, 0).kind, sword);
  EXPECT_EQ(get_wielded_item(a, 1).kind, shield);
  // hand1_unavailable blanks the second hand even though its slot still holds the shield.
  a.hand1_unavailable = 1;
  EXPECT_EQ(get_wielded_item(a, 1).kind, -1);
  // A wielded slot outside the equipment or a hand beyond the second gives no item, kind -1.
  a.wielded_slots[0] = 12;
  EXPECT_EQ(get_wielded_item(a, 0).kind, -1);
  EXPECT_EQ(get_wielded_item(a, 2).kind, -1);
}

// The rider's capsule is the walker's 1.3 to 2.0 scaled by his height_factor of 2, giving 2.6 to
// 4.0; a horse's capsule is short and wider.
TEST_F(AgentQueries, CollisionCapsules) {
  agent& walker = human();
  agent& rider = human();
  rider.mount = 5;
  rider.height_factor = 2.0f;
  agent& horse = human();
  horse.kind = agent_kind_horse;
  struct capsule_case {
    const agent& a;
    float low, high, radius;
  };
  const capsule_case cases[] = {
      {walker, 0.75f, 1.45f, 0.37f},
      {rider, 2.6f, 4.0f, 0.37f},
      {horse, 1.05f, 1.15f, 0.4f},
  };
  for (const capsule_case& c : cases) {
    const agent_capsule k = get_collision_capsule(c.a);
    EXPECT_FLOAT_EQ(k.a.z, c.low) << c.a.index;
    EXPECT_FLOAT_EQ(k.b.z, c.high) << c.a.index;
    EXPECT_FLOAT_EQ(k.radius, c.radius) << c.a.index;
  }
  // The body offset is subtracted: x becomes 0 - 0.1 and the top 1.45 - 0.05 = 1.4.
  walker.body_offset = vec3(0.1f, 0.2f, 0.05f);
  EXPECT_FLOAT_EQ(get_collision_capsule(walker).a.x, -0.1f);
  EXPECT_FLOAT_EQ(get_collision_capsule(walker).b.z, 1.4f);
  // A lifted capsule moves its lower end to 2.0.
  walker.capsule_lifted = 1;
  EXPECT_FLOAT_EQ(get_collision_capsule(walker).a.z, 2.0f);
  walker.presence = agent_presence_lying;  // the fallen body's rule comes last
  EXPECT_FLOAT_EQ(get_collision_capsule(walker).b.z, 4.1f);
  EXPECT_FLOAT_EQ(get_collision_capsule(walker).radius, 0.001f);
  horse.state = agent_state_dead;
  // A dead horse's capsule is raised to 5.0 just as a lying man's is.
  EXPECT_FLOAT_EQ(get_collision_capsule(horse).a.z, 5.0f);
}

// A knocked-down man lies on his back: his capsule runs from between his hips
// to his head as the pose has them, scaled by his height and less his body
// offset. Only the lower channel's action decides, and only with a skeleton.
TEST_F(AgentQueries, CapsuleFollowsThePoseWhileTheActionAsksForIt) {
  action_table table;
  table.actions.resize(3);
  table.actions[1].flags = 0x200;             // an ordinary action
  table.actions[2].flags = 0x200 | 0x800000;  // the fall
  // Builds a skeleton of `count` bones; the ten-bone one has bone 9 for the head, and the
  // nine-bone one lacks it, so the capsule must fall back to upright.
  const auto root_bones = [](int count) {
    skeleton s;
    s.bone_count = count;
    s.bones.resize(static_cast<std::size_t>(count));
    s.derive();
    return s;
  };
  const skeleton ten = root_bones(10);
  const skeleton nine = root_bones(9);
  skeleton_entity body;
  body.animated_skeleton = std::make_unique<skeleton_instance>(clock_mission);
  skeleton_instance& pose = *body.animated_skeleton;
  pose.set_skeleton(ten);
  // Writes a bone's pose frame directly, with no rotation, so the capsule reads exactly the placed
  // positions.
  const auto place = [&pose](int bone, const vec3& at) { skeleton_instance_access::set_pose_frame(pose, bone, frame{rotation::identity(), at}); };
  const auto place_hips = [&place] {
    place(1, vec3(-0.1f, -0.5f, 0.15f));  // left thigh
    place(4, vec3(0.1f, -0.5f, 0.15f));   // right thigh
  };
  place_hips();
  place(9, vec3(0.0f, 0.1f, 0.2f));     // head
  place(0, vec3(0.0f, -0.4f, 0.1f));    // the hips' root: not used

  agent& man = human();
  man.actions = &table;
  man.height_factor = 1.1f;
  man.body_offset = vec3(0.05f, 0.0f, 0.02f);
  man.agent_entity = &body;
  man.channels[0].action = 2;
  // Hips (-0.11, -0.55, 0.165) and (0.11, -0.55, 0.165), head (0, 0.11, 0.22),
  // each less the offset.
  agent_capsule c = get_collision_capsule(man);
  // The lower end is the hips' midpoint, (0, -0.55, 0.165), less the offset (0.05, 0, 0.02); the
  // upper end is the head (0, 0.11, 0.22) less the same offset.
  EXPECT_NEAR(c.a.x, -0.05f, 1e-6f);
  EXPECT_NEAR(c.a.y, -0.55f, 1e-6f);
  EXPECT_NEAR(c.a.z, 0.145f, 1e-6f);
  EXPECT_NEAR(c.b.x, -0.05f, 1e-6f);
  EXPECT_NEAR(c.b.y, 0.11f, 1e-6f);
  EXPECT_NEAR(c.b.z, 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(c.radius, 0.37f);

  // The pose moves and the capsule with it (the head lifted as he rises).
  place(9, vec3(0.0f, -0.2f, 1.0f));
  // The head (0, -0.2, 1.0) scaled by 1.1 gives (0, -0.22, 1.1), and less the offset z of 0.02 the
  // top is 1.08.
  c = get_collision_capsule(man);
  EXPECT_NEAR(c.b.y, -0.22f, 1e-6f);
  EXPECT_NEAR(c.b.z, 1.08f, 1e-6f);

  // The upright capsule: 0.95 x 1.1 - 0.02 = 1.025 is its top; from 0.805 to 1.575.
  struct upright_case {
    const char* what;
    int lower_action, upper_action;
    bool skeleton;
    std::size_t bone_count;
  };
  // In every case the posed rule stays off, and the walker's 0.75 and 1.45 scaled by 1.1 give
  // 0.825 and 1.595, which less 0.02 are 0.805 and 1.575.
  for (const upright_case& u : {upright_case{"an ordinary action", 1, 2, true, 10},
                                upright_case{"the fall on the upper channel only", 1, 2, true, 10},
                                upright_case{"no action", -1, -1, true, 10},
                                upright_case{"an action beyond the table", 7, -1, true, 10},
                                upright_case{"no skeleton", 2, -1, false, 10},
                                upright_case{"a skeleton without a head bone", 2, -1, true, 9}}) {
    man.channels[0].action = u.lower_action;
    man.channels[1].action = u.upper_action;
    man.agent_entity = u.skeleton ? &body : nullptr;
    // The skeleton is set on each pass so that only the headless case runs without bone 9.
    pose.set_skeleton(u.bone_count == 9 ? nine : ten);
    c = get_collision_capsule(man);
    EXPECT_NEAR(c.a.x, -0.05f, 1e-6f) << u.what;
    EXPECT_NEAR(c.a.y, 0.0f, 1e-6f) << u.what;
    EXPECT_NEAR(c.a.z, 0.805f, 1e-5f) << u.what;
    EXPECT_NEAR(c.b.z, 1.575f, 1e-5f) << u.what;
  }

  // A fallen body's lift still comes last: the heights go, the posed place stays.
  pose.set_skeleton(ten);
  // Placing the hips again restores the bones the ten-bone skeleton needs before the lying check.
  place_hips();
  man.agent_entity = &body;
  man.channels[0].action = 2;
  man.presence = agent_presence_lying;
  c = get_collision_capsule(man);
  EXPECT_FLOAT_EQ(c.a.z, 4.0f);
  EXPECT_NEAR(c.a.y, -0.55f, 1e-6f);
  // Clears the agent's pointer to the local body, which is destroyed at the end of the test while
  // the mission lives on in the fixture.
  man.agent_entity = nullptr;
}

// The weight factor is 1 - w x 0.11 / 9: 18 gives 0.78, 100 would be negative and is held at 0,
// and a horse ignores weight.
TEST_F(AgentQueries, SpeedFactors) {
  agent& a = human();
  agent& player = human();
  // Marks which agent is the player; the weapon speed factor treats the player's low combat speeds
  // differently, as the cases show.
  m.player_agent = player.index;
  a.equipment_weight = 18.0f;
  EXPECT_FLOAT_EQ(get_weight_speed_factor(a), 1.0f - 18.0f * 0.11f / 9.0f);
  a.equipment_weight = 100.0f;
  EXPECT_EQ(get_weight_speed_factor(a), 0.0f);
  a.kind = agent_kind_horse;
  EXPECT_EQ(get_weight_speed_factor(a), 1.0f);
  a.kind = agent_kind_human;

  struct speed_case {
    int kind;
    bool mounted, is_player;
    int combat_speed;
    float expected;
  };
  const speed_case cases[] = {
      // Rating 100 without proficiency: 0.93; others scaled by 0.07 c + 0.93.
      {sword, false, false, 0, 0.93f * 0.93f},
      {sword, false, true, 0, 0.93f},
      {sword, false, true, 1, 0.93f},
      {sword, false, true, 2, 0.93f * 1.07f},
      // A polearm on horseback: less 0.15 and 0.05 more for its flag.
      {polearm, true, true, 0, 0.9f * 0.93f - 0.2f},
      {polearm, false, true, 0, 0.9f * 0.93f},
      // A bow trains faster: k = 0.11.
      {bow, false, true, 0, 0.89f},
      // The player's shield takes the same scale as anyone's.
      {shield, false, true, 2, 0.8f * 1.07f},
      {shield, false, false, 2, 0.8f * 1.07f},
      {shield, false, true, 0, 0.8f},
      {shield, false, false, 0, 0.8f * 0.93f},
  };
  for (const speed_case& c : cases) {
    // Each case overwrites slot 0 and wielded_slots[0] of one agent, so it carries nothing over
    // from the case before.
    agent& who = c.is_player ? player : a;
    who.equipment[0] = item{c.kind, 0};
    who.wielded_slots[0] = 0;
    // A mount of 3 makes the agent a rider, and -1 puts him on foot.
    who.mount = c.mounted ? 3 : -1;
    EXPECT_NEAR(get_weapon_speed_factor(m, who, 0, c.combat_speed), c.expected, 1e-5f)
        << c.kind << ' ' << c.mounted << ' ' << c.is_player << ' ' << c.combat_speed;
  }
  // Nothing in hand, or a weapon without a speed rating: the neutral factor.
  a.wielded_slots[0] = -1;
  EXPECT_EQ(get_weapon_speed_factor(m, a, 0, 0), 1.0f);
  // A rating of 0 gives the neutral 1.0 rather than a factor scaled from zero.
  g_item_kinds[sword].speed_rating = 0;
  a.equipment[0] = item{sword, 0};
  a.wielded_slots[0] = 0;
  const float f = get_weapon_speed_factor(m, a, 0, 0);
  EXPECT_EQ(f, 1.0f);
}

// Every item type 0 to 18 is tried with all figures zero, in both hands, at each combat speed, on
// foot and mounted.
TEST_F(AgentQueries, ItemsOfZeroValuesGiveNeutralFiguresNeverNaN) {
  // Every item type with a kind whose figures are all 0.
  g_item_kinds.assign(19, item_kind{});
  for (int type = 0; type < 19; ++type) g_item_kinds[static_cast<std::size_t>(type)].flags = static_cast<std::uint32_t>(type);
  agent& a = human();
  agent& rider = human();
  rider.mount = 3;
  for (int type = 0; type < 19; ++type) {
    for (agent* who : {&a, &rider}) {
      // Fills every slot, the horse's included, with the same type.
      who->equipment.fill(item{type, 0});
      who->wielded_slots = {0, 1};
      for (int hand = 0; hand < 2; ++hand) {
        for (int speed = 0; speed < 3; ++speed) {
          const float f = get_weapon_speed_factor(m, *who, hand, speed);
          EXPECT_EQ(f, 1.0f) << type << ' ' << hand << ' ' << speed;
        }
      }
      EXPECT_EQ(get_equipment_weight(*who), 0.0f) << type;
      EXPECT_EQ(get_ammunition(*who), 0) << type;
      who->equipment_weight = get_equipment_weight(*who);
      // Weight is 0 here, so the factor must come out finite rather than NaN.
      EXPECT_FALSE(std::isnan(get_weight_speed_factor(*who))) << type;
    }
  }
}

// Only the upper channel decides: action 72 counts at progress 0.5 but not at 0.1, and action 71
// never does.
TEST_F(AgentQueries, StrongStateOfAnAttack) {
  agent& a = human();
  struct strong_case {
    int action;
    float progress;
    bool strong;
  };
  for (const strong_case& c : {strong_case{72, 0.5f, true}, {72, 0.1f, false}, {71, 0.5f, false}}) {
    a.channels[1].action = c.action;
    a.channels[1].progress = c.progress;
    EXPECT_EQ(is_lance_couched(a), c.strong) << c.action << ' ' << c.progress;
  }
  a.channels[0].action = 72;
  a.channels[0].progress = 0.9f;
  a.channels[1].action = -1;
  EXPECT_FALSE(is_lance_couched(a));  // the lower body does not count
  // All five order words are cleared to zero.
  a.ai.order_words = {1, 2, 3, 4, 5};
  clear_ai_order_words(a);
  EXPECT_EQ(a.ai.order_words, (std::array<std::int32_t, 5>{}));
}

// A man is too busy to fight on when his whole body plays an action of
// priority 100 or more; on the upper body only such an action whose record
// takes the whole body (0x400) counts. A hit reaction on the arms alone, of any
// priority, does not stop him.
TEST_F(AgentQueries, HighActionsAreThoseOfTheWholeBody) {
  // Only the table's flags matter here; the channel's own flags carry the priority.
  action_table table;
  table.actions.resize(3);
  table.actions[1].flags = 0x200;  // an upper-body action
  table.actions[2].flags = 0x400;  // an action that takes the whole body
  agent& a = human();
  a.actions = &table;
  struct high_case {
    const char* what;
    int lower_action;
    std::uint32_t lower_priority;
    int upper_action;
    std::uint32_t upper_priority;
    bool high;
  };
  for (const high_case& c : {
           high_case{"whole body at 100", 1, 100, -1, 0, true},
           high_case{"whole body at 99", 1, 99, -1, 0, false},
           high_case{"upper body at 100, record of the whole body", -1, 0, 2, 100, true},
           high_case{"upper body at 100, record of the arms", -1, 0, 1, 100, false},
           high_case{"upper body at 99, record of the whole body", -1, 0, 2, 99, false},
           high_case{"upper body beyond the table", -1, 0, 7, 500, false},
           high_case{"priority above the low 17 bits only", 1, 0x20000u, 2, 0x20000u, false},
       }) {
    // The priority is read from the channel's flags; 0x20000 has none of the low 17 bits set
    // (0x20000 & 0x1FFFF = 0), so it is priority 0.
    a.channels[0].action = c.lower_action;
    a.channels[0].flags = c.lower_priority;
    a.channels[1].action = c.upper_action;
    a.channels[1].flags = c.upper_priority;
    EXPECT_EQ(is_in_high_action(a), c.high) << c.what;
  }
  // Without a table the upper channel's record cannot be checked, so even priority 100 does not
  // count.
  a.actions = nullptr;
  a.channels[1].action = 2;
  a.channels[1].flags = 100;
  a.channels[0].flags = 0;
  EXPECT_FALSE(is_in_high_action(a)) << "no action table";
}

// The agent starts facing (0, 1, 0); turning adds 3 x dt of the input direction, (0.3, 0, 0) at dt
// 0.1, and renormalises.
TEST_F(AgentQueries, TurningTowardsTheInput) {
  agent& a = human();
  a.input.set_direction(vec3(1.0f, 0.0f, 0.0f));
  limit_turn(a, false, 0.1f);
  EXPECT_NEAR(a.forward().x, 0.3f / std::sqrt(1.09f), 1e-5f);
  EXPECT_NEAR(a.forward().y, 1.0f / std::sqrt(1.09f), 1e-5f);
  agent& p = human();
  p.input.set_direction(vec3(1.0f, 0.0f, 0.0f));
  limit_turn(p, true, 0.1f);
  // The player turns twice as fast, 6 x dt, so 0.6 is added, and the side axis stays perpendicular
  // to forward.
  EXPECT_NEAR(p.forward().x, 0.6f / std::sqrt(1.36f), 1e-5f);
  EXPECT_NEAR(dot_product(p.body_frame.rot.s, p.body_frame.rot.f), 0.0f, 1e-6f);
}

// An aim that looks up or down turns the body about the vertical only: a body
// that took the aim's pitch into its frame rolled over after a few hundred
// turns of a fight and carried its weapon and hit capsules into the ground.
TEST_F(AgentQueries, TurningTowardsAPitchedAimKeepsTheBodyUpright) {
  agent& a = human();
  const float h = std::sqrt(0.5f);
  a.input.set_direction(vec3(h, 0.0f, -h));
  limit_turn(a, false, 0.1f);
  // facing (0, 1, 0) + 3 x 0.1 x (0.7071, 0, 0), renormalised in the plane
  const float n = std::sqrt(0.3f * h * 0.3f * h + 1.0f);
  EXPECT_NEAR(a.forward().x, 0.3f * h / n, 1e-5f);
  EXPECT_NEAR(a.forward().y, 1.0f / n, 1e-5f);
  EXPECT_EQ(a.forward().z, 0.0f);

  const vec3 aims[] = {vec3(0.6f, 0.0f, 0.8f), vec3(-0.6f, 0.0f, -0.8f), vec3(0.0f, -0.8f, 0.6f),
                       vec3(0.8f, 0.6f, 0.0f), vec3(-0.28f, 0.96f, -0.3f)};
  // 3000 steps of 1/60 s, changing aim every 7 steps through the five pitched, level and diagonal
  // aims, add up rounding that a frame taking any pitch would gather.
  for (int i = 0; i < 3000; ++i) {
    a.input.set_direction(aims[(i / 7) % 5]);
    limit_turn(a, false, 1.0f / 60.0f);
  }
  // After all the turns the up axis is still vertical, forward and side stay level, and forward is
  // unit length and perpendicular to side.
  EXPECT_NEAR(a.body_frame.rot.u.z, 1.0f, 1e-6f);
  EXPECT_NEAR(a.forward().z, 0.0f, 1e-6f);
  EXPECT_NEAR(a.body_frame.rot.s.z, 0.0f, 1e-6f);
  EXPECT_NEAR(a.forward().length(), 1.0f, 1e-5f);
  EXPECT_NEAR(dot_product(a.body_frame.rot.s, a.forward()), 0.0f, 1e-6f);
}

// No speed, or a negative one, gives elevation 0; otherwise the result is held between 0 and 1.
TEST(AgentAiming, ElevationStaysWithinItsLimits) {
  struct elevation_case {
    float v, q, h, expected;
  };
  const elevation_case cases[] = {
      {0.0f, 10.0f, 1.0f, 0.0f},     // no speed: no aim, never NaN
      {-5.0f, 10.0f, 1.0f, 0.0f},
      {10.0f, 0.0f, 50.0f, 0.5f},    // h / v^2
      {10.0f, 0.0f, 500.0f, 1.0f},   // at most 1
      {10.0f, 0.0f, -100.0f, 0.0f},  // 0.2 h / v^2 = -0.2, held at 0
      {20.0f, 40.0f, 0.0f, 204.0f / std::pow(20.0f, 1.95f)},
  };
  for (const elevation_case& c : cases) {
    const float e = compute_aim_elevation(c.v, c.q, c.h);
    EXPECT_FALSE(std::isnan(e));
    EXPECT_NEAR(e, c.expected, 1e-5f) << c.v << ' ' << c.q << ' ' << c.h;
  }
  // A vector with no horizontal part returns length 0 and is set to (0, 1) in the plane, keeping
  // its z.
  vec3 zero(0.0f, 0.0f, 3.0f);
  EXPECT_EQ(vec2_normalize(zero), 0.0f);
  EXPECT_EQ(zero.y, 1.0f);
  EXPECT_EQ(zero.z, 3.0f);
  vec3 v(3.0f, 4.0f, 0.0f);
  EXPECT_FLOAT_EQ(vec2_normalize(v), 5.0f);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  // The result takes its z from the third argument, 7, not from the vector's own 5.
  const vec3 r = vec2_rotate(vec3(1.0f, 0.0f, 5.0f), 1.5707964f, vec3(3.0f, 4.0f, 7.0f));
  EXPECT_NEAR(r.x, 0.0f, 1e-5f);
  EXPECT_NEAR(r.y, 5.0f, 1e-5f);
  EXPECT_EQ(r.z, 7.0f);
}

// The release and parry actions always follow the ready action at +1 and +2, or are all -1 when
// the weapon has no attack that way.
TEST_F(AgentQueries, AttackActionsByWeaponAndDirection) {
  agent& a = human();
  struct action_case {
    int weapon;     // -1 bare hands
    bool shield_in_hand, two_hands, mounted;
    int direction, ready, mode;
  };
  const action_case cases[] = {
      {-1, false, false, false, 0, 148, 0},
      {-1, false, false, false, 1, 139, 0},
      {-1, false, false, false, 2, 142, 0},
      {-1, false, false, false, 3, 145, 0},
      {greatsword, false, false, false, 0, 160, 0},
      {greatsword, false, false, false, 1, 154, 0},
      // A shield in the other hand and both-hands clear: the one-handed rows.
      {greatsword, true, false, false, 0, 166, 0},
      {greatsword, true, false, false, 1, -1, 0},
      {greatsword, true, true, false, 1, 154, 0},
      {polearm, false, false, false, 0, 190, 0},
      {sword, true, false, false, 2, 175, 0},
      {sword, true, false, false, 3, 178, 0},
      {sword, false, false, true, 0, 166, 2},
      {sword, false, false, true, 1, 181, 0},
      {sword, false, false, true, 2, -1, 0},
      {sword, false, false, true, 3, 178, 1},
      {polearm, false, false, true, 3, -1, 0},
  };
  for (const action_case& c : cases) {
    // A kind of -1 marks an empty slot, so bare hands and the absent shield need no kind of their
    // own.
    a.equipment[0] = item{c.weapon, 0};
    a.equipment[1] = item{c.shield_in_hand ? shield : -1, 30};
    a.wielded_slots = {c.weapon >= 0 ? 0 : -1, c.shield_in_hand ? 1 : -1};
    a.two_hands = c.two_hands ? 1 : 0;
    a.mount = c.mounted ? 2 : -1;
    const weapon_action_set s = get_weapon_action_set(a, 0, c.direction);
    EXPECT_EQ(s.ready, c.ready) << c.weapon << ' ' << c.direction << ' ' << c.mounted;
    // Checked for every case: no ready action means no release or parry either.
    EXPECT_EQ(s.release, c.ready < 0 ? -1 : c.ready + 1);
    EXPECT_EQ(s.parry, c.ready < 0 ? -1 : c.ready + 2);
    EXPECT_EQ(s.mode, c.mode);
  }
}

// The flag 2 on template 0 makes an agent with an enemy still to spawn switch to ai mode 12.
TEST_F(AgentQueries, TemplateSendsAgentsAfterEnemiesStillToCome) {
  std::vector<mission_template> saved_templates;
  saved_templates.swap(g_mission_templates);
  g_mission_templates.resize(2);
  g_mission_templates[0].flags = 2;
  m.template_index = 0;
  m.set_team_relation(0, 1, team_relation_enemy);
  agent& a = human(0);
  a.ai.mode = 4;
  apply_template_team_mode(m, a);
  EXPECT_EQ(a.ai.mode, 4);  // nobody left to come
  // Team 1, the enemy of team 0, now has two agents left to come.
  m.teams[1].spawn_counters[1] = 2;
  m.template_index = 1;  // a template without the flag
  apply_template_team_mode(m, a);
  EXPECT_EQ(a.ai.mode, 4);
  m.template_index = 0;
  apply_template_team_mode(m, a);
  EXPECT_EQ(a.ai.mode, 12);
  // A template index past the table's two entries leaves the mode alone.
  m.template_index = 5;  // outside the table: nothing
  a.ai.mode = 4;
  apply_template_team_mode(m, a);
  EXPECT_EQ(a.ai.mode, 4);
  // EXPECT failures do not return, so the global template table is always restored.
  saved_templates.swap(g_mission_templates);
}

// Sequence 1 is marked by bit 24 and sequence 2 by bit 25; the agent's variant bits 0x4 and 0x8
// ask for them, and 0x8 only for a rider.
TEST_F(AgentQueries, ActionVariantsByTheAgentsWishes) {
  action_table actions;
  actions.actions.resize(1);
  actions.actions[0].sequences.resize(3);
  actions.actions[0].sequences[1].flags = 1u << 24;
  actions.actions[0].sequences[2].flags = 1u << 25;
  agent& a = human();
  a.channels[0].action = 0;
  struct variant_case {
    std::uint32_t variant_flags;
    bool riding;
    int draw;
    std::vector<float> weights;
    int chosen;
  };
  const variant_case cases[] = {
      {0x0, false, 0, {1, 0, 0}, 0},
      // A draw of 0 never picks a variant of weight 0.
      {0x4, false, 0, {0, 1, 0}, 1},
      {0x8, false, 0, {1, 0, 0}, 0},  // bit 3 asks for a rider
      {0x8, true, 0, {0, 0, 1}, 2},
      {0xC, true, 0, {0, 1, 1}, 1},
      {0xC, true, 7908, {0, 1, 1}, 1},  // r = 0.99993
      {0xC, true, 15816, {0, 1, 1}, 2},
  };
  // A rider without a match falls back to the plain sequence 0, as the case 0x8 on foot shows.
  for (const variant_case& c : cases) {
    a.variant_flags = c.variant_flags;
    a.mount = c.riding ? 4 : -1;
    EXPECT_EQ(get_variant_weights(a, actions, 0), c.weights) << c.variant_flags << c.riding;
    // One draw per case and next_draw reset, so the choice depends on that draw alone.
    services.draws = {c.draw};
    services.next_draw = 0;
    EXPECT_EQ(choose_action_variant(m, a, 0, actions), c.chosen) << c.variant_flags << c.riding << c.draw;
  }
  // Action 3 lies beyond the one-entry table, so there are no weights and no choice; channel 2
  // does not exist.
  a.channels[0].action = 3;
  EXPECT_TRUE(get_variant_weights(a, actions, 3).empty());
  EXPECT_EQ(choose_action_variant(m, a, 0, actions), -1);
  EXPECT_EQ(choose_action_variant(m, a, 2, actions), -1);
}

// The first draw sets the tilt as 2 x (draw x 6.322312e-5 - 0.5) x spread, and the second sets the
// turn about the frame's forward axis.
TEST_F(AgentQueries, DirectionsInACone) {
  const hm::frame ahead = hm::frame::identity();
  services.draws = {15816, 5000};
  // With spread 0 the tilt is 0 whatever the draws, so the direction is the frame's own forward.
  const vec3 straight = random_direction_in_cone(m, ahead, 0.0f);
  EXPECT_FLOAT_EQ(straight.y, 1.0f);
  services.draws = {15816, 0};
  services.next_draw = 0;
  const vec3 tilted = random_direction_in_cone(m, ahead, 1.0f);
  const float tilt = 2.0f * (15816 * 6.322312e-5f - 0.5f);
  // No turn: the tilt goes towards the frame's side axis.
  EXPECT_NEAR(tilted.y, std::cos(tilt), 1e-5f);
  EXPECT_NEAR(tilted.x, std::sin(tilt), 1e-5f);
  EXPECT_NEAR(tilted.length(), 1.0f, 1e-5f);
  // Whatever the turn, the direction leaves the frame's own by the tilt
  // alone: a tilt of 2 x (0.5 x 0.1), 0.1 radians.
  hm::frame aslant;
  aslant.rot.f = get_normalized(vec3(0.3f, 1.0f, 0.2f));
  aslant.rot.u = vec3(0.0f, 0.0f, 1.0f);
  aslant.orthonormalize();
  // Three turns of the same tilt all stay exactly 0.1 radians from forward and unit length.
  for (const int turn : {0, 2517, 10069}) {
    services.draws = {15816, turn};
    services.next_draw = 0;
    // The spread is chosen to cancel the draw's factor, so the tilt comes out as exactly 0.1.
    const vec3 d = random_direction_in_cone(m, aslant, 0.1f / (2.0f * (15816 * 6.322312e-5f - 0.5f)));
    EXPECT_NEAR(std::acos(std::min(1.0f, dot_product(d, aslant.rot.f))), 0.1f, 1e-3f) << turn;
    EXPECT_NEAR(d.length(), 1.0f, 1e-5f) << turn;
  }
}

// The face rises 1 in z over 1 in y, a slope of 45 degrees along the horse's forward axis.
TEST_F(AgentQueries, HorsesLeanWithTheSlopeAhead) {
  const face slope = test::make_face({vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 1), vec3(0, 1, 1)});
  agent& horse = human();
  horse.kind = agent_kind_horse;
  horse.ground_face = &slope;
  update_lean_angle(horse, 0.1f);
  // Uphill at 45 degrees: the lean moves 0.8 of the way to pi / 4.
  EXPECT_NEAR(horse.lean, 0.785398f * 0.8f, 1e-5f);
  // Only horses lean; a walker on the same slope keeps 0.
  agent& walker = human();
  walker.ground_face = &slope;
  update_lean_angle(walker, 0.1f);
  EXPECT_EQ(walker.lean, 0.0f);
  // Without a ground face the horse keeps the lean it already has.
  horse.ground_face = nullptr;
  update_lean_angle(horse, 0.1f);
  EXPECT_NEAR(horse.lean, 0.785398f * 0.8f, 1e-5f);
}

}  // namespace
}  // namespace hm
