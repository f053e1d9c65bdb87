/*
 * Takes pooled render-target materials for the shadow passes and gives each the shadow shader,
 * material flags and clamped texture addressing. A texture counts as valid only while its surface
 * word is non-zero.
 */
#include "render/shadow/shadow_targets.h"

#include "engine/core/ruv_string.h"
#include "engine/resource/material.h"
#include "engine/resource/records/texture_record.h"
#include "engine/resource/resource_manager.h"

namespace hm {

namespace gpu = platform::gpu;

bool target_is_valid(const texture* t) { return t && t->surface_word != 0; }

material* take_shadow_material(resource_manager& resources, std::int32_t width, std::int32_t height, gpu::format format,
                               std::int32_t value) {
  material* m = resources.get_render_target_material(width, height, format, value);
  if (!m) return nullptr;
  const ruv_string name("shadow_shader");
  m->shader_name = name;
  // The shader pointer is set only when a shader resource of that name exists; otherwise the
  // material keeps the pointer it already had.
  if (resources.find(shader_resource_type_id, name)) m->shader_ptr = resources.get_shader_or_default(name);
  m->flags = shadow_material_flags;
  if (m->textures[0]) m->textures[0]->flags = shadow_texture_flags;
  return m;
}

}  // namespace hm
