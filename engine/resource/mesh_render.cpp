// Queuing meshes into render views: the per-frame preparation a mesh needs
// before the renderer sorts and draws it.
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/mesh_render_view.h"
#include "engine/resource/particle_system.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/records/shader_record.h"
#include "engine/resource/records/texture_record.h"

namespace hm {

// Sets both sort switches to 1, and also the on-flags that make render reapply them, so they stay
// at 1 whenever this mesh passes through render unbatched.
std::unique_ptr<mesh> make_batch_mesh(material& m) {
  auto batch = std::make_unique<mesh>();
  batch->set_material(&m);
  batch->flags |= mesh_flag_low_switch_on | mesh_flag_high_switch_on;
  batch->set_low_sort_switch(1);
  batch->set_high_sort_switch(1);
  batch->batch_distance = 10000.0f;
  return batch;
}

// Always returns 0. A mesh whose visibility mask shares no bit with the view's is left before
// anything else, so its material is not loaded, its animation not applied and its particle systems
// and light not queued.
int mesh::render(mesh_render_view& view, const frame& parent) {
  if (!(visibility_mask & view.visibility_mask())) return 0;

  bool skinned = false;
  if (mat) {
    const shader* sh = mat->shader_ptr;
    set_shader_class(sh ? shader_class_of_flags(sh->flags) : 0);
    skinned = sh && (sh->flags & shader::flag_skinned);
    if (skinned) ensure_vertex_skinning();
    const texture* first = mat->textures[0];
    // The material's load function runs only when the material has a load index and a load
    // function and its first texture is missing or not yet loaded.
    if (mat->load_index >= 0 && (!first || !first->loaded) && mat->load_function) mat->load_function(*mat);
  } else {
    // A mesh without a material gets shader class 0 and is given the resource manager's "default"
    // material.
    set_shader_class(0);
    set_material(g_resource_manager.get_material(ruv_string("default")));
  }

  apply_vertex_animation();

  const std::uint32_t material_flags = mat ? mat->flags : 0u;
  // Skinned meshes may have 70 more points and still batch: with a limit of 100, a skinned
  // 150-point mesh batches under material_flag_batch_small (150 < 170) and an unskinned one does
  // not.
  const int limit = g_mesh_batch_point_limit + (skinned ? 70 : 0);
  const bool batched = mat && ((material_flags & material_flag_always_batch) ||
                               ((material_flags & material_flag_batch_small) &&
                                static_cast<int>(get_points().size()) < limit));
  if (batched) {
    // A batched mesh is copied whole into the view's batch mesh for its material; it is not added
    // itself, so its sort switches and world_frame are not updated.
    if (!get_points().empty()) view.batch_mesh(*mat).append_mesh_whole(*this, parent);
  } else if (!get_faces().empty()) {
    // Each on-flag is applied after its off-flag, so a mesh with both bits set ends with that
    // switch at 1.
    if (flags & mesh_flag_low_switch_off) set_low_sort_switch(0);
    if (flags & mesh_flag_low_switch_on) set_low_sort_switch(1);
    if (flags & mesh_flag_high_switch_off) set_high_sort_switch(0);
    if (flags & mesh_flag_high_switch_on) set_high_sort_switch(1);
    world_frame = parent.transform_frame_to_global(local_frame);
    // The view joins the renderer's queue once, with the first unbatched mesh it receives.
    if (!view.is_queued()) view.enqueue((view.view_flags() & 0x1000u) != 0);
    view.add_mesh(*this);
  }

  // Particle systems build their quads whether the mesh was batched, queued or had no faces.
  for (auto& ps : particle_systems) ps->build_quads(view);

  if (light) {
    // The light goes through the mesh's local frame, then the parent's, the same chain as
    // world_frame, and is added even for a batched mesh.
    light->world_position = parent.transform_point_to_global(local_frame.transform_point_to_global(light->local_position));
    view.add_light(*light);
  }
  return 0;
}

// Null entries are skipped; every mesh is placed by the same parent frame.
void render_meshes(const std::vector<mesh*>& meshes, mesh_render_view& view, const frame& parent) {
  for (mesh* m : meshes) {
    if (m) m->render(view, parent);
  }
}

// A particle system's quads are made here, with the meshes' other per-frame
// preparation: the system itself knows meshes only as pointers.
void particle_system_instance::build_quads(mesh_render_view& view) {
  // The shared particle mesh is looked up once and kept in quad_mesh until reset clears it.
  if (!quad_mesh) {
    material* m = mat ? mat : g_resource_manager.get_material(ruv_string("default"));
    quad_mesh = &view.particle_mesh(*m);
  }
  // quad_mesh is set even when nothing is appended.
  if (!psys_mesh || particles.empty()) return;
  const frame camera = view.camera_frame();
  // The placed copies carry the source's tangent frames as they are.
  const std::vector<tangent_frame>& source_frames = psys_mesh->get_tangent_frames();
  const std::vector<mesh_point>& source_points = psys_mesh->get_points();
  const std::vector<mesh_vertex>& source_vertices = psys_mesh->get_vertices();
  const mesh_face_list& source_faces = psys_mesh->get_faces();
  const mesh_drawn source_drawn = psys_mesh->drawn();

  mesh& out = *quad_mesh;
  out.make_geometry_own();
  out.make_faces_own();
  // One copy of the source per particle: 50 particles of a 4-point quad reserve 200 more points.
  out.points.reserve(out.points.size() + particles.size() * source_points.size());
  out.vertices.reserve(out.vertices.size() + particles.size() * source_vertices.size());
  out.faces.reserve(out.faces.size() + particles.size() * source_faces.size());
  for (const particle& p : particles) {
    // With the default scale keys (0, 1, 1, 1) and a size_factor of 1.3, the copy is 1.3 times the
    // source.
    const float size = key_value(scale_keys, p.age) * p.size_factor;
    const frame placed{particle_rotation(p, camera), p.position};
    const std::uint32_t argb = color_to_argb(color{key_value(red_keys, p.age) * color_factor,
                                                   key_value(green_keys, p.age) * color_factor,
                                                   key_value(blue_keys, p.age) * color_factor,
                                                   alpha_key_value(alpha_keys, p.age)});
    // Each copy's indices start past everything already in out, including other emitters' copies
    // in the same shared mesh.
    const auto point_base = static_cast<std::int32_t>(out.points.size());
    const auto vertex_base = static_cast<std::int32_t>(out.vertices.size());
    for (std::size_t i = 0; i < source_points.size(); ++i) {
      out.points.push_back(mesh_point{placed.transform_point_to_global(source_drawn.position(i) * size)});
    }
    if (!source_frames.empty() || !out.tangent_frames.empty()) {
      // Padding to the current vertex count first keeps tangent frames aligned with vertices once
      // any copy has them; sources without frames add default ones.
      out.tangent_frames.resize(out.vertices.size());
      for (std::size_t i = 0; i < source_vertices.size(); ++i) {
        out.tangent_frames.push_back(i < source_frames.size() ? source_frames[i] : tangent_frame{});
      }
    }
    // The copies are drawn in the particle's colour, as stored; their drawn
    // normals are the source's turned, apart where the source keeps them apart.
    std::vector<vec3>* drawn_normals = source_drawn.any_normals() ? &out.own_drawn_normals() : nullptr;
    for (std::size_t i = 0; i < source_vertices.size(); ++i) {
      mesh_vertex v = source_vertices[i];
      v.point += point_base;
      v.normal = placed.rotate_vector_to_global(v.normal);
      v.color = argb;
      out.vertices.push_back(v);
      if (drawn_normals) drawn_normals->push_back(placed.rotate_vector_to_global(source_drawn.normal(i)));
    }
    for (mesh_face f : source_faces) {
      // In the third copy of a 4-vertex source, with out empty at the start, a source face (0, 1,
      // 2) becomes (8, 9, 10).
      for (std::int32_t& i : f.vertex) i += vertex_base;
      out.faces.push_back(f);
    }
  }
  // Marked once, after every particle's copy is appended.
  out.mark_vertices_changed();
  out.mark_faces_changed();
}

}  // namespace hm
