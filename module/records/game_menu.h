#pragma once
// Game menus (menus.txt): the text windows of the world map with their
// operations and items.
#include <cstdint>
#include <vector>

#include "engine/core/text/record_text.h"
#include "script/program/operation.h"

namespace hm {

class text_reader;

// The texts of a menu and of its items share the menu's chunks.
struct game_menu_item {
  record_text id;
  statement_block condition;    // "menu <menu> item <item> condition"
  record_text text;             // underscores read as blanks
  statement_block consequence;  // "menu <menu> item <item> consequence"
  record_text door_text;        // underscores read as blanks
};

struct game_menu {
  record_text text;  // underscores read as blanks
  record_text id;
  std::uint64_t flags = 0;
  record_text mesh_name;
  statement_block operations;  // "Game menu <id>"
  std::vector<game_menu_item> items;

  int item_count() const { return static_cast<int>(items.size()); }
};

extern std::vector<game_menu> g_game_menus;

// One menu in file order: id, flags, text, mesh name, the operations block,
// the item count and the items.
void load_game_menus(game_menu& menu, text_reader& reader);

}  // namespace hm
