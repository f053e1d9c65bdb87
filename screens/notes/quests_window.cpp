#include "screens/notes/quests_window.h"

#include <algorithm>

#include "engine/app/input_state.h"
#include "engine/core/log.h"
#include "engine/core/text/text_format.h"
#include "engine/text/font_details.h"
#include "module/text/translation_table.h"
#include "platform/input/key_codes.h"
#include "render/view/text_mesh.h"
#include "script/host/script_host.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"

namespace hm {
namespace {

constexpr std::uint32_t show_progression = 0x1;
constexpr float row_height = 0.04f;
constexpr float list_width = 0.32f;

ruv_string tr(const char* key) { return g_translation_table.get_string_by_id(key); }

// The percentage module code keeps in the status word's low byte.
int progression(std::uint32_t status) { return static_cast<int>(status & 0xFFu); }

std::unique_ptr<widget> make_text_area(std::uint32_t flags) {
  auto a = std::make_unique<text_widget>();
  a->set_position({0.58f, 0.21875f});
  a->set_size({0.39f, 0.3f});
  a->set_text_size({0.025f, 0.025f});
  a->set_text_flags(flags);
  return a;
}

}  // namespace

std::vector<std::int32_t> quests_of_mode(const std::vector<std::uint32_t>& statuses, std::int32_t mode) {
  std::vector<std::int32_t> out;
  if (mode != 0 && mode != 1) return out;
  for (std::size_t q = 0; q < statuses.size(); ++q) {
    const std::uint32_t s = statuses[q];
    if (!(s & quest_status_bit::started)) continue;
    const bool concluded = (s & quest_status_bit::concluded) != 0;
    if (concluded == (mode == 1)) out.push_back(static_cast<std::int32_t>(q));
  }
  return out;
}

float quest_list_height(int rows) { return std::max(0.56f, static_cast<float>(rows) * row_height + 0.09f); }

std::string quest_row_text(std::string_view name, std::uint32_t flags, std::uint32_t status) {
  if (!(flags & show_progression)) return std::string(name);
  return format_text("%s (%d%%)", {name, progression(status)});
}

std::vector<std::string> quest_text_lines(const quest_text_facts& f) {
  std::vector<std::string> lines;
  if (f.given_hour >= 0) {
    const std::int32_t given_day = f.given_hour / 24;
    lines.push_back(format_text(tr("ui_given_on_date").view(), {given_day + 1}));
    lines.push_back(format_text(tr("ui_days_since_given").view(), {std::max(0, f.today - given_day)}));
  }
  lines.push_back(f.description);
  if (f.flags & show_progression)
    lines.push_back(format_text(tr("ui_quest_progression_number").view(), {progression(f.status)}));
  return lines;
}

std::vector<std::string> quest_text_in_lines(const font_details* font, std::string_view text, float size, float width) {
  if (!font) return {std::string(text)};
  float sx = 0.0f;
  float sy = 0.0f;
  text_glyph_scale(*font, {}, size, size, width, text_flag_no_shrink, sx, sy);
  const auto fits = [&](const std::string& line) {
    const std::vector<std::int32_t> codes = decode_utf8(line);
    const int n = static_cast<int>(codes.size());
    return measure_text_width(*font, codes.data(), n, 0, n) * sx <= width;
  };
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view paragraph = text.substr(at, end - at);
    std::string line;
    std::size_t word = 0;
    while (word < paragraph.size()) {
      const std::size_t space = std::min(paragraph.find(' ', word), paragraph.size());
      const std::string_view w = paragraph.substr(word, space - word);
      std::string longer = line.empty() ? std::string(w) : line + " " + std::string(w);
      if (!line.empty() && !fits(longer)) {
        lines.push_back(std::move(line));
        longer = std::string(w);
      }
      line = std::move(longer);
      word = space + 1;
    }
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

void quests_window::collect_quests() {
  const script_module_host& m = *current_script_host().module;
  const int count = m.quest_count();
  if (count > max_quest_rows) ruv_error("%s", tr("ui_too_many_quests").c_str());
  std::vector<std::uint32_t> statuses;
  for (int q = 0; q < count; ++q) statuses.push_back(m.quest_status(q));
  quest_ids = quests_of_mode(statuses, mode);
}

void quests_window::build() {
  g_ui_manager.clear();
  auto r = std::make_unique<window_container>();
  r->set_position({0.0f, 0.0f});
  r->set_size({1.0f, 0.75f});
  if (auto m = g_ui_manager.resource_mesh_copy("quests_window")) r->set_mesh(slot_background, std::move(m));
  root = r.get();

  name_area = r->add_child(make_text_area(0x101));
  text_area = r->add_child(make_text_area(0x10));
  // The quest's text runs down from the box's top, where the name's
  // automatic place is: from the box's foot it ran out below the box.
  text_area->set_text_position({0.005f, text_area->size.y * 0.9f - text_area->text_size.y * 0.6f});
  done_button = make_medium_button(*r, tr("ui_done"), 0.7f, 0.09f, 0.04f);
  active_button = make_medium_button(*r, tr("ui_active_quests"), 0.1f, 0.04f, 0.04f);
  finished_button = make_medium_button(*r, tr("ui_finished_quests"), 0.28f, 0.04f, 0.04f);
  even_button_labels({active_button, finished_button});
  if (mode == 0) show_as_selected(active_button);
  if (mode == 1) show_as_selected(finished_button);

  collect_quests();
  const float height = quest_list_height(static_cast<int>(quest_ids.size()));
  // The rows stand in a list of their own on a dark ground, which the box
  // scrolls.
  auto panel = std::make_unique<container>();
  panel->set_size({list_width, height});
  // Black under the white rows.
  panel->set_mesh_slot(slot_background, make_background_mesh({list_width, height}, 0xFF000000u));
  const script_module_host& m = *current_script_host().module;
  rows.clear();
  for (std::size_t i = 0; i < quest_ids.size(); ++i) {
    const std::int32_t q = quest_ids[i];
    const script_quest_texts texts = m.quest_texts(q);
    const ruv_string& name = texts.translated_name.empty() ? texts.name : texts.translated_name;
    auto b = std::make_unique<text_button>();
    b->set_position({0.01f, height - 0.05f - static_cast<float>(i) * row_height});
    b->set_size({0.3f, row_height});
    b->set_colour(0xFFFFFFFFu);
    b->set_highlight_colour(0xFFFFF09Bu);
    b->set_text(ruv_string(quest_row_text(name.view(), m.quest_flags(q), m.quest_status(q))));
    rows.push_back(panel->add_child(std::move(b)));
  }
  // The bar stands in the window by itself, right of the list and a little
  // longer than it.
  scrollbar* bar = make_scrollbar(*r, 0.48f, 0.1f, 0.02f, 0.6f);
  list = r->add(make_scrollable_container(std::move(panel), {0.1f, 0.11f}, {list_width, 0.58f}, bar));
  // A long list opens at its first rows.
  bar->set_float_value(bar->float_max);
  bar->raise_event(ui_event::clicked);
  list->update_scrollbars();
  g_ui_manager.redraw = 1;
  g_ui_manager.push_root_widget(std::move(r));
}

void quests_window::select_row(int row) {
  if (row < 0 || row >= static_cast<int>(quest_ids.size())) return;
  const script_host& host = current_script_host();
  const script_module_host& m = *host.module;
  const std::int32_t q = quest_ids[static_cast<std::size_t>(row)];
  const script_quest_texts texts = m.quest_texts(q);
  name_area->set_text(texts.translated_name.empty() ? texts.name : texts.translated_name);
  text_area->set_text(ruv_string());

  quest_text_facts f;
  f.given_hour = m.quest_word(q, 1);
  f.today = host.campaign ? host.campaign->current_day() : 0;
  f.description = std::string(texts.translated_text.empty() ? texts.text.view() : texts.translated_text.view());
  // What module code says of the giver is part of the quest's text: nothing
  // else shows it.
  if (!texts.giver_text.empty()) {
    f.description += "\n\n";
    f.description.append(texts.giver_text.view());
  }
  f.flags = m.quest_flags(q);
  f.status = m.quest_status(q);
  // The lines stand under the name, top down from a fixed height; the box
  // they are drawn on starts at the text areas' left edge.
  g_ui_manager.reset_overlay_texts(nullptr, true);
  g_ui_manager.set_overlay_position({quest_text_left + 0.01f, quest_text_top});
  // Each line is laid out in the box's width by itself: the overlay would
  // shrink a long text given as one line until it fitted, too small to read.
  for (const std::string& text : quest_text_lines(f))
    for (const std::string& line : quest_text_in_lines(g_ui_manager.default_font, text, quest_text_size, quest_text_width))
      g_ui_manager.add_overlay_text_line(ruv_string(line), quest_text_size, quest_text_colour, false);
}

void quests_window::frame(float /*seconds*/) {
  auto clicked = [](widget* w) { return w && w->take_event(ui_event::clicked); };
  // The last row clicked this frame wins.
  int row = -1;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (clicked(rows[i])) row = static_cast<int>(i);
  if (row >= 0) select_row(row);
  if (g_ui_manager.wheel != 0 && list && list->scroll_bars[1])
    scroll_by_wheel(*list->scroll_bars[1], static_cast<float>(g_ui_manager.wheel));
  // A list's button opens the window again on its list; pressed while its
  // list shows, it only stays shown as pressed, and the quest chosen stays.
  const auto show_list = [&](widget* button, std::int32_t list_mode) {
    if (!clicked(button)) return false;
    if (mode == list_mode) {
      show_as_selected(button);
      return false;
    }
    mode = list_mode;
    g_window_manager.set_window(window_id::quests);
    return true;
  };
  if (show_list(active_button, 0) || show_list(finished_button, 1)) return;
  // Escape, let go, leaves as Done does, as it leaves the game log and the
  // notes: pressed and held it would reach the screen opened next.
  const bool escape =
      !g_input_state.is_key_down(platform::key::escape) && g_input_state.previous_keys[platform::key::escape] != 0;
  if (clicked(done_button) || escape) {
    if (return_window == 100) {
      if (g_window_manager.dispatch_meta_mission_requests) g_window_manager.dispatch_meta_mission_requests();
    } else {
      g_window_manager.set_window(return_window);
    }
  }
}

}  // namespace hm
