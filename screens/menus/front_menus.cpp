/*
 * Builds and runs the main menu and the in-game menu, plus the text-button helpers they share.
 * Each build clears the UI, pushes a full-screen root container, lays out buttons in the menu text
 * colour, then hosts the module's presentation, falling back to the "load_window" background. Each
 * frame first runs the hosted presentation, then acts on at most one clicked button, and only
 * while its own window is on top. Windows opened from here get their return window set first so
 * they can come back.
 */
#include "screens/menus/front_menus.h"

#include <algorithm>
#include <cstdio>

#include "engine/app/input_state.h"
#include "engine/core/random.h"
#include "engine/resource/mesh.h"
#include "module/base/module_settings.h"
#include "module/records/presentation_table.h"
#include "module/text/translation_table.h"
#include "render/view/message_log.h"
#include "script/state/script_state.h"
#include "engine/core/text/text_format.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/menu_window_host.h"
#include "screens/menus/save_load_window.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "platform/input/key_codes.h"

namespace hm {

namespace key = platform::key;

namespace {

constexpr std::uint32_t menu_highlight = 0xFFFFDD00u;
// The music situation of the front end.
constexpr std::int32_t front_end_music = 0x400000;
constexpr int random_span = 15817;
// The key code of Escape.

ruv_string tr(const char* key) { return g_translation_table.get_string_by_id(key); }

// Clamping before the narrowing cast keeps out-of-range settings from wrapping: 300 becomes 254
// and -5 becomes 0.
std::uint8_t clamp_channel(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 254)); }

// The root overlaps each screen edge by 0.001. The raw pointer is taken before the unique_ptr is
// moved into the UI manager, since r is empty after the move.
window_container* full_screen_root(std::uint32_t colour) {
  auto r = std::make_unique<window_container>();
  r->set_position({-0.001f, -0.001f});
  r->set_size({1.002f, 0.752f});
  r->set_colour(colour);
  window_container* raw = r.get();
  g_ui_manager.push_root_widget(std::move(r));
  return raw;
}

// Fitted pictures, such as the logo, use set_mesh; others, such as the zero-size picture, use
// set_mesh_slot. A missing mesh still adds the widget, bare.
widget* make_picture(container& parent, const char* mesh_name, float x, float y, float w, float h, bool fitted) {
  auto p = std::make_unique<widget>();
  p->set_position({x, y});
  p->set_size({w, h});
  if (auto m = g_ui_manager.resource_mesh_copy(mesh_name)) {
    if (fitted)
      p->set_mesh(slot_background, std::move(m));
    else
      p->set_mesh_slot(slot_background, std::move(m));
  }
  return parent.add_child(std::move(p));
}

// Codes used here: 0 for the main menu, 1 for the in-game menu, 2 for the credits.
std::int32_t engine_presentation(int code) { return g_presentation_table.codes[code]; }

// The return window is set before the switch, and only if the window exists; the switch happens
// either way.
void open_returning_here(int id, int here) {
  if (game_window* w = g_window_manager.window(id)) w->return_window = here;
  g_window_manager.set_window(id);
}

// The mode is set before prepare_launch and the switch. Modes used: 3 tutorial, 0 new game, 2
// custom battle. A launch always returns to the main menu.
void start_launch(std::int32_t mode, std::int32_t argument) {
  if (game_window* w = g_window_manager.window(window_id::launch)) {
    w->mode = mode;
    w->return_window = window_id::main_menu;
  }
  current_menu_host().prepare_launch(mode, argument);
  g_window_manager.set_window(window_id::launch);
}

// Accepts null, so the absent custom battle button simply never counts as clicked.
bool clicked(widget* w) { return w && w->take_event(ui_event::clicked); }

}  // namespace

// Example: red 300, green 128, blue -1 gives 0xFF000000 | 254<<16 | 128<<8 | 0 = 0xFFFE8000.
std::uint32_t main_menu_text_colour() {
  const module_settings& s = g_module_settings;
  return 0xFF000000u | static_cast<std::uint32_t>(clamp_channel(s.main_menu_font_color_red)) << 16 |
         static_cast<std::uint32_t>(clamp_channel(s.main_menu_font_color_green)) << 8 |
         clamp_channel(s.main_menu_font_color_blue);
}

widget* make_text_button(container& parent, const ruv_string& label, float x, float y, float width, float height) {
  auto b = std::make_unique<text_button>();
  b->set_position({x, y});
  b->set_size({width, height});
  b->set_colour(0xFFEFEFEFu);
  b->set_text_size({0.9f * height, 0.9f * height});
  b->set_highlight_colour(0xFF55FF50u);
  b->set_text(label);
  return parent.add_child(std::move(b));
}

widget* make_text_label(container& parent, const ruv_string& text, float x, float y, float width, float height) {
  // The text is laid out once its size is set, so that it shows at it.
  widget* l = make_label(parent, ruv_string(), x, y, width, height);
  l->set_text_size({0.7f * height, 0.7f * height});
  l->set_text(text);
  return l;
}

widget* make_button5(container& parent, const ruv_string& label, float x, float y, float width, float height) {
  auto b = std::make_unique<text_button>();
  b->set_position({x, y});
  b->set_size({width, height});
  if (auto m = g_ui_manager.resource_mesh_copy("button5_up")) b->set_mesh(slot_up, std::move(m));
  if (auto m = g_ui_manager.resource_mesh_copy("button5_down")) b->set_mesh(slot_down, std::move(m));
  if (auto m = g_ui_manager.resource_mesh_copy("button5_hl")) b->set_mesh(slot_hover, std::move(m));
  // The looks are brown in all three states: a light label reads on each.
  // Left at its own place a label stands at the button's top edge; it is
  // set on the button's middle, as a medium button's is.
  b->set_colour(button5_label_colour);
  // This reads the button's text size as it stands before any label is set. With height 0.05 and a
  // text height of 0.04, the label sits at y 0.025 - 0.012 = 0.013.
  b->set_text_position({0.005f, height * 0.5f - b->text_size.y * 0.3f});
  b->set_text(label);
  return parent.add_child(std::move(b));
}

// --- main menu ----------------------------------------------------------------------------------

void main_menu_window::build() {
  // The front-end music is asked for before the UI is torn down and rebuilt.
  g_script_state.music_wanted_mask = front_end_music;
  g_script_state.music_wanted_mask_set = true;
  g_ui_manager.clear();
  window_container* r = full_screen_root(0xFF442323u);
  root = r;

  const bool quick = g_module_settings.enable_quick_battles != 0;
  // With quick battles the rows are 0.06 apart and the top three move up one row to make room for
  // Custom battle. Tutorial lands at 0.38, custom at 0.20, options 0.14, credits 0.08. Without
  // them the rows are 0.08 apart: 0.40, 0.32, 0.24, 0.16, 0.08.
  const float s = quick ? 0.06f : 0.08f;
  const float k = quick ? 1.0f : 0.0f;
  const float x = 0.33f, w = 0.6f, h = 0.05f;
  tutorial_button = make_text_button(*r, tr("ui_start_tutorial"), x, (4 + k) * s + 0.08f, w, h);
  new_game_button = make_text_button(*r, tr("ui_start_a_new_game"), x, (3 + k) * s + 0.08f, w, h);
  restore_button = make_text_button(*r, tr("ui_restore_a_saved_game"), x, (2 + k) * s + 0.08f, w, h);
  custom_battle_button = quick ? make_text_button(*r, tr("ui_custom_battle"), x, 2 * s + 0.08f, w, h) : nullptr;
  options_button = make_text_button(*r, tr("ui_options"), x, s + 0.08f, w, h);
  credits_button = make_text_button(*r, tr("ui_credits"), x, 0.08f, 0.5f, h);
  exit_button = make_text_button(*r, tr("ui_exit_to_windows"), 0.68f, 0.02f, 0.3f, 0.04f);

  const std::uint32_t colour = main_menu_text_colour();
  // The shared colours and highlight replace those make_text_button set. Only the exit button is
  // right-aligned, and a null custom battle button is skipped.
  for (widget* b : {tutorial_button, new_game_button, restore_button, custom_battle_button, options_button,
                    credits_button, exit_button}) {
    if (!b) continue;
    b->set_colour(colour);
    b->set_highlight_colour(menu_highlight);
    b->set_text_flags(b == exit_button ? ui_text_flag::align_right : 0);
  }

  logo_widget = make_picture(*r, "skarvald_logo", 0.2f, 0.55f, 0.6f, 0.15f, true);
  picture_widget = make_picture(*r, "pic_mercenary", 0.015f, 0.02f, 0.0f, 0.0f, false);

  char version[32];
  // This formats as "1.000", which is then put into the translated "ui_version_value" text.
  std::snprintf(version, sizeof version, "%d.%d%d%d", 1, 0, 0, 0);
  const ruv_string text(format_text(tr("ui_version_value").view(), {version}));
  version_label = make_text_label(*r, text, 0.67f, 0.5f, 0.3f, 0.04f);
  version_label->set_colour(colour);

  latest_save_slot = current_menu_host().latest_save_slot();
  // -1 means no save was found, so Restore stays disabled.
  if (latest_save_slot == -1) restore_button->disable();

  hosted.create_in_container(*r, engine_presentation(0));
  // The main menu falls back to the plain background when the hosted number is zero or below.
  if (hosted.number <= 0) {
    if (auto m = g_ui_manager.resource_mesh_copy("load_window")) r->set_mesh(slot_background, std::move(m));
  }
  g_ui_manager.redraw = 1;
}

void main_menu_window::frame(float seconds) {
  hosted.run_frame(seconds);
  // While another window is on top, no button here acts, though the presentation keeps running.
  if (g_window_manager.top() != this) return;
  const int here = window_id::main_menu;
  // The first button clicked in this order acts; the rest wait.
  if (clicked(tutorial_button)) {
    start_launch(3, 0);
  } else if (clicked(new_game_button)) {
    start_launch(0, selection_value);
  } else if (clicked(restore_button)) {
    open_returning_here(window_id::save_load, here);
  } else if (clicked(custom_battle_button)) {
    start_launch(2, 0);
  } else if (clicked(options_button)) {
    open_returning_here(window_id::options, here);
  } else if (clicked(credits_button)) {
    // The credits run in the loading-presentation window, given presentation code 2 if it is a
    // timed_window.
    if (auto* credits = dynamic_cast<timed_window*>(g_window_manager.window(window_id::loading_presentation)))
      credits->presentation_number = engine_presentation(2);
    open_returning_here(window_id::loading_presentation, here);
  } else if (clicked(exit_button)) {
    current_menu_host().request_quit();
  }
}

// --- in-game menu -------------------------------------------------------------------------------

const char* in_game_menu_picture(int draw) {
  // The double modulo keeps negative draws in range. Draw 5000 gives 0.316, so warrior_2; draw -1
  // gives 15816/15817, so warrior_4.
  const float r = static_cast<float>(((draw % random_span) + random_span) % random_span) / random_span;
  if (r < 0.25f) return "pic_hoofmarch_warrior_1";
  if (r < 0.5f) return "pic_hoofmarch_warrior_2";
  if (r < 0.75f) return "pic_hoofmarch_warrior_3";
  return "pic_hoofmarch_warrior_4";
}

void in_game_menu_window::build() {
  g_ui_manager.clear();
  window_container* r = full_screen_root(0xFFFFFFFFu);
  root = r;
  const std::uint32_t colour = main_menu_text_colour();
  const bool blocked = current_menu_host().saving_blocked();
  auto button = [&](const char* key, float y) {
    widget* b = make_text_button(*r, tr(key), 0.1f, y, 0.4f, 0.05f);
    b->set_colour(colour);
    return b;
  };
  return_button = button("ui_return_to_game", 0.42f);
  options_button = button("ui_options", 0.36f);
  save_and_exit_button = button("ui_save_and_exit", 0.29f);
  // While the game forbids saving, every entry that writes a save is held back.
  if (blocked) save_and_exit_button->disable();
  // These are reset each build so frame sees null, and never acts on them, when the host has no
  // save slot word.
  save_button = save_as_button = quit_button = nullptr;
  if (current_menu_host().save_slot_word() != 0) {
    save_button = button("ui_save", 0.22f);
    save_as_button = button("ui_save_as", 0.15f);
    quit_button = button("ui_quit_without_saving", 0.08f);
    if (blocked) {
      save_button->disable();
      save_as_button->disable();
    }
  }
  logo_widget = make_picture(*r, "skarvald_logo", 0.3f, 0.6f, 0.4f, 0.1f, true);
  // A set random function overrides the game's generator for this one draw.
  if (auto m = g_ui_manager.resource_mesh_copy(in_game_menu_picture(random ? random() : random_next())))
    r->set_mesh_slot(slot_up, std::move(m));
  hosted.create_in_container(*r, engine_presentation(1));
  // Unlike the main menu, only a negative hosted number brings in the fallback background.
  if (hosted.number < 0) {
    if (auto m = g_ui_manager.resource_mesh_copy("load_window")) r->set_mesh(slot_background, std::move(m));
  }
  g_ui_manager.redraw = 1;
}

void in_game_menu_window::frame(float seconds) {
  hosted.run_frame(seconds);
  if (g_window_manager.top() != this) return;
  menu_window_host& host = current_menu_host();
  // The first button clicked acts. A save that fails keeps the game and the
  // menu, and says so over it: nothing is lost.
  if (clicked(save_and_exit_button)) {
    // The difficulty is updated before the save is written, so the save holds it.
    host.update_difficulty();
    // Any non-zero result counts as failure. The game is then neither ended nor left.
    if (host.save_game(-1, nullptr) != 0) {
      tell_failed_save();
      return;
    }
    host.end_game();
    g_window_manager.set_window(window_id::main_menu);
  } else if (clicked(quit_button)) {
    host.end_game();
    g_window_manager.set_window(window_id::main_menu);
  } else if (clicked(options_button)) {
    open_returning_here(window_id::options, window_id::in_game_menu);
  } else if (clicked(save_button)) {
    if (host.save_game(-1, nullptr) != 0) {
      tell_failed_save();
      return;
    }
    tell_game_saved();
    // After a plain save the menu closes back to where it was opened from.
    g_window_manager.set_window(return_window);
  } else if (clicked(save_as_button)) {
    open_returning_here(window_id::save_load, window_id::in_game_menu);
  } else if (clicked(return_button) || g_input_state.is_key_clicked(key::escape)) {
    g_window_manager.set_window(return_window);
  }
}

}  // namespace hm
