#include "engine/resource/material.h"

#include "engine/core/stream.h"
#include "engine/resource/records/texture_record.h"

namespace hm {

// material::read is in resource_file.cpp, with the file's other links between
// records: the textures a material names are found in the manager as it reads.

void material::write(stream& s) const {
  s.write_string(name);
  s.write_u32(flags);
  s.write_string(shader_name);
  for (const texture* slot : textures) {
    if (!slot) {
      s.write_cstr("none");
      continue;
    }
    int dot = slot->name.find_char('.');
    s.write_string(dot < 0 ? slot->name : slot->name.substr(0, dot));
  }
  s.write_float(specular_power);
  s.write_float(specular_color[0]).write_float(specular_color[1]).write_float(specular_color[2]);
}

}  // namespace hm
