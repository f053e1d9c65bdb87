#include "module/records/game_menu.h"

#include "engine/core/stream.h"
#include "module/base/module_text.h"

namespace hm {

std::vector<game_menu> g_game_menus;

namespace {

// Each text is read by the reader's own rules (its errors included) into one
// scratch string, then written beside the menu's other texts.
struct menu_text_reader {
  text_reader& reader;
  record_text_writer texts;
  ruv_string scratch;

  record_text word() {
    reader.read_string(scratch);
    return texts.copy(scratch.view());
  }
  record_text spaced() {
    read_spaced_string(reader, scratch);
    return texts.copy(scratch.view());
  }
};

void read_game_menu_item(const game_menu& menu, game_menu_item& item, menu_text_reader& in,
                         block_name_writer& names) {
  text_reader& reader = in.reader;
  item.id = in.word();
  load_statement_block(item.condition, reader);
  item.condition.name = names.join({"menu ", menu.id.view(), " item ", item.id.view(), " condition"});
  item.text = in.spaced();
  load_statement_block(item.consequence, reader);
  item.consequence.name = names.join({"menu ", menu.id.view(), " item ", item.id.view(), " consequence"});
  item.door_text = in.spaced();
}

}  // namespace

void load_game_menus(game_menu& menu, text_reader& reader) {
  menu_text_reader in{reader, {}, {}};
  menu.id = in.word();
  reader.read_u64(menu.flags);
  menu.text = in.spaced();
  menu.mesh_name = in.word();
  load_statement_block(menu.operations, reader);
  // The names of the menu's blocks side by side: one allocation for the menu
  // rather than one for each block.
  block_name_writer names;
  menu.operations.name = names.join({"Game menu ", menu.id.view()});
  const std::int32_t count = read_record_count(reader, "menu items", menu.id.c_str());
  read_records(reader, menu.items, count,
               [&](game_menu_item& item, text_reader&) { read_game_menu_item(menu, item, in, names); });
}

}  // namespace hm
