/*
 * Keeps one table of raw pointers per resource kind. The tables point into record arrays the
 * manager owns (owned_arrays_ for file records, owned_technique_records_ for technique records).
 * register_resource files each record read from a file into its kind's table and into
 * current_file_resources. Lookups scan a table for an exact name, and shader choice walks a
 * shader's alternatives until the device supports one. The device-object methods pass every table
 * entry to hooks_ as the device is created, reset and deleted. clear() empties the tables before
 * the arrays, because the tables point into them.
 */
#include "engine/resource/resource_manager.h"

#include <algorithm>
#include <string>

#include "engine/resource/records/body.h"
#include "engine/core/log.h"
#include "engine/resource/material.h"
#include "engine/resource/records/shader_record.h"
#include "engine/resource/skeleton.h"
#include "engine/resource/records/texture_record.h"

namespace hm {

resource_manager g_resource_manager;

namespace {

template <class T>
T* find_named(const std::vector<T*>& table, const ruv_string& name) {
  // A linear scan: the first record with that name wins.
  for (T* r : table) {
    if (r->name.equals(name)) return r;
  }
  return nullptr;
}

// The next running id: 1..max, then 1 again.
std::int32_t take_running_id(std::int32_t& counter) {
  std::int32_t id = counter;
  // Example: with counter at max_running_id the call returns max_running_id and sets counter back
  // to 1. clear() starts every counter at 1.
  if (++counter > resource_manager::max_running_id) counter = 1;
  return id;
}

// Duplicate check of kinds that allow any number of empty names.
template <class T>
bool has_named_ignoring_empty(const std::vector<T*>& table, const ruv_string& name) {
  // Empty names never count as duplicates, and records with empty names are skipped in the scan.
  if (name.empty()) return false;
  for (const T* r : table) {
    if (!r->name.empty() && r->name.equals(name)) return true;
  }
  return false;
}

}  // namespace

resource_manager::resource_manager() = default;

resource_manager::~resource_manager() { clear(); }

void resource_manager::clear() {
  if (lod_mesh_group_deleter) {
    // Without a deleter the groups are only dropped from the list.
    for (lod_mesh_group* group : lod_mesh_groups) lod_mesh_group_deleter(group);
  }
  lod_mesh_groups.clear();
  // The tables point into the owned arrays: they are emptied before what
  // they point at goes.
  meshes.clear();
  textures.clear();
  shaders.clear();
  materials.clear();
  bodies.clear();
  skeletons.clear();
  skeleton_anims.clear();
  technique_records.clear();
  current_file_resources.clear();
  // Later files point into earlier ones (materials into textures, meshes into
  // materials), so the arrays go in reverse reading order.
  while (!owned_arrays_.empty()) owned_arrays_.pop_back();
  owned_technique_records_.clear();
  // Module folder and running ids start over, so the next file's textures, shaders and materials
  // are numbered from 1 again.
  module_folder = ruv_string();
  // The next files' meshes are new: their colours are made linear again.
  vertex_colors_linear = false;
  next_texture_id = next_material_id = next_shader_id = 1;
}

// --- lookups -------------------------------------------------------------------------------------

resource* resource_manager::find(int type_id, const ruv_string& name) const {
  switch (type_id) {
    case mesh_resource_type_id:
      return find_named(meshes, name);
    case texture_resource_type_id:
      return find_named(textures, name);
    case material_resource_type_id:
      return find_named(materials, name);
    case shader_resource_type_id:
      return find_named(shaders, name);
    case body_resource_type_id:
      return find_named(bodies, name);
    case skeleton_resource_type_id:
      return find_named(skeletons, name);
    case skeleton_anim_resource_type_id:
      return find_named(skeleton_anims, name);
    case technique_record_resource_type_id:
      return find_named(technique_records, name);
    default:
      // Unknown type ids find nothing.
      return nullptr;
  }
}

resource* resource_manager::require(int type_id, const ruv_string& name) const {
  resource* r = find(type_id, name);
  if (r) return r;
  switch (type_id) {
    case shader_resource_type_id:
      ruv_error("get_shader failed for: %s", name.c_str());
    case skeleton_anim_resource_type_id:
      ruv_error("get_skeleton_anim failed for: %s", name.c_str());
    default:
      ruv_error("get_object failed for: %s", name.c_str());
  }
}

texture* resource_manager::get_texture(const ruv_string& name) {
  std::string base = name.c_str();
  // Suffixes are tried in this order. For "rock" the names are "rock.dds", "rock", "rock.jpg",
  // "rock.tga". For "rock.dds" the second try, the name as given, is the one that can match.
  for (const char* suffix : {".dds", "", ".jpg", ".tga"}) {
    if (texture* t = find_named(textures, ruv_string((base + suffix).c_str()))) return t;
  }
  // No form of the name matched: fatal.
  ruv_error("get_object failed for texture: %s", name.c_str());
}

material* resource_manager::get_material(const ruv_string& name) {
  if (material* m = find_named(materials, name)) return m;
  log_line(std::string("WARNING: Unable to find material ") + name.c_str() + "\n");
  // One recursion: "brick" missing logs a warning and asks for "default". If that is missing too,
  // a second warning is logged and the steps below run with the name "default".
  if (!name.equals_cstr("default")) return get_material(ruv_string("default"));
  // A missing "default" falls back on the first material; with no material at
  // all there is nothing to draw with, and a null here would only crash later.
  if (materials.empty()) {
    ruv_error("Unable to find material %s: no material \"default\" and no materials loaded", name.c_str());
  }
  // With "default" missing, the first material registered stands in.
  return materials.front();
}

shader* resource_manager::get_shader(const ruv_string& name) {
  return static_cast<shader*>(require(shader_resource_type_id, name));
}

body* resource_manager::get_body(const ruv_string& name) {
  return static_cast<body*>(require(body_resource_type_id, name));
}

skeleton* resource_manager::get_skeleton(const ruv_string& name) {
  return static_cast<skeleton*>(require(skeleton_resource_type_id, name));
}

skeleton_anim* resource_manager::get_skeleton_anim(const ruv_string& name) {
  return static_cast<skeleton_anim*>(require(skeleton_anim_resource_type_id, name));
}

technique_record* resource_manager::find_technique_record(const ruv_string& name) {
  return find_named(technique_records, name);
}

// --- shader choice ----------------------------------------------------------------------------------

shader* resource_manager::get_shader_or_default(const ruv_string& name) {
  get_shader(name);  // a missing named shader is reported before a missing default
  // The default depends on the device: "def_shader" with pixel shaders, "def_shader_ffp" without.
  // A missing default is fatal here, even when the named shader would be supported.
  shader* default_shader = get_shader(ruv_string(pixel_shaders_in_use() ? "def_shader" : "def_shader_ffp"));
  std::vector<const shader*> path;
  // The default is returned as it is; its own support is not tested.
  return choose_shader(name, default_shader, path);
}

shader* resource_manager::choose_shader(const ruv_string& name, shader* default_shader,
                                        std::vector<const shader*>& path) {
  // Fatal when the name is not registered. This also applies to an alternative name reached
  // through the recursion below.
  shader* named = get_shader(name);
  const resource_device_hooks& hooks = *hooks_;
  if (hooks.is_supported(*named)) return named;
  // Clamped so that a stored count outside 0..3 never indexes past the alternatives array.
  int count = std::clamp(named->alternative_count, 0, shader::max_alternatives);
  // First pass: the alternatives themselves, one level deep, in their stored order.
  for (int i = 0; i < count; ++i) {
    shader* alternative = find_named(shaders, named->alternatives[i]);
    if (alternative && hooks.is_supported(*alternative)) return alternative;
  }
  // Alternatives may lead back to a shader already being chosen (a cycle in the
  // data); such a branch gives nothing and the walk goes on.
  path.push_back(named);
  // Second pass: recurse into each alternative that is not already on `path`, so a cycle cannot
  // recurse forever. Example: A lists B and B lists A, neither supported. The walk goes into B, B
  // skips A because A is on `path`, and both return the default.
  for (int i = 0; i < count; ++i) {
    const shader* alternative = find_named(shaders, named->alternatives[i]);
    if (alternative && std::find(path.begin(), path.end(), alternative) != path.end()) continue;
    shader* chosen = choose_shader(named->alternatives[i], default_shader, path);
    // Getting the default back means the branch found nothing, so the next alternative is tried.
    if (chosen != default_shader) {
      // `path` holds exactly the chain of shaders being chosen, so each exit pops what it pushed.
      path.pop_back();
      return chosen;
    }
  }
  path.pop_back();
  return default_shader;
}

// --- registration -------------------------------------------------------------------------------------

void resource_manager::register_resource(resource* r) {
  // Meshes, bodies, skeletons and skeleton anims reject any repeated name, even an empty one.
  // Textures, shaders and materials allow any number of empty names, and each of them takes the
  // next running id.
  const ruv_string& name = r->name;
  switch (r->get_type_id()) {
    case mesh_resource_type_id:
      if (find_named(meshes, name)) ruv_error("attempt to reregister mesh %s", name.c_str());
      meshes.push_back(r);
      break;
    case texture_resource_type_id: {
      auto* t = static_cast<texture*>(r);
      if (has_named_ignoring_empty(textures, name)) ruv_error("attempt to reregister texture %s", name.c_str());
      t->id = take_running_id(next_texture_id);
      textures.push_back(t);
      break;
    }
    case shader_resource_type_id: {
      auto* s = static_cast<shader*>(r);
      if (has_named_ignoring_empty(shaders, name)) ruv_error("attempt to reregister shader %s", name.c_str());
      s->id = take_running_id(next_shader_id);
      shaders.push_back(s);
      break;
    }
    case material_resource_type_id: {
      auto* m = static_cast<material*>(r);
      if (has_named_ignoring_empty(materials, name)) ruv_error("attempt to reregister material %s", name.c_str());
      m->id = take_running_id(next_material_id);
      materials.push_back(m);
      break;
    }
    case body_resource_type_id:
      if (find_named(bodies, name)) ruv_error("attempt to reregister body %s", name.c_str());
      bodies.push_back(r);
      break;
    case skeleton_resource_type_id:
      if (find_named(skeletons, name)) ruv_error("attempt to reregister skeleton model %s", name.c_str());
      skeletons.push_back(static_cast<skeleton*>(r));
      break;
    case skeleton_anim_resource_type_id:
      if (find_named(skeleton_anims, name)) ruv_error("attempt to reregister skeleton anim %s", name.c_str());
      skeleton_anims.push_back(static_cast<skeleton_anim*>(r));
      break;
    default:
      // An unknown type is fatal.
      ruv_error("Unrecognized resource type.");
  }
  // Every registered record is kept here in reading order; write_resource_file writes them back by
  // kind.
  current_file_resources.push_back(r);
}

void resource_manager::keep_owned_array(std::vector<std::unique_ptr<resource>> resources) {
  // Empty arrays are not kept.
  if (!resources.empty()) owned_arrays_.push_back(std::move(resources));
}

// --- device objects ------------------------------------------------------------------------------------

void resource_manager::set_device_hooks(resource_device_hooks* hooks) { hooks_ = hooks ? hooks : &null_device_; }

technique_record* resource_manager::technique_record_for(const ruv_string& technique) {
  // There is one record per technique name, shared by every shader that names it. These records
  // are not added to current_file_resources, so they are never written to a file.
  if (technique_record* existing = find_technique_record(technique)) return existing;
  auto record = std::make_unique<technique_record>();
  record->name = technique;
  technique_record* raw = record.get();
  owned_technique_records_.push_back(std::move(record));
  technique_records.push_back(raw);
  return raw;
}

void resource_manager::init_device_objects(bool try_module_folder, const ruv_string& folder) {
  // The order is: textures loaded, shader objects created, technique records bound, and materials
  // given their chosen shaders last. Each call to this method chooses the material shaders again.
  for (texture* t : textures) hooks_->load_texture(*t, try_module_folder, folder);
  for (shader* s : shaders) hooks_->create_shader_device_objects(*s);
  if (pixel_shaders_in_use()) {
    for (shader* s : shaders) {
      // Only effect shaders get a record, and only when pixel shaders are in use; a shader that
      // already has one keeps it.
      if ((s->flags & shader::flag_effect) && !s->technique_rec) s->technique_rec = technique_record_for(s->technique);
    }
  }
  for (material* m : materials) m->shader_ptr = get_shader_or_default(m->shader_name);
}

void resource_manager::restore_device_textures(effect_techniques* effect) {
  // Every texture is passed, file textures included: the hooks decide what a texture needs.
  for (texture* t : textures) hooks_->create_render_target_surfaces(*t);
  // A new effect (a restored device, a recompiled file) holds new techniques.
  update_technique_records(effect);
}

void resource_manager::release_render_target_textures() {
  for (texture* t : textures) {
    // Only loaded render and depth targets are released; file textures keep their device objects.
    if ((t->kind == texture::kind_render_target || t->kind == texture::kind_depth_target) && t->loaded) {
      hooks_->release_texture(*t);
    }
  }
  // Cleared records are marked unresolved, so the next update_technique_records looks each
  // technique up again.
  for (technique_record* record : technique_records) record->clear();
}

void resource_manager::delete_device_objects() {
  for (texture* t : textures) {
    if (t->loaded) hooks_->release_texture(*t);
  }
  for (technique_record* record : technique_records) record->clear();
  if (!pixel_shaders_in_use()) {
    for (shader* s : shaders) {
      // Pixel shaders are released only without pixel shaders in use, for shaders flagged as
      // assembled that still hold one.
      if ((s->flags & shader::flag_assembled_pixel_shader) && s->pixel_shader) hooks_->release_pixel_shader(*s);
    }
  }
}

void resource_manager::clear_technique_records() {
  if (!pixel_shaders_in_use()) return;
  for (technique_record* record : technique_records) record->clear();
}

void resource_manager::update_technique_records(effect_techniques* effect) {
  if (!pixel_shaders_in_use() || !effect) return;
  // Fatal when a record's plain technique is missing from the effect. Records still resolved are
  // left as they are.
  for (technique_record* record : technique_records) record->find_technique(*effect);
}

void resource_manager::release_file_textures() {
  for (texture* t : textures) {
    if (t->kind == texture::kind_file && t->loaded) hooks_->release_texture(*t);
  }
}

void resource_manager::reload_file_textures() {
  for (texture* t : textures) {
    // loaded is not checked here: a texture that is already loaded is left to load_texture, which
    // in the null device returns at once.
    if (t->kind == texture::kind_file) hooks_->load_texture(*t, true, module_folder);
  }
}

void resource_manager::linearize_vertex_colors_once() {
  if (!pixel_shaders_in_use() || vertex_colors_linear) return;
  if (linearize_mesh_colors) {
    for (resource* m : meshes) linearize_mesh_colors(*m);
  }
  // The flag is set even without a callback, so no later call converts the colours; clear() resets
  // it for the next files.
  vertex_colors_linear = true;
}

}  // namespace hm
