// The inventory in play, from recordings under data/inputs/ replayed in this
// process as a headless run plays them: the wheel scrolls the grid under the
// pointer's half of the screen (inventory_wheel.txt), and with cheat_mode set
// Ctrl+X puts 1,000 silver in the player's purse (inventory_cheat_gold.txt),
// and Escape let go leaves when nothing is owed (inventory_escape.txt).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/input_state.h"
#include "module/loading/game.h"
#include "screens/inventory/inventory_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/container.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedInventory : public test::recorded_outcome {};

// The map's Inventory shows the player's things (36 squares for a hero with
// the inventory skill at 1: twelve rows of 0.088, 1.056 high) in a view
// 0.528 high whose top the layout puts at 0.66, and the discard pile's nine
// squares (0.264 high, whole in their view) on the left. The grid opens at
// its top: the first row's top on the view's top, its squares at y 0.572.
// A notch of the wheel moves the handle (0.528 x 0.528 / 1.056 = 0.264 of
// the bar) by 120 / 0.528 x 0.264 x 0.0005 = 0.03 of the bar's free 0.264,
// and the grid by that share of its extra 0.528: 0.06. Two notches down raise the first
// row to 0.692 (out of the view above, the seventh and eighth rows in); a
// notch over the discard pile moves neither grid; two up bring the player's
// back where it opened.
TEST_F(RecordedInventory, TheWheelScrollsTheGridOnThePointersSide) {
  struct drawn {
    float player_first = 0.0f, pile_first = 0.0f;
  };
  std::vector<drawn> states;
  float view_top = 0.0f, view_height = 0.0f;
  int squares = 0;
  ASSERT_TRUE(replay("inventory_wheel.txt", [&] {
    auto* w = dynamic_cast<inventory_window*>(g_window_manager.top());
    if (!w || !w->inventory_slot_widgets[0][0] || !w->inventory_slot_widgets[1][0]) return;
    drawn d{w->inventory_slot_widgets[0][0]->absolute_position.y, w->inventory_slot_widgets[1][0]->absolute_position.y};
    if (states.empty() || std::abs(states.back().player_first - d.player_first) > 1e-5f ||
        std::abs(states.back().pile_first - d.pile_first) > 1e-5f)
      states.push_back(d);
    const scrollable_container* area = w->scroll_areas[0];
    view_top = area->absolute_position.y + area->size.y;
    view_height = area->size.y;
    squares = w->inventory_slot_count(inventory_side::player_inventory);
  }));
  EXPECT_EQ(squares, 36);
  EXPECT_NEAR(view_top, 0.66f, 1e-5f);
  EXPECT_NEAR(view_height, 0.528f, 1e-5f);
  ASSERT_EQ(states.size(), 5u);
  const float player[5] = {0.572f, 0.632f, 0.692f, 0.632f, 0.572f};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(states[i].player_first, player[i], 1e-4f) << "state " << i;
    EXPECT_NEAR(states[i].pile_first, states[0].pile_first, 1e-5f) << "state " << i;
  }
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// Ctrl+X with cheat_mode on: the player's purse of 300 holds 1,300 while the
// inventory is still open, its gold text says so, and the map keeps it.
TEST_F(RecordedInventory, CtrlXGivesAThousandWithTheCheatsOn) {
  std::int32_t opened_with = -1, shown_with = -1;
  std::string shown_text;
  ASSERT_TRUE(replay("inventory_cheat_gold.txt", [&] {
    auto* w = dynamic_cast<inventory_window*>(g_window_manager.top());
    if (!w || !w->gold_texts[0]) return;
    const troop* p = w->side_troop(inventory_side::player_inventory);
    if (!p) return;
    if (opened_with < 0) opened_with = p->gold;
    shown_with = p->gold;
    shown_text = std::string(w->gold_texts[0]->text.view());
  }));
  EXPECT_EQ(opened_with, 300);
  EXPECT_EQ(shown_with, 1300);
  EXPECT_NE(shown_text.find("1300"), std::string::npos) << shown_text;
  EXPECT_EQ(g_game->find_troop(g_game->player_troop)->gold, 1300);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// Escape leaves the inventory when it is let go, not while it is held: with
// nothing bought or sold the map comes back.
TEST_F(RecordedInventory, EscapeLetGoLeavesWhenNothingIsOwed) {
  bool held_over_it = false, opened = false;
  ASSERT_TRUE(replay("inventory_escape.txt", [&] {
    if (g_window_manager.top_id() != window_id::inventory) return;
    opened = true;
    if (g_input_state.keys[1] != 0) held_over_it = true;
  }));
  EXPECT_TRUE(opened);
  EXPECT_TRUE(held_over_it) << "the inventory went while Escape was still down";
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

}  // namespace
