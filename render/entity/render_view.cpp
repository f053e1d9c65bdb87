/*
 * Implements render_view: the per-frame reset and the teardown, the hand-off of a view to the
 * installed view_renderer, the per-material batch and particle meshes, and the colour a
 * render-list entry is drawn with. A view that another view continues passes enqueue and
 * batch_mesh down the chain to it. The global renderer pointer decides whether queueing and
 * particle meshes go to the renderer or stay with the view.
 */
#include "render/entity/render_view.h"

#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/records/texture_record.h"

namespace hm {

namespace {
view_renderer* g_view_renderer = nullptr;
}

view_renderer* get_view_renderer() { return g_view_renderer; }
void set_view_renderer(view_renderer* renderer) { g_view_renderer = renderer; }

render_view::render_view() { clear_meshes(); }

render_view::~render_view() { destroy(); }

void render_view::clear_meshes() {
  continued_in = nullptr;
  target = nullptr;
  depth_target = nullptr;
  queued = 0;
  // The lights of the frame before: meshes add theirs anew as they are
  // submitted (a worn lantern's), and a view that no one lights again (the
  // shadow map's, the reflection's) would gather them frame after frame.
  lights.clear();
  for (auto& m : meshes) {
    // Only the geometry is cleared: the mesh objects, and the batches_ entries that point at them,
    // last into the next frame.
    if (m) m->clear_geometry();
  }
}

void render_view::destroy() {
  if (render_target) {
    render_target->in_use = 0;
    render_target = nullptr;
  }
  sub_view.reset();
  batches_.clear();
  meshes.clear();
  particle_meshes_.clear();
  render_list.clear();
  lights.clear();
}

void render_view::enqueue(bool at_end) {
  if (continued_in) {
    continued_in->enqueue(at_end);
    return;
  }
  if (g_view_renderer) {
    g_view_renderer->queue_object(*this);
  } else {
    queued = 1;
  }
}

mesh& render_view::batch_mesh(material& m) {
  if (continued_in) return continued_in->batch_mesh(m);
  // operator[] inserts a null slot for a new material, which the check below fills once.
  mesh*& slot = batches_[&m];
  if (!slot) {
    meshes.push_back(make_batch_mesh(m));
    slot = meshes.back().get();
  }
  return *slot;
}

mesh& render_view::particle_mesh(material& m) {
  if (g_view_renderer) return g_view_renderer->particle_mesh(m);
  auto& slot = particle_meshes_[&m];
  if (!slot) {
    slot = std::make_unique<mesh>();
    slot->set_material(&m);
  }
  return *slot;
}

color render_list_entry::drawn_color() const {
  const color c = argb_to_color(m->color);
  return color{c.r * factor.r, c.g * factor.g, c.b * factor.b, c.a * factor.a};
}

std::uint32_t render_list_entry::drawn_argb() const {
  // An all-ones factor returns the mesh's packed colour unchanged, skipping the unpack and repack.
  if (factor.r == 1.0f && factor.g == 1.0f && factor.b == 1.0f && factor.a == 1.0f) return m->color;
  return color_to_argb(drawn_color());
}

}  // namespace hm
