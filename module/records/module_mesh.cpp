/*
 * Loads the table of module meshes. Each record's id and resource-mesh name are copied through one
 * record_text_writer that lasts the whole load. The flags and three float triples (translation,
 * rotation, scale) follow.
 */
#include "module/records/module_mesh.h"

#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "module/base/module_text.h"

namespace hm {

module_mesh_table g_module_meshes;

namespace {

// Reads the components in x, y, z order.
void read_vec3(text_cursor& in, vec3& v) {
  v.x = in.read_float();
  v.y = in.read_float();
  v.z = in.read_float();
}

}  // namespace

void load_module_meshes(module_mesh_table& table, text_reader& reader) {
  // The table's texts lie side by side in chunks it shares.
  record_text_writer texts;
  load_record_table(reader, table.meshes, "meshes", [&texts](module_mesh& mesh, text_reader& r) {
    text_cursor in(r);
    mesh.id = in.read_text(texts);
    mesh.flags = in.read_int();
    mesh.mesh_name = in.read_text(texts);
    read_vec3(in, mesh.translation);
    read_vec3(in, mesh.rotation);
    read_vec3(in, mesh.scale);
  });
}

}  // namespace hm
