#pragma once
// Meshes a test builds by hand: bone weights and vertex-animation keys added
// one at a time, where the program reads them whole from a resource file.
#include <cstdint>
#include <utility>

#include "engine/resource/mesh.h"

namespace hm::test {

inline void add_bone_weight_list(mesh& m, bone_weight_list list) {
  m.make_geometry_own();
  m.bone_weights.push_back(std::move(list));
  m.bone_count = m.highest_bone_count();
}

inline void add_vertex_anim_key(mesh& m, std::int32_t time, vertex_anim_key key) {
  m.make_geometry_own();
  m.vertex_anim_times.push_back(time);
  m.vertex_anim_keys.push_back(std::move(key));
}

}  // namespace hm::test
