/*
 * Builds the statistics and character file screen and runs its export and import. build makes the
 * widgets and fills ten lines from the game script. frame then does one thing per call, and only
 * while this window is on top. A pending yes in export_answer or import_answer is acted on first,
 * then a click on import, export or done. ask hands the message box a pointer to one of the two
 * answer fields. The export or import then happens on a later frame, once that field reads 0.
 */
#include "screens/character/character_export_window.h"

#include <string>

#include "engine/core/text/text_format.h"
#include "engine/core/user_files.h"
#include "engine/resource/mesh.h"
#include "module/loading/game.h"
#include "module/text/translation_table.h"
#include "script/hooks/game_hooks.h"
#include "script/state/script_state.h"
#include "screens/character/character_file.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

namespace hm {

namespace {

ruv_string tr(const char* key) { return g_translation_table.get_string_by_id(key); }

ruv_string ui_text(const char* key, std::initializer_list<format_value> values) {
  return ruv_string(format_text(tr(key).view(), values));
}

troop* player_troop() { return g_game ? g_game->find_troop(g_game->player_troop) : nullptr; }

bool clicked(widget* w) { return w && w->take_event(ui_event::clicked); }

}  // namespace

void character_export_window::build() {
  g_ui_manager.clear();
  auto r = std::make_unique<window_container>();
  r->set_position({0.0f, 0.0f});
  r->set_size({1.0f, 0.75f});
  // With no "meeting_window" mesh the window keeps no background.
  if (auto m = g_ui_manager.resource_mesh_copy("meeting_window")) r->set_mesh(slot_background, std::move(m));
  root = r.get();
  g_ui_manager.redraw = 1;
  g_ui_manager.push_root_widget(std::move(r));
  done_button = make_medium_button(*root, tr("ui_done"), 0.7f, 0.09f, 0.04f);
  // Both answers start at -1, so a yes left from an earlier visit is never acted on.
  export_answer = import_answer = -1;
  export_button = make_long_button(*root, tr("ui_export_character"), 0.5f, 0.6f, 0.04f);
  import_button = make_long_button(*root, tr("ui_import_character"), 0.5f, 0.5f, 0.04f);

  auto panel = std::make_unique<container>();
  panel->set_position({0.05f, 0.0f});
  panel->set_size({0.43f, 0.63f});
  panel->set_text_size({0.02f, 0.02f});
  panel->set_colour(0xFF000000u);
  for (int i = 0; i < statistics_line_count; ++i) {
    // A line the script leaves alone stays empty.
    g_script_state.string_registers[0].clear();
    call_game_script(game_hook_code::game_get_statistics_line, i, 0);
    // Lines go down from 0.63 in steps of 0.03, so the tenth line (i = 9) sits at 0.36.
    widget* l = add_text_line(*panel, g_script_state.string_registers[0], 0.0f, 0.63f - 0.03f * static_cast<float>(i));
    l->set_text_flags(ui_text_flag::align_left);
  }
  root->add_child(std::move(panel));
}

void character_export_window::notice(const ruv_string& text) {
  // With no message box window, nothing is shown and the answer stays -1, so no export or import
  // follows.
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(window_id::message_box));
  if (!box) return;
  box->mode = 0;
  box->title = ruv_string();
  box->text = text;
  // A notice has no answer target, so closing it changes neither answer field.
  box->answer_target = nullptr;
  box->result_text = nullptr;
  box->has_text_field = false;
  g_window_manager.push_window(window_id::message_box);
}

void character_export_window::ask(const ruv_string& text, std::int32_t* answer) {
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.window(window_id::message_box));
  if (!box) return;
  box->mode = 1;
  box->title = ruv_string();
  box->text = text;
  box->first_answer = tr("ui_yes");
  box->second_answer = tr("ui_no");
  box->answer_target = answer;
  box->result_text = nullptr;
  box->has_text_field = false;
  g_window_manager.push_window(window_id::message_box);
}

void character_export_window::frame(float /*seconds*/) {
  if (g_window_manager.top() != this) return;
  troop* t = player_troop();
  // The name is read before any export or import and used in the export messages.
  const std::string name = t ? std::string(character_display_name(*t).view()) : std::string();
  if (export_answer == 0 && t) {
    export_answer = -1;
    // A file that could not be written is told as such, never as exported.
    if (export_character(*t, character_export_path(*t)))
      notice(ui_text("ui_character_playername_exported_successfully", {name}));
    else
      notice(ui_text("ui_unable_to_write_character_export_file", {character_export_path(*t)}));
    return;
  }
  if (import_answer == 0 && t) {
    import_answer = -1;
    const std::string path = character_export_path(*t);
    if (import_character_file(*t, path))
      notice(ui_text("ui_character_playername_imported_successfully", {std::string(character_display_name(*t).view())}));
    else
      notice(ui_text("ui_unable_to_open_import_file", {path}));
    return;
  }
  if (clicked(import_button) && t) {
    if (file_exists(character_export_path(*t))) {
      import_answer = -1;
      ask(tr("ui_are_you_sure_you_want_to_import_the_character"), &import_answer);
    } else {
      notice(tr("ui_unable_to_find_character_import_file"));
    }
    return;
  }
  if (clicked(export_button) && t) {
    if (file_exists(character_export_path(*t))) {
      export_answer = -1;
      ask(ui_text("ui_export_file_for_character_playername_already_exists_overwrite_it", {name}), &export_answer);
    } else {
      // With no file to overwrite there is nothing to ask, so 0 counts as yes and the next frame
      // writes the file.
      export_answer = 0;
    }
    return;
  }
  if (clicked(done_button)) g_window_manager.set_window(return_window);
}

void character_export_window::leave() {
  top_level_window::leave();
  // The UI manager owns the widgets, so the pointers are cleared; clicked then returns false for
  // null ones instead of touching freed widgets.
  root = nullptr;
  done_button = export_button = import_button = nullptr;
}

}  // namespace hm
