// The end of the sample's battle as a player meets it: the template's own end
// says who holds the field, and the debrief shows the log inside its
// parchment until it closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "shell/support/battle_road.h"
#include "screens/menus/briefing_windows.h"
#include "script/host/quest_flags.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class BattleEnd : public test::battle_road {
 protected:
  // Killing blows on every man of one side (the player's own with
  // `friends`) as an enemy of theirs would strike them.
  static void strike_down_side(bool friends) {
    mission& m = *current_mission;
    const std::int32_t player_team = m.get_agent(m.player_agent)->team;
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      agent* a = m.get_agent(i);
      if (a == nullptr || a->is_horse() || !a->is_alive()) continue;
      if (friends == m.teams_are_enemies(a->team, player_team)) continue;
      strike_down(m, *a, -1);
    }
  }

  void fight_to_the_debrief(bool friends_fall, const char* said, const char* not_said) {
    start_battle();
    ASSERT_FALSE(HasFatalFailure());
    g_ui_manager.messages.log_history.clear();
    // The side's men fall, and those who come to take their places after
    // them; the template looks each second and ends the battle three
    // seconds on.
    for (int i = 0; i < 40 && g_window_manager.top_id() == window_id::mission_screen; ++i) {
      strike_down_side(friends_fall);
      frames_until(window_id::debrief, 30);
    }
    ASSERT_EQ(g_window_manager.top_id(), window_id::debrief);
    const std::vector<std::string> lines = message_lines();
    std::string all;
    for (const std::string& l : lines) all += "\n  " + l;
    EXPECT_TRUE(has_line(lines, said)) << all;
    EXPECT_FALSE(has_line(lines, not_said)) << all;
    // Its log stands in the parchment, over the box's ground.
    EXPECT_FLOAT_EQ(g_ui_manager.message_log_x, debrief_log_x);
    EXPECT_TRUE(g_ui_manager.message_log_on_top);
    auto* debrief = dynamic_cast<debrief_window*>(g_window_manager.top());
    ASSERT_NE(debrief, nullptr);
    debrief->done_button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    ASSERT_TRUE(frames_until(window_id::game_menu, 10));
    EXPECT_FALSE(g_ui_manager.message_log_on_top);
  }
};

// A defeat first, then, against the band that won it, a victory. Lord
// Aldric's task against the looters (quest 1) is done by the victory only,
// and the result menu says so.
TEST_F(BattleEnd, TheDebriefSaysWhoHoldsTheField) {
  const auto told = [] {
    for (const ruv_string& line : g_ui_manager.messages.log_history)
      if (std::string(line.view()) == "Lord Aldric's task is done: the road is free of Looter Band.") return true;
    return false;
  };
  fight_to_the_debrief(true, "Nobody of your side still stands: ", "the field is yours");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(g_game->quests[1].status & quest_status_bit::completed, 0u);
  EXPECT_FALSE(told());
  fight_to_the_debrief(false, "The enemy has nobody left standing: the field is yours. ", "Nobody of your side");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_NE(g_game->quests[1].status & quest_status_bit::completed, 0u);
  EXPECT_TRUE(told());
}

}  // namespace
