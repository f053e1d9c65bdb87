#pragma once
// The entity kind of flying missiles and of the world map's parties and sun
// flare: it carries particle systems, an optional skeleton, collision bodies
// that follow it, and two layer weights that fade its detailed and its simple
// character shadow in and out with distance.
#include <memory>
#include <vector>

#include "render/entity/entity.h"

namespace hm {

class particle_system_instance;
class skeleton_instance;

class strategic_entity : public entity, public character_shadow_caster {
 public:
  strategic_entity();
  ~strategic_entity() override;

  int get_type_id() const override { return strategic_entity_type; }
  const char* get_type_name() const override { return "strategic_entity"; }
  float get_bounding_radius() const override { return radius; }
  void advance(float time) override;
  // While visible: the skeleton's meshes, the base submission, the character
  // shadows and the particle systems; counts the submission.
  void submit_meshes(mesh_render_view& view, reflection_info& reflection) override;
  bool is_mobile() const override { return true; }
  bool may_be_mobile() const override { return true; }
  character_shadow_caster* shadow_caster() override { return this; }
  skeleton_instance* posed_skeleton() const override { return animated_skeleton.get(); }

  // Writes the visibility mask into every mesh the entity draws.
  virtual void set_mesh_visibility_mask(std::uint32_t mask);
  virtual void add_particle_system(std::unique_ptr<particle_system_instance> instance);
  virtual void clear_particle_systems();
  // Index of the last particle system with that id, or -1.
  virtual int find_particle_system(int id) const;
  // The body follows the entity from now on; the owner scene keeps it in its
  // grid (the entity must be in a scene).
  virtual body_part* attach_body(std::unique_ptr<body_part> body);

  std::unique_ptr<skeleton_instance> animated_skeleton;
  std::vector<std::unique_ptr<particle_system_instance>> particle_instances;
  float radius = 0.0f;
};

}  // namespace hm
