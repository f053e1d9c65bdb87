/*
 * Turns a skin's half head into a whole, morphed, aged face. Offsets come from the head's
 * vertex-animation frames, and randomize_face_keys draws a face_state whose weights
 * apply_face_constraints corrects. build_face_mesh duplicates the head and hair groups, morphs
 * level 0 directly and other levels through point maps from build_point_map, then mirrors the half
 * meshes and writes the age alpha. Mirroring adds points the maps do not cover, so every morph has
 * to run before mirror_face_mesh.
 */
#include "engine/resource/face_generation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/display_gamma.h"
#include "engine/resource/mesh.h"

namespace hm {

namespace {

constexpr float offset_epsilon = 1e-10f;
constexpr float mirror_plane = 0.001f;
constexpr int max_constraint_adjustments = 32;

// Weight 0 gives a key its min factor, so keys past the 63 slots still move points by min.
float weight_of(const float (&weights)[face_morph_slots], std::size_t k) {
  return k < static_cast<std::size_t>(face_morph_slots) ? weights[k] : 0.0f;
}

// With min -1, max 1 and weight 0.25 the factor is -1 + 2 x 0.25 = -0.5.
float factor_of(const morph_key& key, float weight) { return key.min + (key.max - key.min) * weight; }

// Moves a point of a mesh that owns its geometry, where stored and where drawn.
void move_point(mesh& m, std::size_t i, const vec3& delta) {
  m.points[i].position = m.points[i].position + delta;
  // Drawn positions may be shorter or empty; only points that have one move there too.
  if (i < m.drawn_positions.size()) m.drawn_positions[i] = m.drawn_positions[i] + delta;
}

bool constraint_holds(const face_constraint& c, float sum) {
  if (c.comparison == -1) return sum >= c.value;
  if (c.comparison == 1) return sum <= c.value;
  return true;
}

bool valid_key(std::int32_t key) { return key >= 0 && key < face_morph_slots; }

}  // namespace

void build_morph_offsets(const mesh& head, std::int32_t key_time, std::vector<vec3>& offsets) {
  const std::vector<mesh_point>& points = head.get_points();
  offsets.assign(points.size(), vec3());
  const std::vector<std::int32_t>& times = head.get_vertex_anim_times();
  const std::vector<vertex_anim_key>& keys = head.get_vertex_anim_keys();
  const std::size_t count = std::min(times.size(), keys.size());
  if (count == 0) return;
  // The frames around the time: the last at or before it and the one after.
  std::size_t chosen = 0;
  if (key_time >= times[count - 1]) {
    chosen = count - 1;
  } else if (key_time > times[0]) {
    // Times {0, 10, 30} at key time 18: i stops at 1, fraction 8 / 20 = 0.4, frame 1 is chosen; at
    // 20 the fraction is 0.5 and frame 2 wins. A time at or before 0 keeps frame 0.
    std::size_t i = 0;
    while (i + 1 < count && times[i + 1] <= key_time) ++i;
    const float span = static_cast<float>(times[i + 1] - times[i]);
    // A span that is not positive, from times that do not increase, keeps the earlier frame.
    const float fraction = span > 0.0f ? static_cast<float>(key_time - times[i]) / span : 0.0f;
    chosen = fraction >= 0.5f ? i + 1 : i;
  }
  const std::vector<vec3>& frame_positions = keys[chosen].positions;
  // Points past the frame's positions keep a zero offset.
  const std::size_t n = std::min(frame_positions.size(), points.size());
  for (std::size_t i = 0; i < n; ++i) offsets[i] = frame_positions[i] - points[i].position;
}

void apply_face_constraints(const std::vector<face_constraint>& constraints, int fixed_key,
                            float (&weights)[face_morph_slots]) {
  for (const face_constraint& c : constraints) {
    // Clamping can keep a constraint from ever holding; the rounds then stop and the weights stay
    // as the last round left them.
    for (int round = 0; round < max_constraint_adjustments; ++round) {
      float sum = 0.0f;
      int movable = 0;
      for (const face_constraint_term& t : c.terms) {
        if (!valid_key(t.key)) continue;
        sum += weights[t.key] * t.coefficient;
        // The fixed key still counts in the sum but takes no part of the correction.
        if (t.key != fixed_key) ++movable;
      }
      if (constraint_holds(c, sum)) break;
      // Value 1, sum 0.4, two movable terms with coefficients 0.5 and 1: share 0.3, weights rise
      // by 0.6 and 0.3, adding 0.3 + 0.3 to the sum. With no movable term the divisor is 1 and
      // nothing moves.
      const float share = (c.value - sum) / static_cast<float>(std::max(movable, 1));
      for (const face_constraint_term& t : c.terms) {
        // Terms the skin reader refused never get here; a zero coefficient
        // would make the share infinite.
        if (!valid_key(t.key) || t.key == fixed_key || t.coefficient == 0.0f) continue;
        weights[t.key] = std::clamp(weights[t.key] + share / t.coefficient, 0.0f, 1.0f);
      }
    }
  }
}

void apply_morph_keys(mesh& m, const std::vector<morph_key>& keys, const float (&weights)[face_morph_slots]) {
  m.make_geometry_own();
  for (std::size_t i = 0; i < m.points.size(); ++i) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (i >= keys[k].offsets.size()) continue;
      const vec3& offset = keys[k].offsets[i];
      // Offsets whose squared length is at most 1e-10 are skipped.
      if (offset.length_squared() <= offset_epsilon) continue;
      move_point(m, i, offset * factor_of(keys[k], weight_of(weights, k)));
    }
  }
}

void apply_morph_keys_mapped(mesh& m, const std::vector<std::int32_t>& point_map, const std::vector<morph_key>& keys,
                             const float (&weights)[face_morph_slots]) {
  // A map made for a different point count, as after mirroring has added twins, leaves the mesh
  // unmorphed.
  if (m.get_points().size() != point_map.size()) return;
  m.make_geometry_own();
  for (std::size_t i = 0; i < m.points.size(); ++i) {
    const std::int32_t j = point_map[i];
    if (j < 0) continue;
    // The side is read once, before any key moves the point: such points were mapped through |x|,
    // so their offsets are mirrored in x.
    const bool left = m.points[i].position.x < 0.0f;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (static_cast<std::size_t>(j) >= keys[k].offsets.size()) continue;
      const vec3& offset = keys[k].offsets[static_cast<std::size_t>(j)];
      if (offset.length_squared() <= offset_epsilon) continue;
      vec3 delta = offset * factor_of(keys[k], weight_of(weights, k));
      if (left) delta.x = -delta.x;
      move_point(m, i, delta);
    }
  }
}

std::vector<std::int32_t> build_point_map(const mesh& m, const mesh& head) {
  const std::vector<mesh_point>& head_points = head.get_points();
  std::vector<std::int32_t> map;
  for (const mesh_point& p : m.get_points()) {
    const vec3 from(std::fabs(p.position.x), p.position.y, p.position.z);
    // A head point more than about 316 units away (squared distance 100000) is never chosen, and
    // the point then maps to 0.
    float best = 100000.0f;
    std::int32_t nearest = head_points.empty() ? -1 : 0;
    for (std::size_t q = 0; q < head_points.size(); ++q) {
      const float d = (head_points[q].position - from).length_squared();
      if (d < best) {
        best = d;
        nearest = static_cast<std::int32_t>(q);
      }
    }
    map.push_back(nearest);
  }
  return map;
}

void mirror_face_mesh(mesh& m, bool flip_texture) {
  m.make_geometry_own();
  m.make_faces_own();
  const std::size_t point_count = m.points.size();
  // The index of each point's twin, or -1 for points on the plane or left of it.
  std::vector<std::int32_t> point_mirror(point_count, -1);
  // A twin mirrors its point where drawn too, when the mesh keeps drawn
  // positions, drawn normals or drawn colours apart.
  std::vector<vec3>* drawn_positions = m.drawn_positions.empty() ? nullptr : &m.own_drawn_positions();
  std::vector<vec3>* drawn_normals = m.drawn_normals.empty() ? nullptr : &m.own_drawn_normals();
  std::vector<std::uint32_t>* drawn_colors = m.drawn_colors.empty() ? nullptr : &m.own_drawn_colors();
  for (std::size_t i = 0; i < point_count; ++i) {
    const vec3 p = m.points[i].position;
    // Points with x at most 0.001 count as on the plane and keep one copy shared by both halves.
    if (p.x <= mirror_plane) continue;
    mesh_point twin = m.points[i];
    twin.position.x = -p.x;
    point_mirror[i] = static_cast<std::int32_t>(m.points.size());
    m.points.push_back(twin);
    if (drawn_positions) {
      vec3 drawn = (*drawn_positions)[i];
      drawn.x = -drawn.x;
      drawn_positions->push_back(drawn);
    }
  }
  auto flipped = [flip_texture](mesh_vertex v) {
    if (flip_texture) {
      v.uv[0] = 1.0f - v.uv[0];
      v.uv2[0] = 1.0f - v.uv2[0];
    }
    return v;
  };
  const std::size_t vertex_count = m.vertices.size();
  std::vector<std::int32_t> vertex_mirror(vertex_count, -1);
  // A twin takes its vertex's tangent frame as it is, when the mesh has frames.
  std::vector<tangent_frame>& frames = m.tangent_frames;
  // Padded or cut to the vertex count so frames[of] exists for each original vertex.
  if (!frames.empty()) frames.resize(vertex_count);
  // By value: the twin and the normal may come from the vertex list itself,
  // which the push_back below can move.
  auto add_twin = [&](const mesh_vertex twin, const vec3 drawn_normal, std::size_t of) {
    vertex_mirror[of] = static_cast<std::int32_t>(m.vertices.size());
    m.vertices.push_back(twin);
    if (drawn_normals) drawn_normals->push_back(drawn_normal);
    if (drawn_colors) {
      const std::uint32_t same = (*drawn_colors)[of];
      drawn_colors->push_back(same);
    }
    if (frames.empty()) return;
    const tangent_frame same = frames[of];
    frames.push_back(same);
  };
  for (std::size_t i = 0; i < vertex_count; ++i) {
    const std::int32_t point = m.vertices[i].point;
    const bool known = point >= 0 && static_cast<std::size_t>(point) < point_count;
    // A vertex whose point has a twin gets a twin vertex on that point with its normal's x
    // negated.
    if (known && point_mirror[static_cast<std::size_t>(point)] >= 0) {
      mesh_vertex twin = flipped(m.vertices[i]);
      twin.point = point_mirror[static_cast<std::size_t>(point)];
      twin.normal.x = -twin.normal.x;
      twin.extra = 0;
      // Without drawn normals this value is passed but not stored.
      vec3 drawn_normal = drawn_normals ? (*drawn_normals)[i] : twin.normal;
      if (drawn_normals) drawn_normal.x = -drawn_normal.x;
      add_twin(twin, drawn_normal, i);
      continue;
    }
    // On the plane: the normal loses its x so both halves meet smoothly.
    mesh_vertex& v = m.vertices[i];
    v.normal.x = 0.0f;
    if (v.normal.length_squared() < 1e-12f)
      v.normal = vec3(0.0f, 1.0f, 0.0f);
    else
      v.normal.normalize();
    if (drawn_normals) (*drawn_normals)[i] = v.normal;
    v.extra = 0;
    // A plane vertex with u above 0.51 also gets a twin on the same point, with u flipped when
    // asked (0.7 becomes 0.3), so the mirrored faces can take the other side's texture.
    if (v.uv[0] > 0.51f) add_twin(flipped(v), v.normal, i);
  }
  const std::size_t face_count = m.faces.size();
  // Counts taken before any push: only the original faces are copied, and only original vertices
  // are looked up.
  for (std::size_t f = 0; f < face_count; ++f) {
    mesh_face mirrored = m.faces[f];
    bool any = false;
    for (std::int32_t& v : mirrored.vertex) {
      if (v >= 0 && static_cast<std::size_t>(v) < vertex_count && vertex_mirror[static_cast<std::size_t>(v)] >= 0) {
        v = vertex_mirror[static_cast<std::size_t>(v)];
        any = true;
      }
    }
    // Faces whose vertices all lack twins lie on the plane or left of it and are not copied.
    if (!any) continue;
    // Mirroring reverses orientation, so two corners swap to keep the copy facing outward.
    std::swap(mirrored.vertex[1], mirrored.vertex[2]);
    m.faces.push_back(mirrored);
  }
}

std::uint32_t skin_hair_color(const std::vector<color>& keys, float v, bool pixel_shaders) {
  // No keys gives opaque white.
  if (keys.empty()) return 0xFFFFFFFFu;
  // With 3 keys, v 0.75 gives t 1.5: halfway between keys 1 and 2. v 1 is cut to 0.99, t 1.98, so
  // the last key is only nearly reached.
  const float t = std::min(v, 0.99f) * static_cast<float>(keys.size() - 1);
  const int last = static_cast<int>(keys.size()) - 1;
  const int i = std::clamp(static_cast<int>(std::floor(t)), 0, last);
  const float f = t - static_cast<float>(i);
  const color& a = keys[static_cast<std::size_t>(i)];
  const color& b = keys[static_cast<std::size_t>(std::min(i + 1, last))];
  color c{(1.0f - f) * a.r + f * b.r, (1.0f - f) * a.g + f * b.g, (1.0f - f) * a.b + f * b.b, 1.0f};
  if (!pixel_shaders) c = shown_by_display(c);
  return color_to_argb(c);
}

namespace {

// The face generator's own sequence.
struct face_random {
  std::uint32_t s;
  std::uint32_t step() {
    s = (s * 0x1C13u - 0xD098556u) * 0x1105u;
    return s;
  }
  // Values from 0 up to just below 1.
  float fraction() { return static_cast<float>(step() % 15817u) * 6.322312e-5f; }
  // low + r x (high - low) rounded, exactly .5 going down.
  std::int32_t between(std::int32_t low, std::int32_t high) {
    const float x = fraction() * static_cast<float>(high - low);
    const float whole = std::floor(x);
    // Low 0, high 3: fraction 0.5 gives x 1.5, which rounds down to 1; fraction 0.6 gives 1.8,
    // which rounds up to 2.
    return low + static_cast<std::int32_t>(whole) + (x - whole > 0.5f ? 1 : 0);
  }
  float between(float low, float high) { return low + fraction() * (high - low); }
};

}  // namespace

face_state randomize_face_keys(std::uint32_t seed, const face_state& low, const face_state& high,
                               const std::vector<std::vector<std::int32_t>>& hair_materials_by_face_texture,
                               const std::vector<face_constraint>& constraints) {
  // Every draw below comes in a fixed order, so reordering or adding a draw changes the face each
  // seed gives.
  face_random g{(seed + 0x8A767u) * 0x1DDCF5Fu + 0x2F784719u};
  face_state out = low;
  out.beard = g.between(low.beard, high.beard);
  out.hair = g.between(low.hair, high.hair);
  out.face_texture = g.between(low.face_texture, high.face_texture);
  const std::vector<std::int32_t>* allowed = nullptr;
  if (!hair_materials_by_face_texture.empty()) {
    // Face codes come from module data: an index past the lists takes the nearest.
    const int last = static_cast<int>(hair_materials_by_face_texture.size()) - 1;
    allowed = &hair_materials_by_face_texture[static_cast<std::size_t>(std::clamp(out.face_texture, 0, last))];
  }
  if (allowed && !allowed->empty())
    out.hair_material = (*allowed)[g.step() % static_cast<std::uint32_t>(allowed->size())];
  else
    out.hair_material = g.between(low.hair_material, high.hair_material);
  out.age = g.between(low.age, high.age);
  out.hair_color = g.between(low.hair_color, high.hair_color);
  for (int k = 0; k < face_morph_slots; ++k) out.morph_weights[k] = g.between(low.morph_weights[k], high.morph_weights[k]);
  // -1 fixes no key, so every weighted term may move.
  apply_face_constraints(constraints, -1, out.morph_weights);
  return out;
}

lod_point_maps build_lod_point_maps(const lod_mesh_group& g, const mesh& head) {
  lod_point_maps maps;
  for (std::size_t l = 0; l < maps.size(); ++l) {
    if (!g.lods[l].empty() && g.lods[l].front()) maps[l] = build_point_map(*g.lods[l].front(), head);
  }
  return maps;
}

namespace {

mesh* first_mesh(lod_mesh_group& g, int level) {
  const std::vector<mesh*>& meshes = g.lods[static_cast<std::size_t>(level)];
  return meshes.empty() ? nullptr : meshes.front();
}

std::uint32_t age_alpha(float age) {
  const float a = std::clamp(age, 0.0f, 1.0f);
  // Age 0.5 gives 0.25 x 255 = 63.75, stored as 63.
  return static_cast<std::uint32_t>(a * a * 255.0f);
}

}  // namespace

// The low 24 bits are white.
std::uint32_t face_age_alpha_word(float age) { return (age_alpha(age) << 24) | 0xFFFFFFu; }

std::unique_ptr<lod_mesh_group> morphed_group_copy(const lod_mesh_group& g, const lod_point_maps& maps,
                                                   const std::vector<morph_key>& keys,
                                                   const float (&weights)[face_morph_slots]) {
  std::unique_ptr<lod_mesh_group> out = g.duplicate();
  for (int l = 0; l < lod_mesh_group::max_lods; ++l) {
    if (mesh* m = first_mesh(*out, l)) apply_morph_keys_mapped(*m, maps[static_cast<std::size_t>(l)], keys, weights);
  }
  return out;
}

built_face build_face_mesh(const lod_mesh_group& head, const lod_point_maps& head_maps,
                           const std::vector<morph_key>& keys, const float (&weights)[face_morph_slots], float age,
                           const lod_mesh_group* hair, const lod_point_maps* hair_maps, std::uint32_t hair_color) {
  built_face out;
  out.head = head.duplicate();
  mesh* face = first_mesh(*out.head, 0);
  if (face) {
    face->make_faces_own();
    apply_morph_keys(*face, keys, weights);
  }
  // The lower levels are whole heads: their points find the half head's
  // through their maps.
  for (int l = 1; l < lod_mesh_group::max_lods; ++l) {
    // Level 0 was morphed directly, so its map is not used here.
    if (mesh* m = first_mesh(*out.head, l)) apply_morph_keys_mapped(*m, head_maps[static_cast<std::size_t>(l)], keys, weights);
  }
  if (hair && hair_maps) {
    out.hair = morphed_group_copy(*hair, *hair_maps, keys, weights);
    // Only the hair's level-0 first mesh is mirrored, without a texture flip.
    if (mesh* m = first_mesh(*out.hair, 0)) mirror_face_mesh(*m, false);
  }
  if (face) {
    // Normals are computed on the half before mirroring, because the twins copy them with x
    // negated and plane vertices have their x cleared.
    face->compute_normals();
    mirror_face_mesh(*face, true);
  }
  const std::uint32_t alpha = age_alpha(age);
  // Every head mesh with vertices keeps its colours' RGB and takes the age alpha in the top byte.
  out.head->for_each_mesh([alpha](mesh& m) {
    if (m.get_vertices().empty()) return;
    m.make_geometry_own();
    for (mesh_vertex& v : m.vertices) v.color = (v.color & 0x00FFFFFFu) | (alpha << 24);
    for (std::uint32_t& c : m.drawn_colors) c = (c & 0x00FFFFFFu) | (alpha << 24);
  });
  if (out.hair) {
    out.hair->for_each_mesh([&](mesh& m) {
      // Hair is tinted through the mesh's colour fields, not its vertex colours.
      m.color = hair_color;
      m.color2 = face_age_alpha_word(age);
    });
  }
  // Computed last, after mirroring, so the box covers both halves.
  if (face) face->compute_bounding_box();
  return out;
}

}  // namespace hm
