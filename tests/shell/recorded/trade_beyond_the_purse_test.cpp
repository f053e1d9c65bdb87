// The first menu's trade, played from data/inputs/trade_beyond_the_purse.txt
// in this process as a headless run plays it: a purchase beyond the player's
// purse is refused at Leave, and what is left of it is paid for.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "module/loading/game.h"
#include "screens/inventory/inventory_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedTradeBeyondThePurse : public test::recorded_outcome {};

constexpr int sword = 12;

// The player has 300 silver and the merchant 500; his two swords cost the
// same price p each (the trade's price rules), and 2p is more than 300 while
// p is not. Taking both, Leave changes the total's text to "You do not have
// <2p> silver" and pays nothing; with one put back Leave pays p: the player
// keeps 300 - p and one sword more than he had, the merchant has 500 + p and
// one sword fewer, and the first menu comes back.
TEST_F(RecordedTradeBeyondThePurse, TwoSwordsBeyondThePurseAreRefusedAndOneIsPaidFor) {
  std::int32_t price = 0;
  int merchant = -1, players_swords = 0, his_swords = 0;
  std::set<std::string> totals;
  ASSERT_TRUE(replay("trade_beyond_the_purse.txt",
                     [&] {
                       auto* inv = dynamic_cast<inventory_window*>(g_window_manager.top());
                       if (!inv || !inv->total_text) return;
                       totals.insert(std::string(inv->total_text->text.view()));
                       if (price == 0 && inv->other_troop >= 0) {
                         merchant = inv->other_troop;
                         const troop& m = g_game->troops[static_cast<std::size_t>(merchant)];
                         for (const item& it : m.inventory)
                           if (it.kind == sword && price == 0) price = inv->get_item_price(it, inventory_side::other_inventory);
                       }
                     },
                     [&] {
                       const troop& p = g_game->troops[static_cast<std::size_t>(g_game->player_troop)];
                       ASSERT_EQ(p.gold, 300);
                       players_swords = count_held(p, sword);
                       for (const troop& t : g_game->troops)
                         if (t.id.view() == "trp_merchant") {
                           ASSERT_EQ(t.gold, 500);
                           his_swords = count_held(t, sword);
                         }
                     }));
  ASSERT_GE(merchant, 0);
  ASSERT_GT(2 * price, 300);
  ASSERT_LE(price, 300);
  EXPECT_EQ(totals.count("You do not have " + std::to_string(2 * price) + " silver"), 1u);
  const troop& p = g_game->troops[static_cast<std::size_t>(g_game->player_troop)];
  const troop& m = g_game->troops[static_cast<std::size_t>(merchant)];
  EXPECT_EQ(p.gold, 300 - price);
  EXPECT_EQ(m.gold, 500 + price);
  EXPECT_EQ(count_held(p, sword), players_swords + 1);
  EXPECT_EQ(count_held(m, sword), his_swords - 1);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
  // The money paid at Leave is said in the log once, as any money the
  // player parts with; the refused Leave said nothing of it.
  const std::string paid = "You lost " + std::to_string(price) + " silver.";
  int said = 0, said_refused = 0;
  for (const ruv_string& l : g_ui_manager.messages.log_history) {
    said += std::string(l.view()) == paid ? 1 : 0;
    said_refused += std::string(l.view()) == "You lost " + std::to_string(2 * price) + " silver." ? 1 : 0;
  }
  EXPECT_EQ(said, 1) << paid;
  EXPECT_EQ(said_refused, 0);
}

}  // namespace
