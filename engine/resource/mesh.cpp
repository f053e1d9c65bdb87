/*
 * Implements the mesh resource: holding a material, copy-on-write sharing with a source mesh,
 * building, derived data (box, skinning, tangent frames, normals), vertex animation, the render
 * sort key and colour linearization. A copy made by copy_shell points at a mesh that owns its data
 * and reads through geometry_owner and faces_owner. Every writer first calls take_geometry or
 * take_faces, or the make_*_own pair, which copy the owner's arrays in. A loaded mesh's tangent
 * frames stay pending until make_tangent_frames_current builds them in the owner. Several edits
 * set the change marks in buffers so the device data is written again.
 */
#include "engine/resource/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/resource/material.h"
#include "engine/resource/particle_system.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/records/shader_record.h"

namespace hm {

int g_mesh_batch_point_limit = 30;

mesh::mesh() = default;

mesh::~mesh() {
  // Each mesh that holds a material counted it once (set_material), so destruction gives back
  // exactly that count.
  if (mat) --mat->use_count;
}

void mesh::set_material(material* m) {
  // Setting the same material again must not change its count; the new one is counted before the
  // old is released.
  if (m == mat) return;
  if (m) ++m->use_count;
  if (mat) --mat->use_count;
  mat = m;
}

// --- copies ----------------------------------------------------------------------------------------

std::unique_ptr<mesh> mesh::copy_shell() const {
  auto copy = std::make_unique<mesh>();
  // A copy always links to a mesh that owns its data: the copied mesh's own
  // source when it has one, so chains never grow past one link. Copies write
  // lazily built shared data (skinning) into the source, hence the non-const link.
  copy->source = source ? source : const_cast<mesh*>(this);
  // set_material, not a plain assignment, so the copy holds its own count on the material.
  copy->set_material(mat);
  copy->flags = flags;
  copy->color = color;
  copy->color2 = color2;
  copy->name = name;
  copy->bone_count = bone_count;
  copy->light_baked = light_baked;
  // Both false, so every read of the copy walks to the source until an edit copies the arrays in.
  copy->owns_faces = false;
  copy->owns_geometry = false;
  return copy;
}

std::unique_ptr<mesh> mesh::create_copy() const {
  std::unique_ptr<mesh> copy = copy_shell();
  copy->bbox = bbox;
  return copy;
}

std::unique_ptr<mesh> mesh::make_instance() const { return copy_shell(); }

const mesh& mesh::geometry_owner() const {
  const mesh* m = this;
  while (!m->owns_geometry && m->source) m = m->source;
  return *m;
}

mesh& mesh::geometry_owner() {
  mesh* m = this;
  while (!m->owns_geometry && m->source) m = m->source;
  return *m;
}

const mesh& mesh::faces_owner() const {
  const mesh* m = this;
  while (!m->owns_faces && m->source) m = m->source;
  return *m;
}

void mesh::make_geometry_own() {
  // The frames are built in the owner before copying, so the copy starts with the frames the
  // loaded geometry would have had.
  make_tangent_frames_current();
  take_geometry();
}

void mesh::make_faces_own() {
  make_tangent_frames_current();
  take_faces();
}

void mesh::take_geometry() {
  if (owns_geometry) return;
  // The copied vertices carry the source's frames, so those are made first.
  make_tangent_frames_current();
  // Every geometry array, including skinning, keys and drawn arrays, is copied together: they are
  // indexed in parallel and must stay consistent in the new owner.
  const mesh& from = geometry_owner();
  points = from.points;
  vertices = from.vertices;
  tangent_frames = from.tangent_frames;
  skinning = from.skinning;
  bone_weights = from.bone_weights;
  vertex_anim_keys = from.vertex_anim_keys;
  vertex_anim_times = from.vertex_anim_times;
  drawn_positions = from.drawn_positions;
  drawn_normals = from.drawn_normals;
  drawn_colors = from.drawn_colors;
  owns_geometry = true;
}

void mesh::take_faces() {
  if (owns_faces) return;
  // Faces are copied on their own, so a mesh may own its faces while it still reads its source's
  // geometry.
  faces = faces_owner().faces;
  owns_faces = true;
}

void mesh::make_tangent_frames_current() const {
  const mesh& owner = geometry_owner();
  if (!owner.tangent_frames_pending) return;
  // The frames are derived data of the owner's own arrays, made once; the
  // owner is never a const object (meshes live in the resource manager and
  // in their holders), only reached through const readers.
  const_cast<mesh&>(owner).build_tangent_frames();
}

// --- drawn values ------------------------------------------------------------------------------------

namespace {

// A drawn array as long as its items, the missing tail taken from the stored values.
template <class Drawn, class Item, class Stored>
std::vector<Drawn>& whole(std::vector<Drawn>& drawn, const std::vector<Item>& items, Stored stored) {
  // Only the missing tail is filled: existing drawn values are kept and later items get their
  // stored values. A drawn array longer than the items is left as it is.
  if (drawn.size() < items.size()) {
    // Grown geometrically: a builder may make it whole after each item it adds.
    if (drawn.capacity() < items.size()) drawn.reserve(std::max(items.size(), 2 * drawn.capacity()));
    for (std::size_t i = drawn.size(); i < items.size(); ++i) drawn.push_back(stored(items[i]));
  }
  return drawn;
}

}  // namespace

std::vector<vec3>& mesh::own_drawn_positions() {
  take_geometry();
  // Geometry is made the mesh's own first, so writes through the returned reference never reach a
  // source mesh.
  return whole(drawn_positions, points, [](const mesh_point& p) { return p.position; });
}

std::vector<vec3>& mesh::own_drawn_normals() {
  take_geometry();
  return whole(drawn_normals, vertices, [](const mesh_vertex& v) { return v.normal; });
}

std::vector<std::uint32_t>& mesh::own_drawn_colors() {
  take_geometry();
  return whole(drawn_colors, vertices, [](const mesh_vertex& v) { return v.color; });
}

void mesh::drop_drawn_positions() {
  take_geometry();
  // Assigning an empty vector frees the storage; mesh_drawn then falls back to the stored values.
  drawn_positions = {};
}

void mesh::drop_drawn_normals() {
  take_geometry();
  drawn_normals = {};
}

void mesh::drop_drawn_colors() {
  take_geometry();
  drawn_colors = {};
}

// --- building ----------------------------------------------------------------------------------------

namespace {

template <class T, class Alloc>
void reserve_more_of(std::vector<T, Alloc>& list, std::size_t more) {
  const std::size_t wanted = list.size() + more;
  // Example: size 10, capacity 12, 5 more: wanted 15 exceeds 12, so it reserves max(15, 24) = 24.
  if (wanted > list.capacity()) list.reserve(std::max(wanted, 2 * list.capacity()));
}

}  // namespace

void mesh::reserve_more(std::size_t more_points, std::size_t more_vertices, std::size_t more_faces) {
  // Both owners are taken before reserving: reserving in shared arrays would be lost at the next
  // copy-in.
  make_geometry_own();
  make_faces_own();
  reserve_more_of(points, more_points);
  reserve_more_of(vertices, more_vertices);
  reserve_more_of(faces, more_faces);
}

std::int32_t mesh::add_point(const vec3& p) {
  make_geometry_own();
  points.push_back(mesh_point{p});
  // The returned index is what add_vertex takes as its point.
  return static_cast<std::int32_t>(points.size()) - 1;
}

std::int32_t mesh::add_vertex(std::int32_t point, float u, float v, std::uint32_t argb, const vec3& normal,
                              std::uint32_t extra) {
  make_geometry_own();
  mesh_vertex vx;
  vx.normal = normal;
  vx.uv[0] = u;
  vx.uv[1] = v;
  vx.point = point;
  vx.color = argb;
  vx.extra = extra;
  vertices.push_back(vx);
  return static_cast<std::int32_t>(vertices.size()) - 1;
}

std::int32_t mesh::add_face(std::int32_t v0, std::int32_t v1, std::int32_t v2) {
  make_faces_own();
  mesh_face f{};
  f.vertex[0] = v0;
  f.vertex[1] = v1;
  f.vertex[2] = v2;
  faces.push_back(f);
  // Faces changed, so the index buffer is marked for rewriting.
  mark_faces_changed();
  return static_cast<std::int32_t>(faces.size()) - 1;
}

void mesh::clear_geometry() {
  // Ownership is set before clearing, so the clears never copy data in from a source; the mesh
  // simply stops reading it.
  owns_geometry = true;
  owns_faces = true;
  // Nothing is left to derive frames from, so a pending build is cancelled.
  tangent_frames_pending = false;
  points.clear();
  vertices.clear();
  tangent_frames.clear();
  skinning.clear();
  bone_weights.clear();
  vertex_anim_keys.clear();
  vertex_anim_times.clear();
  drawn_positions.clear();
  drawn_normals.clear();
  drawn_colors.clear();
  faces.clear();
  mark_vertices_changed();
  mark_faces_changed();
}

// --- derived data -------------------------------------------------------------------------------------

void mesh::compute_bounding_box() {
  bbox.reset();
  // get_points, so a copy that still shares its geometry measures its source's points.
  for (const mesh_point& p : get_points()) bbox.add_point(p.position);
  bbox.compute_sphere();
}

std::int32_t mesh::highest_bone_count() const {
  // Counted wide: a bone index of the largest int would overflow its count.
  std::int64_t highest = 0;
  for (const bone_weight_list& list : get_bone_weights()) {
    // Example: lists for bones 0 and 7 give 8; with no lists it is 0.
    highest = std::max<std::int64_t>(highest, std::int64_t{list.bone} + 1);
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(highest, INT32_MAX));
}

void mesh::build_vertex_skinning() {
  take_geometry();
  struct slots {
    std::int32_t bone[4] = {0, 0, 0, 0};
    float weight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  };
  // One entry per point, sized to the mesh rather than a fixed table, so no
  // point count overruns it.
  std::vector<slots> table(points.size());
  for (const bone_weight_list& list : bone_weights) {
    for (const bone_weight& entry : list.weights) {
      // Weights naming a point outside the mesh are skipped.
      if (entry.point < 0 || static_cast<std::size_t>(entry.point) >= table.size()) continue;
      slots& s = table[static_cast<std::size_t>(entry.point)];
      for (int i = 0; i < 4; ++i) {
        // A slot with a weight under 1e-5 counts as free, so near-zero weights can be overwritten
        // by later ones.
        if (s.weight[i] < 1e-5f) {
          s.bone[i] = list.bone;
          s.weight[i] = entry.weight;
          break;
        }
      }
      // A fifth weight on a point is dropped.
    }
  }
  skinning.assign(vertices.size(), vertex_skinning{});
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    vertex_skinning& out = skinning[v];
    const std::int32_t point = vertices[v].point;
    // A vertex with an invalid point keeps the all-zero record from assign.
    if (point < 0 || static_cast<std::size_t>(point) >= table.size()) continue;
    const slots& s = table[static_cast<std::size_t>(point)];
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) {
      out.weight[i] = s.weight[i];
      out.bone[i] = s.bone[i];
      out.bone_f[i] = static_cast<float>(s.bone[i]);
      sum += s.weight[i];
    }
    // Example: slots 0.5 and 0.3 sum to 0.8, so the first weight becomes 0.7. A point with no
    // weights gets weight 1 on bone 0.
    if (sum < 1.0f) out.weight[0] += 1.0f - sum;
  }
}

void mesh::ensure_vertex_skinning() {
  mesh& owner = geometry_owner();
  // Skinning is built in the owner, so all copies share it; it is rebuilt only when it is shorter
  // than the vertex array.
  if (owner.skinning.size() < owner.vertices.size()) owner.build_vertex_skinning();
}

void mesh::compute_tangent_frames() {
  take_geometry();
  take_faces();
  // The stored normals are made unit length; the drawn ones stay as they were.
  bool any_changes = false;
  for (const mesh_vertex& v : vertices) {
    vec3 unit = v.normal;
    unit.normalize();
    // memcmp is exact, so any normal that normalize alters, however slightly, counts as a change.
    any_changes = any_changes || std::memcmp(&unit, &v.normal, sizeof(vec3)) != 0;
  }
  // The drawn normals are filled from the stored values before those are normalized, so what is
  // drawn keeps the old normals.
  if (any_changes) own_drawn_normals();
  for (mesh_vertex& v : vertices) v.normal.normalize();
  build_tangent_frames();
}

void mesh::build_tangent_frames() {
  tangent_frames_pending = false;
  // Every frame starts at zero, so a vertex used by no valid face ends with only the fallback
  // tangent below.
  tangent_frames.assign(vertices.size(), tangent_frame{});
  const auto vertex_count = static_cast<std::int32_t>(vertices.size());
  const auto point_count = static_cast<std::int32_t>(points.size());
  auto valid_corner = [&](std::int32_t v) {
    return v >= 0 && v < vertex_count && vertices[static_cast<std::size_t>(v)].point >= 0 &&
           vertices[static_cast<std::size_t>(v)].point < point_count;
  };
  for (const mesh_face& f : get_faces()) {
    // Faces with a vertex or point index out of range are skipped, not read.
    if (!valid_corner(f.vertex[0]) || !valid_corner(f.vertex[1]) || !valid_corner(f.vertex[2])) continue;
    const mesh_vertex& a = vertices[static_cast<std::size_t>(f.vertex[0])];
    const mesh_vertex& b = vertices[static_cast<std::size_t>(f.vertex[1])];
    const mesh_vertex& c = vertices[static_cast<std::size_t>(f.vertex[2])];
    const vec3& pa = points[static_cast<std::size_t>(a.point)].position;
    const vec3 e1 = points[static_cast<std::size_t>(b.point)].position - pa;
    const vec3 e2 = points[static_cast<std::size_t>(c.point)].position - pa;
    const float ds1 = b.uv[0] - a.uv[0];
    const float dt1 = b.uv[1] - a.uv[1];
    const float ds2 = c.uv[0] - a.uv[0];
    const float dt2 = c.uv[1] - a.uv[1];
    const float det = ds1 * dt2 - dt1 * ds2;
    // A face whose texture coordinates span no area has no texture direction;
    // dividing by its zero determinant would spread infinities into every
    // vertex it shares, so it adds nothing.
    if (det == 0.0f || !std::isfinite(1.0f / det)) continue;
    const float r = 1.0f / det;
    // The usual per-face solve of the edge vectors against the texture-coordinate deltas, scaled
    // by 1 / det.
    const vec3 t = (e1 * dt2 - e2 * dt1) * r;
    const vec3 bn = (e2 * ds1 - e1 * ds2) * r;
    for (std::int32_t corner : f.vertex) {
      tangent_frame& frame = tangent_frames[static_cast<std::size_t>(corner)];
      // Sums over all faces sharing the vertex; normalization comes in the second pass.
      frame.tangent += t;
      frame.binormal += bn;
    }
  }
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    tangent_frame& frame = tangent_frames[i];
    const vec3 n = vertices[i].normal;
    const vec3 ta = frame.tangent;
    const vec3 ba = frame.binormal;
    // Gram-Schmidt: the part of the summed tangent along the normal is removed.
    vec3 t = ta - n * dot_product(n, ta);
    if (t.length_squared() < 1e-5f) {
      // The summed tangent was (nearly) parallel to the normal or zero: any direction
      // perpendicular to the normal is taken from a fixed axis, and a second fixed axis is used if
      // the normal lies along the first.
      t = cross_product(n, vec3(0.1f, 0.2f, 0.7f));
      if (t.length_squared() < 1e-5f) t = cross_product(n, vec3(0.73f, 0.17f, 0.35f));
    }
    t.normalize();
    vec3 b = cross_product(n, t);
    // A normal too short to give a perpendicular is handled with two other fixed axes.
    if (b.length_squared() < 1e-5f) {
      t = cross_product(n, vec3(0.2f, 0.8f, 0.4f));
      if (t.length_squared() < 1e-5f) t = cross_product(n, vec3(0.76f, 0.67f, 0.39f));
      t.normalize();
      b = cross_product(n, t);
    }
    // The binormal keeps the handedness of the summed frame, so mirrored texture mapping keeps its
    // sign.
    if (dot_product(cross_product(n, ta), ba) < 0.0f) b = -b;
    frame.tangent = vec3(t.x, t.y, t.z);
    frame.binormal = vec3(b.x, b.y, b.z);
  }
}

void mesh::compute_normals() {
  make_geometry_own();
  make_faces_own();
  const auto vertex_count = static_cast<std::int32_t>(vertices.size());
  std::vector<vec3>& normals = own_drawn_normals();
  // The drawn view is taken after own_drawn_normals, since that call may reallocate the arrays the
  // view points into.
  const mesh_drawn drawn_values = drawn();
  const auto corner = [&](std::int32_t v) -> const vec3& {
    return drawn_values.position(static_cast<std::size_t>(vertices[static_cast<std::size_t>(v)].point));
  };
  // Normals are summed from scratch, so any earlier drawn normals are dropped.
  for (vec3& n : normals) n = vec3();
  for (mesh_face& f : faces) {
    bool valid = true;
    for (std::int32_t i : f.vertex) {
      valid = valid && i >= 0 && i < vertex_count &&
              static_cast<std::size_t>(vertices[static_cast<std::size_t>(i)].point) < points.size();
    }
    if (!valid) continue;
    const vec3& a = corner(f.vertex[0]);
    const vec3& b = corner(f.vertex[1]);
    const vec3& c = corner(f.vertex[2]);
    vec3 n = cross_product(b - a, c - a);
    n.normalize();
    // Each face adds its unit normal, so faces count equally whatever their area.
    for (std::int32_t i : f.vertex) normals[static_cast<std::size_t>(i)] += n;
  }
  for (vec3& n : normals) n.normalize();
  mark_vertices_changed();
}

// --- vertex animation -----------------------------------------------------------------------------------

void mesh::set_vertex_anim_time(float t) {
  const std::vector<std::int32_t>& times = get_vertex_anim_times();
  if (times.empty()) return;
  const float last = static_cast<float>(times.back());
  // Times beyond the last key clamp to it.
  anim_time = t > last ? last : t;
}

void mesh::apply_vertex_animation() {
  // Nothing is redone while the time is the one last applied.
  if (anim_time == applied_anim_time) return;
  if (get_vertex_anim_keys().empty()) {
    applied_anim_time = anim_time;
    return;
  }
  // Only the drawn positions and normals change, none of the frames' inputs.
  take_geometry();
  const auto count = static_cast<int>(std::min(vertex_anim_keys.size(), vertex_anim_times.size()));
  int k0 = 0;
  int k1 = count - 1;
  // Binary search for the keys around anim_time. Example: times {0, 10, 20}, anim_time 15: k0 0
  // and k1 2, then m 1 (10 <= 15) gives k0 1, so the blend is between 10 and 20.
  while (k1 - k0 > 1) {
    const int m = (k0 + k1) / 2;
    if (static_cast<float>(vertex_anim_times[static_cast<std::size_t>(m)]) <= anim_time) {
      k0 = m;
    } else {
      k1 = m;
    }
  }
  float t = 0.0f;
  const std::int32_t t0 = vertex_anim_times[static_cast<std::size_t>(k0)];
  const std::int32_t t1 = vertex_anim_times[static_cast<std::size_t>(k1)];
  // Two keys at the same time leave no span to blend over: the first is used
  // (dividing by the zero span would write NaN positions).
  if (k1 != k0 && t1 != t0) t = (anim_time - static_cast<float>(t0)) / static_cast<float>(t1 - t0);

  const vertex_anim_key& a = vertex_anim_keys[static_cast<std::size_t>(k0)];
  const vertex_anim_key& b = vertex_anim_keys[static_cast<std::size_t>(k1)];
  // Counts are limited to what both keys and the mesh hold, so shorter key arrays leave the rest
  // of the drawn values untouched.
  const std::size_t np = std::min({points.size(), a.positions.size(), b.positions.size()});
  const std::size_t nn = std::min({vertices.size(), a.normals.size(), b.normals.size()});
  std::vector<vec3>& positions = own_drawn_positions();
  std::vector<vec3>& normals = own_drawn_normals();
  // Near the ends the nearer key is copied as it is, without blending or renormalizing.
  if (t < 0.001f || t >= 0.999f) {
    const vertex_anim_key& k = t < 0.001f ? a : b;
    for (std::size_t i = 0; i < np; ++i) positions[i] = k.positions[i];
    for (std::size_t i = 0; i < nn; ++i) normals[i] = k.normals[i];
  } else {
    const float s = 1.0f - t;
    for (std::size_t i = 0; i < np; ++i) positions[i] = a.positions[i] * s + b.positions[i] * t;
    for (std::size_t i = 0; i < nn; ++i) {
      vec3 n = a.normals[i] * s + b.normals[i] * t;
      n.normalize();
      normals[i] = n;
    }
  }
  mark_vertices_changed();
  applied_anim_time = anim_time;
}

// --- sort key -----------------------------------------------------------------------------------------------

std::int32_t shader_class_of_flags(std::uint32_t shader_flags) {
  // Example: effect and skinned without the high bit give 1 + 2 = 3; without the effect bit the
  // class is 0.
  if (!(shader_flags & shader::flag_effect)) return 0;
  std::int32_t c = (shader_flags & shader::flag_class_high) ? 2 : 1;
  if (shader_flags & shader::flag_skinned) c += 2;
  return c;
}

std::int64_t mesh_sort_key(std::uint32_t material_flags, std::uint32_t mesh_color, std::int32_t shader_class,
                           std::int32_t low_switch, std::int32_t high_switch, std::int32_t render_order,
                           std::int32_t shader_id, std::int32_t material_id) {
  // A fixed negative key places these meshes before all others, whatever their other inputs.
  if (material_flags & material_flag_sort_first) return -1000000000LL;
  // Bits 34 and up: the blend class; below it the shader class and the two
  // switches in hundreds of millions, the render order from bit 20, then the
  // shader and material ids.
  const std::int64_t base = static_cast<std::int64_t>(shader_class) * 400000000LL +
                            static_cast<std::int64_t>(low_switch) * 100000000LL +
                            static_cast<std::int64_t>(high_switch) * 200000000LL;
  // Example: a top flags byte of 9 gives blend 1; the & 15 wraps bytes below 8 into 8 to 15.
  std::int64_t blend = (static_cast<std::int64_t>(material_flags >> 24) - 8) & 15;
  // All three bits of 0x700 set and a mesh colour alpha below 255 move the mesh four blend classes
  // later.
  if ((material_flags & 0x700u) == 0x700u && (mesh_color >> 24) < 0xFFu) blend += 4;
  // render_order 128 gives 128 << 20 = 134217728. The shift is done unsigned and read back as
  // int32, so orders of 2048 and above come out negative.
  const auto order = static_cast<std::int32_t>(static_cast<std::uint32_t>(render_order) << 20);
  return (blend << 34) + base + static_cast<std::int64_t>(order) + static_cast<std::int64_t>(shader_id) * 1000 +
         material_id;
}

std::int64_t mesh::compute_sort_key() {
  // A copy that still shares its faces takes the high switch from its source's records, which
  // describe those faces.
  const std::int32_t high = owns_faces || !source ? high_sort_switch() : source->high_sort_switch();
  const shader* sh = mat ? mat->shader_ptr : nullptr;
  sort_key = mesh_sort_key(mat ? mat->flags : 0u, color, shader_class(), low_sort_switch(), high, render_order,
                           sh ? sh->id : 0, mat ? mat->id : 0);
  return sort_key;
}

// --- colours --------------------------------------------------------------------------------------------------

void mesh::linearize_vertex_colors() {
  // Only meshes owning their vertices are converted; copies read the owner's converted array, and
  // converting twice would darken the colours again.
  if (!owns_geometry) return;
  for (mesh_vertex& v : vertices) {
    hm::color c = argb_to_color(v.color);
    c.r = std::pow(c.r, 2.2f);
    c.g = std::pow(c.g, 2.2f);
    c.b = std::pow(c.b, 2.2f);
    v.color = color_to_argb(c);
  }
  // The drawn colours become the stored ones.
  drawn_colors = {};
  mark_vertices_changed();
}

void install_mesh_hooks(resource_manager& manager) {
  // The manager calls the hook with a resource, so it is assumed to be a mesh.
  manager.linearize_mesh_colors = [](resource& r) { static_cast<mesh&>(r).linearize_vertex_colors(); };
}

// --- particle systems ------------------------------------------------------------------------------------------

void mesh::update_particle_systems(float dt, const frame& parent) {
  if (particle_systems.empty()) return;
  // Each system is updated in the mesh's placed frame, parent times local.
  const frame placed = parent.transform_frame_to_global(local_frame);
  for (auto& ps : particle_systems) ps->update(dt, placed);
}

}  // namespace hm
