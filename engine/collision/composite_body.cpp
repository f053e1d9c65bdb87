/*
 * Reads, writes, clones and walks a composite's owned parts, passing each placement, scale, owner,
 * flag and bounds call on to every non-null part. Reading builds each member from its stored type
 * name through create_member, which takes only the four leaf kinds, so composites never nest in
 * files. The two create_body_part factories live here, and so does manifold::clone, which needs
 * both composite_body and face.
 */
#include "engine/collision/composite_body.h"

#include <string_view>

#include "engine/collision/body_part_io.h"
#include "engine/collision/capsule.h"
#include "engine/collision/face.h"
#include "engine/collision/manifold.h"
#include "engine/collision/sphere.h"
#include "engine/core/log.h"

namespace hm {

namespace {

// The kinds a composite record may hold; a composite inside a composite is not
// stored in files.
std::unique_ptr<body_part> create_member(std::string_view name) {
  // Checked before the factory, so a stored composite_body name yields null and stops the read.
  if (name == "sphere" || name == "capsule" || name == "face" || name == "manifold") return create_body_part(name);
  return nullptr;
}

// True only for factors within about 1e-6 of 1, so a scale of (1, 1, 2) still reaches the parts.
bool near_one(float factor) { return factor >= 0.999999f && factor <= 1.000001f; }

}  // namespace

void composite_body::read(stream& s) {
  // Every part is at least a type name and one value.
  const std::int32_t count = body_io::read_count(s, "composite part count", 0x7FFFFFFF, 2);
  parts.clear();
  parts.reserve(static_cast<std::size_t>(count));
  ruv_string name;
  for (std::int32_t i = 0; i < count; ++i) {
    s.read_string(name);
    std::unique_ptr<body_part> part = create_member(name.view());
    // This error ends the read, so part->read below never runs on a null part.
    if (!part) ruv_error("unrecognized body  %s \n", name.c_str());
    part->read(s);
    parts.push_back(std::move(part));
  }
}

void composite_body::write(stream& s) const {
  s.write_int(part_count());
  for (const auto& part : parts) {
    // A null part gets id -1, which fails the check below just as a nested composite does.
    const int id = part ? part->get_type_id() : -1;
    if (id != sphere_type_id && id != capsule_type_id && id != face_type_id && id != manifold_type_id) {
      ruv_error("unrecognized body \n");
    }
    // The name comes from the id table, so it is one create_member accepts when the record is read
    // back.
    s.write_cstr(body_part_type_name(id));
    part->write(s);
  }
}

std::unique_ptr<body_part> composite_body::clone() const {
  auto copy = std::make_unique<composite_body>();
  copy->parts.reserve(parts.size());
  // Null entries stay null in the copy, so positions line up with the source.
  for (const auto& part : parts) copy->parts.push_back(part ? part->clone() : nullptr);
  copy->tag = tag;
  copy->flags = flags;
  return copy;
}

void composite_body::render_debug(body_debug_drawer& drawer) const {
  for (const auto& part : parts) {
    if (part) part->render_debug(drawer);
  }
}

void composite_body::scale(const vec3& k) {
  if (near_one(k.x) && near_one(k.y) && near_one(k.z)) return;
  for (const auto& part : parts) {
    if (part) part->scale(k);
  }
}

void composite_body::transform_to_frame(const frame& f) {
  for (const auto& part : parts) {
    if (part) part->transform_to_frame(f);
  }
}

void composite_body::set_owner_id(int id) {
  for (const auto& part : parts) {
    if (part) part->set_owner_id(id);
  }
}

vec3 composite_body::get_bounding_min() const {
  // With no non-null parts the box stays inverted: min (1e6, 1e6, 1e6) and max (-1e6, -1e6, -1e6).
  vec3 out(1e6f, 1e6f, 1e6f);
  for (const auto& part : parts) {
    if (part) vec3_min(out, out, part->get_bounding_min());
  }
  return out;
}

vec3 composite_body::get_bounding_max() const {
  vec3 out(-1e6f, -1e6f, -1e6f);
  for (const auto& part : parts) {
    if (part) vec3_max(out, out, part->get_bounding_max());
  }
  return out;
}

void composite_body::set_flags(std::uint32_t value) {
  // The composite keeps the value and passes it down; a manifold part also passes it to its
  // polygons.
  body_part::set_flags(value);
  for (const auto& part : parts) {
    if (part) part->set_flags(value);
  }
}

void composite_body::add_flags(std::uint32_t value) {
  body_part::add_flags(value);
  for (const auto& part : parts) {
    if (part) part->add_flags(value);
  }
}

void composite_body::copy_from(const composite_body& other) {
  if (&other == this) return;
  // The clones go into a separate vector first, so the old parts stay in place until every copy is
  // made.
  std::vector<std::unique_ptr<body_part>> copies;
  copies.reserve(other.parts.size());
  for (const auto& part : other.parts) copies.push_back(part ? part->clone() : nullptr);
  parts = std::move(copies);
  tag = other.tag;
  flags = other.flags;
}

// A manifold's copy is a composite of faces, so it is made here, above both
// kinds (a composite's records hold manifolds).
std::unique_ptr<body_part> manifold::clone() const {
  // Each polygon becomes one face whose local vertices are the manifold's placed vertices, so
  // placing the result at identity puts it where the manifold stands now.
  auto composite = std::make_unique<composite_body>();
  composite->parts.reserve(polygons.size());
  for (const manifold_polygon& polygon : polygons) {
    auto tile = std::make_unique<face>();
    tile->tag = polygon.tag;
    tile->flags = polygon.flags;
    // A face holds at most four vertices; this check keeps the copy loop inside local_vertices.
    if (polygon.vertex_count < 0 || polygon.vertex_count > face::max_vertices) {
      ruv_error("manifold polygon with %d vertices (at most 4)", polygon.vertex_count);
    }
    tile->vertex_count = polygon.vertex_count;
    for (int k = 0; k < polygon.vertex_count; ++k) {
      const std::int32_t index = polygon.vertex_indices[k];
      if (index < 0 || index >= static_cast<std::int32_t>(vertices.size())) {
        ruv_error("manifold vertex index %d outside its %d vertices", index, static_cast<int>(vertices.size()));
      }
      tile->local_vertices[k] = vertices[static_cast<std::size_t>(index)];
    }
    composite->parts.push_back(std::move(tile));
  }
  // Identity placement copies each face's local vertices into its placed ones and computes its
  // normal, which the narrow phase tests.
  composite->transform_to_frame(frame::identity());
  composite->set_owner_id(owner_id);
  composite->flags = flags;
  return composite;
}

std::unique_ptr<body_part> create_body_part(int type_id) {
  switch (type_id) {
    case sphere_type_id: return std::make_unique<sphere>();
    case capsule_type_id: return std::make_unique<capsule>();
    case face_type_id: return std::make_unique<face>();
    case composite_body_type_id: return std::make_unique<composite_body>();
    case manifold_type_id: return std::make_unique<manifold>();
    default: return nullptr;
  }
}

std::unique_ptr<body_part> create_body_part(std::string_view type_name) {
  // Walks ids from 0 until body_part_type_name returns null; for example, "face" matches at id 2.
  for (int id = 0; const char* name = body_part_type_name(id); ++id) {
    if (type_name == name) return create_body_part(id);
  }
  return nullptr;
}

}  // namespace hm
