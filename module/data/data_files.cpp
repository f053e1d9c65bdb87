/*
 * Holds the global Data-folder tables and reads each from a text_reader in its file's fixed field
 * order. The fixed-size arrays are read slot by slot with no count, overwriting each slot. Flora
 * kinds and skyboxes go through load_record_table, and mission types read an entry count per type.
 * Ground specs and flora kinds resolve resource names as they read, so the resource manager must
 * already hold those materials and meshes.
 */
#include "module/data/data_files.h"

#include <string>

#include "engine/core/log.h"
#include "engine/resource/resource_manager.h"
#include "engine/core/stream.h"
#include "module/base/module_paths.h"
#include "module/base/module_text.h"

namespace hm {

std::array<item_modifier, item_modifier_count> g_item_modifiers;
std::vector<flora_kind> g_flora_kinds;
std::array<ground_spec, ground_spec_count> g_ground_specs;
std::vector<skybox> g_skyboxes;
std::array<mission_type, mission_type_count> g_mission_types;

void read_item_modifiers(text_reader& reader, std::array<item_modifier, item_modifier_count>& table) {
  for (item_modifier& modifier : table) {
    reader.read_string(modifier.id);
    read_spaced_string(reader, modifier.name);
    reader.read_float(modifier.price_factor);
    reader.read_float(modifier.rarity);
  }
}

// Linear search that returns the first match; a miss returns 0, the same index as the first kind,
// so an unknown name falls back to that kind.
int find_flora_kind(const ruv_string& name) {
  for (std::size_t i = 0; i < g_flora_kinds.size(); ++i)
    if (g_flora_kinds[i].name.equals(name)) return static_cast<int>(i);
  return 0;
}

void read_flora_kinds(text_reader& reader, std::vector<flora_kind>& table) {
  load_record_table(reader, table, "flora kinds", [](flora_kind& kind, text_reader& r) { kind.read(r); });
}

void read_ground_specs(text_reader& reader, std::array<ground_spec, ground_spec_count>& table) {
  for (ground_spec& spec : table) {
    reader.read_string(spec.name);
    reader.read_int(spec.flags);
    reader.read_string(spec.material_name);
    spec.ground_material = g_resource_manager.get_material(spec.material_name);
    reader.read_float(spec.scale);
    reader.read_string(spec.detail_material_name);
    // The literal "none" leaves the detail material null instead of asking the manager for a
    // material with that name.
    spec.detail_material = spec.detail_material_name.equals_cstr("none")
                               ? nullptr
                               : g_resource_manager.get_material(spec.detail_material_name);
  }
}

void read_skyboxes(text_reader& reader, std::vector<skybox>& table) {
  load_record_table(reader, table, "skyboxes", [](skybox& box, text_reader& r) {
    r.read_string(box.name);
    r.read_u32(box.flags);
    r.read_float(box.latitude);
    r.read_float(box.unused[0]);
    r.read_float(box.unused[1]);
    r.read_float(box.sun_color.x);
    r.read_float(box.sun_color.y);
    r.read_float(box.sun_color.z);
    // Three floats between the sun color and the ambient color are read and thrown away, which
    // keeps the reader on the next field.
    float dropped = 0.0f;
    for (int i = 0; i < 3; ++i) r.read_float(dropped);
    for (float& c : box.ambient_color) r.read_float(c);
    r.read_u32(box.fog_color);
  });
}

void read_mission_types(text_reader& reader, std::array<mission_type, mission_type_count>& table) {
  for (mission_type& type : table) {
    read_spaced_string(reader, type.name);
    // The type's name labels the count, so a bad count reports which mission type it belongs to.
    const std::int32_t count = read_record_count(reader, "entries", type.name.c_str());
    read_records(reader, type.entries, count, [](mission_type_entry& entry, text_reader& r) {
      r.read_int(entry.first);
      read_spaced_string(r, entry.text);
      r.read_int(entry.second);
    });
    reader.read_int(type.values[0]);
    reader.read_int(type.values[1]);
  }
}

}  // namespace hm
