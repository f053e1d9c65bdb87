/*
 * scene_prop::read takes one prop kind in file order. It resolves the mesh and body names to
 * resources and grows the prop's box from their bounds. It then loads simple triggers and moves
 * them onto the mission clock. load_scene_props reads the header's version first and hands it to
 * every record's read. find_scene_prop_kind searches the global table linearly.
 */
#include "module/records/scene_prop.h"

#include "engine/collision/body_part.h"
#include "engine/core/stream.h"
#include "engine/core/timer.h"
#include "engine/resource/records/body.h"
#include "engine/resource/mesh.h"
#include "module/base/module_text.h"
#include "module/base/named_resources.h"
#include "module/records/trigger_loaders.h"

namespace hm {

std::vector<scene_prop> g_scene_prop_kinds;

namespace {

// Widens the box component by component. For example, a mesh box (-1,0,-2)..(1,3,2) and then a
// body box (-2,0,0)..(0,4,0) give (-2,0,-2)..(1,4,2).
void grow(scene_prop& prop, const vec3& low, const vec3& high) {
  vec3_min(prop.box_min, prop.box_min, low);
  vec3_max(prop.box_max, prop.box_max, high);
}

}  // namespace

void scene_prop::read(text_reader& reader, std::int32_t version) {
  (void)version;
  reader.read_string(id);
  reader.read_int(flags);
  reader.read_quantity(hit_points);
  reader.read_string(mesh_name);
  // The pointer is cleared first, so a skipped name leaves null even on a reused record.
  prop_mesh = nullptr;
  // A name of one character, or "none", means the prop has no mesh.
  if (mesh_name.length() > 1 && !mesh_name.equals_cstr("none")) {
    prop_mesh = named_mesh(mesh_name, reader);
    // An empty mesh box is skipped so it cannot pull the bounds.
    if (!prop_mesh->bbox.is_empty()) grow(*this, prop_mesh->bbox.min, prop_mesh->bbox.max);
  }
  reader.read_string(body_name);
  collision_body = nullptr;
  if (body_name.length() > 1) {
    collision_body = named_body(body_name, reader);
    // A body without a part adds no bounds.
    if (collision_body->part)
      grow(*this, collision_body->part->get_bounding_min(), collision_body->part->get_bounding_max());
  }
  load_simple_triggers(triggers, reader, joined_name("Mission object ", id));
  set_simple_trigger_clock(triggers, clock_mission);
}

void load_scene_props(std::vector<scene_prop>& table, text_reader& reader) {
  const std::int32_t version = read_module_header(reader);
  load_record_table(reader, table, "scene props", [version](scene_prop& p, text_reader& r) { p.read(r, version); });
}

// Returns the first match, so for duplicate ids the earlier kind wins.
int find_scene_prop_kind(const ruv_string& id) {
  for (std::size_t i = 0; i < g_scene_prop_kinds.size(); ++i)
    if (g_scene_prop_kinds[i].id.equals(id)) return static_cast<int>(i);
  return -1;
}

}  // namespace hm
