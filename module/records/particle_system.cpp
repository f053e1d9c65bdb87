/*
 * Reads every particle-system record in file order, then maps engine particle codes to record
 * indices by id. A record holds its id, flags and mesh name, then six floats. Five colour and
 * scale channels follow, then the emit box and emit velocity triples, and finally three floats for
 * spread and rotation.
 */
#include "module/records/particle_system.h"

#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "module/base/module_text.h"

namespace hm {

particle_system_table g_particle_systems;

namespace {

// Each channel has two keys, each read as time then value. That is four floats per channel and
// twenty for the five channels.
void read_keys(text_cursor& in, particle_key (&keys)[2]) {
  for (particle_key& key : keys) {
    key.time = in.read_float();
    key.value = in.read_float();
  }
}

void read_vec3(text_cursor& in, vec3& v) {
  v.x = in.read_float();
  v.y = in.read_float();
  v.z = in.read_float();
}

void read_particle_system(particle_system_record& record, text_reader& reader) {
  text_cursor in(reader);
  in.read_string(record.id);
  record.flags = in.read_int();
  in.read_string(record.mesh_name);
  record.emission_rate = in.read_float();
  record.life = in.read_float();
  record.damping = in.read_float();
  record.gravity_strength = in.read_float();
  record.turbulence_size = in.read_float();
  record.turbulence_strength = in.read_float();
  read_keys(in, record.alpha);
  read_keys(in, record.red);
  read_keys(in, record.green);
  read_keys(in, record.blue);
  read_keys(in, record.scale);
  read_vec3(in, record.emit_box);
  read_vec3(in, record.emit_velocity);
  record.emit_spread = in.read_float();
  record.rotation_speed = in.read_float();
  record.rotation_damping = in.read_float();
}

}  // namespace

void load_particle_systems(particle_system_table& table, text_reader& reader) {
  load_record_table(reader, table.records, "particle systems", read_particle_system);
  // Mapping must follow the load because it looks up the ids now in table.records.
  map_particle_system_codes(table);
}

void map_particle_system_codes(particle_system_table& table) {
  // Each engine code name is matched against the record ids, and the found index goes into
  // table.codes. The warning prefix is used for a code that has no record.
  map_engine_codes(
      particle_system_code_names, particle_system_code_count, table.count(),
      [&](int i) -> const ruv_string& { return table.records[static_cast<std::size_t>(i)].id; }, table.codes,
      "WARNING: UNABLE TO MAP Particle System CODE: ");
}

}  // namespace hm
