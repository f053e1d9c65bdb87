#pragma once
// What an entity that throws a character shadow keeps from frame to frame: how
// visible it is, the strengths of its detailed and its simple shadow, the
// ground faces the shadow lies on, and the small texture its silhouette is
// drawn into. The world map's parties, missiles and the people and horses of
// a battle all carry it; the render passes draw the shadows from it.
#include <cstdint>
#include <memory>

#include "engine/core/math.h"
#include "engine/core/timer.h"

namespace hm {

class entity;
class material;
class mesh;
class mesh_render_view;
class render_view;

class character_shadow_caster {
 public:
  character_shadow_caster();
  ~character_shadow_caster();
  character_shadow_caster(const character_shadow_caster&) = delete;
  character_shadow_caster& operator=(const character_shadow_caster&) = delete;

  // visibility = v, and the two shadow layer weights by its band.
  void set_visibility(float v);

  // The end of a step: a shadow texture held through a step in which the
  // entity was drawn without its detailed shadow goes back to the pool (the
  // entity's detailed shadow mesh, when it has one, lets go of it too), and
  // the step's counts start again.
  void end_shadow_step(mesh* detailed_shadow);

  float visibility = 0.0f;
  float layer_weights[2] = {0.5f, 0.5f};
  std::int32_t render_target_used = 0;
  std::int32_t shadow_faces[64] = {};
  std::int32_t shadow_face_count = 0;
  vec3 shadow_position = vec3(-1e8f, 0.0f, 0.0f);
  // The light's frame when the receivers were gathered: the shadow meshes
  // place their texture in it until the next gathering.
  hm::frame shadow_frame = hm::frame::identity();
  // The detailed shadow's render target and the view that renders it.
  material* render_target = nullptr;
  std::unique_ptr<render_view> own_view;
  float fade = 1.0f;
  // The entity whose skeleton is drawn into this one's shadow texture too
  // (a horse's rider); -1 for none.
  std::int32_t linked_entity_id = -1;
  timer shadow_timer;
  timer shadow_texture_timer;
  // Submissions in the current step.
  std::int32_t submit_count = 0;
};

// Draws an entity's shadow silhouettes into a view after its meshes; the
// render passes, which own the shadow textures, hand it over. Null: no
// character shadows.
using character_shadow_submitter = void (*)(entity& e, mesh_render_view& view);
void set_character_shadow_submitter(character_shadow_submitter submit);

// The end of an entity's submission: its character shadows, then the count.
void submit_character_shadow(entity& e, character_shadow_caster& caster, mesh_render_view& view);

}  // namespace hm
