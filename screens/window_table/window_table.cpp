/*
 * Builds every game window from a table indexed by window id, where each entry pairs a class name
 * with a function that makes that class. create_game_windows calls the makers in a fixed order:
 * world map first, main menu before the load and launch windows, and the rest by id. It stores
 * each window in the manager's windows array at its id, named by its class name. The mission
 * screen's id gets a cursorless placeholder that only flushes pending messages. The two
 * presentation windows are empty timed_window subclasses, giving each id its own type.
 */
#include "screens/window_table/window_table.h"

#include <new>

#include "engine/app/input_state.h"
#include "engine/core/timer.h"
#include "engine/resource/mesh.h"
#include "module/text/translation_table.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "screens/conversation/conversation_window.h"
#include "screens/face/face_gen_window.h"
#include "screens/inventory/inventory_window.h"
#include "widgets/layout/layout_variables.h"
#include "screens/terrain/terrain_gen_window.h"
#include "widgets/widget/ui_manager.h"
#include "screens/character/character_export_window.h"
#include "screens/character/character_window.h"
#include "screens/meeting/meeting_window.h"
#include "screens/notes/game_log_window.h"
#include "screens/notes/note_window.h"
#include "screens/notes/quests_window.h"
#include "screens/menus/briefing_windows.h"
#include "screens/menus/front_menus.h"
#include "screens/menus/game_menu_window.h"
#include "screens/menus/launch_window.h"
#include "screens/menus/load_window.h"
#include "screens/party/party_window.h"
#include "screens/options/controls_window.h"
#include "screens/options/options_window.h"
#include "screens/options/video_options_window.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"
#include "screens/menus/save_load_window.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

namespace hm {

namespace {

// The windows that show the on-screen message log move the waiting messages
// into it at the start of each frame.
template <class Base>
class message_log_window : public Base {
 public:
  // The frame only flushes waiting messages into the log and does not call Base::frame.
  void frame(float /*seconds*/) override { g_ui_manager.flush_pending_messages(); }
};

// What stands at the mission screen's id until the program installs the real
// mission screen (install_mission_screen) over it: a window without a cursor
// that shows the message log.
class mission_screen_placeholder final : public message_log_window<top_level_window> {
 public:
  // The placeholder hides the cursor while it stands at the mission screen's id.
  bool shows_cursor() const override { return false; }
};

// Empty subclasses: both behave as timed_window, each under its own class.
class presentation_window final : public timed_window {};
class loading_presentation_window final : public timed_window {};

template <class W>
std::unique_ptr<game_window> make_window(const char* class_name) {
  // With nothrow new, a failed allocation gives a null pointer; the window's slot is then left
  // null and no name is set.
  std::unique_ptr<game_window> w(new (std::nothrow) W());
  if (w) w->name = ruv_string(class_name);
  return w;
}

// A table row pairing a class name with its maker; make receives the name so the made window
// carries it.
struct window_entry {
  const char* class_name;
  std::unique_ptr<game_window> (*make)(const char*);
};

// By id.
const window_entry window_table[game_window_count] = {
    {"message_box_window", make_window<message_box_window>},
    {"choice_window", make_window<choice_window>},
    {"load_window", make_window<load_window>},
    {"launch_window", make_window<launch_window>},
    {"main_menu_window", make_window<main_menu_window>},
    {"in_game_menu_window", make_window<in_game_menu_window>},
    {"meeting_window", make_window<meeting_window>},
    {"world_map_window", make_window<world_map_window>},
    {"inventory_window", make_window<inventory_window>},
    {"party_name_window", make_window<party_name_window>},
    {"mission_window", make_window<mission_window>},
    {"debrief_window", make_window<debrief_window>},
    {"party_window", make_window<party_window>},
    {"quests_window", make_window<quests_window>},
    {"mission_screen_window", make_window<mission_screen_placeholder>},
    {"character_window", make_window<character_window>},
    {"conversation_window", make_window<conversation_window>},
    {"factions_window", make_window<factions_window>},
    {"options_window", make_window<options_window>},
    {"video_options_window", make_window<video_options_window>},
    {"controls_window", make_window<controls_window>},
    {"save_load_window", make_window<save_load_window>},
    {"terrain_generator_window", make_window<terrain_gen_window>},
    {"game_menu_window", make_window<game_menu_window>},
    {"character_export_window", make_window<character_export_window>},
    {"game_log_window", make_window<game_log_window>},
    {"note_window", make_window<note_window>},
    {"presentation_window", make_window<presentation_window>},
    {"loading_presentation_window", make_window<loading_presentation_window>},
    {"face_gen_window", make_window<face_gen_window>},
};

// The order the windows are made in.
constexpr int creation_order[game_window_count] = {7,  0,  1,  4,  2,  3,  5,  6,  8,  9,  10, 11, 12, 13, 14,
                                                   15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

}  // namespace

// --- the table ------------------------------------------------------------------------------------

void create_game_windows(window_manager& manager) {
  // Each slot is indexed by id in both the table and the manager, so the creation order changes
  // only when windows are made, not where they land.
  for (int id : creation_order) manager.windows[id] = window_table[id].make(window_table[id].class_name);
}

}  // namespace hm
