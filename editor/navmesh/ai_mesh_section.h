#pragma once
// The navigation graph as the scene's ".sco" file carries it: the bytes of
// its section.
#include <string>

namespace hm {

struct ai_mesh;

std::string ai_mesh_section_bytes(const ai_mesh& mesh);

}  // namespace hm
