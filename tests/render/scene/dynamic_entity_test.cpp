#include "render/scene/dynamic_entity.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/composite_body.h"
#include "engine/collision/face.h"
#include "engine/collision/sphere.h"
#include "engine/resource/particle_system.h"
#include "render/scene/scene_world.h"
#include "render/scene/strategic_entity.h"
#include "support/body_parts.h"

namespace hm {
namespace {

std::unique_ptr<face> ground_quad(float half, float z = 0.0f) {
  return test::new_face({vec3(-half, -half, z), vec3(half, -half, z), vec3(half, half, z), vec3(-half, half, z)});
}

TEST(dynamic_entity_test, falls_freely_without_contacts) {
  dynamic_entity e;
  e.advance(0.1f);
  EXPECT_NEAR(e.velocity.z, -0.98f, 1e-5f);
  EXPECT_EQ(e.supported, 0);
  e.advance(0.1f);
  EXPECT_NEAR(e.velocity.z, -0.98f * 0.99f - 0.98f, 1e-5f);
  EXPECT_TRUE(e.is_mobile());
}

TEST(dynamic_entity_test, tumbling_ball_comes_to_rest_on_a_ground_face_and_an_impulse_wakes_it) {
  scene_world scene(vec3(-20, -20, 0), vec3(20, 20, 0), 3, 3, 0);
  scene.add_body(ground_quad(10.0f));
  auto* ball = static_cast<dynamic_entity*>(scene.create_entity(dynamic_entity_type));
  ball->body = std::make_unique<sphere>(vec3(0, 0, 0), 0.5f);
  ball->restitution = 0.3f;
  ball->frame.origin = vec3(1, 2, 1.5f);
  ball->velocity = vec3(0.5f, 0, 0);
  int steps = 0;
  while (!ball->at_rest && steps < 1000) {
    scene.update_entities(0.02f);
    ++steps;
  }
  ASSERT_TRUE(ball->at_rest) << "still moving after " << steps << " steps";
  EXPECT_NEAR(ball->frame.origin.z, 0.5f, 0.05f);
  EXPECT_GT(ball->frame.origin.x, 1.0f);
  const vec3 resting = ball->frame.origin;
  // At rest it is neither stepped nor re-entered in the cells.
  EXPECT_FALSE(ball->is_mobile());
  scene.update_entities(0.02f);
  EXPECT_EQ(ball->frame.origin.z, resting.z);
  ball->apply_impulse(ball->frame.origin, vec3(0, 0, 10));
  EXPECT_TRUE(ball->is_mobile());
  scene.update_entities(0.02f);
  EXPECT_GT(ball->frame.origin.z, resting.z);
}

// The support verdict for contacts with upward normals under gravity, the
// offsets given around the force line through the origin.
TEST(dynamic_entity_test, support_verdict_table) {
  const float c = std::cos(2.0943951f), s = std::sin(2.0943951f);
  struct {
    const char* name;
    std::vector<vec3> points;
    bool supported;
    vec3 torque;
  } cases[] = {
      {"three at 120 degrees", {vec3(1, 0, -0.5f), vec3(c, s, -0.5f), vec3(c, -s, -0.5f)}, true, vec3()},
      {"two opposite", {vec3(1, 0, -0.5f), vec3(-1, 0.05f, -0.5f)}, true, vec3()},
      {"one off the line", {vec3(1, 0, -0.5f)}, false, vec3(0, -49, 0)},
      {"one on the line", {vec3(0.0005f, 0, -0.5f), vec3(1, 0, -0.5f)}, true, vec3()},
      {"none", {}, false, vec3()},
  };
  for (const auto& k : cases) {
    dynamic_entity e;
    e.begin_step(0.1f);
    for (const vec3& p : k.points) e.contacts.push_back({p, vec3(0, 0, 1)});
    e.solve_contacts();
    SCOPED_TRACE(k.name);
    EXPECT_EQ(e.supported != 0, k.supported);
    EXPECT_NEAR(e.torque.x, k.torque.x, 1e-3f);
    EXPECT_NEAR(e.torque.y, k.torque.y, 1e-3f);
    EXPECT_NEAR(e.torque.z, k.torque.z, 1e-3f);
    // With any pressed contact the surfaces take the whole weight.
    EXPECT_NEAR(e.velocity.z, k.points.empty() ? -0.98f : 0.0f, 1e-4f);
  }
}

// A body moving away from a surface that gravity presses it into: the
// pressing force first brakes that motion, at most enough to stop it within
// the step, and only what is left of the force is borne by the surface or
// tips the body. Mass 5, step 0.1, gravity 49 down, one contact under the
// origin with an upward normal.
TEST(dynamic_entity_test, pressing_force_first_brakes_motion_away_from_the_surface) {
  struct {
    float rising;
    float after;    // 3: the whole 49 brakes (at most 150 would stop it): 3 - 49 x 0.1 / 5
    bool supported; // with force left, the contact on its line carries the body
  } cases[] = {{3.0f, 2.02f, false}, {0.5f, 0.0f, true}, {0.0f, 0.0f, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.rising);
    dynamic_entity e;
    e.begin_step(0.1f);
    e.velocity = vec3(0, 0, k.rising);
    e.contacts.push_back({vec3(0, 0, -1), vec3(0, 0, 1)});
    e.solve_contacts();
    EXPECT_NEAR(e.velocity.z, k.after, 1e-5f);
    EXPECT_EQ(e.supported != 0, k.supported);
    EXPECT_NEAR(e.torque.length(), 0.0f, 1e-6f);
  }
}

// The step turns the second and third axes by the spin and rebuilds the first
// from them: a spin of 1 about the up axis for 0.1 s adds (-0.1, 0, 0) to the
// second axis, a turn of atan(0.1) once the frame is made orthonormal again.
TEST(dynamic_entity_test, a_spinning_body_turns_its_frame_and_applies_its_correction) {
  dynamic_entity e;
  e.step_time = 0.1f;
  e.angular_velocity = vec3(0, 0, 1);
  e.velocity = vec3(1, 0, 0);
  e.position_correction = vec3(0, 0, 0.25f);
  e.integrate(0.1f);
  const float a = std::atan(0.1f);
  EXPECT_NEAR((e.frame.rot.f - vec3(-std::sin(a), std::cos(a), 0)).length(), 0.0f, 1e-5f);
  EXPECT_NEAR((e.frame.rot.s - vec3(std::cos(a), std::sin(a), 0)).length(), 0.0f, 1e-5f);
  EXPECT_NEAR((e.frame.rot.u - vec3(0, 0, 1)).length(), 0.0f, 1e-5f);
  EXPECT_NEAR((e.frame.origin - vec3(0.1f, 0, 0.25f)).length(), 0.0f, 1e-6f);
  EXPECT_EQ(e.position_correction.length(), 0.0f);
  // Without contacts it is not supported and so never rests.
  EXPECT_EQ(e.at_rest, 0);
}

TEST(dynamic_entity_test, deep_contacts_undo_half_their_depth) {
  for (float depth : {0.02f, 0.01f}) {
    dynamic_entity e;
    e.body = std::make_unique<sphere>(vec3(0, 0, 0), 0.5f);
    e.frame.origin = vec3(0, 0, 0.5f - depth);
    e.body->transform_to_frame(e.frame);
    auto ground = ground_quad(5.0f);
    ASSERT_TRUE(e.collide_with_part(*ground));
    EXPECT_NEAR(e.position_correction.z, depth > 0.01f ? depth * 0.5f : 0.0f, 1e-5f) << depth;
    const float before = e.frame.origin.z;
    e.step_time = 0.0f;
    e.integrate(0.0f);
    EXPECT_NEAR(e.frame.origin.z - before, depth > 0.01f ? depth * 0.5f : 0.0f, 1e-5f);
  }
}

TEST(dynamic_entity_test, head_on_collision_exchanges_no_sideways_impulse) {
  dynamic_entity a, b;
  a.body = std::make_unique<sphere>(vec3(0, 0, 0), 0.5f);
  b.body = std::make_unique<sphere>(vec3(0, 0, 0), 0.5f);
  b.frame.origin = vec3(0.99f, 0, 0);
  a.velocity = vec3(1, 0, 0);
  b.velocity = vec3(-1, 0, 0);
  a.body->transform_to_frame(a.frame);
  b.body->transform_to_frame(b.frame);
  ASSERT_TRUE(a.collide_with_entity(b));
  EXPECT_LT(a.velocity.x, 0.0f);
  EXPECT_GT(b.velocity.x, 0.0f);
  EXPECT_EQ(a.velocity.y, 0.0f);
  EXPECT_EQ(b.velocity.y, 0.0f);
  EXPECT_EQ(a.velocity.z, 0.0f);
}

TEST(dynamic_entity_test, two_balls_in_a_scene_collide_once_per_pair) {
  scene_world scene(vec3(-20, -20, 0), vec3(20, 20, 0), 2, 2, 0);
  dynamic_entity* balls[2];
  for (int i = 0; i < 2; ++i) {
    balls[i] = static_cast<dynamic_entity*>(scene.create_entity(dynamic_entity_type));
    balls[i]->body = std::make_unique<sphere>(vec3(0, 0, 0), 0.5f);
    balls[i]->frame.origin = vec3(i * 0.95f, 0, 5);
  }
  scene.update_entities(0.0f);  // enter the cells
  balls[0]->velocity = vec3(1, 0, 0);
  balls[1]->velocity = vec3(-1, 0, 0);
  scene.update_entities(0.001f);
  // One exchange with restitution 0.9: speeds swap to about 0.9 apart.
  EXPECT_NEAR(balls[0]->velocity.x, -0.9f, 0.02f);
  EXPECT_NEAR(balls[1]->velocity.x, 0.9f, 0.02f);
}

// A ball of radius 0.5 (mass 5) and a low crate ten times as heavy (a foot,
// a sphere of radius 0.1 at its origin, under a square top face 1 wide at
// z = 0.1, facing up), both resting on a ground face at z = 0 apart from each
// other, stepped by the scene; then the ball is put over the crate. The
// crate's top faces up wherever the ball meets it, so the ball stays where it
// lands. `ball_first` says which is made first (the smaller id).
struct ball_and_crate {
  static constexpr float radius = 0.5f;
  static constexpr float crate_top = 0.1f;
  static constexpr float crate_mass = 50.0f;
  scene_world scene{vec3(-20, -20, 0), vec3(20, 20, 0), 3, 3, 0};
  dynamic_entity* ball = nullptr;
  dynamic_entity* crate = nullptr;

  explicit ball_and_crate(bool ball_first, std::unique_ptr<dynamic_entity> ball_kind = nullptr,
                          std::unique_ptr<dynamic_entity> crate_kind = nullptr) {
    scene.add_body(ground_quad(10.0f));
    const auto make = [this](std::unique_ptr<dynamic_entity> kind) {
      entity* e = kind ? scene.adopt_entity(std::move(kind)) : scene.create_entity(dynamic_entity_type);
      return static_cast<dynamic_entity*>(e);
    };
    if (ball_first) {
      ball = make(std::move(ball_kind));
      crate = make(std::move(crate_kind));
    } else {
      crate = make(std::move(crate_kind));
      ball = make(std::move(ball_kind));
    }
    ball->body = std::make_unique<sphere>(vec3(0, 0, 0), radius);
    auto box = std::make_unique<composite_body>();
    test::add_body_part(*box, std::make_unique<sphere>(vec3(0, 0, 0), 0.1f));
    test::add_body_part(*box, ground_quad(0.5f, crate_top));
    crate->body = std::move(box);
    crate->mass = crate_mass;
    crate->inertia = 10.0f * crate->inertia;
    ball->frame.origin = vec3(4, 0, radius);
    crate->frame.origin = vec3(0, 0, 0.1f);
  }
  bool settle() {
    for (int i = 0; i < 100 && (ball->is_mobile() || crate->is_mobile()); ++i) scene.update_entities(0.01f);
    return !ball->is_mobile() && !crate->is_mobile();
  }
  // The ball's lowest point less the crate's top.
  float gap() const { return (ball->frame.origin.z - radius) - (crate->frame.origin.z + crate_top); }
  // The ball put over the middle of the crate, its lowest point `height`
  // over the top, from rest.
  void hold_ball_over_crate(float height) {
    frame f = frame::identity();
    f.origin = crate->frame.origin + vec3(0, 0, crate_top + radius + height);
    ball->move_to(f);
  }
};

// The ball let go 1 m over the resting crate meets its top at
// v = sqrt(2 g 1) = 4.43 m/s at most (damping only slows it). The blow
// gives the crate at most (1 + 0.9) v 5 / (5 + 50) = 0.77 m/s, which the
// ground throws back up at the ball. With steps of 0.01 s the ball moves at
// most 0.0443 and the crate 0.0077 in the step before their contact is seen,
// so the ball's lowest point never goes more than 0.052 under the top.
// Whichever of the two is older, it stops on the crate rather than passing
// through, and bounces to its end on the top (1 wide).
TEST(dynamic_entity_test, a_ball_dropped_onto_a_resting_crate_stops_on_it) {
  for (bool ball_first : {true, false}) {
    SCOPED_TRACE(ball_first ? "the ball is the older" : "the ball is the newer");
    ball_and_crate b(ball_first);
    ASSERT_TRUE(b.settle());
    b.hold_ball_over_crate(1.0f);
    float deepest = 0.0f;
    for (int i = 0; i < 300; ++i) {
      b.scene.update_entities(0.01f);
      deepest = std::min(deepest, b.gap());
    }
    EXPECT_GE(deepest, -0.052f);
    EXPECT_LT(deepest, 0.0f) << "the two never met";
    EXPECT_LE(std::fabs(b.ball->frame.origin.x - b.crate->frame.origin.x), 0.5f);
    EXPECT_LE(std::fabs(b.ball->frame.origin.y - b.crate->frame.origin.y), 0.5f);
  }
}

// A ball at rest on the ground, put 3 m up elsewhere, falls freely from
// there: its first step meets nothing (it left the ground behind), so it
// gains (0, 0, -9.8 dt), turns not at all and is not supported.
TEST(dynamic_entity_test, a_resting_ball_moved_into_the_air_falls_freely_from_there) {
  ball_and_crate b(true);
  ASSERT_TRUE(b.settle());
  frame f = frame::identity();
  f.origin = vec3(5, 5, 3);
  b.ball->move_to(f);
  b.scene.update_entities(0.1f);
  EXPECT_NEAR(b.ball->velocity.z, -0.98f, 1e-5f);
  EXPECT_EQ(b.ball->angular_velocity.length(), 0.0f);
  EXPECT_EQ(b.ball->supported, 0);
  EXPECT_NEAR(b.ball->frame.origin.z, 3.0f - 0.098f, 1e-5f);
  EXPECT_EQ(b.ball->frame.origin.x, 5.0f);
}

// The ball laid on the resting crate, just touching, lies only on the crate.
// Half of a penetration deeper than 0.01 is pushed back out at the end of
// each step, so the penetration never passes 0.01 by more than one step's
// fall, 9.8 dt^2 = 0.0027 with dt = 1/60: its lowest point stays within 0.013
// of the top for as long as it lies there (ten seconds here). The crate's top
// carries it as the ground would: the contact under its middle lies on the
// line of its weight, so it is supported, and with its speeds below 0.2 it
// comes to rest in its first steps (a step of 1/60 s of fall is 0.16 m/s,
// which the top's bounce and braking take away). From then on neither is
// stepped: the crate, which the ball's weight would wake, stays at rest.
TEST(dynamic_entity_test, a_ball_lying_on_a_crate_keeps_its_height_and_both_come_to_rest) {
  for (bool ball_first : {true, false}) {
    SCOPED_TRACE(ball_first ? "the ball is the older" : "the ball is the newer");
    ball_and_crate b(ball_first);
    ASSERT_TRUE(b.settle());
    b.hold_ball_over_crate(0.0f);
    const float dt = 1.0f / 60.0f;
    float deepest = 0.0f, highest = 0.0f;
    int both_resting = -1;
    int crate_woken = 0;
    for (int i = 0; i < 600; ++i) {
      b.scene.update_entities(dt);
      deepest = std::min(deepest, b.gap());
      highest = std::max(highest, b.gap());
      if (both_resting < 0 && !b.ball->is_mobile() && !b.crate->is_mobile())
        both_resting = i;
      else if (both_resting >= 0 && b.crate->is_mobile())
        ++crate_woken;
    }
    EXPECT_GE(deepest, -0.013f);
    // It lies there rather than being thrown off: it rises no higher than
    // its small bounces take it.
    EXPECT_LT(highest, 0.01f);
    EXPECT_NEAR(b.crate->frame.origin.z, 0.1f, 0.013f);
    ASSERT_GE(both_resting, 0) << "the ball never came to rest";
    EXPECT_LT(both_resting, 10);
    EXPECT_EQ(crate_woken, 0);
    EXPECT_FALSE(b.ball->is_mobile());
  }
}

// A crate standing on four feet (spheres of radius 0.1 at its corners) sunk
// 0.04 into the ground: each foot reports the same penetration, and the push
// undoes half of it once, 0.02, not once a foot (0.08, twice the depth).
// Against another crate the same: the four feet sunk into a resting one.
TEST(dynamic_entity_test, a_body_on_four_feet_is_pushed_out_by_half_its_depth_once) {
  const auto four_feet = [] {
    auto feet = std::make_unique<composite_body>();
    for (float x : {-0.5f, 0.5f})
      for (float y : {-0.5f, 0.5f}) test::add_body_part(*feet, std::make_unique<sphere>(vec3(x, y, 0), 0.1f));
    return feet;
  };
  const float depth = 0.04f;
  dynamic_entity crate;
  crate.body = four_feet();
  crate.frame.origin = vec3(0, 0, 0.1f - depth);
  crate.body->transform_to_frame(crate.frame);
  auto ground = ground_quad(5.0f);
  ASSERT_TRUE(crate.collide_with_part(*ground));
  EXPECT_EQ(crate.contacts.size(), 4u);
  EXPECT_NEAR(crate.position_correction.z, 0.5f * depth, 1e-5f);
  EXPECT_NEAR(crate.position_correction.x, 0.0f, 1e-6f);

  dynamic_entity upper;
  upper.body = four_feet();
  upper.frame.origin = vec3(0, 0, 0.1f - depth);
  upper.body->transform_to_frame(upper.frame);
  dynamic_entity lower;
  auto top = std::make_unique<composite_body>();
  test::add_body_part(*top, ground_quad(2.0f));
  lower.body = std::move(top);
  lower.at_rest = 1;
  lower.body->transform_to_frame(lower.frame);
  ASSERT_TRUE(upper.collide_with_entity(lower));
  EXPECT_NEAR(upper.position_correction.z, 0.5f * depth, 1e-5f);
}

// A body that logs every pair it handles, with the scene's step.
struct pair_log {
  struct handled {
    std::int32_t step;
    std::int32_t by, with;
  };
  std::vector<handled> entries;
  // How many times the pair of these ids was handled in that step.
  int times(std::int32_t step, std::int32_t a, std::int32_t b) const {
    int n = 0;
    for (const handled& h : entries)
      if (h.step == step && ((h.by == a && h.with == b) || (h.by == b && h.with == a))) ++n;
    return n;
  }
};
class logged_body : public dynamic_entity {
 public:
  explicit logged_body(pair_log& log) : log_(log) {}
  bool collide_with_entity(collision_entity& other) override {
    log_.entries.push_back({owner->step_count, id, other.id});
    return dynamic_entity::collide_with_entity(other);
  }

 private:
  pair_log& log_;
};

// A moving ball that strikes the resting crate wakes it; waking during the
// step, the crate steps after the ball when it is the newer, and must not
// handle the pair again (a second exchange in one step takes the sliding
// twice and doubles the push out of the other). The pair is first handled
// in the step of the blow, while the crate rested, and every step handles it
// at most once.
TEST(dynamic_entity_test, a_pair_is_handled_once_a_step_when_a_struck_body_wakes) {
  for (bool ball_first : {true, false}) {
    SCOPED_TRACE(ball_first ? "the ball is the older" : "the ball is the newer");
    pair_log log;
    ball_and_crate b(ball_first, std::make_unique<logged_body>(log), std::make_unique<logged_body>(log));
    ASSERT_TRUE(b.settle());
    // Falling with some sideways speed, so the blow slides as well.
    b.hold_ball_over_crate(0.2f);
    b.ball->velocity = vec3(1.0f, 0, 0);
    bool met = false;
    for (int i = 0; i < 100; ++i) {
      const bool crate_rested = !b.crate->is_mobile();
      b.scene.update_entities(0.01f);
      const int handled = log.times(b.scene.step_count, b.ball->id, b.crate->id);
      EXPECT_LE(handled, 1) << "step " << i;
      if (!met && handled > 0) {
        met = true;
        EXPECT_TRUE(crate_rested) << "step " << i;
      }
    }
    EXPECT_TRUE(met) << "the pair was never handled";
  }
}

TEST(strategic_entity_test, visibility_bands) {
  struct {
    float v, detailed, simple;
  } cases[] = {{0.6f, 1, 0}, {0.5f, 0.35f * 2.857143f, 1 - 0.35f * 2.857143f}, {0.1f, 0, 1}, {0.02f, 0, 0.33333f},
               {0.015f, 0, 0}, {0.0f, 0, 0}};
  for (const auto& k : cases) {
    strategic_entity e;
    e.set_visibility(k.v);
    EXPECT_NEAR(e.layer_weights[0], k.detailed, 1e-4f) << k.v;
    EXPECT_NEAR(e.layer_weights[1], k.simple, 1e-4f) << k.v;
  }
}

TEST(strategic_entity_test, particle_systems_found_by_last_match_and_widen_the_radius) {
  strategic_entity e;
  for (int id : {4, 7, 4}) {
    auto p = std::make_unique<particle_system_instance>();
    p->psys_index = id;
    p->gravity_strength = 0.0f;
    p->life = 1000.0f;
    particle one;
    one.position = vec3(static_cast<float>(id), 0, 0);  // the radius follows the farthest particle
    p->particles.push_back(one);
    e.add_particle_system(std::move(p));
  }
  EXPECT_EQ(e.find_particle_system(4), 2);
  EXPECT_EQ(e.find_particle_system(7), 1);
  EXPECT_EQ(e.find_particle_system(5), -1);
  e.bounding_radius = 2.0f;
  e.advance(0.0f);
  EXPECT_EQ(e.get_bounding_radius(), 7.0f);
  e.clear_particle_systems();
  EXPECT_TRUE(e.particle_instances.empty());
}

TEST(strategic_entity_test, attached_bodies_follow_the_entity_through_the_cells) {
  scene_world scene(vec3(0, 0, 0), vec3(60, 60, 0), 3, 3, 0);
  auto* e = static_cast<strategic_entity*>(scene.create_entity(strategic_entity_type));
  body_part* b = e->attach_body(std::make_unique<sphere>(vec3(0, 0, 0), 1.0f));
  EXPECT_EQ(b->owner_id, e->id);
  frame f = frame::identity();
  f.origin = vec3(35, 35, 0);
  e->move_to(f);
  scene.update_entities(0.1f);
  EXPECT_EQ(b->cell_min_x, 4);
  EXPECT_EQ(b->cell_max_x, 4);
  EXPECT_EQ(scene.cell_at(4, 4).bodies.size(), 1u);
  EXPECT_TRUE(scene.cell_at(1, 1).bodies.empty());
}

}  // namespace
}  // namespace hm
