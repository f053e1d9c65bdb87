/*
 * Builds four screens around a mission: the mission window, the debrief, the party name and the
 * faction report. Each build pushes a fresh root through make_root and keeps raw pointers to its
 * buttons; each frame polls those buttons with take_event and then switches window or runs the
 * window manager's meta-mission dispatcher. The mission window's frame sets up the mission and
 * hands its return window to the mission screen and the debrief before switching to the screen.
 * The debrief moves the message log into its box and holds its lines, and its leave puts every log
 * setting back.
 */
#include "screens/menus/briefing_windows.h"

#include <cmath>
#include <string>

#include "engine/app/input_state.h"
#include "module/loading/game.h"
#include "module/records/mission_template.h"
#include "module/text/translation_table.h"
#include "render/view/message_log.h"
#include "script/ops/encounter.h"
#include "script/host/script_host.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/front_menus.h"
#include "screens/menus/menu_window_host.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"
#include "platform/input/key_codes.h"

namespace hm {

namespace key = platform::key;

namespace {

// The briefing's troop lines: their step down the board and their text size.
constexpr float troop_line_step = 0.02f;
constexpr float troop_line_text = 0.018f;

// Looks a label up in the translation table by its id.
ruv_string tr(const char* key) { return g_translation_table.get_string_by_id(key); }

// The pointer is taken before the root is moved into the UI manager, which owns it from then on. A
// null mesh name or a mesh that is not found leaves the background unset.
window_container* make_root(float x, float y, float w, float h, const char* mesh_name) {
  auto r = std::make_unique<window_container>();
  r->set_position({x, y});
  r->set_size({w, h});
  if (mesh_name)
    if (auto m = g_ui_manager.resource_mesh_copy(mesh_name)) r->set_mesh(slot_background, std::move(m));
  r->set_colour(0xFFFFFFFFu);
  window_container* raw = r.get();
  g_ui_manager.redraw = 1;
  g_ui_manager.push_root_widget(std::move(r));
  return raw;
}

void stop_sounds() {
  if (script_engine_host* e = current_script_host().engine) e->stop_all_sounds();
}

void dispatch() {
  if (g_window_manager.dispatch_meta_mission_requests) g_window_manager.dispatch_meta_mission_requests();
}

}  // namespace

// --- mission window -----------------------------------------------------------------------------

void mission_window::build() {
  g_ui_manager.clear();
  stop_sounds();
  window_container* r = make_root(0.0f, 0.0f, 1.0f, 0.75f, "mission_window");
  r->set_text_size({0.05f, 0.05f});
  root = r;
  description_label = make_label(*r, ruv_string(), 0.1f, 0.2f, 0.6f, 0.3f);
  description_label->set_colour(0xFFFFFFFFu);
  description_label->set_text_size({0.03f, 0.03f});
  // Kind 2 lists the troops, kinds 3 to 5 show the template's description; any other kind leaves
  // the description label empty.
  const std::int32_t kind = g_meta_mission.mission_kind;
  if (kind == 2)
    fill_troop_lists(troops);
  else if (kind >= 3 && kind <= 5)
    fill_description();
}

void mission_window::fill_troop_lists(const mission_troop_table& table) {
  root->set_text(ruv_string());
  script_module_host* module = current_script_host().module;
  // Lines start at 0.7 and go down 0.02 per troop, with 0.005 more between groups and 0.01 between
  // sides: two troops at 0.7 and 0.68, then the next group's first at 0.655.
  float y = 0.7f;
  for (const auto& side : table) {
    for (const auto& group : side) {
      for (std::int32_t troop : group) {
        widget* line = add_text_line(*root, module->troop_name(troop), 0.1f, y);
        // The lines stand 0.02 apart: each is drawn no taller than its step,
        // not at the board's title size, which would print it over the
        // next.
        line->set_size({line->size.x, troop_line_step});
        line->set_text_size({troop_line_text, troop_line_text});
        line->set_text(line->text);
        y -= troop_line_step;
      }
      y -= 0.005f;
    }
    y -= 0.01f;
  }
}

void mission_window::fill_description() {
  root->set_text(ruv_string());
  const std::int32_t t = g_meta_mission.jump_template;
  // A jump template outside the table leaves the description empty.
  if (t >= 0 && t < static_cast<std::int32_t>(g_mission_templates.size()))
    description_label->set_text(g_mission_templates[static_cast<std::size_t>(t)].description);
}

void mission_window::frame(float /*seconds*/) {
  // The serial is passed and then raised, so each set-up call gets its own number.
  current_menu_host().set_up_mission(serial++);
  // Both windows get the return window before the switch, so each finds it set when it opens; the
  // debrief is put in mode 0.
  if (game_window* screen = g_window_manager.window(window_id::mission_screen)) {
    screen->reset_hook();
    screen->return_window = return_window;
  }
  if (game_window* d = g_window_manager.window(window_id::debrief)) {
    d->return_window = return_window;
    d->mode = 0;
  }
  g_window_manager.set_window(window_id::mission_screen);
}

// --- debrief ------------------------------------------------------------------------------------

void debrief_window::build() {
  stop_sounds();
  window_container* r = make_root(0.2f, 0.15f, 0.6f, 0.45f, "debrief_window");
  root = r;
  done_button = make_medium_button(*r, tr("ui_done"), 0.2f, 0.05f, 0.04f);
  // The log's newest line stands its own height above the baseline.
  g_ui_manager.message_log_x = debrief_log_x;
  g_ui_manager.set_message_log_width(debrief_log_width);
  // Shifts the log from its usual baseline down to the debrief's.
  g_ui_manager.message_log_offset = message_log_baseline - debrief_log_baseline;
  // Its lines stay inside the box: the older ones that would rise past its
  // top edge are left out.
  g_ui_manager.message_log_top = r->local_position.y + r->size.y - message_log_margin;
  g_ui_manager.message_log_on_top = true;
  // The lines still showing as it opens are what the mission said as it
  // ended: they are the debrief's report, read at full strength until Done.
  // Left to fade, they would be gone a few seconds in, and the parchment
  // would stand empty while the player reads it.
  refresh_message_log(g_ui_manager.messages, message_log_seconds);
  g_ui_manager.message_log_held = true;
}

void debrief_window::leave() {
  // Puts back the log's usual left edge, zero width, offset and top, its normal drawing order and
  // fading, before the stacked window's own leave.
  g_ui_manager.message_log_x = message_log_left;
  g_ui_manager.set_message_log_width(0.0f);
  g_ui_manager.message_log_offset = 0.0f;
  g_ui_manager.message_log_top = 0.0f;
  g_ui_manager.message_log_on_top = false;
  g_ui_manager.message_log_held = false;
  stacked_window::leave();
}

void debrief_window::frame(float /*seconds*/) {
  g_ui_manager.flush_pending_messages();
  const bool done = done_button && done_button->take_event(ui_event::clicked);
  // Enter acts when it comes up, not when it goes down.
  const bool enter_released = !g_input_state.is_key_down(key::enter) && g_input_state.previous_keys[key::enter] != 0;
  if (!done && !enter_released) return;
  // Dropped before dispatching so later frames no longer poll a button of a window that is being
  // left.
  done_button = nullptr;
  dispatch();
}

// --- party name ---------------------------------------------------------------------------------

void party_name_window::build() {
  window_container* r = make_root(0.3f, 0.2f, 0.5f, 0.3f, nullptr);
  root = r;
  r->set_mesh(slot_background, make_background_mesh(r->size, 0xFFFFFFFFu));
  // The party id is shown as a number unless the campaign host gives a non-empty display name:
  // party 12 without a campaign shows "12".
  const std::int32_t party = parameters[0];
  ruv_string name(std::to_string(party));
  if (script_campaign_host* c = current_script_host().campaign) {
    const ruv_string shown = c->party_display_name(party);
    if (!shown.empty()) name = shown;
  }
  r->set_text(name);
  done_button = make_button5(*r, tr("ui_done"), 0.2f, 0.03f, 0.15f, 0.05f);
}

void party_name_window::frame(float /*seconds*/) {
  if (done_button && done_button->take_event(ui_event::clicked)) {
    done_button = nullptr;
    g_window_manager.set_window(window_id::world_map);
  }
}

// --- factions -----------------------------------------------------------------------------------

std::int32_t faction_report_value(float relation) {
  // Relation times 100, halves rounded up: 0.5 gives 50, -0.25 gives floor(-24.5) = -25.
  return static_cast<std::int32_t>(std::floor(static_cast<double>(relation) * 100.0 + 0.5));
}

void factions_window::build() {
  g_ui_manager.clear();
  window_container* r = make_root(0.0f, 0.0f, 1.0f, 0.75f, nullptr);
  root = r;
  done_button = make_button5(*r, tr("ui_done"), 0.65f, 0.03f, 0.15f, 0.05f);
  title_button = make_button5(*r, ruv_string(), 0.65f, 0.6f, 0.15f, 0.05f);
  // Only a button_widget is made a toggle; fill_report then shows it pressed while mode is 0.
  if (auto* b = dynamic_cast<button_widget*>(title_button)) b->button_flags |= button_widget::flag_toggle;
  title_button->set_text(tr("ui_factions"));
  r->set_text(ruv_string());
  if (mode == 0) fill_report();
}

void factions_window::fill_report() {
  title_button->set_value(mode == 0 ? 1 : 0);
  std::string report(tr("ui_factions_report").view());
  if (g_game) {
    script_module_host* module = current_script_host().module;
    const std::int32_t player_faction =
        current_script_host().campaign ? module->troop_faction(current_script_host().campaign->player_troop()) : 0;
    for (int f = 0; f < g_game->faction_count(); ++f) {
      const faction& rec = g_game->factions[static_cast<std::size_t>(f)];
      const float relation =
          player_faction >= 0 && player_faction < max_factions ? rec.relations[static_cast<std::size_t>(player_faction)] : 0.0f;
      // Each faction adds a line of its name, a colon, two spaces and its relation value.
      report += "\n" + std::string(module->faction_name(f).view()) + ":  " +
                std::to_string(faction_report_value(relation));
    }
  }
  root->set_text(ruv_string(report));
}

void factions_window::frame(float /*seconds*/) {
  if (title_button && title_button->take_event(ui_event::clicked)) {
    // The title brings the report back: mode 0 and a fresh fill.
    mode = 0;
    fill_report();
  }
  if (done_button && done_button->take_event(ui_event::clicked)) {
    // Both pointers are cleared before leaving so nothing polls the old buttons.
    done_button = title_button = nullptr;
    g_window_manager.set_window(return_window);
  }
}

}  // namespace hm
