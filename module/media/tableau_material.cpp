#include "module/media/tableau_material.h"

#include "engine/core/stream.h"
#include "engine/core/text/text_cursor.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/records/texture_record.h"
#include "module/base/module_text.h"

namespace hm {

tableau_material_table g_tableau_materials;

namespace {
constexpr block_name_form tableau_block_name{"Tableau material ", "", "", false};
}  // namespace

void tableau_material::read(text_reader& reader, record_text_writer& texts) {
  {
    text_cursor in(reader);
    in.read_string(name);
    flags = in.read_int();
    in.read_string(sample_material_name);
    // The file has no header, so there is no version to hold this back: any
    // name but "none" is the sample material.
    sample_material =
        sample_material_name.equals_cstr("none") ? nullptr : g_resource_manager.get_material(sample_material_name);
    width = in.read_int();
    height = in.read_int();
    for (float& v : values) v = in.read_float() * 0.001f;
  }
  load_statement_block(script, reader);
  // The name as C text shows it, up to a zero byte a quoted name may hold.
  script.name = block_name(tableau_block_name, texts.copy(std::string_view(name.c_str())));
}

void tableau_material::clear() {
  for (texture* t : render_targets)
    if (t) t->in_use = 0;
  render_targets.clear();
}

std::function<void()> g_tableau_table_release;

void release_tableau_materials(tableau_material_table& table) {
  if (g_tableau_table_release) g_tableau_table_release();
  for (tableau_material& m : table.materials) m.clear();
}

void load_tableau_materials(tableau_material_table& table, text_reader& reader) {
  release_tableau_materials(table);
  record_text_writer texts;
  load_record_table(reader, table.materials, "tableau materials",
                    [&texts](tableau_material& m, text_reader& r) { m.read(r, texts); });
  for (int i = 0; i < table.count(); ++i) table.materials[static_cast<std::size_t>(i)].index = i;
  map_tableau_codes(
      table.count(), [&](int i) -> const ruv_string& { return table.materials[static_cast<std::size_t>(i)].name; },
      table.codes);
}

}  // namespace hm
