/*
 * Serialises a navigation graph, through its own write method, into a byte string.
 */
#include "editor/navmesh/ai_mesh_section.h"

#include "engine/core/stream.h"
#include "render/scene/ai_mesh.h"

namespace hm {

std::string ai_mesh_section_bytes(const ai_mesh& mesh) {
  binary_writer out;
  mesh.write(out);
  return std::string(out.contents());
}

}  // namespace hm
