#pragma once
// The AI-mesh editor's deletions one element at a time, and counts of its
// selection, as the tests drive and check them: the editor's own operations
// delete whole selections.
#include <algorithm>
#include <cstdint>
#include <string>

#include "editor/navmesh/ai_mesh_editor.h"
#include "engine/core/stream.h"
#include "render/scene/ai_mesh.h"

namespace hm::test {

// One element deleted with its cascade, the faces' links then rebuilt; an
// index out of range changes nothing.
inline void delete_ai_mesh_face(ai_mesh_editor& ed, std::int32_t index) {
  ai_mesh* m = ed.mesh();
  if (!m || index < 0 || index >= static_cast<std::int32_t>(m->faces.size())) return;
  ed.delete_face_raw(index);
  rebuild_ai_mesh_adjacency(*m);
}
inline void delete_ai_mesh_edge(ai_mesh_editor& ed, std::int32_t index) {
  ai_mesh* m = ed.mesh();
  if (!m || index < 0 || index >= static_cast<std::int32_t>(m->edges.size())) return;
  ed.delete_edge_raw(index);
  rebuild_ai_mesh_adjacency(*m);
}
inline void delete_ai_mesh_vertex(ai_mesh_editor& ed, std::int32_t index) {
  ai_mesh* m = ed.mesh();
  if (!m || index < 0 || index >= static_cast<std::int32_t>(m->vertices.size())) return;
  ed.delete_vertex_raw(index);
  rebuild_ai_mesh_adjacency(*m);
}

// How many elements of each kind are selected.
template <class List>
std::int32_t selected_in(const List& list) {
  return static_cast<std::int32_t>(std::count_if(list.begin(), list.end(), [](const auto& e) { return e.selected != 0; }));
}
inline std::int32_t selected_vertex_count(const ai_mesh_editor& ed) { return ed.mesh() ? selected_in(ed.mesh()->vertices) : 0; }
inline std::int32_t selected_edge_count(const ai_mesh_editor& ed) { return ed.mesh() ? selected_in(ed.mesh()->edges) : 0; }
inline std::int32_t selected_face_count(const ai_mesh_editor& ed) { return ed.mesh() ? selected_in(ed.mesh()->faces) : 0; }

// The graph read back from the bytes of its scene-file section, its face
// links made again, as a battle's set-up reads it; false, with an empty
// graph and a log line naming `source`, for bytes that hold no sound graph.
inline bool read_ai_mesh_section(const std::string& bytes, ai_mesh& out, const char* source = "AI mesh") {
  binary_reader in;
  in.open_memory(source, bytes.data(), bytes.size());
  if (!out.read(in, source)) return false;
  rebuild_ai_mesh_adjacency(out);
  return true;
}

}  // namespace hm::test
