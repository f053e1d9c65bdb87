/*
 * Looks up resources a module file names, by type and name, in the global resource manager; on a
 * miss it reports through ruv_error with a caller's message, the name and the place the stream is
 * reading. Mesh, body, skeleton and skeleton animation lookups share one helper and differ only in
 * type id and message; textures first try several suffixes in find_named_texture, which
 * named_texture wraps with its own miss message.
 */
#include "module/base/named_resources.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/read_place.h"
#include "engine/resource/mesh.h"
#include "engine/resource/records/body.h"
#include "engine/resource/records/resource.h"
#include "engine/resource/records/texture_record.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/skeleton.h"

namespace hm {

namespace {

// The stream is used only to describe where the name was read, so the error points at the file
// line that asked for it.
resource* named(int type_id, const ruv_string& name, const stream& named_in, const char* message) {
  if (resource* r = g_resource_manager.find(type_id, name)) return r;
  ruv_error("%s%s%s", message, name.c_str(), read_place(named_in).c_str());
}

}  // namespace

mesh* named_mesh(const ruv_string& name, const stream& named_in) {
  return static_cast<mesh*>(named(mesh_resource_type_id, name, named_in, "get_object failed for: "));
}

body* named_body(const ruv_string& name, const stream& named_in) {
  return static_cast<body*>(named(body_resource_type_id, name, named_in, "get_object failed for: "));
}

skeleton* named_skeleton(const ruv_string& name, const stream& named_in) {
  return static_cast<skeleton*>(named(skeleton_resource_type_id, name, named_in, "get_object failed for: "));
}

skeleton_anim* named_skeleton_anim(const ruv_string& name, const stream& named_in) {
  return static_cast<skeleton_anim*>(
      named(skeleton_anim_resource_type_id, name, named_in, "get_skeleton_anim failed for: "));
}

texture* find_named_texture(const ruv_string& name) {
  const std::string base(name.view());
  // Tried in this order: "rock" looks for "rock.dds", then "rock", "rock.jpg" and "rock.tga", and
  // the first found wins, so a .dds beats a bare name with the same stem.
  for (const char* suffix : {".dds", "", ".jpg", ".tga"}) {
    if (resource* r = g_resource_manager.find(texture_resource_type_id, ruv_string(base + suffix)))
      return static_cast<texture*>(r);
  }
  return nullptr;
}

texture* named_texture(const ruv_string& name, const stream& named_in) {
  if (texture* t = find_named_texture(name)) return t;
  ruv_error("get_object failed for texture: %s%s", name.c_str(), read_place(named_in).c_str());
}

}  // namespace hm
