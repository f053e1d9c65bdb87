#include "module/records/game_menu.h"

#include "engine/core/stream.h"
#include "module/base/module_text.h"

namespace hm {

std::vector<game_menu> g_game_menus;

namespace {

// Each text goes from the reader's buffer straight beside the other texts (the
// scratch string serves only the reader's own read, where that must decide). The texts and block
// names of menus read one after another share their chunks: a menu holds only
// a few hundred bytes of them, and a chunk, a name chunk and a scratch string
// of its own would be three allocations (and three frees) per menu. The chunks
// in use stay alive until they are full, at most two of the largest size.
struct menu_texts {
  record_text_writer texts;
  block_name_writer names;
  ruv_string scratch;
};

struct menu_text_reader {
  text_reader& reader;
  menu_texts& shared;

  record_text word() { return read_record_text(reader, shared.texts, shared.scratch); }
  record_text spaced() { return read_spaced_record_text(reader, shared.texts, shared.scratch); }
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
  thread_local menu_texts shared;
  menu_text_reader in{reader, shared};
  menu.id = in.word();
  reader.read_u64(menu.flags);
  menu.text = in.spaced();
  menu.mesh_name = in.word();
  load_statement_block(menu.operations, reader);
  block_name_writer& names = shared.names;
  menu.operations.name = names.join({"Game menu ", menu.id.view()});
  const std::int32_t count = read_record_count(reader, "menu items", menu.id.c_str());
  read_records(reader, menu.items, count,
               [&](game_menu_item& item, text_reader&) { read_game_menu_item(menu, item, in, names); });
}

}  // namespace hm
