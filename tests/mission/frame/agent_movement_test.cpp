// Agent movement and the agent frame on a mission whose ground the test
// shapes: contacts between agents, drops and steps, the scene's edges,
// landings, and the order of the frame's steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/collision/face.h"
#include "engine/collision/sphere.h"
#include "engine/core/timer.h"
#include "engine/settings/game_options.h"
#include "mission/combat/combat_hooks.h"
#include "mission/frame/agent_frame.h"
#include "mission/frame/agent_movement.h"
#include "mission/frame/agent_placement.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/support/combat_fixtures.h"
#include "module/base/module_settings.h"
#include "module/records/action_table.h"
#include "module/records/item_kind.h"
#include "render/scene/scene_world.h"
#include "render/scene/strategic_entity.h"
#include "render/entity/skeleton_instance.h"
#include "support/body_parts.h"

namespace hm {
namespace {

constexpr int horse_kind = 0;

class shaped_ground : public mission_services {
 public:
  bool ground_height(mission&, const vec3& p, float& out) override {
    if (!ground) return false;
    out = ground(p);
    return true;
  }
  std::function<float(const vec3&)> ground = [](const vec3&) { return 0.0f; };
};

class Movement : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_clocks();
    reset_combat_hooks();
    g_module_settings.set_defaults();
    g_item_kinds.assign(1, item_kind{});
    g_item_kinds[horse_kind].flags = item_type::horse;
    g_item_kinds[horse_kind].thrust_damage = 10;
    m.set_services(&services);
    m.scene_min_x = -20.0f;
    m.scene_min_y = -20.0f;
    m.scene_max_x = 20.0f;
    m.scene_max_y = 20.0f;
    m.water_level = -100.0f;
    m.set_team_relation(0, 1, team_relation_enemy);
  }
  void TearDown() override {
    m.set_services(nullptr);
    g_item_kinds.clear();
  }

  agent& spawn(int kind, vec3 at, float forward_speed = 0.0f) {
    agent& a = spawn_standing_agent(m, kind, 0, at);
    a.forward_speed = forward_speed;
    if (kind == agent_kind_horse) a.horse_item = horse_kind;
    return a;
  }

  shaped_ground services;
  mission m;
  scripted_combat_random random{{0}};
};

TEST(MovementRules, SlideAndPushThrough) {
  vec3 d(0.0f, -1.0f, 0.0f);
  vec3 removed = slide_displacement_on_contact(d, vec3(0, 1, 0));
  EXPECT_NEAR(d.length(), 0.0f, 1e-6f);
  EXPECT_NEAR(removed.y, -1.0f, 1e-6f);
  d = vec3(1.0f, -0.5f, 0.0f);
  removed = slide_displacement_on_contact(d, vec3(0, 1, 0));
  EXPECT_NEAR(d.x, 0.8f, 1e-6f);
  EXPECT_NEAR(d.y, 0.0f, 1e-6f);
  EXPECT_NEAR(removed.x, 0.2f, 1e-6f);
  EXPECT_NEAR(removed.y, -0.5f, 1e-6f);
  // Moving away from the contact changes nothing.
  d = vec3(0.0f, 1.0f, 0.0f);
  EXPECT_NEAR(slide_displacement_on_contact(d, vec3(0, 1, 0)).length(), 0.0f, 1e-6f);

  EXPECT_NEAR(horse_push_through(10, 10), 0.7f, 1e-6f);
  EXPECT_NEAR(horse_push_through(0, 0), 0.1f, 1e-6f);
  EXPECT_NEAR(horse_push_through(40, 40), 0.96f, 1e-6f);
}

// The horse's capsule runs along its back, (0, -0.3, 1.05) to (0, 0.67, 1.15)
// with radius 0.4; a man's stands from 0.75 to 1.45 with radius 0.37. A horse
// at the origin facing +y that steps 0.6 brings its front end to (1.27, 1.15)
// (y, z), 0.33 short of a man at y 1.6. The capsules meet through the nearest
// points of their lines, each held to its segment: the horse's line crosses
// the man's at z 1.05 + 0.1 x 1.3 / 0.97 = 1.18402, so the normal is
// (0, -0.33, -0.03402) / 0.33175 = (0, -0.99473, -0.10255).
TEST_F(Movement, FastHorseChargesThroughAManOnFoot) {
  agent& man = spawn(agent_kind_human, vec3(0.0f, 1.6f, 0.0f));
  man.team = 1;
  agent& fast = spawn(agent_kind_horse, vec3(), 6.0f);
  update_movement(m, fast, 0.1f, random);
  // (charge 10 + 5) x (-n . motion (0, 6, 0) = 5.96838, + 0.1) x 1.0 x
  // speed 6 x 0.015.
  ASSERT_EQ(man.blow_pending, 1u);
  EXPECT_NEAR(man.pending_blow.raw_damage, 15.0f * 6.06838f * 6.0f * 0.015f, 1e-3f);
  EXPECT_EQ(man.pending_blow.bone, 7);
  EXPECT_EQ(man.pending_blow.damage_type, 2);
  EXPECT_EQ(man.pending_blow.flags, blow_strong);
  EXPECT_EQ(man.pending_blow.attacker, fast.index);
  EXPECT_NEAR(man.pending_blow.direction.y, 0.99473f, 1e-4f);
  // Sliding: p = 0.6 x 0.99473 = 0.59684; d + p n = (0, 0.00631, -0.06121),
  // scaled by 1 - 0.4 p = 0.76127 to (0, 0.00480, -0.04659): 0.59520 along y
  // taken off. Without a rider c = 0.1 + 0.03 x 10 = 0.4, so only 0.6 of that
  // is lost: the horse goes 0.6 - 0.35712 = 0.24288.
  EXPECT_NEAR(fast.position().y, 0.24288f, 1e-4f);

  // At 4.0 the horse is stopped like by any agent (its charge blow still
  // lands above 3.5): its front end at y 1.07, the normal the same, p =
  // 0.39789, d + p n = (0, 0.00421, -0.04080) scaled by 0.84084 leaves
  // 0.00354. Brought up short it bumps to a halt.
  agent& other_man = spawn(agent_kind_human, vec3(10.0f, 1.6f, 0.0f));
  agent& slow = spawn(agent_kind_horse, vec3(10.0f, 0.0f, 0.0f), 4.0f);
  update_movement(m, slow, 0.1f, random);
  EXPECT_NEAR(slow.position().y, 0.00354f, 1e-4f);
  EXPECT_EQ(other_man.blow_pending, 1u);
  EXPECT_NEAR(slow.forward_speed, 0.0f, 1e-5f);
}

// Only the capsule's own shape stops an agent: a horse passes a man 0.9 to
// its side (0.4 + 0.37 apart is the nearest they may come), and a man who is
// down (his capsule lifted out of reach) or dead is walked through.
TEST_F(Movement, TheCapsulesShapeDecidesWhoIsMet) {
  agent& beside = spawn(agent_kind_human, vec3(0.9f, 1.0f, 0.0f));
  agent& horse = spawn(agent_kind_horse, vec3(), 3.0f);
  update_movement(m, horse, 0.1f, random);
  EXPECT_NEAR(horse.position().y, 0.3f, 1e-5f);
  EXPECT_NEAR(horse.position().x, 0.0f, 1e-6f);
  EXPECT_EQ(beside.blow_pending, 0u);

  agent& lying = spawn(agent_kind_human, vec3(10.0f, 0.65f, 0.0f));
  lying.presence = agent_presence_lying;
  agent& walker = spawn(agent_kind_human, vec3(10.0f, 0.0f, 0.0f), 1.0f);
  update_movement(m, walker, 0.1f, random);
  EXPECT_NEAR(walker.position().y, 0.1f, 1e-5f);

  agent& dead = spawn(agent_kind_human, vec3(-10.0f, 0.65f, 0.0f));
  dead.state = agent_state_dead;
  agent& second = spawn(agent_kind_human, vec3(-10.0f, 0.0f, 0.0f), 1.0f);
  update_movement(m, second, 0.1f, random);
  EXPECT_NEAR(second.position().y, 0.1f, 1e-5f);
}

TEST_F(Movement, ManBeingPushedTakesNoChargeBlow) {
  agent& man = spawn(agent_kind_human, vec3(0.0f, 1.6f, 0.0f));
  man.action_timer.set_elapsed(-0.3f);
  agent& horse = spawn(agent_kind_horse, vec3(), 6.0f);
  update_movement(m, horse, 0.1f, random);
  EXPECT_EQ(man.blow_pending, 0u);
}

TEST_F(Movement, MenOnFootKeepTheirDistance) {
  agent& walker = spawn(agent_kind_human, vec3(), 1.0f);
  agent& other = spawn(agent_kind_human, vec3(0.0f, 0.65f, 0.0f));
  update_movement(m, walker, 0.1f, random);
  // The step into the other is taken back, then 0.6 x (0.7 - 0.65) away.
  EXPECT_NEAR(walker.position().y, -0.03f, 1e-5f);
  // A standing man keeps his place though the other overlaps him.
  update_movement(m, other, 0.1f, random);
  EXPECT_NEAR(other.position().y, 0.65f, 1e-6f);
}

// The contact search reads the agents of the grid cells around the step: a
// man just over a line where cells might meet, on either side of the origin
// and in either direction, is met as one in the same cell is.
TEST_F(Movement, MenAcrossCellBordersAreMet) {
  struct step {
    vec3 from;
    bool along_x;
  };
  const step steps[] = {{vec3(2.0f, -0.3f, 0.0f), false}, {vec3(6.0f, -4.3f, 0.0f), false},
                        {vec3(-2.0f, 3.7f, 0.0f), false}, {vec3(-0.3f, 10.0f, 0.0f), true},
                        {vec3(-8.3f, -10.0f, 0.0f), true}, {vec3(3.7f, -14.0f, 0.0f), true}};
  for (const step& c : steps) {
    const vec3 axis = c.along_x ? vec3(1.0f, 0.0f, 0.0f) : vec3(0.0f, 1.0f, 0.0f);
    agent& walker = spawn(agent_kind_human, c.from, 1.0f);
    walker.body_frame.rot.f = axis;
    walker.body_frame.rot.u = vec3(0.0f, 0.0f, 1.0f);
    walker.body_frame.rot.s = cross_product(axis, walker.body_frame.rot.u);
    spawn(agent_kind_human, c.from + axis * 0.65f);
    update_movement(m, walker, 0.1f, random);
    // As for men in one cell: the step taken back, then 0.6 x (0.7 - 0.65)
    // away from the other.
    const vec3 expected = c.from - axis * 0.03f;
    EXPECT_NEAR(walker.position().x, expected.x, 1e-5f) << c.from.x << ", " << c.from.y;
    EXPECT_NEAR(walker.position().y, expected.y, 1e-5f) << c.from.x << ", " << c.from.y;
  }
}

// The grid's cells are laid from the westmost and southmost agent and grow
// once the crowd spreads over more than 512 of them: a man 0.65 m from
// another is held back whether a far agent puts a cell border between the
// two (30 m off: a border at y 0), makes the cells about 3 m (1,500 m off)
// or about 40 m (20 km off).
TEST_F(Movement, MenAreMetHoweverFarTheCrowdSpreads) {
  for (const float far : {0.0f, 30.0f, 1500.0f, 20000.0f}) {
    mission field;
    field.set_services(&services);
    field.scene_min_x = field.scene_min_y = -30000.0f;
    field.scene_max_x = field.scene_max_y = 30000.0f;
    field.water_level = -100.0f;
    agent& walker = spawn_standing_agent(field, agent_kind_human, 0, vec3(1.9f, -0.3f, 0.0f));
    walker.forward_speed = 1.0f;
    spawn_standing_agent(field, agent_kind_human, 0, vec3(1.9f, 0.35f, 0.0f));
    if (far > 0.0f) spawn_standing_agent(field, agent_kind_human, 0, vec3(-far, -far, 0.0f));
    update_movement(field, walker, 0.1f, random);
    // The step taken back, then 0.6 x (0.7 - 0.65) away from the other.
    EXPECT_NEAR(walker.position().y, -0.33f, 1e-5f) << far;
    EXPECT_NEAR(walker.position().x, 1.9f, 1e-6f) << far;
    field.set_services(nullptr);
  }
}

TEST_F(Movement, StepsDropsAndTheScenesEdge) {
  struct row {
    float ground_ahead;
    bool player;
    float y;
    float z;
    bool on_ground;
    float visual_z;
  };
  // Walking from y 0.95 at speed 1 for 0.1 s onto ground of another height
  // beyond y = 1.
  const row rows[] = {
      {1.0f, false, 1.05f, 1.0f, true, -1.0f},   // a step up eases through the offset
      {2.0f, false, 0.95f, 0.0f, true, 0.0f},    // a wall of ground blocks
      {-3.0f, false, 0.95f, 0.0f, true, 0.0f},   // the AI stops at a high drop
      {-3.0f, true, 1.05f, 0.0f, false, 0.0f},   // the player walks off
      {-2.0f, false, 1.05f, 0.0f, false, 0.0f},  // a drop of 2 the AI takes
  };
  for (const row& r : rows) {
    services.ground = [r](const vec3& p) { return p.y >= 1.0f ? r.ground_ahead : 0.0f; };
    agent& a = spawn(agent_kind_human, vec3(5.0f, 0.95f, 0.0f), 1.0f);
    m.player_agent = r.player ? a.index : -1;
    update_movement(m, a, 0.1f, random);
    EXPECT_NEAR(a.position().y, r.y, 1e-5f) << r.ground_ahead << " " << r.player;
    EXPECT_NEAR(a.position().z, r.z, 1e-5f) << r.ground_ahead;
    EXPECT_EQ((a.movement_flags & agent_movement_on_ground) != 0, r.on_ground) << r.ground_ahead;
    EXPECT_NEAR(a.visual_offset.z, r.visual_z, 1e-5f) << r.ground_ahead;
    a.state = agent_state_dead;
  }

  services.ground = [](const vec3&) { return 0.0f; };
  agent& edge = spawn(agent_kind_human, vec3(0.0f, 19.95f, 0.0f), 5.0f);
  update_movement(m, edge, 0.1f, random);
  EXPECT_EQ(edge.position().y, 20.0f);
}

TEST_F(Movement, AnActionThatCarriesTheBodyMovesItForThatFrameOnly) {
  action_table table;
  table.actions.resize(5);
  table.actions[4].flags = 0x4000;
  action_sequence seq;
  seq.duration = 2.0f;
  seq.root_motion = vec3(0.0f, 3.0f, 0.0f);
  table.actions[4].sequences.push_back(seq);
  agent& a = spawn(agent_kind_human, vec3());
  a.actions = &table;
  a.channels[0].action = 4;
  a.channels[0].variant = 0;
  // Facing +x: the sequence's forward 3 m over 2 s is 1.5 m/s along x.
  a.body_frame.rot.f = vec3(1, 0, 0);
  a.body_frame.rot.s = vec3(0, -1, 0);
  update_movement(m, a, 0.1f, random);
  EXPECT_NEAR(a.position().x, 0.15f, 1e-5f);
  EXPECT_EQ(a.motion.length(), 0.0f);  // not kept for the next frame
}

TEST_F(Movement, NoGroundKeepsTheHeightAndANullFace) {
  services.ground = nullptr;
  agent& a = spawn(agent_kind_human, vec3(0.0f, 0.0f, 5.0f), 1.0f);
  update_movement(m, a, 0.1f, random);
  EXPECT_EQ(a.position().z, 5.0f);
  EXPECT_EQ(a.ground_face, nullptr);
}

// A floor over x 0..4 only; the man walks at x 10, where nothing is under
// him or under any point back along his step.
TEST_F(Movement, AManWhoNeverStoodOnAFaceTakesTheScenesFirstWhereThereIsNoGround) {
  m.scene = std::make_unique<scene_world>(vec3(0.0f, 0.0f, 0.0f), vec3(12.0f, 12.0f, 0.0f), 3, 3, 0);
  auto floor = test::new_face({vec3(0, 0, 0), vec3(4, 0, 0), vec3(4, 4, 0), vec3(0, 4, 0)});
  const face* first = static_cast<const face*>(m.scene->add_body(std::move(floor)));
  agent& a = spawn(agent_kind_human, vec3(10.0f, 10.0f, 3.0f), 1.0f);
  a.ground_face = nullptr;
  update_movement(m, a, 0.1f, random);
  EXPECT_EQ(a.position().x, 10.0f);
  EXPECT_EQ(a.position().y, 10.0f);
  EXPECT_EQ(a.position().z, 3.0f);
  EXPECT_EQ(a.ground_face, first);

  // One that stands on a face keeps it.
  const face other = test::make_face({vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0)});
  a.ground_face = &other;
  update_movement(m, a, 0.1f, random);
  EXPECT_EQ(a.ground_face, &other);
}

TEST_F(Movement, HardLandingBecomesABlow) {
  agent& a = spawn(agent_kind_human, vec3(0.0f, 0.0f, 0.5f));
  a.movement_flags = 0;
  a.motion = vec3(0.0f, 0.0f, -20.0f);
  update_movement(m, a, 0.1f, random);
  EXPECT_NE(a.movement_flags & agent_movement_on_ground, 0u);
  EXPECT_EQ(a.position().z, 0.0f);
  // Motion (-20 - 0.98) x 0.99; raw damage twice its length straight down.
  ASSERT_EQ(a.blow_pending, 1u);
  EXPECT_NEAR(a.pending_blow.raw_damage, 2.0f * 20.98f * 0.99f, 1e-3f);
  EXPECT_EQ(a.pending_blow.bone, 2);
  EXPECT_EQ(a.pending_blow.attacker, -1);
}

TEST_F(Movement, WallsStopAndTurnTheWalk) {
  m.scene = std::make_unique<scene_world>(vec3(0.0f, 0.0f, 0.0f), vec3(12.0f, 12.0f, 0.0f), 3, 3, 0);
  const auto add = [this](std::initializer_list<vec3> corners) {
    auto f = test::new_face(corners);
    f->flags = 8;
    return static_cast<const face*>(m.scene->add_body(std::move(f)));
  };
  add({vec3(0, 0, 0), vec3(12, 0, 0), vec3(12, 12, 0), vec3(0, 12, 0)});
  // A wall along x = 3 facing -x.
  const face* wall = add({vec3(3, 0, 2), vec3(3, 12, 2), vec3(3, 12, 0), vec3(3, 0, 0)});

  agent& straight = spawn(agent_kind_human, vec3(2.5f, 5.0f, 0.0f), 2.0f);
  straight.body_frame.rot.f = vec3(1, 0, 0);
  straight.body_frame.rot.s = vec3(0, -1, 0);
  update_movement(m, straight, 0.1f, random);
  EXPECT_NEAR(straight.position().x, 2.5f, 1e-5f);
  EXPECT_EQ(straight.wall_face, wall);

  agent& slanting = spawn(agent_kind_human, vec3(2.6f, 8.0f, 0.0f), 2.0f);
  const float h = std::sqrt(0.5f);
  slanting.body_frame.rot.f = vec3(h, h, 0);
  slanting.body_frame.rot.s = vec3(h, -h, 0);
  update_movement(m, slanting, 0.1f, random);
  EXPECT_NEAR(slanting.position().x, 2.6f, 1e-5f);
  EXPECT_NEAR(slanting.position().y, 8.0f + 0.2f * h, 1e-5f);
  EXPECT_EQ(slanting.position().z, 0.0f);
}

// A walker at y 5 facing +y steps 0.1 towards a ball of radius 0.3 at
// y 5.6, height 1.0: its capsule's axis comes to 0.5 from the centre, 0.17
// inside the 0.67 they need (normal -y).
TEST_F(Movement, SceneBodiesStopByTheirFlagsAndMovingOnesPushOut) {
  m.scene = std::make_unique<scene_world>(vec3(0.0f, 0.0f, 0.0f), vec3(12.0f, 12.0f, 0.0f), 3, 3, 0);
  auto floor = test::new_face({vec3(0, 0, 0), vec3(12, 0, 0), vec3(12, 12, 0),
                                                                  vec3(0, 12, 0)});
  m.scene->add_body(std::move(floor));
  agent& walker = spawn(agent_kind_human, vec3());
  struct row {
    std::uint32_t flags;
    bool player;
    float y;  // after the step
  };
  // 0x8000 and 0x2 are passed through by everyone; 0x100 (a barrier for the
  // AI) stops only agents the AI drives.
  const row rows[] = {
      {0x8u, false, 5.0f},    {0x8u, true, 5.0f},     {0x100u, false, 5.0f}, {0x100u, true, 5.1f},
      {0x8000u, false, 5.1f}, {0x8000u, true, 5.1f}, {0x2u, false, 5.1f},
  };
  float x = 0.5f;
  for (const row& r : rows) {
    auto ball = std::make_unique<sphere>(vec3(x, 5.6f, 1.0f), 0.3f);
    ball->flags = r.flags;
    m.scene->add_body(std::move(ball));
    walker.position() = vec3(x, 5.0f, 0.0f);
    walker.forward_speed = 1.0f;
    m.player_agent = r.player ? walker.index : -1;
    update_movement(m, walker, 0.1f, random);
    EXPECT_NEAR(walker.position().y, r.y, 1e-5f) << std::hex << r.flags << ' ' << r.player;
    x += 1.5f;
  }

  // A body that follows a prop's entity pushes the walker out by the depth:
  // 0.1 - 0.17 leaves it 0.07 back.
  entity* door = m.scene->create_entity(strategic_entity_type);
  static_cast<strategic_entity*>(door)->attach_body(std::make_unique<sphere>(vec3(x, 5.6f, 1.0f), 0.3f));
  walker.position() = vec3(x, 5.0f, 0.0f);
  walker.forward_speed = 1.0f;
  m.player_agent = -1;
  update_movement(m, walker, 0.1f, random);
  EXPECT_NEAR(walker.position().y, 4.93f, 1e-5f);
}

// Standing on a face that moves with a prop's entity, the agent goes where
// its place on the prop went: here 0.5 along x in the frame.
TEST_F(Movement, APropUnderfootCarriesTheAgent) {
  m.scene = std::make_unique<scene_world>(vec3(0.0f, 0.0f, 0.0f), vec3(12.0f, 12.0f, 0.0f), 3, 3, 0);
  entity* raft = m.scene->create_entity(strategic_entity_type);
  body_part* deck = static_cast<strategic_entity*>(raft)->attach_body(test::new_face({vec3(0, 0, 0), vec3(12, 0, 0), vec3(12, 12, 0), vec3(0, 12, 0)}));
  agent& a = spawn(agent_kind_human, vec3(5.0f, 5.0f, 0.0f));
  a.ground_face = static_cast<const face*>(deck);
  frame moved = frame::identity();
  moved.origin = vec3(0.5f, 0.0f, 0.0f);
  raft->move_to(moved);
  update_movement(m, a, 0.1f, random);
  EXPECT_NEAR(a.position().x, 5.5f, 1e-5f);
  EXPECT_NEAR(a.position().y, 5.0f, 1e-6f);
}

TEST_F(Movement, APushedAgentFliesUntilThePushEnds) {
  agent& a = spawn(agent_kind_human, vec3(), 1.0f);
  a.body_frame.rot.f = vec3(0, 1, 0);
  a.action_timer.set_elapsed(-0.3f);
  a.pending_velocity = vec3(2.0f, 0.0f, 0.0f);
  update_movement(m, a, 0.1f, random);
  // Its own walk (1 along y) does not count: motion (2, 0, -0.98) x (1 - 0.04),
  // and the ground keeps it at 0.
  EXPECT_NEAR(a.position().x, 0.192f, 1e-5f);
  EXPECT_NEAR(a.position().y, 0.0f, 1e-6f);
  EXPECT_EQ(a.position().z, 0.0f);
  EXPECT_EQ(a.pending_velocity.length(), 0.0f);  // used up in the step
  // The stored motion carries on, damped, while the push runs.
  update_movement(m, a, 0.1f, random);
  EXPECT_NEAR(a.position().x, 0.192f + 0.1f * (1.92f * 0.96f), 1e-5f);
  // Once the push is over it walks again.
  a.action_timer.set_elapsed(0.1f);
  const vec3 before = a.position();
  update_movement(m, a, 0.1f, random);
  EXPECT_NEAR(a.position().x, before.x, 1e-6f);
  EXPECT_NEAR(a.position().y, before.y + 0.1f, 1e-5f);
}

TEST_F(Movement, AFastHorseBroughtUpShortBumpsUnlessItsFellowRunsTheSameWay) {
  std::vector<int> bumps;
  std::vector<int> contacts;
  g_combat_hooks().set_channel_action = [&bumps](agent& a, int channel, int action, std::uint32_t flags, float) {
    if (channel == 0 && action == 412 && flags == 0x1000049u) bumps.push_back(a.index);
  };
  g_combat_hooks().play_contact_sound = [&contacts](mission&, agent&, int kind) { contacts.push_back(kind); };
  // The other horse stands where the runner's front end (y 1.17 after a
  // step of 0.5, at height 1.15) meets an end of its capsule at the same
  // height: facing +y its back end at (1.7 - 0.3, 0.1 + 1.05), facing -y its
  // front end at (1.9 - 0.67, 1.15). The contact runs along -y and takes the
  // whole step.
  struct row {
    float speed;        // of the running horse, towards +y
    float other_speed;
    float other_facing_y;
    bool bump;
  };
  const row rows[] = {
      {5.0f, 0.0f, 1.0f, true},    // runs into a standing horse
      {5.0f, 1.0f, 1.0f, false},   // its fellow runs the same way
      {5.0f, 1.0f, -1.0f, true},   // one coming the other way
      {5.0f, 0.1f, 1.0f, true},    // the same way, but too slowly to count
      {3.0f, 0.0f, 1.0f, false},   // not faster than 3
  };
  float x = -15.0f;
  for (const row& r : rows) {
    bumps.clear();
    contacts.clear();
    agent& runner = spawn(agent_kind_horse, vec3(x, 0.0f, 0.0f), r.speed);
    runner.body_frame.rot.f = vec3(0, 1, 0);
    const bool same_way = r.other_facing_y > 0.0f;
    agent& other = spawn(agent_kind_horse, same_way ? vec3(x, 1.7f, 0.1f) : vec3(x, 1.9f, 0.0f), r.other_speed);
    other.body_frame.rot.f = vec3(0, r.other_facing_y, 0);
    update_movement(m, runner, 0.1f, random);
    EXPECT_EQ(bumps.size(), r.bump ? 1u : 0u) << r.speed << ' ' << r.other_speed << ' ' << r.other_facing_y;
    EXPECT_EQ(contacts, r.bump ? std::vector<int>{4} : std::vector<int>{});
    // Stopped dead: the forward speed falls to the actual speed (0) within
    // 0.1 s x 10.
    EXPECT_NEAR(runner.position().y, 0.0f, 1e-5f);
    EXPECT_NEAR(runner.forward_speed, 0.0f, 1e-5f);
    x += 6.0f;
  }
}

TEST(AgentFrameRules, VisualOffsetFades) {
  struct row {
    float value;
    bool vertical;
    float after;
  };
  for (const row r : {row{0.2f, false, 0.08f}, row{-0.2f, false, -0.08f}, row{-0.2f, true, -0.11f},
                      row{0.0005f, false, 0.0f}, row{0.5f, true, 0.17f}, row{0.05f, false, 0.0f}}) {
    EXPECT_NEAR(fade_visual_offset(r.value, 0.1f, r.vertical), r.after, 1e-5f) << r.value;
  }
}

TEST_F(Movement, FrameOfZeroLengthRunsNoBlowAndARiderFollowsItsMount) {
  agent& man = spawn(agent_kind_human, vec3(), 1.0f);
  blow b;
  b.damage = 5.0f;
  man.blow_pending = 1;
  man.pending_blow = b;
  agent_frame(m, man, 0.0f, random);
  EXPECT_EQ(man.blow_pending, 1u);
  EXPECT_EQ(man.position().y, 0.0f);
  agent_frame(m, man, 0.1f, random);
  EXPECT_EQ(man.blow_pending, 0u);
  EXPECT_EQ(man.hit_points, 45.0f);

  agent& horse = spawn(agent_kind_horse, vec3(3.0f, 0.0f, 0.0f), 2.0f);
  agent& rider = spawn(agent_kind_human, vec3(), 1.0f);
  horse.rider = rider.index;
  rider.mount = horse.index;
  // Driven by its input block (an AI rider's block is the AI's).
  rider.controller = agent_controller_player;
  rider.input.action_flags = input_bit::attack_held;
  agent_frame(m, rider, 0.1f, random);
  EXPECT_EQ(rider.position().y, 0.0f);  // no step of its own
  EXPECT_EQ(horse.input.action_flags, input_bit::attack_held);
  agent_frame(m, horse, 0.1f, random);
  agent_post_frame(m, rider, 0.1f, random);
  EXPECT_EQ(rider.position().x, horse.position().x);
  EXPECT_EQ(rider.position().y, horse.position().y);
  EXPECT_GT(horse.position().y, 0.0f);
}

TEST_F(Movement, PlacingOnTheGround) {
  services.ground = [](const vec3&) { return 2.5f; };
  agent& a = spawn(agent_kind_human, vec3(4.0f, 5.0f, 40.0f));
  scripted_combat_random draws({0, 15816, 7000, 3});
  ASSERT_TRUE(place_on_ground(m, a, draws));
  EXPECT_EQ(a.position().z, 2.5f);
  EXPECT_EQ(a.spawn_position.z, 2.5f);
  EXPECT_EQ(a.placed_flag, 1);
  EXPECT_EQ(a.placed_value, 9);
  EXPECT_NEAR(a.ai.personality[0], -1.0f, 1e-6f);
  for (const float v : a.ai.personality) {
    EXPECT_GE(v, -1.0f);
    EXPECT_LT(v, 1.0f);
  }

  services.ground = nullptr;
  agent& b = spawn(agent_kind_human, vec3(1.0f, 1.0f, 7.0f));
  EXPECT_FALSE(place_on_ground(m, b, draws));
  EXPECT_EQ(b.position().x, 1.0f);
  EXPECT_EQ(b.position().z, 7.0f);
}

TEST_F(Movement, LabelColourAndHeight) {
  m.set_team_relation(0, 2, team_relation_ally);
  agent& player = spawn(agent_kind_human, vec3());
  m.player_agent = player.index;
  agent& friend_ = spawn(agent_kind_human, vec3());
  agent& ally = spawn(agent_kind_human, vec3());
  ally.team = 2;
  agent& enemy = spawn(agent_kind_human, vec3());
  enemy.team = 1;
  agent& rider = spawn(agent_kind_human, vec3());
  rider.mount = 99;
  agent& dead = spawn(agent_kind_human, vec3());
  dead.state = agent_state_dead;
  EXPECT_EQ(compute_agent_label(m, friend_).colour, 0xFF44FF44u);
  EXPECT_EQ(compute_agent_label(m, ally).colour, 0xFF4444FFu);
  EXPECT_EQ(compute_agent_label(m, enemy).colour, 0xFFFFFFFFu);
  EXPECT_EQ(compute_agent_label(m, friend_).height, 1.88f);
  EXPECT_EQ(compute_agent_label(m, rider).height, 2.65f);
  EXPECT_EQ(compute_agent_label(m, dead).height, 0.3f);
  // Without a template showing names, no text.
  EXPECT_TRUE(compute_agent_label(m, friend_).text.empty());
}

TEST_F(Movement, ThePlayersAgentAndARiddenHorseGetNoAIInput) {
  std::vector<int> thinking;
  g_combat_hooks().ai_think = [&thinking](mission&, agent& a) { thinking.push_back(a.index); };
  agent& ai = spawn(agent_kind_human, vec3());
  agent& player = spawn(agent_kind_human, vec3(3, 0, 0));
  player.controller = agent_controller_player;
  agent& horse = spawn(agent_kind_horse, vec3(6, 0, 0));
  agent& rider = spawn(agent_kind_human, vec3(6, 0, 0));
  horse.rider = rider.index;
  rider.mount = horse.index;
  for (agent* a : {&ai, &player, &rider, &horse}) agent_frame(m, *a, 0.0f, random);
  EXPECT_EQ(thinking, (std::vector<int>{ai.index, rider.index}));
}


// An AI man keeps out of water deeper than 1.5 where he would step off;
// a body in the air falls under gravity and is damped by 1 - 0.1 dt; a
// horse lands hard above 11 m/s where a man takes 13; the velocity follows
// the step at 5 dt a second.
TEST_F(Movement, DeepWaterTheAirHardLandingsAndTheSmoothedVelocity) {
  struct row {
    float water;
    bool player;
    float y;
    bool on_ground;
  };
  // Walking from y 0.95 at 1 m/s for 0.1 s onto ground at -2 beyond y 1: a
  // drop of 2 (above 0.1 + 0.4), 2 again 0.4 ahead (at most 2.5). The AI
  // takes it only where -2 is no lower than 1.5 below the water.
  for (const row r : {row{-0.4f, false, 0.95f, true}, row{-0.6f, false, 1.05f, false}, row{-0.4f, true, 1.05f, false}}) {
    services.ground = [](const vec3& p) { return p.y >= 1.0f ? -2.0f : 0.0f; };
    m.water_level = r.water;
    agent& a = spawn(agent_kind_human, vec3(5.0f, 0.95f, 0.0f), 1.0f);
    m.player_agent = r.player ? a.index : -1;
    update_movement(m, a, 0.1f, random);
    EXPECT_NEAR(a.position().y, r.y, 1e-5f) << r.water << r.player;
    EXPECT_EQ(a.position().z, 0.0f);
    EXPECT_EQ((a.movement_flags & agent_movement_on_ground) != 0, r.on_ground) << r.water << r.player;
    a.state = agent_state_dead;
  }
  m.water_level = -100.0f;
  m.player_agent = -1;
  services.ground = [](const vec3&) { return 0.0f; };

  // In the air: motion (1, 0, 0), gravity 0.98 in 0.1 s, damped by 0.99.
  agent& flier = spawn(agent_kind_human, vec3(0.0f, 0.0f, 5.0f));
  flier.movement_flags = 0;
  flier.motion = vec3(1.0f, 0.0f, 0.0f);
  update_movement(m, flier, 0.1f, random);
  EXPECT_NEAR(flier.motion.x, 0.99f, 1e-6f);
  EXPECT_NEAR(flier.motion.z, -0.9702f, 1e-5f);
  EXPECT_NEAR(flier.position().x, 0.099f, 1e-6f);
  EXPECT_NEAR(flier.position().z, 5.0f - 0.09702f, 1e-5f);

  // Landing at (12 + 0.98) x 0.99 = 12.8502: above a horse's 11, below a
  // man's 13. The horse's blow: 2 x 12.8502 x 1, doubled, on bone 9.
  agent& horse = spawn(agent_kind_horse, vec3(8.0f, 0.0f, 0.5f));
  horse.movement_flags = 0;
  horse.motion = vec3(0.0f, 0.0f, -12.0f);
  update_movement(m, horse, 0.1f, random);
  EXPECT_EQ(horse.position().z, 0.0f);
  ASSERT_EQ(horse.blow_pending, 1u);
  EXPECT_NEAR(horse.pending_blow.raw_damage, 51.4008f, 1e-3f);
  EXPECT_EQ(horse.pending_blow.bone, 9);
  EXPECT_EQ(horse.pending_blow.damage_type, 2);
  EXPECT_EQ(horse.pending_blow.flags, 0u);
  agent& man = spawn(agent_kind_human, vec3(-8.0f, 0.0f, 0.5f));
  man.movement_flags = 0;
  man.motion = vec3(0.0f, 0.0f, -12.0f);
  update_movement(m, man, 0.1f, random);
  EXPECT_EQ(man.position().z, 0.0f);
  EXPECT_EQ(man.blow_pending, 0u);

  // Velocity: half of 2 m/s after one 0.1 s step, three quarters after two.
  agent& walker = spawn(agent_kind_human, vec3(0.0f, -10.0f, 0.0f), 2.0f);
  update_movement(m, walker, 0.1f, random);
  EXPECT_NEAR(walker.velocity.y, 1.0f, 1e-5f);
  update_movement(m, walker, 0.1f, random);
  EXPECT_NEAR(walker.velocity.y, 1.5f, 1e-5f);
}

// A horse that lost its rider leaves the scene within 1 of its edge; the
// channels' progress curves, kinds 1, 2, 4 and 5, give 0 for any other.
TEST_F(Movement, ALooseHorseLeavesAtTheEdgeAndProgressFollowsItsCurve) {
  for (const float x : {19.5f, 18.9f}) {
    agent& horse = spawn(agent_kind_horse, vec3(x, 0.0f, 0.0f));
    horse.rider_died_state = horse_rider_carrying_dead;
    agent_post_frame(m, horse, 0.1f, random);
    EXPECT_EQ(horse.presence, x > 19.0f ? agent_presence_lying : agent_presence_active) << x;
    EXPECT_EQ(horse.label_refresh, x > 19.0f ? 1 : 0);
    horse.state = agent_state_dead;
  }
  anim_channel c;
  const float expect[7] = {0.0f, 0.25f, 0.3826834f, 0.0f, 0.0625f, 0.5f, 0.0f};
  for (int kind = 0; kind < 7; ++kind) {
    c.progress_curve = kind;
    EXPECT_NEAR(c.shape_progress(0.25f), expect[kind], 1e-6f) << kind;
  }
}

}  // namespace
}  // namespace hm
