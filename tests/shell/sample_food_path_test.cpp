// The sample's food in the running game: the merchant sells meat (item kind
// 1, also what a horse slaughtered in the food square becomes), bought at the
// sample's prices and put in the inventory's food square it feeds the party
// hour by hour, and the map tells of hunger only while the square is empty.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "module/loading/game.h"
#include "screens/inventory/inventory_window.h"
#include "shell/support/started_trade.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

constexpr int meat = 1;
constexpr int goods_slot = 9;
constexpr const char* hunger_line = "Your party has nothing to eat";

class SampleFood : public test::started_trade {
 protected:
  static party& player_party() {
    campaign_state& st = app->campaign()->state;
    return *st.find_party(st.player_party);
  }
  // The details box of a slot, as the pointer entering it shows it: its
  // lines joined.
  static std::string details_of(int side, int index) {
    inventory_window& inv = inventory();
    widget* w = side < 2 ? static_cast<widget*>(inv.inventory_slot_widgets[static_cast<std::size_t>(side)]
                                                                           [static_cast<std::size_t>(index)])
                         : inv.equipment_slot_widgets[static_cast<std::size_t>(side - 2)][static_cast<std::size_t>(index)];
    if (!w) return {};
    w->raise_event(ui_event::enter);
    g_window_manager.frame(0.02f);
    std::string text;
    for (int i = 0; i < g_ui_manager.overlay_count; ++i)
      text += std::string(g_ui_manager.overlay_texts[static_cast<std::size_t>(i)].view()) + "\n";
    return text;
  }
};

// The merchant's meat: 30 silver of value, bought at the sample's buying
// factor of 129 % (130 less a tenth of the commoners' regard of 10, no trade
// skill): 30 x 129 / 100 = 38.7, 38 silver out of the player's 300. Dropped
// on the food square it is the party's food; its 30 servings show as
// "(30 / 30)" and its food value of 100 as "+2.0 to party morale".
//
// On the map, waiting, the seven men (the player, his two crossbowmen and
// the start's four farmers) eat 7 x 0.02 = 0.14 servings an hour while not
// hungry: at most one an hour, one in about seven hours (the chance of none
// in 30 hours is 0.86^30, below 1 in 100). Hour by hour until the first
// serving is eaten, hunger stays 0 (each hour fed takes 0.03 from it, held
// at 0), morale gains 100 x 8e-6 an hour, and the map never says the party
// has nothing to eat. Taken out of the square, the meat leaves the party
// hungry: the map says so within the hour.
TEST_F(SampleFood, MeatBoughtFromTheMerchantFeedsThePartyAndEndsTheHungerLine) {
  new_game();
  ASSERT_NO_FATAL_FAILURE(open_trade());
  inventory_window& inv = inventory();
  troop& merchant = troop_of(inv.other_troop);
  // Four pieces stocked; a later pick of the same slot may take one's place.
  const int stocked = count_held(merchant, meat);
  EXPECT_GE(stocked, 1);
  EXPECT_LE(stocked, 4);
  const int his = slot_holding(merchant, meat);
  ASSERT_GE(his, 0);
  EXPECT_EQ(merchant.inventory[static_cast<std::size_t>(his)].word & 0xFFu, 0u);
  const std::int32_t gold = player().gold, purse = merchant.gold;
  ASSERT_EQ(gold, 300);
  EXPECT_EQ(inv.get_item_price(merchant.inventory[static_cast<std::size_t>(his)], 1), 38);
  const std::string shown = details_of(inventory_side::other_inventory, his);
  EXPECT_NE(shown.find("Meat\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("(30 / 30)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("+2.0 to party morale"), std::string::npos) << shown;

  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::other_inventory, his));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_equipment, goods_slot));
  ASSERT_EQ(player().equipment[goods_slot].kind, meat);
  click(*inv.leave_button);
  EXPECT_EQ(player().gold, gold - 38);
  EXPECT_EQ(merchant.gold, purse + 38);
  EXPECT_EQ(count_held(merchant, meat), stocked - 1);

  // The game started as the first menu starts it: the company on the map
  // beside Eastford, the meat still in the square.
  ASSERT_NO_FATAL_FAILURE(end_character_making());
  ASSERT_TRUE(frames_until(window_id::world_map, 10));
  // The map's first frames bring the hour counter to the new game's hour.
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_GT(hours_counted(), 0);
  ASSERT_EQ(player().equipment[goods_slot].kind, meat);
  party& p = player_party();
  ASSERT_EQ(p.count_members(), 7);
  EXPECT_FLOAT_EQ(p.hunger, 0.0f);
  const float morale = p.morale;
  const std::uint32_t eaten_before = player().equipment[goods_slot].word & 0xFFu;

  const std::size_t log_from = g_ui_manager.messages.log_history.size();
  const auto eaten = [&] { return (player().equipment[goods_slot].word & 0xFFu) - eaten_before; };
  int hours = 0;
  while (eaten() == 0 && hours < 30) {
    ASSERT_NO_FATAL_FAILURE(wait_hours(1));
    ++hours;
    ASSERT_EQ(player().equipment[goods_slot].kind, meat);
    EXPECT_FLOAT_EQ(p.hunger, 0.0f);
    EXPECT_LE(eaten(), static_cast<std::uint32_t>(hours));
  }
  EXPECT_EQ(eaten(), 1u) << "no serving eaten in " << hours << " hours";
  EXPECT_NEAR(p.morale, morale + static_cast<float>(hours) * 100 * 8e-6f, 1e-4f);
  EXPECT_FALSE(logged_starting(hunger_line, log_from));

  // What is left shows in the square's details.
  ASSERT_NO_FATAL_FAILURE(open_own_inventory());
  const int left = 30 - static_cast<int>(player().equipment[goods_slot].word & 0xFFu);
  const std::string now = details_of(inventory_side::player_equipment, goods_slot);
  EXPECT_NE(now.find("(" + std::to_string(left) + " / 30)"), std::string::npos) << now;

  // The meat put back in the pack: the square is empty and the map says so.
  const int free = player().find_free_inventory_slot();
  ASSERT_GE(free, 0);
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_equipment, goods_slot));
  ASSERT_NO_FATAL_FAILURE(click_slot(inventory_side::player_inventory, free));
  ASSERT_EQ(player().equipment[goods_slot].kind, -1);
  click(*inventory().leave_button);
  ASSERT_TRUE(frames_until(window_id::world_map, 10));
  const std::size_t hungry_from = g_ui_manager.messages.log_history.size();
  ASSERT_NO_FATAL_FAILURE(wait_hours(1));
  EXPECT_TRUE(logged_starting(hunger_line, hungry_from));
}

}  // namespace
