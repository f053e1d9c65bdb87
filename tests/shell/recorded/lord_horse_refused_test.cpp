// Lord Aldric's arms through his talk, played from
// data/inputs/lord_horse_refused.txt in this process as a headless run plays
// it: the player's horse offered for the lord's horse place is refused.
#include <gtest/gtest.h>

#include <string>

#include "module/loading/game.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedLordHorseRefused : public test::recorded_outcome {};

constexpr int saddle_horse = 8, horse_place = 8;

// The lord has no riding (the saddle horse asks 1): the horse dropped on his
// horse place is refused with "Lord Aldric cannot use this item." in the
// other side's refusal colour 0xFFFF7700 and stays on the cursor; the
// button let go over the player's pack, which the sample's layout lays over
// the lord's horse place, drops it there. His horse place stays empty, the
// horse is still the player's only one and the lord's own is where it was,
// and the talk goes on to the meeting and the map as before.
TEST_F(RecordedLordHorseRefused, TheLordCannotRideThePlayersHorseAndItStaysThePlayers) {
  std::size_t log_from = 0;
  bool coloured = false;
  ASSERT_TRUE(replay("lord_horse_refused.txt", [&] {
    const auto& m = g_ui_manager.messages;
    for (std::size_t i = 0; i < m.log_line_color.size(); ++i)
      coloured |= std::string(m.log_line_text[i].view()) == "Lord Aldric cannot use this item." &&
                  m.log_line_color[i] == 0xFFFF7700u;
  }, [&] {
    const troop& me = g_game->troops[static_cast<std::size_t>(g_game->player_troop)];
    ASSERT_EQ(me.equipment[horse_place].kind, saddle_horse);
    g_ui_manager.flush_pending_messages();
    log_from = g_ui_manager.messages.log_history.size();
  }));
  int told = 0;
  const auto& log = g_ui_manager.messages.log_history;
  for (std::size_t i = log_from; i < log.size(); ++i) told += std::string(log[i].view()) == "Lord Aldric cannot use this item.";
  EXPECT_GE(told, 1);
  EXPECT_TRUE(coloured);
  const troop* lord = nullptr;
  for (const troop& t : g_game->troops)
    if (t.id.view() == "trp_lord") lord = &t;
  ASSERT_NE(lord, nullptr);
  EXPECT_EQ(lord->equipment[horse_place].kind, -1);
  const troop& me = g_game->troops[static_cast<std::size_t>(g_game->player_troop)];
  EXPECT_EQ(count_held(me, saddle_horse), 1);
  EXPECT_EQ(count_held(*lord, saddle_horse), 1);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

}  // namespace
