/*
 * Looks up UI materials and meshes by name, using the layer's own resource manager when one is set
 * and the global one otherwise; the mesh copy is built on the plain lookup.
 */
#include "widgets/widget/widget_layer.h"

#include "engine/core/ruv_string.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"

namespace hm {

material* widget_layer::ui_material(const char* name) const {
  resource_manager& r = resources ? *resources : g_resource_manager;
  return r.get_material(ruv_string(name));
}

const mesh* widget_layer::resource_mesh(const char* name) const {
  resource_manager& r = resources ? *resources : g_resource_manager;
  return r.find_mesh(ruv_string(name));
}

std::unique_ptr<mesh> widget_layer::resource_mesh_copy(const char* name) const {
  const mesh* m = resource_mesh(name);
  // A missing mesh gives an empty pointer, not a copy.
  return m ? m->create_copy() : nullptr;
}

}  // namespace hm
