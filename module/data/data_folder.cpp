/*
 * Reads the game's Data files into the global tables, each through a fresh text_reader opened by
 * path, then hands the flora and ground kinds on and loads the actions.
 */
#include "module/data/data_folder.h"

#include "module/base/module_paths.h"
#include "module/base/module_text.h"
#include "module/data/data_files.h"
#include "module/data/terrain_kinds.h"
#include "module/records/action_table.h"

namespace hm {

namespace {

template <class Table>
void read_data_file(const char* path, Table& table, void (*read)(text_reader&, Table&)) {
  text_reader reader;
  open_text_file(reader, path);
  read(reader, table);
}

}  // namespace

void load_data_files() {
  read_data_file("Data\\item_modifiers.txt", g_item_modifiers, read_item_modifiers);
  read_data_file("Data\\flora_kinds.txt", g_flora_kinds, read_flora_kinds);
  read_data_file("data\\ground_specs.txt", g_ground_specs, read_ground_specs);
  read_data_file("data\\skyboxes.txt", g_skyboxes, read_skyboxes);
  read_data_file("Data\\mission_types.txt", g_mission_types, read_mission_types);
  // Runs only after flora kinds and ground specs are loaded, because it hands those tables to the
  // terrain generator.
  hand_module_kinds_to_terrain_generator();
  load_actions();
}

}  // namespace hm
