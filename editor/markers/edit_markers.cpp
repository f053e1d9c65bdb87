/*
 * Builds, places and hides the editor's three marker entities: the hover outline, the selection
 * outline and the add-object preview, each fetched by its owner through edit_marker. The two
 * outlines keep the instance they were last built for in hover_built_ and selection_built_. Later
 * calls rebuild the mesh only when that instance changes, when the entity has no mesh, or when
 * asked to, and otherwise just move the entity and set its visible byte. The preview's mesh is
 * made by build_preview, and place_preview only moves and scales it. hide resets both cached
 * instances to -1, so the next show rebuilds.
 */
#include "editor/markers/edit_markers.h"

#include <algorithm>
#include <memory>

#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "mission/props/prop_entity.h"
#include "mission/records/mission.h"
#include "mission/records/scene_prop_instance.h"
#include "screens/mission/edit_mode_entities.h"
#include "render/entity/entity.h"

namespace hm {

namespace {

// The fallback box is one unit wide and deep and one unit tall, standing on the origin rather than
// centred on it.
constexpr float default_half_size = 0.5f;

// The box lo..hi of a frame's local space seen from another frame: the
// smallest box there that holds its corners.
void box_in_frame(const frame& from, const frame& to, const vec3& lo, const vec3& hi, vec3& out_lo, vec3& out_hi) {
  // Starting at ±1e8 lets the first corner replace both bounds; corners beyond that range would be
  // clipped.
  out_lo = vec3(1e8f, 1e8f, 1e8f);
  out_hi = vec3(-1e8f, -1e8f, -1e8f);
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks lo or hi on one axis; for example, i = 5 (binary 101) gives (hi.x, lo.y,
    // hi.z).
    const vec3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    // The corner goes to world space and then into the target frame, so a rotated box yields a
    // larger axis-aligned box there.
    const vec3 p = to.transform_point_to_local(from.transform_point_to_global(corner));
    out_lo = vec3(std::min(out_lo.x, p.x), std::min(out_lo.y, p.y), std::min(out_lo.z, p.z));
    out_hi = vec3(std::max(out_hi.x, p.x), std::max(out_hi.y, p.y), std::max(out_hi.z, p.z));
  }
}

}  // namespace

void instance_outline_box(const scene_prop_instance& p, vec3& lo, vec3& hi) {
  const entity* e = p.entity;
  // Bounds whose min.x is above max.x count as empty, and the instance falls back to the default
  // box.
  if (e && !e->meshes.empty() && e->bounds.min.x <= e->bounds.max.x) {
    lo = e->bounds.min;
    hi = e->bounds.max;
  } else {
    lo = vec3(-default_half_size, -default_half_size, 0.0f);
    hi = vec3(default_half_size, default_half_size, 2.0f * default_half_size);
  }
  // Re-sorting after scaling keeps lo below hi under negative scale: lo.x = -1, hi.x = 2 and
  // scale.x = -1 give -2..1.
  const vec3 a(lo.x * p.scale.x, lo.y * p.scale.y, lo.z * p.scale.z);
  const vec3 b(hi.x * p.scale.x, hi.y * p.scale.y, hi.z * p.scale.z);
  lo = vec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
  hi = vec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

void edit_markers::show_hover(mission& m, std::int32_t instance, bool shown) {
  entity* e = edit_marker(m, hover_marker_owner);
  if (!e) return;
  const scene_prop_instance* p = m.get_scene_prop_instance(instance);
  if (!p || !shown) {
    e->visible = 0;
    return;
  }
  if (instance != hover_built_ || e->meshes.empty()) {
    e->clear_meshes();
    vec3 lo, hi;
    instance_outline_box(*p, lo, hi);
    auto outline = new_marker_mesh();
    add_box_outline(*outline, lo, hi, hover_outline_colour);
    e->add_mesh(std::move(outline));
    e->compute_local_bounds();
    hover_built_ = instance;
  }
  // Moving on every call lets the outline follow a moving instance without rebuilding it.
  e->move_to(p->current_frame);
  e->visible = 1;
}

void edit_markers::show_selection(mission& m, const edit_mode_state& s, bool rebuild, bool shown) {
  entity* e = edit_marker(m, selection_marker_owner);
  if (!e) return;
  const scene_prop_instance* primary = m.get_scene_prop_instance(s.selected_instance);
  if (!primary || !shown) {
    e->visible = 0;
    return;
  }
  // Comparing only the primary would miss changes to the selection's members or their scale, which
  // is why the caller passes rebuild.
  if (rebuild || selection_built_ != s.selected_instance || e->meshes.empty()) {
    e->clear_meshes();
    auto outline = new_marker_mesh();
    const vec3 push(selection_outline_push, selection_outline_push, selection_outline_push);
    vec3 lo, hi;
    instance_outline_box(*primary, lo, hi);
    add_box_outline(*outline, lo - push, hi + push, primary_outline_colour);
    // The whole outline is placed at the primary's frame, so each other member's box is
    // re-expressed in that frame; selection indices with no instance are skipped.
    for (std::uint32_t index : s.selection) {
      if (static_cast<std::int32_t>(index) == s.selected_instance) continue;
      const scene_prop_instance* other = m.get_scene_prop_instance(static_cast<int>(index));
      if (!other) continue;
      vec3 own_lo, own_hi, rel_lo, rel_hi;
      instance_outline_box(*other, own_lo, own_hi);
      box_in_frame(other->current_frame, primary->current_frame, own_lo, own_hi, rel_lo, rel_hi);
      add_box_outline(*outline, rel_lo - push, rel_hi + push, selection_outline_colour);
    }
    e->add_mesh(std::move(outline));
    e->compute_local_bounds();
    selection_built_ = s.selected_instance;
  }
  e->move_to(primary->current_frame);
  e->visible = 1;
}

void edit_markers::build_preview(mission& m, std::int32_t object_class, std::int32_t kind, std::int32_t variation) {
  entity* e = edit_marker(m, preview_marker_owner);
  if (!e) return;
  // Clearing and hiding come before the range check, so a negative class or kind leaves the
  // preview empty, and place_preview then keeps it hidden.
  e->clear_meshes();
  e->visible = 0;
  if (object_class < 0 || kind < 0) return;
  scene_prop_instance record;
  init_scene_object_record(record, object_class, object_class == prop_kind_entry ? -1 : kind, variation,
                           frame::identity());
  const prop_entity_names names = prop_entity_names_for(record, true);
  if (!names.mesh.empty()) {
    if (const mesh* source = g_resource_manager.find_mesh(names.mesh)) e->add_mesh(source->create_copy());
  }
  if (e->meshes.empty()) {
    // A kind without a mesh of its own still shows where it would stand.
    auto box = new_marker_mesh();
    add_box_outline(*box, vec3(-0.25f, -0.25f, 0.0f), vec3(0.25f, 0.25f, 0.5f), hover_outline_colour);
    e->add_mesh(std::move(box));
  }
  e->compute_local_bounds();
}

void edit_markers::place_preview(mission& m, const frame& at, const vec3& scale, bool shown) {
  entity* e = edit_marker(m, preview_marker_owner);
  if (!e) return;
  e->visible = shown && !e->meshes.empty() ? 1 : 0;
  if (!e->visible) return;
  e->move_to_with_scale(at, scale);
  wind_meshes_for_scale(*e, scale);
}

void edit_markers::hide(mission& m) {
  hide_edit_markers(m);
  // With both caches at -1, the next show_hover or show_selection builds its outline anew.
  hover_built_ = selection_built_ = -1;
}

}  // namespace hm
