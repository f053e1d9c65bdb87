/*
 * Loads a module in stages that a loading window can drive one call at a time. load_module_step
 * runs the stage held in step, moves step on and sets the text for the next stage. It also logs
 * the progress percentage, and it returns true once every stage has run. One stage,
 * load_module_data, reads the module's text files in a fixed order into the global record tables.
 * free_module_data empties those tables again, and reload_module_data reads the data files and
 * module data once more without the ini, music or texture stages.
 */
#include "module/loading/module_loading.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "engine/resource/resource_manager.h"
#include "engine/audio/sound_manager.h"
#include "module/data/data_files.h"
#include "module/data/data_folder.h"
#include "module/records/conversation_loader.h"
#include "script/dialog/conversation.h"
#include "module/records/game_menu.h"
#include "module/media/skin.h"
#include "module/records/item_kind.h"
#include "module/records/map_icon.h"
#include "module/records/mission_template.h"
#include "module/loading/module_info.h"
#include "module/records/module_mesh.h"
#include "module/base/module_paths.h"
#include "module/base/module_settings.h"
#include "module/media/music_player.h"
#include "module/loading/module_start.h"
#include "module/base/module_text.h"
#include "module/records/particle_system.h"
#include "module/records/party_template.h"
#include "module/records/presentation_table.h"
#include "module/records/scene_prop.h"
#include "module/records/script_table.h"
#include "module/text/string_table.h"
#include "module/media/tableau_material.h"
#include "module/text/translation_table.h"
#include "module/records/world_records.h"

namespace hm {
namespace {

// The loading message of a step: the key's translation, else the key.
ruv_string loading_text(const char* key) {
  // When no translation is loaded for the key, the key itself is shown, so a missing entry still
  // gives readable progress.
  ruv_string text;
  if (!find_world_translation(ruv_string(key), text)) text = ruv_string(key);
  return text;
}

void open_module_file(text_reader& reader, const char* name) { open_text_file(reader, module_file_path(name)); }

// A table rebuilt from a file with the common header and count.
template <class Record>
void load_counted_table(const char* file, const char* what, std::vector<Record>& table,
                        void (*read)(Record&, text_reader&)) {
  // Suits only files that begin with the common module header followed by a record count; files
  // without that header are opened inline in load_module_data.
  text_reader reader;
  open_module_file(reader, file);
  read_module_header(reader);
  load_record_table(reader, table, what, read);
}

}  // namespace

float module_load_progress(int step) {
  // Progress is the step over module_load_last_step, held at 1, so a step at or past the last step
  // reads as complete.
  return std::min(static_cast<float>(step) / static_cast<float>(module_load_last_step), 1.0f);
}

namespace {

// Each case does the work that the previous call's text announced and then sets the text for the
// next call. Step 0 does no work, so the window can show its first message before anything slow
// starts. Any step outside 0 to 7 means done: it returns true and leaves text unchanged.
bool run_load_step(int& step, ruv_string& text) {
  switch (step) {
    case 0:
      text = loading_text("ui_loading_module_info_file");
      step = 1;
      return false;
    case 1:
      // The ini is read before the translations are loaded and before process_module_info, so the
      // texts set from here on already use the module's translations.
      read_module_ini();
      // The module's translations over the engine's.
      load_translations(module_folder_path().view());
      text = loading_text("ui_processing_ini_file");
      step = 2;
      return false;
    case 2:
      process_module_info();
      text = loading_text("ui_loading_music");
      step = 3;
      return false;
    case 3:
      load_module_music();
      text = loading_text("ui_loading_data");
      // Step 4 is skipped: both 4 and 5 run the data stage, so a caller holding either value loads
      // the data once.
      step = 5;
      return false;
    case 4:
    case 5:
      load_data_files();
      text = loading_text("ui_loading_setting_data");
      step = 6;
      return false;
    case 6:
      // Must follow step 2, because load_module_data reads scan_module_sounds, which
      // process_module_info sets.
      load_module_data();
      text = loading_text("ui_loading_textures");
      step = 7;
      return false;
    case 7:
      log_line("Loading Textures...\n");
      g_resource_manager.init_device_objects(true, module_folder_path());
      log_line("Finished Loading Textures...\n");
      text = loading_text("ui_finished");
      step = 8;
      return false;
    default:
      return true;
  }
}

}  // namespace

bool load_module_step(int& step, ruv_string& text) {
  // The finishing call logs nothing and leaves text as the last stage set it.
  if (run_load_step(step, text)) return true;
  // What the loading window shows, also in the log: a stalled or failed load
  // shows there how far it came.
  char line[64];
  // The percentage is rounded to the nearest whole number by adding 0.5 before truncating.
  std::snprintf(line, sizeof line, "Loading progress %d%%: ", static_cast<int>(module_load_progress(step) * 100.0f + 0.5f));
  log_line(std::string(line) + text.c_str() + "\n");
  return false;
}

void load_whole_module(std::string_view module_name) {
  start_module(module_name);
  int step = 0;
  ruv_string text;
  // Runs every stage in one go, with no window between them; the body is empty because
  // load_module_step does all the work.
  while (!load_module_step(step, text)) {
  }
}

// Each file gets its own reader in its own block, so each file is closed before the next one
// opens. The order is kept as written: both strings.txt and quick_strings.txt fill g_string_table,
// module strings first.
void load_module_data() {
  {
    text_reader reader;
    open_module_file(reader, "sounds.txt");
    read_module_header(reader);
    // The sound scan switch and the module folder come from the module info processed in an
    // earlier stage.
    load_sounds(g_sound_manager, reader, g_module_settings.scan_module_sounds, module_folder_path().view());
  }
  {
    text_reader reader;
    open_module_file(reader, "particle_systems.txt");
    read_module_header(reader);
    load_particle_systems(g_particle_systems, reader);
  }
  {
    text_reader reader;
    open_module_file(reader, "skins.txt");
    read_module_header(reader);
    read_skins(g_skins, reader);
  }
  {
    text_reader reader;
    open_module_file(reader, "scene_props.txt");
    // scene_props.txt and the files after it that skip read_module_header are passed to their
    // loaders with the reader at the start of the file.
    load_scene_props(g_scene_prop_kinds, reader);
  }
  load_counted_table("menus.txt", "game menus", g_game_menus, load_game_menus);
  {
    text_reader reader;
    open_module_file(reader, "tableau_materials.txt");
    load_tableau_materials(g_tableau_materials, reader);
  }
  {
    text_reader reader;
    open_module_file(reader, "presentations.txt");
    load_presentations(g_presentation_table, reader);
  }
  {
    text_reader reader;
    open_module_file(reader, "scripts.txt");
    load_scripts(g_script_table, reader);
  }
  {
    text_reader reader;
    open_module_file(reader, "map_icons.txt");
    // map_icons.txt has its own header reader rather than the common one.
    read_map_icons_header(reader);
    load_map_icon_table(g_map_icons, reader);
  }
  log_line("Loading Module...\n");
  {
    text_reader reader;
    open_module_file(reader, "strings.txt");
    read_module_header(reader);
    load_module_strings(g_string_table, reader);
  }
  {
    text_reader reader;
    open_module_file(reader, "quick_strings.txt");
    load_quick_strings(g_string_table, reader);
  }
  {
    text_reader reader;
    open_module_file(reader, "meshes.txt");
    load_module_meshes(g_module_meshes, reader);
  }
  log_line("Loading item kinds...\n");
  {
    text_reader reader;
    open_module_file(reader, "item_kinds1.txt");
    load_item_kinds(g_item_kinds, reader);
  }
  log_line("Loading dialogs...\n");
  load_conversation_file();
  log_line("Loading mission templates...\n");
  load_counted_table("mission_templates.txt", "mission templates", g_mission_templates, load_mission_templates);
  log_line("Loading party templates...\n");
  load_counted_table("party_templates.txt", "party templates", g_party_templates, load_party_templates);
}

// Both music tracks are stopped before the track list is cleared, and the tableau materials are
// released before their table is replaced. shrink_to_fit gives back the vectors' storage rather
// than only emptying them.
void free_module_data() {
  g_sound_manager.clear();
  stop_music_track(g_music_tracks, 0);
  stop_music_track(g_music_tracks, 1);
  g_music_tracks.tracks.clear();
  g_music_tracks.tracks.shrink_to_fit();
  g_particle_systems = particle_system_table{};
  g_skins.skins.clear();
  g_skins.skins.shrink_to_fit();
  g_scene_prop_kinds = {};
  g_game_menus = {};
  release_tableau_materials(g_tableau_materials);
  g_tableau_materials = tableau_material_table{};
  g_presentation_table = presentation_table{};
  g_script_table = script_table{};
  g_map_icons = {};
  g_string_table = string_table{};
  g_module_meshes = module_mesh_table{};
  g_item_kinds = {};
  g_conversation.lines = {};
  g_mission_templates = {};
  g_party_templates = {};
}

// Only the data files and module data are read again. Module info, music and textures stay as they
// were loaded.
void reload_module_data() {
  load_data_files();
  load_module_data();
}

}  // namespace hm
