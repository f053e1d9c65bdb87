// The inventory's questions, played from data/inputs/inventory_questions.txt
// in this process as a headless run plays it: the player's own inventory
// from the map's bar, a sword refused by the head square, the saddle horse
// slaughtered from the food square and the shield discarded for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/loading/game.h"
#include "screens/inventory/inventory_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedInventoryQuestions : public test::recorded_outcome {};

constexpr int meat = 1, sword = 12, round_shield = 5, leather_cap = 6, saddle_horse = 8;

// The player starts with the sword in his first arms square, the round
// shield in the second, the cap on his head and the saddle horse in the
// horse square. The sword dropped on the head square is refused without a
// word (the square takes no sword) and goes back; the horse in the food
// square is asked about at Leave ("Slaughter the Saddle Horse and eat it?",
// Yes and No), and Yes leaves item kind 1 (the sample's meat) with a
// zero word there and the window open; the shield on the discard pile is asked about at the next
// Leave ("Discard 1 item for good?"), and Yes goes back to the map with it
// gone. The windows in turn: the map, the inventory, the question, the
// inventory, the question, the map.
TEST_F(RecordedInventoryQuestions, TheHorseIsEatenAndTheShieldDiscardedOnlyAsTheQuestionsAreAnswered) {
  std::vector<int> windows;
  std::vector<std::string> asked;
  ASSERT_TRUE(replay("inventory_questions.txt",
                     [&] {
                       const int top = g_window_manager.top_id();
                       if (windows.empty() || windows.back() != top) windows.push_back(top);
                       if (auto* box = dynamic_cast<message_box_window*>(g_window_manager.top())) {
                         const std::string text(box->text.view());
                         if (asked.empty() || asked.back() != text) asked.push_back(text);
                       }
                     },
                     [] {
                       const troop& p = g_game->troops[static_cast<std::size_t>(g_game->player_troop)];
                       ASSERT_EQ(p.equipment[0].kind, sword);
                       ASSERT_EQ(p.equipment[1].kind, round_shield);
                       ASSERT_EQ(p.equipment[4].kind, leather_cap);
                       ASSERT_EQ(p.equipment[8].kind, saddle_horse);
                       ASSERT_EQ(p.equipment[9].kind, -1);
                     }));
  // The last click's answer takes the window away in the frames after it.
  if (windows.back() != g_window_manager.top_id()) windows.push_back(g_window_manager.top_id());
  const troop& p = g_game->troops[static_cast<std::size_t>(g_game->player_troop)];
  EXPECT_EQ(asked, (std::vector<std::string>{"Slaughter the Saddle Horse and eat it?", "Discard 1 item for good?"}));
  const std::vector<int> expected{window_id::world_map, window_id::inventory, window_id::message_box,
                                  window_id::inventory, window_id::message_box, window_id::world_map};
  ASSERT_GE(windows.size(), expected.size());
  EXPECT_EQ(std::vector<int>(windows.end() - static_cast<std::ptrdiff_t>(expected.size()), windows.end()), expected);
  EXPECT_EQ(p.equipment[0].kind, sword);
  EXPECT_EQ(p.equipment[4].kind, leather_cap);
  EXPECT_EQ(p.equipment[8].kind, -1);
  EXPECT_EQ(p.equipment[9].kind, meat);
  EXPECT_EQ(p.equipment[9].word, 0u);
  EXPECT_EQ(count_held(p, saddle_horse), 0);
  EXPECT_EQ(count_held(p, round_shield), 0);
  // Meat in the food square, the sword still only in hand.
  EXPECT_EQ(count_held(p, sword), 1);
}

}  // namespace
