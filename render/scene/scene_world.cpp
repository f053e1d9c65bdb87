/*
 * Keeps a scene's entities, collision parts, ground and AI mesh in a 2D grid of cells and answers
 * box, segment and visibility queries through that grid. Entities hang in cells through pooled
 * links that are chained both per cell and per entity, while collision parts sit in per-cell
 * vectors sorted by the order in which they first entered this scene. update_entities moves newly
 * adopted entities into the active list, steps them, relinks those that moved, steps the particle
 * pool and only then removes the entities queued for removal. On each axis the two outer cells are
 * unbounded and the count-2 inner cells of cell_size lie between the bounds; create_scene_world
 * sizes this grid from a body's bounds or the setup's bounds.
 */
#include "render/scene/scene_world.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/collision/body_collision.h"
#include "engine/collision/body_part.h"
#include "engine/collision/capsule.h"
#include "engine/collision/composite_body.h"
#include "engine/collision/face.h"
#include "engine/core/log.h"
#include "engine/core/memory/prefetch.h"
#include "engine/core/timer.h"
#include "engine/resource/records/body.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/particle_system.h"
#include "render/entity/camera.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/light.h"
#include "render/scene/ai_mesh.h"

namespace hm {

// --- link pool ---------------------------------------------------------------------------------

scene_cell_link* scene_link_pool::take() {
  // An empty free list gets a fresh chunk of chunk_size links chained through next_in_cell;
  // chunks_ keeps owning the chunks, so links are never freed one at a time here.
  if (!free_) {
    chunks_.push_back(std::make_unique<scene_cell_link[]>(chunk_size));
    scene_cell_link* chunk = chunks_.back().get();
    for (int i = 0; i < chunk_size; ++i) chunk[i].next_in_cell = i + 1 < chunk_size ? &chunk[i + 1] : nullptr;
    free_ = chunk;
  }
  // Pops the head and hands it out reset, so no stale neighbour or owner reaches the caller.
  scene_cell_link* link = free_;
  free_ = link->next_in_cell;
  *link = scene_cell_link{};
  return link;
}

// Resets the link and pushes it onto the free list; the free list reuses next_in_cell as its
// chain, so the link must already be out of its cell.
void scene_link_pool::give_back(scene_cell_link* link) {
  *link = scene_cell_link{};
  link->next_in_cell = free_;
  free_ = link;
}

// Rebuilds the free list from every link in every chunk, for when all cells have dropped their
// links at once; any link still in use would be handed out again.
void scene_link_pool::relink() {
  free_ = nullptr;
  for (auto& chunk : chunks_) {
    for (int i = 0; i < chunk_size; ++i) {
      chunk[i] = scene_cell_link{};
      chunk[i].next_in_cell = free_;
      free_ = &chunk[i];
    }
  }
}

// --- construction and grid ---------------------------------------------------------------------

scene_world::scene_world(const vec3& first_corner, const vec3& second_corner, int shift_x, int shift_y,
                         std::uint32_t tag)
    : owner_tag(tag) {
  // Only told apart from other scenes: parts numbered by a scene gone before
  // are numbered again when they enter this one.
  static std::atomic<std::uint32_t> scenes_made{0};
  // serial_ skips 0 when the 32-bit counter wraps.
  serial_ = ++scenes_made;
  if (serial_ == 0) serial_ = ++scenes_made;
  // The view reads its fog from this scene's environment.
  view.fog = &environment;
  set_bounds(first_corner, second_corner, shift_x, shift_y);
}

// Spans -1000..1000 in x and y with shifts of 0, so each axis has a single cell.
scene_world::scene_world() : scene_world(vec3(-1000.0f, -1000.0f, 0.0f), vec3(1000.0f, 1000.0f, 0.0f), 0, 0, 0) {}

namespace {
// One hook shared by all scenes and called from each destructor; null means there is none.
scene_gone_hook g_scene_gone = nullptr;
}

void set_scene_gone_hook(scene_gone_hook hook) { g_scene_gone = hook; }

scene_world::~scene_world() {
  // Clearing first drops the links and bodies before the hook is told.
  clear();
  // The render passes must not draw a scene that is gone.
  if (g_scene_gone) g_scene_gone(*this);
}

void scene_world::set_bounds(const vec3& first_corner, const vec3& second_corner, int shift_x, int shift_y) {
  const float first[2] = {first_corner.x, first_corner.y};
  const float second[2] = {second_corner.x, second_corner.y};
  int shifts[2] = {shift_x, shift_y};
  const bool finite = std::isfinite(first[0]) && std::isfinite(first[1]) && std::isfinite(second[0]) &&
                      std::isfinite(second[1]);
  if (!finite) {
    log_line("WARNING: scene bounds are not finite; the scene gets a single cell\n");
    shifts[0] = shifts[1] = 0;
  }
  for (int axis = 0; axis < 2; ++axis) {
    // Negative shifts silently become 0; shifts above max_grid_shift are logged and cut down, so
    // no axis has more than 1 << max_grid_shift cells.
    if (shifts[axis] < 0) shifts[axis] = 0;
    if (shifts[axis] > max_grid_shift) {
      log_line("WARNING: scene grid shift " + std::to_string(shifts[axis]) + " clamped to 0.." +
               std::to_string(max_grid_shift) + "\n");
      shifts[axis] = std::clamp(shifts[axis], 0, max_grid_shift);
    }
  }
  grid_shift_x = shifts[0];
  grid_shift_y = shifts[1];
  cells_x = 1 << grid_shift_x;
  cells_y = 1 << grid_shift_y;
  const int counts[2] = {cells_x, cells_y};
  for (int axis = 0; axis < 2; ++axis) {
    // Only x and y of the corners are used. With one cell both bounds sit at 1e12, so every
    // coordinate falls in cell 0; with two cells the split is at the midpoint; with more, the span
    // is shared by count-2 inner cells. E.g. x from -100 to 100 with shift 2 gives 4 cells: below
    // -100, -100..0, 0..100, and 100 and above.
    bounds_min[axis] = finite ? first[axis] : 0.0f;
    bounds_max[axis] = finite ? second[axis] : 0.0f;
    if (counts[axis] == 1) {
      bounds_min[axis] = 1e12f;
      bounds_max[axis] = 1e12f;
      cell_size[axis] = 1.0f;
    } else if (counts[axis] == 2) {
      bounds_min[axis] = (first[axis] + second[axis]) * 0.5f;
      bounds_max[axis] = 1e12f;
      cell_size[axis] = 1e12f - bounds_min[axis];
    } else {
      cell_size[axis] = (second[axis] - first[axis]) / static_cast<float>(counts[axis] - 2);
    }
  }
  // Entity links point into the old cells, so they go back to the pool before the cells are
  // rebuilt; the entities are not linked again here, and parts and AI faces held by the old cells
  // are dropped with them.
  for (auto& e : active_entities) unlink_entity(*e);
  cells.clear();
  cells.resize(static_cast<std::size_t>(cells_x) * static_cast<std::size_t>(cells_y));
}

int scene_world::cell_of(float p, int axis) const {
  const int count = axis == 0 ? cells_x : cells_y;
  // E.g. with bounds_min -100 and a size of 100, p = 50 gives t = 1.5 and cell 2; NaN fails both
  // earlier tests and is caught below.
  const float t = (p - bounds_min[axis]) / cell_size[axis];
  if (t < 0.0f) return 0;
  if (t >= static_cast<float>(count - 1)) return count - 1;
  if (!(t >= 0.0f)) return 0;  // not a number
  return static_cast<int>(t) + 1;
}

// --- entity links ------------------------------------------------------------------------------

void scene_world::unlink_entity(entity& e) {
  // Walks the entity's own chain through next_of_entity and takes each link out of its cell's
  // doubly linked list; next is saved first because give_back resets the link.
  scene_cell_link* link = e.cell_links;
  while (link) {
    scene_cell_link* next = link->next_of_entity;
    scene_cell& cell = *link->cell;
    if (link->previous_in_cell) {
      link->previous_in_cell->next_in_cell = link->next_in_cell;
    } else {
      cell.entity_links = link->next_in_cell;
    }
    if (link->next_in_cell) link->next_in_cell->previous_in_cell = link->previous_in_cell;
    link_pool.give_back(link);
    link = next;
  }
  e.cell_links = nullptr;
}

bool scene_world::unlink_entity_if_linked(entity& e) {
  // Lets callers handle entities that were never linked, and reports whether any links were
  // dropped.
  if (!e.cell_links) return false;
  unlink_entity(e);
  return true;
}

// Adds one link for each cell the entity's world box covers, pushing it onto the front of both the
// cell's list and the entity's chain; it does not unlink first, so callers do that, as
// update_entities does for entities that move.
void scene_world::link_entity(entity& e) {
  const vec3& lo = e.get_world_box_min();
  const vec3& hi = e.get_world_box_max();
  const int x0 = cell_of(lo.x, 0), x1 = cell_of(hi.x, 0);
  const int y0 = cell_of(lo.y, 1), y1 = cell_of(hi.y, 1);
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      scene_cell& cell = cell_at(x, y);
      scene_cell_link* link = link_pool.take();
      link->cell = &cell;
      link->owner = &e;
      link->next_in_cell = cell.entity_links;
      if (cell.entity_links) cell.entity_links->previous_in_cell = link;
      cell.entity_links = link;
      link->next_of_entity = e.cell_links;
      e.cell_links = link;
    }
  }
}

// --- entity lifecycle ----------------------------------------------------------------------------

entity* scene_world::adopt_entity(std::unique_ptr<entity> e) {
  if (!e) return nullptr;
  // Ids count up from next_entity_id until delete_entities resets it; the entity can be found at
  // once but only steps from the next update_entities, which moves it into the active list.
  e->id = next_entity_id++;
  e->owner = this;
  entities_by_id[e->id] = e.get();
  pending_entities.push_back(std::move(e));
  return pending_entities.back().get();
}

bool scene_world::remove_entity(int id) {
  const auto found = entities_by_id.find(id);
  // An unknown id is fatal, as is a known id that is in neither list.
  if (found == entities_by_id.end()) ruv_error("unable to remove entity %d \n", id);
  entity* const e = found->second;
  const auto same = [e](const std::unique_ptr<entity>& p) { return p.get() == e; };
  if (auto it = std::find_if(active_entities.begin(), active_entities.end(), same); it != active_entities.end()) {
    forget_mobile_candidate(e);
    unlink_entity(**it);
    entities_by_id.erase(found);
    // Erasing from the vector frees the entity, so this comes after every other use of it.
    active_entities.erase(it);
    return true;
  }
  auto it = std::find_if(pending_entities.begin(), pending_entities.end(), same);
  if (it == pending_entities.end()) ruv_error("unable to remove entity %d \n", id);
  // A pending entity may not be linked yet.
  unlink_entity_if_linked(**it);
  entities_by_id.erase(found);
  pending_entities.erase(it);
  return true;
}

std::unique_ptr<entity> scene_world::erase_active_entity(entity* e) {
  std::unique_ptr<entity> taken;
  // Hands the entity to the caller instead of freeing it; every slot holding it is taken out, and
  // its id leaves the map only if the id still maps to this entity.
  for (auto it = active_entities.begin(); it != active_entities.end();) {
    if (it->get() == e) {
      taken = std::move(*it);
      it = active_entities.erase(it);
    } else {
      ++it;
    }
  }
  // Whoever takes the entity out of the scene must not leave it in the cells.
  if (taken) {
    forget_mobile_candidate(e);
    unlink_entity(*taken);
    if (const auto found = entities_by_id.find(taken->id); found != entities_by_id.end() && found->second == e)
      entities_by_id.erase(found);
  }
  return taken;
}

void scene_world::forget_mobile_candidate(const entity* e) {
  // Uses the same test that update_entities applies when it adds candidates.
  if (e->may_be_mobile()) std::erase(mobile_candidates, e);
}

entity* scene_world::find_entity(int id) const {
  const auto found = entities_by_id.find(id);
  return found == entities_by_id.end() ? nullptr : found->second;
}

void scene_world::update_entities(float time) {
  // What an entity notes during a step carries the step's number, so that a
  // later step does not take the note for its own.
  step_count = static_cast<std::int32_t>(static_cast<std::uint32_t>(step_count) + 1u);
  // Particles move only for a view that could show them.
  set_particles_move(get_view_renderer() != nullptr);
  // Pending entities get fresh world bounds and join the active list first, so they step in this
  // same call.
  for (auto& e : pending_entities) {
    e->refresh_world_bounds();
    if (e->may_be_mobile()) mobile_candidates.push_back(e.get());
    active_entities.push_back(std::move(e));
  }
  pending_entities.clear();
  // By index: an entity's step may create entities (they wait in pending).
  // An entity's step reads blocks all over the heap (a skeleton's bones and
  // key caches, one after another): those of the entities a few ahead are
  // asked for while this one steps, its record three ahead, what the record
  // points to two ahead and what that points to one ahead.
  for (std::size_t i = 0; i < active_entities.size(); ++i) {
    const std::size_t count = active_entities.size();
    if (i + 3 < count) {
      prefetch_bytes<512>(active_entities[i + 3].get());
    }
    if (i + 2 < count) active_entities[i + 2]->prefetch_advance(2);
    if (i + 1 < count) active_entities[i + 1]->prefetch_advance(1);
    active_entities[i]->advance(time);
  }
  // Only candidates that report is_mobile this step are relinked to the cells of their new box.
  for (entity* e : mobile_candidates) {
    if (!e->is_mobile()) continue;
    unlink_entity(*e);
    link_entity(*e);
  }
  // The pool's emitters are placed by their own local frame alone. Those past
  // the used count fell idle (nothing left to emit, no particle alive): a step
  // of theirs would only zero their radius, so that is all they get, unless
  // someone restarted one behind the pool's back.
  // The emitters lie wherever the heap put them; each is asked for a few
  // steps ahead, its particles' storage a few steps after that.
  // Whether each emitter was left idle by its step is noted as it steps, so
  // that sweeping the idle ones past the used count reads the notes rather
  // than every emitter's lines a second time.
  constexpr std::size_t self_ahead = 8;
  constexpr std::size_t particles_ahead = 4;
  // thread_local keeps the notes' storage between calls without sharing it between threads.
  thread_local std::vector<std::uint8_t> idle;
  idle.resize(particle_pool.size());
  for (std::size_t i = 0; i < particle_pool.size(); ++i) {
    if (i + self_ahead < particle_pool.size()) particle_pool[i + self_ahead]->prefetch_self();
    if (i + particles_ahead < particle_pool.size()) particle_pool[i + particles_ahead]->prefetch_particles();
    particle_system_instance& p = *particle_pool[i];
    if (static_cast<std::int32_t>(i) >= particle_pool_used && p.to_emit < 1 && !p.has_live_particles()) {
      p.radius = 0.0f;
    } else {
      p.update(time, frame::identity());
    }
    idle[i] = p.to_emit < 1 && !p.has_live_particles() ? 1 : 0;
  }
  // The used count is rebuilt by swapping idle emitters to the end and shrinking the count past
  // them, so take_particle_system_instance hands out idle ones first. E.g. notes 1,0,1: slot 0
  // swaps with slot 2 (idle), then with slot 1, leaving 0,1,1 and a used count of 1.
  particle_pool_used = static_cast<std::int32_t>(particle_pool.size());
  for (std::int32_t i = 0; i < particle_pool_used;) {
    const std::size_t at = static_cast<std::size_t>(i);
    if (idle[at] != 0) {
      const std::size_t last = static_cast<std::size_t>(particle_pool_used - 1);
      std::swap(particle_pool[at], particle_pool[last]);
      std::swap(idle[at], idle[last]);
      --particle_pool_used;
    } else {
      ++i;
    }
  }
  // Queued removals run last, from a copy swapped out of the queue, so ids queued while they run
  // wait for the next update.
  std::vector<std::int32_t> removed;
  removed.swap(removed_entities);
  for (std::int32_t id : removed) remove_entity(id);
}

color held_as_light(const color& held, bool roots) {
  // With roots set, r, g and b are squared and alpha is kept; e.g. 0.5 becomes 0.25.
  if (!roots) return held;
  return color{held.r * held.r, held.g * held.g, held.b * held.b, held.a};
}

void scene_world::submit_visible_entities(render_view& target, int slice, int slice_count) {
  // Binds the view to this scene and queues it with the renderer, or only marks it queued when
  // there is no renderer.
  target.scene = this;
  target.scene_colour = held_as_light(ambient_colour, light_held_as_roots);
  target.camera.update_frustum_planes();
  if (auto* renderer = get_view_renderer()) {
    renderer->queue_object(target);
  } else {
    target.queued = 1;
  }
  // Entities are split into slices by id, so calls for slices 0..slice_count-1 together submit
  // each entity once, pending ones included; e.g. with 2 slices, slice 1 takes the odd ids.
  if (slice_count < 1) slice_count = 1;
  // One reflection_info is shared by every entity submitted in this call.
  reflection_info reflection;
  auto submit = [&](entity& e) {
    if (e.id % slice_count != slice) return;
    if (!target.camera.sphere_visible(e.world_bounding_centre(), e.get_bounding_radius())) return;
    e.submit_meshes(target, reflection);
  };
  for (auto& e : active_entities) submit(*e);
  for (auto& e : pending_entities) submit(*e);
}

void scene_world::submit_skinned_shadow_casters(render_view& target, int slice, int slice_count) {
  if (slice_count < 1) slice_count = 1;
  // Skinned meshes stand on the skeleton, not in the entity's own box (which
  // may be empty): the entity is culled as a sphere this wide around its feet.
  constexpr float skinned_cull_radius = 2.5f;
  // The view's mask is widened for this pass and restored at the end, so the caller's mask is
  // unchanged afterwards.
  const std::uint32_t own_mask = target.view_mask;
  // A skeleton's meshes carry the ordinary views' words (their show words are
  // rewritten as items are drawn and sheathed); a hidden one has none.
  target.view_mask = own_mask | 1u;
  auto submit = [&](entity& e) {
    // Only visible skeleton entities that have an animated skeleton are drawn.
    if (e.id % slice_count != slice || e.get_type_id() != skeleton_entity_type || !e.visible) return;
    auto& s = static_cast<skeleton_entity&>(e);
    if (!s.animated_skeleton) return;
    const float radius = std::max(e.get_bounding_radius(), skinned_cull_radius);
    if (!target.camera.sphere_visible(e.frame.origin, radius)) return;
    s.animated_skeleton->render(target, e.frame, e.lod_factor);
  };
  for (auto& e : active_entities)
    if (e) submit(*e);
  for (auto& e : pending_entities)
    if (e) submit(*e);
  target.view_mask = own_mask;
}

namespace {

bool boxes_overlap(const vec3& a_min, const vec3& a_max, const vec3& b_min, const vec3& b_max) {
  // Every test is inclusive, so boxes that only touch count as overlapping.
  return a_min.x <= b_max.x && b_min.x <= a_max.x && a_min.y <= b_max.y && b_min.y <= a_max.y &&
         a_min.z <= b_max.z && b_min.z <= a_max.z;
}

// Whether a part's box meets a box. Most of a scene's parts are faces (the
// ground's among them), whose box is measured here one axis at a time, so
// that a search over the cells around a step turns most of them away after
// their x instead of two virtual calls building whole boxes.
bool part_box_meets(const body_part& p, const vec3& box_min, const vec3& box_max) {
  if (p.get_type_id() == face_type_id) return face_box_meets(static_cast<const face&>(p), box_min, box_max);
  return boxes_overlap(p.get_bounding_min(), p.get_bounding_max(), box_min, box_max);
}

}  // namespace

void scene_world::collect_entities_in_box(const vec3& box_min, const vec3& box_max, std::vector<entity*>& out) const {
  // An entity is reached once for each of its cells, hence drop_repeated_pointers.
  const int x0 = cell_of(box_min.x, 0), x1 = cell_of(box_max.x, 0);
  const int y0 = cell_of(box_min.y, 1), y1 = cell_of(box_max.y, 1);
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      for (const scene_cell_link* l = cell_at(x, y).entity_links; l; l = l->next_in_cell) {
        if (boxes_overlap(l->owner->get_world_box_min(), l->owner->get_world_box_max(), box_min, box_max)) {
          out.push_back(l->owner);
        }
      }
    }
  }
  drop_repeated_pointers(out);
}

void scene_world::collect_body_parts_in_box(const vec3& box_min, const vec3& box_max, std::uint32_t exclusion_mask,
                                            std::vector<body_part*>& out) const {
  const int x0 = cell_of(box_min.x, 0), x1 = cell_of(box_max.x, 0);
  const int y0 = cell_of(box_min.y, 1), y1 = cell_of(box_max.y, 1);
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      for (body_part* p : cell_at(x, y).bodies) {
        // A part with any bit of exclusion_mask in its flags is skipped.
        if (p->flags & exclusion_mask) continue;
        if (part_box_meets(*p, box_min, box_max)) out.push_back(p);
      }
    }
  }
  drop_repeated_pointers(out);
}

void scene_world::collect_owned_body_parts_in_box(const vec3& box_min, const vec3& box_max,
                                                  std::uint32_t exclusion_mask, std::vector<body_part*>& out) const {
  const int x0 = cell_of(box_min.x, 0), x1 = cell_of(box_max.x, 0);
  const int y0 = cell_of(box_min.y, 1), y1 = cell_of(box_max.y, 1);
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      for (body_part* p : cell_at(x, y).bodies) {
        // Same as collect_body_parts_in_box, but limited to parts whose owner_id is 0 or more.
        if (p->owner_id < 0 || (p->flags & exclusion_mask)) continue;
        if (part_box_meets(*p, box_min, box_max)) out.push_back(p);
      }
    }
  }
  drop_repeated_pointers(out);
}

namespace {

// Whether the segment a-b passes through the box (slab test); an infinite box
// side never cuts.
bool segment_hits_box(const vec3& a, const vec3& b, const vec3& lo, const vec3& hi) {
  // t0..t1 is the stretch of the segment, as a fraction from a to b, still inside every slab
  // tested so far; e.g. x from 0 to 10 against the slab 2..4 narrows it to 0.2..0.4.
  float t0 = 0.0f, t1 = 1.0f;
  const float start[3] = {a.x, a.y, a.z};
  const float delta[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float low[3] = {lo.x, lo.y, lo.z};
  const float high[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    // A segment parallel to a slab either lies inside it on that axis or misses entirely.
    if (delta[i] == 0.0f) {
      if (start[i] < low[i] || start[i] > high[i]) return false;
      continue;
    }
    float near_t = (low[i] - start[i]) / delta[i];
    float far_t = (high[i] - start[i]) / delta[i];
    if (near_t > far_t) std::swap(near_t, far_t);
    t0 = std::max(t0, near_t);
    t1 = std::min(t1, far_t);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

void scene_world::collect_body_parts_along_segment(const vec3& a, const vec3& b, std::uint32_t exclusion_mask,
                                                   std::vector<body_part*>& out) const {
  // Cells come from the segment's bounding rectangle, and each cell's own box is then tested, so
  // cells the segment passes by are skipped.
  const int x0 = cell_of(std::min(a.x, b.x), 0), x1 = cell_of(std::max(a.x, b.x), 0);
  const int y0 = cell_of(std::min(a.y, b.y), 1), y1 = cell_of(std::max(a.y, b.y), 1);
  // Inner cell c runs from bounds_min + (c-1) * size to bounds_min + c * size, while the first and
  // last cells reach out to ±1e30.
  auto cell_low = [this](int c, int axis) {
    return c == 0 ? -1e30f : bounds_min[axis] + static_cast<float>(c - 1) * cell_size[axis];
  };
  auto cell_high = [this](int c, int axis) {
    const int count = axis == 0 ? cells_x : cells_y;
    return c == count - 1 ? 1e30f : bounds_min[axis] + static_cast<float>(c) * cell_size[axis];
  };
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      const vec3 lo(cell_low(x, 0), cell_low(y, 1), -1e30f);
      const vec3 hi(cell_high(x, 0), cell_high(y, 1), 1e30f);
      if (!segment_hits_box(a, b, lo, hi)) continue;
      for (body_part* p : cell_at(x, y).bodies) {
        if (p->flags & exclusion_mask) continue;
        if (segment_hits_box(a, b, p->get_bounding_min(), p->get_bounding_max())) out.push_back(p);
      }
    }
  }
  drop_repeated_pointers(out);
}

bool scene_world::segment_is_clear(const vec3& a, const vec3& b, std::uint32_t exclusion_mask) const {
  // A capsule of radius 0.001 stands in for the segment and is tested only against parts whose box
  // the segment crosses.
  const capsule probe(a, b, 0.001f);
  auto blocked_in = [&](int x, int y) {
    for (const body_part* p : cell_at(x, y).bodies) {
      if (p->flags & exclusion_mask) continue;
      if (!segment_hits_box(a, b, p->get_bounding_min(), p->get_bounding_max())) continue;
      if (collide_bodies(probe, *p, 0, nullptr) > 0) return true;
    }
    return false;
  };
  // Walk the cells along the segment in steps of half the smaller inner cell
  // (a grid of one or two cells per axis has huge cells and takes few steps);
  // a step into a diagonal neighbour also visits the two cells beside the
  // corner it may have cut.
  const vec3 d = b - a;
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  const float step = 0.5f * std::min(cell_size[0], cell_size[1]);
  int steps = 1;
  // A non-finite length or step leaves a single step, and the count is capped at 65537; e.g. a
  // length of 10 with inner cells of 4 gives a step of 2 and 6 steps.
  if (std::isfinite(length) && step > 0.0f) steps = static_cast<int>(std::min(length / step, 65536.0f)) + 1;
  int last_x = cell_of(a.x, 0);
  int last_y = cell_of(a.y, 1);
  if (blocked_in(last_x, last_y)) return false;
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    const int x = cell_of(a.x + d.x * t, 0);
    const int y = cell_of(a.y + d.y * t, 1);
    // Later samples test only the cells they newly enter.
    if (x == last_x && y == last_y) continue;
    if (x != last_x && y != last_y && (blocked_in(last_x, y) || blocked_in(x, last_y))) return false;
    if (blocked_in(x, y)) return false;
    last_x = x;
    last_y = y;
  }
  return true;
}

// --- bodies ------------------------------------------------------------------------------------

namespace {

// Orders parts by scene_order, the key that keeps each cell's bodies vector sorted.
bool entered_before(const body_part* a, const body_part* b) { return a->scene_order < b->scene_order; }

}  // namespace

void scene_world::number_part(body_part& part) {
  // A part is numbered only the first time it meets this scene, so later moves keep its order and
  // binary searches still find it.
  if (part.scene_serial == serial_) return;
  part.scene_serial = serial_;
  part.scene_order = next_part_order_++;
}

void scene_world::insert_part(scene_cell& cell, body_part* part) {
  auto it = std::lower_bound(cell.bodies.begin(), cell.bodies.end(), part, entered_before);
  // A part already present is not inserted a second time.
  if (it == cell.bodies.end() || *it != part) cell.bodies.insert(it, part);
}

void scene_world::remove_part(scene_cell& cell, body_part* part) {
  auto it = std::lower_bound(cell.bodies.begin(), cell.bodies.end(), part, entered_before);
  if (it != cell.bodies.end() && *it == part) cell.bodies.erase(it);
}

void scene_world::enter_part(body_part& part) {
  const int type = part.get_type_id();
  // Manifold parts never enter the cells, and composites enter only through their children.
  if (type == manifold_type_id) return;
  if (type == composite_body_type_id) {
    for (auto& child : static_cast<composite_body&>(part).parts) {
      if (child) enter_part(*child);
    }
    return;
  }
  number_part(part);
  const vec3 lo = part.get_bounding_min();
  const vec3 hi = part.get_bounding_max();
  // The cell rectangle is remembered so move_part can compare it with the new one.
  part.cell_min_x = cell_of(lo.x, 0);
  part.cell_min_y = cell_of(lo.y, 1);
  part.cell_max_x = cell_of(hi.x, 0);
  part.cell_max_y = cell_of(hi.y, 1);
  for (int x = part.cell_min_x; x <= part.cell_max_x; ++x) {
    for (int y = part.cell_min_y; y <= part.cell_max_y; ++y) insert_part(cell_at(x, y), &part);
  }
}

void scene_world::move_part(body_part& part) {
  const int type = part.get_type_id();
  if (type == manifold_type_id) return;
  if (type == composite_body_type_id) {
    for (auto& child : static_cast<composite_body&>(part).parts) {
      if (child) move_part(*child);
    }
    return;
  }
  number_part(part);
  const vec3 lo = part.get_bounding_min();
  const vec3 hi = part.get_bounding_max();
  const int nx0 = cell_of(lo.x, 0), ny0 = cell_of(lo.y, 1), nx1 = cell_of(hi.x, 0), ny1 = cell_of(hi.y, 1);
  const int ox0 = part.cell_min_x, oy0 = part.cell_min_y, ox1 = part.cell_max_x, oy1 = part.cell_max_y;
  // Nothing to do when the part still covers the same rectangle.
  if (nx0 == ox0 && ny0 == oy0 && nx1 == ox1 && ny1 == oy1) return;
  auto in_old = [&](int x, int y) { return x >= ox0 && x <= ox1 && y >= oy0 && y <= oy1; };
  auto in_new = [&](int x, int y) { return x >= nx0 && x <= nx1 && y >= ny0 && y <= ny1; };
  // The old rectangle is empty for a part that was never entered.
  if (ox0 <= ox1 && oy0 <= oy1) {
    // Cells covered only by the old rectangle lose the part and cells covered only by the new one
    // gain it; e.g. moving from x cells 2..3 to 3..4 removes it from cell 2 and adds it to cell 4.
    for (int x = ox0; x <= ox1; ++x) {
      for (int y = oy0; y <= oy1; ++y) {
        if (!in_new(x, y)) remove_part(cell_at(x, y), &part);
      }
    }
  }
  for (int x = nx0; x <= nx1; ++x) {
    for (int y = ny0; y <= ny1; ++y) {
      if (!in_old(x, y)) insert_part(cell_at(x, y), &part);
    }
  }
  part.cell_min_x = nx0;
  part.cell_min_y = ny0;
  part.cell_max_x = nx1;
  part.cell_max_y = ny1;
}

body_part* scene_world::add_body(std::unique_ptr<body_part> body) {
  if (!body) return nullptr;
  body_part* part = body.get();
  // Each face also becomes a ground polygon, and that polygon's index is stored in the face's tag;
  // only faces that are the body itself or a composite's direct children count.
  auto add_face = [this](face& f) {
    f.tag = add_ground_polygon(f.vertex_count, f.vertices);
  };
  if (part->get_type_id() == face_type_id) {
    add_face(static_cast<face&>(*part));
  } else if (part->get_type_id() == composite_body_type_id) {
    for (auto& child : static_cast<composite_body&>(*part).parts) {
      if (child && child->get_type_id() == face_type_id) add_face(static_cast<face&>(*child));
    }
  }
  // The scene owns the body, and the returned pointer is valid while the body stays in bodies.
  bodies.push_back(std::move(body));
  enter_part(*part);
  return part;
}

void scene_world::move_body(body_part& body) { move_part(body); }

int scene_world::add_ground_polygon(int vertex_count, const vec3* points) {
  // The manifold is created on first use; points must hold at least vertex_count entries, of which
  // at most 4 are used.
  if (!ground_manifold) ground_manifold = std::make_unique<hm::ground_manifold>();
  vertex_count = std::clamp(vertex_count, 0, 4);
  const auto first = static_cast<std::int32_t>(ground_manifold->vertices.size());
  vec3 normal(0.0f, 0.0f, 1.0f);
  // Every corner is a new vertex that carries the face's normal from its first three corners, or
  // points straight up when there are fewer than three corners.
  if (vertex_count >= 3) normal = get_normalized(cross_product(points[1] - points[0], points[2] - points[0]));
  manifold_face f;
  f.vertex_count = vertex_count;
  for (int i = 0; i < vertex_count; ++i) {
    manifold_vertex v;
    v.position = points[i];
    v.normal = normal;
    ground_manifold->vertices.push_back(v);
    f.vertices[i] = first + i;
  }
  f.normal = normal;
  f.area = 1.0f;
  ground_manifold->faces.push_back(f);
  return static_cast<int>(ground_manifold->faces.size()) - 1;
}

void scene_world::set_ground_manifold(std::unique_ptr<hm::ground_manifold> manifold) {
  // Builds one face body for each manifold face, tags it with the face index and links it back
  // through mf.body; these bodies enter the cells but are not turned into ground polygons again.
  ground_manifold = std::move(manifold);
  if (!ground_manifold) return;
  auto& verts = ground_manifold->vertices;
  const auto vertex_count = static_cast<std::int32_t>(verts.size());
  for (std::size_t i = 0; i < ground_manifold->faces.size(); ++i) {
    manifold_face& mf = ground_manifold->faces[i];
    auto body = std::make_unique<face>();
    body->tag = static_cast<std::int32_t>(i);
    body->flags = mf.flags;
    body->vertex_count = 0;
    for (int k = 0; k < std::clamp(mf.vertex_count, 0, 4); ++k) {
      const std::int32_t v = mf.vertices[k];
      if (v < 0 || v >= vertex_count) continue;  // a broken index adds no corner
      body->local_vertices[body->vertex_count++] = verts[static_cast<std::size_t>(v)].position;
    }
    body->transform_to_frame(frame::identity());
    mf.body = body.get();
    body_part* part = body.get();
    bodies.push_back(std::move(body));
    enter_part(*part);
  }
  // Vertex normals are rebuilt as the area-weighted sum of the normals of the faces that use them,
  // skipping broken indices.
  for (manifold_vertex& v : verts) v.normal = vec3();
  for (const manifold_face& mf : ground_manifold->faces) {
    for (int k = 0; k < std::clamp(mf.vertex_count, 0, 4); ++k) {
      const std::int32_t v = mf.vertices[k];
      if (v >= 0 && v < vertex_count) verts[static_cast<std::size_t>(v)].normal += mf.normal * mf.area;
    }
  }
  for (manifold_vertex& v : verts) v.normal.normalize();
}

void scene_world::index_ai_mesh(const hm::ai_mesh* graph) {
  // The mesh is not owned, and a null mesh leaves the cells' existing face lists in place.
  ai_mesh = graph;
  if (!graph) return;
  for (scene_cell& c : cells) c.ai_faces.clear();
  const auto vertex_count = static_cast<std::int32_t>(graph->vertices.size());
  for (std::size_t i = 0; i < graph->faces.size(); ++i) {
    const ai_mesh_face& f = graph->faces[i];
    // The x-y box comes from valid corners only; a face with none is not placed in any cell.
    vec3 low(1e6f, 1e6f, 0.0f), high(-1e6f, -1e6f, 0.0f);
    bool placed = false;
    for (int k = 0; k < std::clamp(f.vertex_count, 0, 4); ++k) {
      const std::int32_t v = f.vertices[k];
      if (v < 0 || v >= vertex_count) continue;
      const vec3& p = graph->vertices[static_cast<std::size_t>(v)].position;
      low.x = std::min(low.x, p.x);
      low.y = std::min(low.y, p.y);
      high.x = std::max(high.x, p.x);
      high.y = std::max(high.y, p.y);
      placed = true;
    }
    if (placed) add_ai_face_to_cells(static_cast<std::uint32_t>(i), low, high);
  }
}

void scene_world::add_ai_face_to_cells(std::uint32_t face_index, const vec3& low, const vec3& high) {
  // A face goes into every cell its box covers, so one face can be listed in many cells.
  for (int x = cell_of(low.x, 0); x <= cell_of(high.x, 0); ++x) {
    for (int y = cell_of(low.y, 1); y <= cell_of(high.y, 1); ++y) cell_at(x, y).ai_faces.push_back(face_index);
  }
}

// --- sky and lights ------------------------------------------------------------------------------

light& scene_world::create_light() {
  // The scene owns the light; the reference stays valid until delete_entities clears the lights.
  lights.push_back(std::make_unique<light>());
  return *lights.back();
}

void scene_world::set_fog_density(float density, std::uint32_t colour) {
  environment.fog_enabled = 1;
  environment.fog_mode = 0;
  // The range is the reciprocal of the density, with the density floored at 0.0001 and the range
  // capped at 10000; e.g. density 0.01 gives range 100, and density 0 gives 10000.
  environment.fog_range = std::min(1.0f / std::max(density, 0.0001f), 10000.0f);
  environment.fog_colour = colour;
  environment.fog_density = density;
}

void scene_world::set_fog_band(float start, float end, std::uint32_t colour, float value) {
  environment.fog_enabled = 1;
  environment.fog_band_start = start;
  environment.fog_band_end = end;
  environment.fog_band_colour = colour;
  environment.fog_band_value = value;
  // The band factor follows fog_density_for_end from the band's end.
  environment.fog_band_factor = fog_density_for_end(end);
}

void scene_world::set_fog_range(float start, float end, std::uint32_t colour) {
  // The start goes into fog_mode truncated to an int; e.g. 2.7 gives 2.
  environment.fog_mode = static_cast<std::int32_t>(start);
  environment.fog_range = end;
  environment.fog_colour = colour;
  environment.fog_enabled = 1;
  environment.fog_density = fog_density_for_end(end);
}

float fog_density_for_end(float end) {
  // e.g. an end of 100 gives 0.03, an end of 2 gives 1.5, which is cut to 0.95, and a negative end
  // is raised to 0.001.
  const float density = end != 0.0f ? 3.0f / end : 0.95f;
  return std::clamp(density, 0.001f, 0.95f);
}

// --- particle pool -------------------------------------------------------------------------------

particle_system_instance* scene_world::take_particle_system_instance() {
  // Reuses the first slot past the used count, which update_entities leaves idle, without
  // resetting it; only a brand-new instance is reset and gets owner_tag as its clock.
  if (static_cast<std::size_t>(particle_pool_used) < particle_pool.size()) {
    return particle_pool[static_cast<std::size_t>(particle_pool_used++)].get();
  }
  auto instance = std::make_unique<particle_system_instance>();
  instance->clock = static_cast<std::int32_t>(owner_tag);
  instance->reset();
  particle_pool.push_back(std::move(instance));
  ++particle_pool_used;
  return particle_pool.back().get();
}

// --- clearing ------------------------------------------------------------------------------------

void scene_world::delete_entities() {
  // Links first: no cell may keep a link to an entity freed below.
  for (auto& e : active_entities) unlink_entity(*e);
  for (auto& e : pending_entities) unlink_entity_if_linked(*e);
  active_entities.clear();
  mobile_candidates.clear();
  pending_entities.clear();
  entities_by_id.clear();
  // Lights, owned objects and the particle pool go along with the entities, and ids start again at
  // 1.
  lights.clear();
  owned_objects.clear();
  particle_pool.clear();
  step_count = 0;
  particle_pool_used = 0;
  next_entity_id = 1;
}

void scene_world::clear() {
  delete_entities();
  bodies.clear();
  for (scene_cell& c : cells) {
    c.bodies.clear();
    c.ai_faces.clear();
    c.entity_links = nullptr;
  }
  // Both pools can be rebuilt wholesale only because every cell has just dropped its links; the
  // grid itself keeps its size.
  link_pool.relink();
  link_pool_2.relink();
  height_field.reset();
  ground_manifold.reset();
  ai_mesh = nullptr;
  sky_entity = nullptr;
  view.queued = 0;
}

// --- a mission's scene ---------------------------------------------------------------------------

int grid_shift_for_span(float span) {
  // The shift is floor(log2(span / 3)), nudged by 1e-8 so that an exact power lands on its whole
  // number despite rounding; spans of 3 or less, and NaN, give 0. E.g. a span of 100 gives
  // log2(33.3), about 5.06, so shift 5 and 32 cells.
  const double ratio = static_cast<double>(span) / 3.0;
  if (!(ratio > 1.0)) return 0;
  double shift = std::log(ratio) / std::log(2.0);
  shift += shift > 0.0 ? 1e-8 : -1e-8;
  if (!(shift < 64.0)) return 64;  // set_bounds clamps it with a warning
  return static_cast<int>(std::floor(shift));
}

std::unique_ptr<scene_world> create_scene_world(const scene_world_setup& setup) {
  const bool terrain = (setup.scene_flags & scene_flag_generated_terrain) != 0;
  vec3 lo = setup.bounds_min;
  vec3 hi = setup.bounds_max;
  const body* scene_body = nullptr;
  // A scene without generated terrain takes its bounds from the named body's part placed at the
  // identity frame, or zero bounds when there is no part; a missing body is fatal.
  if (!terrain) {
    scene_body = static_cast<const body*>(g_resource_manager.find(body_resource_type_id, setup.body_name));
    if (!scene_body) ruv_error("Unable to find body %s", setup.body_name.c_str());
    lo = vec3();
    hi = vec3();
    if (scene_body->part) {
      scene_body->part->transform_to_frame(frame::identity());
      lo = scene_body->part->get_bounding_min();
      hi = scene_body->part->get_bounding_max();
    }
  }
  // The bounds are widened by 1 on every axis before the grid is sized from them.
  lo -= vec3(1.0f, 1.0f, 1.0f);
  hi += vec3(1.0f, 1.0f, 1.0f);
  auto scene = std::make_unique<scene_world>(lo, hi, grid_shift_for_span(hi.x - lo.x), grid_shift_for_span(hi.y - lo.y),
                                             static_cast<std::uint32_t>(clock_mission));
  if (!terrain) {
    // Body scenes start from an empty manifold, which the faces of the body's instantiated copy
    // then fill through add_body.
    scene->set_ground_manifold(std::make_unique<ground_manifold>());
    std::unique_ptr<body_part> copy = scene_body->instantiate();
    if (copy) {
      copy->transform_to_frame(frame::identity());
      scene->add_body(std::move(copy));
    }
  }
  return scene;
}

}  // namespace hm
