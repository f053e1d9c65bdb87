#pragma once
// A started game whose tests trade, fill the inventory's squares and let map
// time run: clicks on the inventory's slots and buttons as the window's own
// frame sees them, the first menu's trade with the merchant, the message
// log read back, and hours waited on the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/app/input_state.h"
#include "platform/input/key_codes.h"
#include "screens/inventory/inventory_window.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

namespace hm::test {

class started_trade : public started_game {
 protected:
  static troop& troop_of(int id) { return g_game->troops[static_cast<std::size_t>(id)]; }
  static troop& player() { return troop_of(g_game->player_troop); }
  static std::int32_t hours_counted() { return app->campaign()->scalars.calendar[0]; }

  // A click the top window's own frame sees.
  static void click(widget& w) {
    w.raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
  }
  static inventory_window& inventory() {
    return *dynamic_cast<inventory_window*>(g_window_manager.window(window_id::inventory));
  }
  // A click on a slot of the inventory on top: sides 0 and 1 are the two
  // inventories, 2 and 3 the equipment panels.
  static void click_slot(int side, int index) {
    inventory_window& inv = inventory();
    widget* w = side < 2 ? static_cast<widget*>(inv.inventory_slot_widgets[static_cast<std::size_t>(side)]
                                                                           [static_cast<std::size_t>(index)])
                         : inv.equipment_slot_widgets[static_cast<std::size_t>(side - 2)][static_cast<std::size_t>(index)];
    ASSERT_NE(w, nullptr) << "side " << side << " slot " << index;
    click(*w);
  }
  static int slot_holding(const troop& t, int kind) {
    for (std::size_t k = 0; k < t.inventory.size(); ++k)
      if (t.inventory[k].kind == kind) return static_cast<int>(k);
    return -1;
  }
  // The question box on top, its text and its two answers.
  static message_box_window* question() { return dynamic_cast<message_box_window*>(g_window_manager.top()); }
  // Whether a line of the message log from `from` on begins with the text.
  static bool logged_starting(const std::string& text, std::size_t from) {
    g_ui_manager.flush_pending_messages();
    const auto& log = g_ui_manager.messages.log_history;
    for (std::size_t i = from; i < log.size(); ++i)
      if (std::string(log[i].view()).rfind(text, 0) == 0) return true;
    return false;
  }
  // The map bar's Inventory: the player's own things beside the discard pile.
  static void open_own_inventory() {
    world_map_window* map = to_the_map();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->inventory_button, nullptr);
    click(*map->inventory_button);
    ASSERT_EQ(g_window_manager.top_id(), window_id::inventory);
    ASSERT_EQ(inventory().mode, inventory_mode::own);
  }
  // The first menu's trade with the merchant, past the trade's tutorial.
  static void open_trade() {
    ASSERT_NO_FATAL_FAILURE(take_option("Trade with the merchant"));
    if (auto* box = question()) click(*box->buttons[0]);
    ASSERT_EQ(g_window_manager.top_id(), window_id::inventory);
    ASSERT_EQ(inventory().mode, inventory_mode::trade);
  }
  // Map time run with the player waiting in place until the counter of
  // hours has moved on by `hours`.
  static void wait_hours(int hours) {
    const std::int32_t until = hours_counted() + hours;
    g_input_state.keys[platform::key::space] = 1;
    for (int i = 0; i < 200000 && hours_counted() < until; ++i) frame();
    g_input_state.keys[platform::key::space] = 0;
    ASSERT_EQ(hours_counted(), until);
  }
};

}  // namespace hm::test
