/*
 * Reads and writes the shader record field by field in stream order, and binds a technique record
 * to the effect's techniques. read checks each count against its bound before filling the fixed
 * arrays. write emits the stored counts but never more array entries than the arrays hold.
 * find_technique does its lookups once and is guarded by `resolved`; clear resets that flag, so
 * the next find_technique looks up the effect again.
 */
#include "engine/resource/records/shader_record.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/stream.h"

namespace hm {

void shader::read(stream& s) {
  s.read_string(name);
  s.read_u32(flags);
  s.read_u32(requirements);
  s.read_string(technique);
  s.read_int(alternative_count);
  // A negative count would index nothing sensible either: both bounds are checked.
  if (alternative_count < 0 || alternative_count > max_alternatives) {
    ruv_error("Number of elternatives exceeds %d for material %s.", max_alternatives, name.c_str());
  }
  // The alternatives array has max_alternatives slots, so the check above must come before this
  // loop.
  for (int i = 0; i < alternative_count; ++i) s.read_string(alternatives[i]);
  s.read_int(stage_count);
  if (stage_count < 0 || stage_count > max_stages) {
    ruv_error("Number of stages exceeds %d for material %s.", max_stages, name.c_str());
  }
  for (int i = 0; i < stage_count; ++i) {
    shader_stage& st = stages[i];
    // Stage words are read in file order (i32, then three u32); the `unused` word keeps its value.
    s.read_int(st.word0).read_u32(st.word1).read_u32(st.word2).read_u32(st.word3);
  }
}

void shader::write(stream& s) const {
  s.write_string(name);
  s.write_u32(flags);
  s.write_u32(requirements);
  s.write_string(technique);
  s.write_int(alternative_count);
  // The count written is the stored one, but the loop stops at the array size, so it never reads
  // past the array.
  for (int i = 0; i < alternative_count && i < max_alternatives; ++i) s.write_string(alternatives[i]);
  s.write_int(stage_count);
  for (int i = 0; i < stage_count && i < max_stages; ++i) {
    const shader_stage& st = stages[i];
    s.write_int(st.word0).write_u32(st.word1).write_u32(st.word2).write_u32(st.word3);
  }
}

void technique_record::find_technique(effect_techniques& effect) {
  // Once resolved, the handles stay until clear(), even when a different effect is passed.
  if (resolved) return;
  std::string base = name.c_str();
  plain = effect.get_technique_by_name(base.c_str());
  if (!plain) ruv_error("Unable to get technique with name %s", base.c_str());
  // For the name "water" this asks for "water_SHDW", then "water_SHDWNVIDIA" and
  // "water_PRESHADED". Each missing one falls back as shown, so only the plain technique can be
  // fatal.
  shadowed = effect.get_technique_by_name((base + "_SHDW").c_str());
  if (!shadowed) shadowed = plain;
  vendor_shadowed = effect.get_technique_by_name((base + "_SHDWNVIDIA").c_str());
  if (!vendor_shadowed) vendor_shadowed = shadowed;
  preshaded = effect.get_technique_by_name((base + "_PRESHADED").c_str());
  if (!preshaded) preshaded = plain;
  resolved = 1;
}

void technique_record::clear() {
  resolved = 0;
  plain = shadowed = vendor_shadowed = preshaded = nullptr;
}

}  // namespace hm
