/*
 * load_scripts drops the header and reads each script's name, check interval and statement block.
 * It names each block "script: " plus a copy of the script name, kept in a writer that lasts the
 * whole load. It then counts the scripts whose interval is not negative and maps every game hook
 * code to a script index in g_hook_script_map.
 */
#include "module/records/script_table.h"

#include "engine/core/stream.h"
#include "module/base/code_mapping.h"
#include "module/base/module_text.h"
#include "script/hooks/game_hooks.h"

namespace hm {

script_table g_script_table;

namespace {

constexpr block_name_form script_block_name{"script: ", "", ""};

// A block's name shares a copy of the script's name, written beside the
// other scripts' (the record's own name is a string of its own).
void read_script(script& record, text_reader& reader, record_text_writer& names) {
  reader.read_string(record.name);
  reader.read_float(record.check_interval);
  load_statement_block(record.block, reader);
  record.block.name = block_name(script_block_name, names.copy(record.name.view()));
}

}  // namespace

void load_scripts(script_table& table, text_reader& reader) {
  read_module_header(reader);
  record_text_writer names;
  load_record_table(reader, table.scripts, "scripts",
                    [&names](script& record, text_reader& r) { read_script(record, r, names); });
  // The count is reset before counting so a reload does not add to the old one. For example,
  // intervals 0, -1 and 24 give 2.
  table.interval_script_count = 0;
  for (const script& s : table.scripts) {
    if (s.check_interval >= 0.0f) ++table.interval_script_count;
  }
  // Mapping runs last because it matches the script names just read.
  map_game_script_codes(table);
}

void map_game_script_codes(const script_table& table) {
  // Each hook code's expected script name comes from game_hook_script_name.
  map_engine_codes([](int code) { return game_hook_script_name(static_cast<game_hook_code>(code)); }, game_hook_count,
                   table.count(),
                   [&](int i) -> const ruv_string& { return table.scripts[static_cast<std::size_t>(i)].name; },
                   g_hook_script_map, "WARNING: UNABLE TO MAP GAME SCRIPT CODE: ");
}

}  // namespace hm
