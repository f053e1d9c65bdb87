/*
 * Holds the per-step bookkeeping of character shadows. set_visibility turns visibility into the
 * two layer weights. submit_character_shadow calls the one submitter installed for the whole
 * program and counts the submission. end_shadow_step gives back a shadow texture that was not used
 * during a submitted step and resets the counts.
 */
#include "render/entity/character_shadow_caster.h"

#include "engine/core/ruv_string.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "render/entity/render_view.h"

namespace hm {

namespace {
character_shadow_submitter g_character_shadows = nullptr;
}

void set_character_shadow_submitter(character_shadow_submitter submit) { g_character_shadows = submit; }

character_shadow_caster::character_shadow_caster()
    : shadow_timer(clock_real_time), shadow_texture_timer(clock_real_time) {}

// The view is dropped before the render target is marked free in the pool.
character_shadow_caster::~character_shadow_caster() {
  own_view.reset();
  if (render_target) render_target->in_use = 0;
  render_target = nullptr;
}

// The bands are: above 0.5 detailed only; 0.15 to 0.5 a cross-fade (2.857143 ≈ 1/0.35, so v =
// 0.325 gives 0.5 and 0.5); 0.03 to 0.15 simple only; 0.015 to 0.03 simple fading in (66.66667 ≈
// 1/0.015, so v = 0.0225 gives 0.5); below that none.
void character_shadow_caster::set_visibility(float v) {
  visibility = v;
  if (v > 0.5f) {
    layer_weights[0] = 1.0f;
    layer_weights[1] = 0.0f;
  } else if (v > 0.15f) {
    const float w = (v - 0.15f) * 2.857143f;
    layer_weights[0] = w;
    layer_weights[1] = 1.0f - w;
  } else if (v > 0.03f) {
    layer_weights[0] = 0.0f;
    layer_weights[1] = 1.0f;
  } else if (v > 0.015f) {
    layer_weights[0] = 0.0f;
    layer_weights[1] = (v - 0.015f) * 66.66667f;
  } else {
    layer_weights[0] = 0.0f;
    layer_weights[1] = 0.0f;
  }
}

void character_shadow_caster::end_shadow_step(mesh* detailed_shadow) {
  // A texture is given back only in a step in which the entity was submitted without using it; a
  // step with no submission keeps it.
  if (render_target && submit_count != 0 && render_target_used == 0) {
    // The detailed shadow mesh lets go of the texture too: another entity
    // may take it from the pool and draw its own silhouette into it.
    if (detailed_shadow && detailed_shadow->mat == render_target)
      detailed_shadow->set_material(g_resource_manager.get_material(ruv_string("shadow_default")));
    render_target->in_use = 0;
    render_target = nullptr;
  }
  // Both counters restart every step, whether or not a texture was released.
  submit_count = 0;
  render_target_used = 0;
}

void submit_character_shadow(entity& e, character_shadow_caster& caster, mesh_render_view& view) {
  if (g_character_shadows) g_character_shadows(e, view);
  // Counted even when no submitter is installed.
  ++caster.submit_count;
}

}  // namespace hm
