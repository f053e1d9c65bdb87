#include "module/records/game_menu.h"

#include "engine/core/stream.h"
#include "module/base/module_text.h"

namespace hm {

std::vector<game_menu> g_game_menus;

namespace {

// Each text goes from the reader's buffer straight beside the other texts (the
// scratch string serves only the reader's own read, where that must decide). The texts of
// menus read one after another share their chunks: a menu holds only a few
// hundred bytes of them, and a chunk and a scratch string of its own would be
// two allocations (and two frees) per menu. The chunk in use stays alive until
// it is full, at most one of the largest size. The blocks' names share the
// ids' characters.
struct menu_texts {
  record_text_writer texts;
  ruv_string scratch;
};

constexpr block_name_form menu_name{"Game menu ", "", ""};
constexpr block_name_form menu_item_condition_name{"menu ", " item ", " condition"};
constexpr block_name_form menu_item_consequence_name{"menu ", " item ", " consequence"};

struct menu_text_reader {
  text_reader& reader;
  menu_texts& shared;

  record_text word() { return read_record_text(reader, shared.texts, shared.scratch); }
  record_text spaced() { return read_spaced_record_text(reader, shared.texts, shared.scratch); }
};

void read_game_menu_item(const game_menu& menu, game_menu_item& item, menu_text_reader& in) {
  text_reader& reader = in.reader;
  item.id = in.word();
  load_statement_block(item.condition, reader);
  item.condition.name = block_name(menu_item_condition_name, menu.id, item.id);
  item.text = in.spaced();
  load_statement_block(item.consequence, reader);
  item.consequence.name = block_name(menu_item_consequence_name, menu.id, item.id);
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
  menu.operations.name = block_name(menu_name, menu.id);
  const std::int32_t count = read_record_count(reader, "menu items", menu.id.c_str());
  read_records(reader, menu.items, count,
               [&](game_menu_item& item, text_reader&) { read_game_menu_item(menu, item, in); });
}

}  // namespace hm
