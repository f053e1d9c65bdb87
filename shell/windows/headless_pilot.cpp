#include "shell/windows/headless_pilot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/recorded_input.h"
#include "engine/core/log.h"
#include "module/records/game_menu.h"
#include "script/operation.h"
#include "ui/menus/briefing_windows.h"
#include "ui/menus/game_menu_window.h"
#include "ui/widget/ui_manager.h"
#include "ui/widget/widget.h"
#include "ui/windows/window_manager.h"

namespace hm {

namespace {

// The operation that changes the screen to the mission.
constexpr std::uint32_t change_screen_to_mission = 2048;

bool starts_mission(const statement_block& block) {
  for (const operation& op : block.operations)
    if (op.opcode_bits() == change_screen_to_mission && (op.opcode_word & negate_bit) == 0) return true;
  return false;
}

}  // namespace

int mission_option(const game_window& menu_window) {
  const auto* w = dynamic_cast<const game_menu_window*>(&menu_window);
  if (!w) return -1;
  const game_menu* menu = w->shown_menu();
  if (!menu) return -1;
  for (int i = 0; i < w->option_count; ++i) {
    const std::int32_t item = w->option_items[static_cast<std::size_t>(i)];
    if (item >= 0 && item < menu->item_count() && starts_mission(menu->items[static_cast<std::size_t>(item)].consequence))
      return i;
  }
  return -1;
}

void widget_centre_pixel(const widget& w, int width, int height, int& x, int& y) {
  // The UI manager's pointer mapping turned round: x across the width, y
  // from the top down to the UI's height.
  const float cx = w.absolute_position.x + (w.extent_min.x + w.size.x) * 0.5f;
  const float cy = w.absolute_position.y + (w.extent_min.y + w.size.y) * 0.5f;
  const float ui_height = g_ui_manager.ui_height > 0.0f ? g_ui_manager.ui_height : 0.75f;
  x = std::clamp(static_cast<int>(std::lround(cx * static_cast<float>(width))), 0, std::max(width - 1, 0));
  y = std::clamp(static_cast<int>(std::lround((1.0f - cy / ui_height) * static_cast<float>(height))), 0,
                 std::max(height - 1, 0));
}

bool headless_pilot::press(const widget& button, const pilot_hands& hands) {
  if (!hands.input || hands.width <= 0 || hands.height <= 0) return false;
  int x = 0, y = 0;
  widget_centre_pixel(button, hands.width, hands.height, x, y);
  recorded_input_event e;
  e.frame = hands.frame + 1;
  e.what = recorded_input_event::kind::move;
  e.dx = x - hands.pointer_x;
  e.dy = y - hands.pointer_y;
  hands.input->add(e);
  e = {};
  e.frame = hands.frame + 1;
  e.what = recorded_input_event::kind::button;
  e.code = 0;
  e.down = true;
  hands.input->add(e);
  e.frame = hands.frame + 2;
  e.down = false;
  hands.input->add(e);
  busy_until_ = hands.frame + 3;
  return true;
}

bool headless_pilot::frame(const pilot_hands& hands) {
  if (finished) return true;
  if (hands.frame <= busy_until_) return false;
  game_window* top = g_window_manager.top();
  if (!top) return false;
  // A new screen is read for a while first, as a person would.
  if (top != seen_ || top->root == nullptr) {
    seen_ = top;
    seen_frames_ = 0;
  }
  if (++seen_frames_ < reading_frames) return false;
  switch (g_window_manager.top_id()) {
    case window_id::game_menu: {
      auto* menu = dynamic_cast<game_menu_window*>(top);
      if (!menu || !menu->root) return false;
      if (battle_taken) {
        const std::string text = menu->text_widget ? std::string(menu->text_widget->text.view()) : std::string();
        log_line("Game menu " + std::to_string(menu->shown_menu_number()) + ": " + text + "\n");
        finished = true;
        return true;
      }
      const int option = mission_option(*menu);
      if (option < 0) return false;
      widget* button = menu->option_buttons[static_cast<std::size_t>(option)];
      if (!button || !press(*button, hands)) return false;
      log_line("Taking the game menu's option " + std::to_string(option) + ".\n");
      battle_taken = true;
      return false;
    }
    case window_id::debrief:
      if (auto* debrief = dynamic_cast<debrief_window*>(top); debrief && debrief->done_button)
        press(*debrief->done_button, hands);
      return false;
    default:
      return false;
  }
}

}  // namespace hm
