#pragma once
// A tumbling rigid body: gravity pulls it, it collides with the body parts of
// its scene's grid and with other collision entities, and it comes to rest when
// it slows down while its contacts carry it. Any impulse wakes it again.
#include <cstdint>
#include <vector>

#include "render/entity/entity.h"

namespace hm {

class body_part;

class dynamic_entity : public collision_entity {
 public:
  // Collision-filter bits of the parts a dynamic entity ignores.
  static constexpr std::uint32_t part_exclusion_mask = 0x8106;

  int get_type_id() const override { return dynamic_entity_type; }
  const char* get_type_name() const override { return "dynamic_entity"; }
  // Unless at rest: begin_step, collide, integrate; then the world box from
  // the placed body.
  void advance(float time) override;
  bool is_mobile() const override { return !at_rest; }
  // Put somewhere new, the body starts from rest there and falls again: a
  // body left at rest would hang where it was put, and the scene, which only
  // re-files moving entities, would keep it in the cells of its old place.
  void move_to(const hm::frame& f) override;
  bool may_be_mobile() const override { return true; }
  vec3 get_velocity_at(const vec3& point) const override;
  // Wakes the entity and changes its velocities.
  void apply_impulse(const vec3& point, const vec3& impulse) override;
  float get_inverse_mass_along(const vec3& point, const vec3& direction) const override;

  virtual void begin_step(float time);
  // Contacts with the parts and the collision entities of the scene's cells.
  virtual void collide();
  virtual void integrate(float time);
  virtual void solve_contacts();
  virtual void add_torque(const vec3& t) { torque += t; }
  virtual void add_torque_at(const vec3& point, const vec3& force);
  // Impulses with another collision entity, the push that undoes half of
  // any penetration deeper than 0.01, shared with the other body when it is a
  // moving one of this kind, and the contacts on which each of the two rests
  // (the other's only while it moves).
  virtual bool collide_with_entity(collision_entity& other);
  virtual bool collide_with_part(const body_part& part);
  // Whether this body's collide handles its pair with the other entity (of
  // the given type id) in the current step. Of two of this kind, the one that
  // moves takes the pair, the greater id when both do; a body that wakes
  // during a step leaves alone the pairs handled while it rested.
  bool takes_pair_with(const entity& other, int other_type) const;
  // Whether this body handled its pair with the entity of that id in its
  // scene's current step.
  bool took_pair_with(std::int32_t other_id) const;

  float mass = 5.0f;
  float inertia = 2.0f;
  float step_time = 0.0f;
  vec3 force;
  vec3 torque;
  vec3 velocity;
  vec3 angular_velocity;
  float linear_damping = 0.1f;
  float angular_damping = 0.8f;
  vec3 position_correction;
  std::uint8_t supported = 1;
  std::uint8_t at_rest = 0;
  // The ids of the bodies whose pair this one handled in the scene's step
  // numbered pairs_step (the scene's step_count).
  std::int32_t pairs_step = 0;
  std::vector<std::int32_t> pairs_taken;

 private:
  // The body placed at the frame, and the world box from it.
  void place_body();
  // Adds the push to this body's position correction, or shares it with the
  // other body by their inverse masses when that is a moving dynamic entity.
  void share_position_correction(collision_entity& other, const vec3& push);
};

}  // namespace hm
