#include "widgets/windows/standard_windows.h"

#include <algorithm>

#include "engine/app/input_state.h"
#include "engine/core/timer.h"
#include "engine/resource/mesh.h"
#include "module/text/translation_table.h"
#include "platform/input/key_codes.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/container.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"

namespace hm {

namespace {

// The return id that hands the timed windows' end to the meta mission.
constexpr std::int32_t return_to_meta_mission = 100;
// The music situation of the front end.
constexpr std::int32_t front_end_music = 0x400000;

// The boxes' root over the window below: at (0.25, 0.2), 0.5 by 0.44, with
// the "message_window" look; made the top root.
window_container* open_box() {
  auto root = std::make_unique<window_container>();
  root->set_position({0.25f, 0.2f});
  root->set_size({0.5f, 0.44f});
  if (auto m = g_ui_manager.resource_mesh_copy("message_window")) root->set_mesh(slot_background, std::move(m));
  window_container* raw = root.get();
  g_ui_manager.redraw = 1;
  g_ui_manager.push_root_widget(std::move(root));
  return raw;
}

}  // namespace

// --- message box ---------------------------------------------------------------------------------

void message_box_window::build() {
  // A question with a text field is the name box, whatever mode it came with.
  const std::int32_t kind = (has_text_field && mode != 0) ? 3 : mode;
  ruv_string first = first_answer;
  if (kind == 0) first = g_translation_table.get_string_by_id("ui_ok");
  root = open_box();
  widget* title_label = make_label(*root, title, 0.05f, 0.34f, 0.4f, 0.05f);
  (void)title_label;
  // The body's text is laid out once its size is set, so that it shows at it.
  widget* body = make_label(*root, ruv_string(), 0.05f, 0.135f, 0.4f, 0.2f);
  body->add_text_flags(ui_text_flag::keep_width);
  body->set_text_size({0.02f, 0.02f});
  body->set_text(text);
  text_field = nullptr;
  buttons[0] = buttons[1] = nullptr;
  constexpr float h = 0.045f;
  switch (kind) {
    case 3:
    case 1:
      buttons[0] = make_medium_button(*root, first, 0.15f, 0.085f, h);
      buttons[1] = make_medium_button(*root, second_answer, 0.15f, 0.03f, h);
      break;
    case 2:
      buttons[0] = make_long_button(*root, first, 0.03f, 0.085f, h);
      buttons[1] = make_long_button(*root, second_answer, 0.03f, 0.03f, h);
      break;
    default:
      buttons[0] = make_medium_button(*root, first, 0.15f, 0.05f, h);
      break;
  }
  if (kind == 3) {
    auto box = std::make_unique<text_box>();
    box->set_position({get_layout_variable_float("yn_tb_name_x"), get_layout_variable_float("yn_tb_name_y")});
    box->set_text_position({0.0f, 0.009f});
    box->set_text_size({0.02f, 0.02f});
    if (auto m = g_ui_manager.resource_mesh_copy("party_button")) {
      m->scale(0.5f, 0.5f, 1.0f);
      box->set_mesh_slot(slot_up, std::move(m));
    }
    if (auto m = g_ui_manager.resource_mesh_copy("party_button_down")) {
      m->scale(0.5f, 0.5f, 1.0f);
      box->set_mesh_slot(slot_down, std::move(m));
    }
    box->set_text(result_text ? *result_text : ruv_string());
    box->focused = 1;
    text_field = root->add_child(std::move(box));
    // Focused and holding the capture, the field takes typing at once.
    g_ui_manager.capturing_widget = text_field;
  }
}

void message_box_window::frame(float /*seconds*/) {
  const bool one_button = buttons[1] == nullptr;
  const bool first = (buttons[0] && buttons[0]->take_event(ui_event::clicked)) ||
                     (one_button && g_input_state.is_key_clicked(platform::key::enter));
  if (first) {
    if (answer_target) *answer_target = 0;
    if (result_text && text_field) *result_text = text_field->text;
  } else if (buttons[1] && buttons[1]->take_event(ui_event::clicked)) {
    if (answer_target) *answer_target = 1;
    if (result_text && text_field) *result_text = ruv_string();
  } else {
    return;
  }
  buttons[0] = buttons[1] = nullptr;
  text_field = nullptr;
  g_window_manager.pop_window();
}

// --- choice box ----------------------------------------------------------------------------------

void choice_window::build() {
  choice_count = static_cast<std::int32_t>(std::min<std::size_t>(choices.size(), max_choices));
  selected = -1;
  root = open_box();
  make_label(*root, text, 0.05f, 0.29f, 0.4f, 0.1f);
  buttons.clear();
  // The list ends at y 0.05 whatever the count.
  for (std::int32_t i = 0; i < choice_count; ++i) {
    const float y = 0.3f - (static_cast<float>(i - choice_count) + 6.0f) * 0.05f;
    buttons.push_back(make_long_button(*root, choices[static_cast<std::size_t>(i)], 0.05f, y, 0.04f));
  }
}

void choice_window::frame(float /*seconds*/) {
  std::int32_t clicked = -1;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i] && buttons[i]->take_event(ui_event::clicked)) clicked = static_cast<std::int32_t>(i);
  if (clicked < 0) return;
  selected = clicked;
  buttons.clear();
  g_window_manager.pop_window();
}

// --- timed windows ------------------------------------------------------------------------------

void timed_window::build() {
  const bool second = g_window_manager.window(window_id::loading_presentation) == this;
  // The second host plays the front end's music.
  if (second) {
    g_script_state.music_wanted_mask = front_end_music;
    g_script_state.music_wanted_mask_set = true;
  }
  // The background window shows the presentation module code last asked to
  // see as a screen, whichever window served the request (the map, a game
  // menu or the dispatcher).
  if (!second) {
    if (script_campaign_host* c = current_script_host().campaign; c && c->game_words().requested_presentation >= 0)
      presentation_number = c->game_words().requested_presentation;
  }
  g_ui_manager.clear();
  auto r = std::make_unique<window_container>();
  r->set_position({-0.001f, -0.001f});
  r->set_size({1.002f, 0.752f});
  root = r.get();
  g_ui_manager.push_root_widget(std::move(r));
  hosted.create_in_container(*root, presentation_number);
  if (second && presentation_number < 0) {
    if (auto m = g_ui_manager.resource_mesh_copy("load_window")) root->set_mesh(slot_background, std::move(m));
  }
}

void timed_window::frame(float seconds) {
  hosted.run_frame(seconds);
  // The presentation's blocks may have switched windows already.
  if (g_window_manager.top() != this) return;
  const double elapsed = static_cast<double>(clock_ticks(hosted.clock) - hosted.start) * 0.00001;
  if (elapsed > static_cast<double>(hosted.duration)) {
    if (return_window == return_to_meta_mission) {
      if (g_window_manager.dispatch_meta_mission_requests) g_window_manager.dispatch_meta_mission_requests();
    } else {
      g_window_manager.set_window(return_window);
    }
    return;
  }
  // Module code that starts another presentation while the background window
  // waits (its own blocks, or any other) asks for the window again: the
  // rebuild shows the newly requested presentation from its start.
  script_campaign_host* campaign = current_script_host().campaign;
  if (g_window_manager.window(window_id::presentation) == this && campaign &&
      campaign->game_words().screen_change_code == screen_change_presentation) {
    campaign->game_words().screen_change_code = 0;
    g_window_manager.set_window(window_id::presentation);
  }
}

}  // namespace hm
