/*
 * Picks a module from the Modules folder and runs the first loading steps. It validates folder
 * names before any path is built. start_module checks that the folder exists, sets the module name
 * and installs the script host. read_module_ini loads the layout variables, then module.ini.
 * load_module_info_and_data_files chains start, module.ini, info processing, music and Data files
 * in that order.
 */
#include "module/loading/module_start.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/stream.h"
#include "engine/settings/ruv_config.h"
#include "module/records/conversation_loader.h"
#include "engine/resource/resource_manager.h"
#include "module/data/data_files.h"
#include "module/data/data_folder.h"
#include "module/base/ini_table.h"
#include "module/records/item_kind.h"
#include "module/loading/module_info.h"
#include "module/loading/module_script_host.h"
#include "module/base/module_text.h"
#include "module/base/module_paths.h"
#include "module/base/module_settings.h"
#include "module/media/music_player.h"
#include "module/records/scene_prop.h"
#include "module/media/skin.h"
#include "module/media/tableau_material.h"
#include "module/text/translation_table.h"
#include "platform/fs.h"
#include "platform/settings_store.h"

namespace hm {
namespace {

// The launcher lists at most this many modules.
constexpr std::size_t max_modules = 32;

// The trailing backslash lets callers append a file name directly; "Sample" gives
// "Modules\Sample\", and appending "module.ini" gives "Modules\Sample\module.ini".
std::string folder_of(std::string_view name) {
  std::string folder = "Modules\\";
  folder.append(name);
  folder.push_back('\\');
  return folder;
}

bool module_folder_exists(std::string_view name) {
  return is_module_name(name) && platform::file_exists(folder_of(name));
}

}  // namespace

bool is_module_name(std::string_view name) {
  // "Modules\" + name must stay one folder below "Modules\": an empty name
  // would make "Modules\" itself the module, ".." or a separator another folder.
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\") == std::string_view::npos;
}

std::string choose_module_name(std::optional<std::string_view> from_command_line) {
  if (from_command_line) return std::string(*from_command_line);
  const std::vector<std::string> modules = list_modules();
  // Returning here skips the settings read when no module exists.
  if (modules.empty()) return {};
  const std::optional<std::string> last = platform::read_setting("last_module");
  // The remembered module is checked only for its folder, whereas list_modules also requires a
  // module.ini.
  if (last && !last->empty() && module_folder_exists(*last)) return *last;
  return modules.front();
}

std::vector<std::string> list_modules() {
  std::vector<std::string> names;
  for (const platform::folder_entry& e : platform::list_folder("Modules")) {
    // The cap is tested before each push, so the first 32 qualifying folders in listing order are
    // kept.
    if (names.size() == max_modules) break;
    if (e.is_folder && is_module_name(e.name) && platform::file_exists(folder_of(e.name) + "module.ini"))
      names.push_back(e.name);
  }
  // Reversal puts the last folder found first, and choose_module_name's fallback takes
  // modules.front().
  std::reverse(names.begin(), names.end());
  return names;
}

std::string module_list_text() {
  std::string text;
  // A separator is added only once text already holds a name, so {"Sample", "Fresh"} gives
  // "Sample, Fresh".
  for (const std::string& name : list_modules()) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "none" : text;
}

bool is_data_folder() { return platform::file_exists("Data\\font_data.xml"); }

std::string not_a_data_folder_text(std::string_view folder) {
  return "no Data/font_data.xml in \"" + std::string(folder) + "\": is this a Hoofmarch data folder?";
}

void load_core_resource_files() {
  // Files load in array order, each with 0 as the second argument.
  for (const char* name : core_resource_files)
    g_resource_manager.load_resource_file(ruv_string(name), 0);
}

void start_module(std::string_view module_name) {
  if (!module_folder_exists(module_name)) {
    ruv_error("Unable to find module folder %s (modules: %s)", folder_of(module_name).c_str(),
              module_list_text().c_str());
  }
  set_module_name(module_name);
  // Module code runs only from a started module, and finds its tables here.
  install_module_script_host();
}

void read_module_ini() {
  // The layout variables are read before module.ini is opened, so they are loaded even when
  // module.ini turns out to be missing.
  load_game_variables();
  const std::string path = module_file_path("module.ini");
  std::FILE* file = platform::open_file(path, "r");
  if (!file) {
    log_line("Unable to open " + path + "\n");
    ruv_error("Unable to find module info file %s", platform::display_path(path).c_str());
  }
  read_ini_file(g_module_ini_table, file);
  // The path is recorded after parsing and before the file is closed.
  g_module_ini_table.path = path;
  std::fclose(file);
}

void load_module_info_and_data_files(std::string_view module_name) {
  start_module(module_name);
  read_module_ini();
  process_module_info();
  load_module_music();
  load_data_files();
}

void load_module_music() {
  // The folder is set before the disable check, so the music player knows the module folder even
  // when music loading is skipped.
  g_music_tracks.module_folder = module_folder_path();
  // Either setting being nonzero skips music.txt entirely, with no log line.
  if (g_ruv_config.disable_music != 0 || g_ruv_config.disable_sound != 0) return;
  log_line("Loading Music...\n");
  text_reader reader;
  const std::string path = module_file_path("music.txt");
  if (!reader.open(path)) {
    log_line("Unable to open " + path + "\n");
    ruv_error("Unable to find module music file");
  }
  load_music(g_music_tracks, reader);
}

}  // namespace hm
