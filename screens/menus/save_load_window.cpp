/*
 * Lets the player pick a save slot to save into or load from. build reads the slot headers and
 * lays out a grid of three-column slot panels, each with a button, a picture and texts, plus the
 * bottom buttons. frame handles at most one action per frame: a selection, a question in the
 * shared message box, or a window switch. Answers come back later through name_answer and
 * delete_answer, which frame checks once the box is no longer on top. select_slot keeps button
 * states, text colours and the enabled bottom buttons in step with the choice.
 */
#include "screens/menus/save_load_window.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/app/input_state.h"
#include "engine/resource/mesh.h"
#include "module/base/module_paths.h"
#include "module/base/module_settings.h"
#include "module/text/translation_table.h"
#include "render/view/message_log.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/menu_window_host.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "platform/input/key_codes.h"

namespace hm {

namespace {

ruv_string tr(const char* key) { return g_translation_table.get_string_by_id(key); }

float var(const char* name) { return get_layout_variable_float(name); }

// A null widget, such as the button of a slot with no panel, never counts as clicked.
bool clicked(widget* w) { return w && w->take_event(ui_event::clicked); }

// A slot's picture: one of the in-game menu's warriors, by the slot's
// number, at the panel's left, as high as the panel less a margin.
constexpr float slot_picture_margin = 0.01f;
constexpr float slot_picture_width = 0.09f;

widget* add_slot_picture(container& panel, int slot) {
  // The picture cycles through four warriors: slot 5 gives "pic_hoofmarch_warrior_2".
  const std::string name = "pic_hoofmarch_warrior_" + std::to_string(slot % 4 + 1);
  auto picture = std::make_unique<widget>();
  picture->set_position({slot_picture_margin, slot_picture_margin});
  picture->set_size({slot_picture_width, panel.size.y - 2.0f * slot_picture_margin});
  if (auto m = g_ui_manager.resource_mesh_copy(name.c_str())) {
    fit_mesh_to_box(*m, picture->size);
    picture->set_mesh_slot(slot_background, std::move(m));
  }
  return panel.add_child(std::move(picture));
}

// A text inside a slot panel, at a position of the panel: in the room right
// of the slot's picture, which it never runs under.
widget* add_panel_text(container& panel, const ruv_string& text, const char* x, const char* y, std::uint32_t colour) {
  // Text never starts left of 0.11 (margin, picture, margin), even when the layout variable says
  // 0.02.
  const float left = std::max(var(x), slot_picture_margin + slot_picture_width + slot_picture_margin);
  // The width is clamped at zero when the text starts past the panel's right margin.
  widget* label = make_label(panel, text, left, var(y), std::max(panel.size.x - left - slot_picture_margin, 0.0f), 0.03f);
  const float size = var("save_b_save_t_s");
  label->set_text_size({size, size});
  label->set_colour(colour);
  return label;
}

// The texts of a slot panel take the selected colour while their slot is
// chosen, the normal one otherwise.
void colour_slot_texts(const std::vector<widget*>& texts, bool selected) {
  const std::uint32_t colour = get_layout_variable_hex(selected ? "save_b_save_t_h_c" : "save_b_save_t_c");
  for (widget* t : texts) t->set_colour(colour);
}

widget* make_bottom_button(container& parent, const char* key, const char* height, const char* layout) {
  widget* b = make_medium_button(parent, tr(key), 0.0f, 0.0f, var(height));
  read_widget_layout(*b, layout);
  return b;
}

message_box_window* message_box() {
  // This is null when the window is missing or is not a message box; callers then skip the
  // question.
  return dynamic_cast<message_box_window*>(g_window_manager.window(window_id::message_box));
}

}  // namespace

void tell_game_saved() { add_message_line(g_ui_manager.messages, tr("ui_game_saved"), 0xFFFFFFFFu); }

void tell_failed_save() {
  message_box_window* box = message_box();
  if (!box) return;
  // Mode 0 with no answer target only informs the player; the second answer is empty.
  box->mode = 0;
  box->title = ruv_string();
  box->text = ruv_string(save_error_message);
  box->first_answer = tr("ui_ok");
  box->second_answer = ruv_string();
  box->answer_target = nullptr;
  box->result_text = nullptr;
  box->has_text_field = false;
  g_window_manager.push_window(window_id::message_box);
}

void save_load_window::build() {
  // The window saves only when it was opened from the in-game menu; from anywhere else it loads.
  save_mode = return_window == window_id::in_game_menu;
  g_ui_manager.clear();
  auto r = std::make_unique<window_container>();
  r->set_position({-0.001f, -0.001f});
  r->set_size({1.002f, 0.752f});
  if (auto m = g_ui_manager.resource_mesh_copy("load_window")) r->set_mesh(slot_background, std::move(m));
  window_container& c = *r;
  root = r.get();

  read_save_slot_headers(slots, module_name().view(), g_compatible_module_version, tr("ui_day_datedisplay").view());
  const std::uint32_t text_colour = get_layout_variable_hex("save_b_save_t_c");
  for (int slot = 0; slot < save_slot_count; ++slot) {
    slot_buttons[static_cast<std::size_t>(slot)] = nullptr;
    std::vector<widget*>& texts = slot_texts[static_cast<std::size_t>(slot)];
    texts.clear();
    const save_slot_entry& e = slots[static_cast<std::size_t>(slot)];
    // When loading, slots without a file get no panel and keep a null button.
    if (!e.exists() && !save_mode) continue;
    auto panel = std::make_unique<container>();
    // Slots fill rows of three: slot 4 is column 1, row 1, one x step right of the base and one y
    // step below it.
    const int column = slot % 3;
    const int row = slot / 3;
    panel->set_position({var("save_b_save_x") + static_cast<float>(column) * var("save_b_save_x_a"),
                         var("save_b_save_y") - static_cast<float>(row) * var("save_b_save_y_a")});
    // The panel takes 0.95 of the column step, leaving a gap between columns.
    panel->set_size({var("save_b_save_x_a") * 0.95f, var("save_b_save_size_y")});
    auto button = std::make_unique<text_button>();
    button->set_position({0.0f, 0.0f});
    button->set_size({var("save_b_save_x_a") * 0.95f, var("save_b_save_button_h")});
    if (auto m = g_ui_manager.resource_mesh_copy("restore_game_panel")) button->set_mesh(slot_up, std::move(m));
    if (auto m = g_ui_manager.resource_mesh_copy("restore_game_panel_down")) button->set_mesh(slot_down, std::move(m));
    button->set_highlight_colour(get_layout_variable_hex("save_b_save_t_h_c"));
    slot_buttons[static_cast<std::size_t>(slot)] = panel->add_child(std::move(button));
    add_slot_picture(*panel, slot);
    // A used slot shows its name and date and an empty one shows the empty-slot text; a file that
    // exists but is unused shows only its problem text, if it has one.
    if (e.used) {
      texts.push_back(add_panel_text(*panel, e.save_name, "save_t_name_x", "save_t_name_y", text_colour));
      texts.push_back(add_panel_text(*panel, e.date_text, "save_t_info_x", "save_t_info_y", text_colour));
    } else if (!e.exists()) {
      texts.push_back(add_panel_text(*panel, tr("ui_empty_slot"), "save_t_name_x", "save_t_name_y", text_colour));
    }
    if (const char* problem = save_slot_problem_text(e))
      texts.push_back(add_panel_text(*panel, ruv_string(problem), "save_t_error_x", "save_t_error_y", text_colour));
    c.add_child(std::move(panel));
  }
  // -1 means no selection and no pending answer.
  selected = -1;
  delete_answer = -1;
  name_answer = -1;
  main_button = make_bottom_button(c, save_mode ? "ui_save" : "ui_restore", "save_b_done_h", "save_b_done");
  // The main button stays disabled until select_slot accepts a slot.
  main_button->disable();
  cancel_button = make_bottom_button(c, "ui_cancel", "save_b_cancel_h", "save_b_cancel");
  delete_button = make_bottom_button(c, "ui_delete", "save_b_delete_h", "save_b_delete");
  delete_button->disable();
  g_ui_manager.redraw = 1;
  g_ui_manager.push_root_widget(std::move(r));
}

void save_load_window::select_slot(std::int32_t slot) {
  // The previous slot's button is released and its texts take the normal colour again.
  if (selected >= 0 && selected < save_slot_count) {
    if (widget* b = slot_buttons[static_cast<std::size_t>(selected)]) b->set_value(0);
    colour_slot_texts(slot_texts[static_cast<std::size_t>(selected)], false);
  }
  selected = slot;
  // Any slot outside the table clears the selection and disables both bottom buttons.
  if (slot < 0 || slot >= save_slot_count) {
    selected = -1;
    if (main_button) main_button->disable();
    if (delete_button) delete_button->disable();
    return;
  }
  if (widget* b = slot_buttons[static_cast<std::size_t>(slot)]) b->set_value(1);
  colour_slot_texts(slot_texts[static_cast<std::size_t>(slot)], true);
  if (main_button) main_button->enable();
  if (delete_button) {
    // Only a slot with a file can be deleted, while saving into an empty slot is allowed.
    if (slots[static_cast<std::size_t>(slot)].exists())
      delete_button->enable();
    else
      delete_button->disable();
  }
}

void save_load_window::frame(float /*seconds*/) {
  // While the message box is pushed over this window, frame does nothing, so answers are read only
  // after the box closes.
  if (g_window_manager.top() != this) return;
  menu_window_host& host = current_menu_host();
  for (int slot = 0; slot < save_slot_count; ++slot) {
    // The first clicked slot ends the frame, so later buttons wait for the next one.
    if (clicked(slot_buttons[static_cast<std::size_t>(slot)])) {
      select_slot(slot);
      return;
    }
  }
  if (clicked(main_button) && selected >= 0) {
    const save_slot_entry& e = slots[static_cast<std::size_t>(selected)];
    if (save_mode) {
      name_answer = -1;
      // The name field starts with the slot's old name, or the player's name for an unused slot.
      entered_name = e.used ? e.save_name : host.player_name();
      if (message_box_window* box = message_box()) {
        // Mode 3 with a text field writes the typed name into entered_name; frame acts only when
        // the answer is 0.
        box->mode = 3;
        box->title = ruv_string();
        box->text = tr("ui_set_save_file_name");
        box->first_answer = tr("ui_ok");
        box->second_answer = tr("ui_cancel");
        box->answer_target = &name_answer;
        box->result_text = &entered_name;
        box->has_text_field = true;
        g_window_manager.push_window(window_id::message_box);
      }
      return;
    }
    // A slot that cannot be loaded is left alone.
    if (!e.loadable()) return;
    if (game_window* launch = g_window_manager.window(window_id::launch)) {
      // The launch window loads a game (mode 1) and falls back to the main menu; the host is given
      // the selected slot as the argument.
      launch->mode = 1;
      launch->return_window = window_id::main_menu;
    }
    host.prepare_launch(1, selected);
    g_window_manager.set_window(window_id::launch);
    return;
  }
  if (clicked(cancel_button)) {
    g_window_manager.set_window(return_window);
    return;
  }
  // The Delete key counts only while the delete button is enabled, so only for a selected slot
  // with a file.
  const bool delete_key = g_input_state.is_key_clicked(platform::key::del) && delete_button && !delete_button->is_disabled();
  if (clicked(delete_button) || delete_key) {
    if (selected < 0) return;
    delete_answer = -1;
    if (message_box_window* box = message_box()) {
      box->mode = 1;
      box->title = ruv_string();
      box->text = tr("ui_confirm_delete_game");
      box->first_answer = tr("ui_yes");
      box->second_answer = tr("ui_no");
      box->answer_target = &delete_answer;
      box->result_text = nullptr;
      box->has_text_field = false;
      g_window_manager.push_window(window_id::message_box);
    }
    return;
  }
  // Answer 0 to the delete question removes the file.
  if (delete_answer == 0) {
    delete_answer = -1;
    std::error_code ec;
    // remove returns false when nothing was removed and sets ec on failure; either case shows a
    // red error line.
    if (!std::filesystem::remove(slot_file_path(module_name().view(), selected), ec) || ec)
      add_message_line(g_ui_manager.messages, tr("ui_error_removing_file"), 0xFFFF0000u);
    // Opened again, the window reads the slots anew.
    g_window_manager.set_window(window_id::save_load);
    return;
  }
  if (name_answer == 0) {
    name_answer = -1;
    // The save names itself after the typed name only when it succeeded; a
    // failed save keeps the window open and says so over it.
    if (host.save_game(selected, &entered_name) != 0) {
      // No switch follows the failed save, so the window stays open under the message box.
      tell_failed_save();
      return;
    }
    tell_game_saved();
    // After a successful save, the window returns to where it was opened from.
    g_window_manager.set_window(return_window);
  }
}

}  // namespace hm
