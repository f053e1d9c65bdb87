// Lord Aldric's talk asked for from the first menu of a town's encounter,
// played in this process as a headless run plays it: once the talk is over
// the first menu stands in the town's encounter again, so its "Review your
// party" does not exchange with the lord's retinue, and the town's menu
// offers its volunteers as it did before the talk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "module/records/game_menu.h"
#include "screens/menus/game_menu_window.h"
#include "screens/party/party_window.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedLordTalk : public test::recorded_outcome {
 protected:
  static int menu_named(const char* id) {
    for (std::size_t m = 0; m < g_game_menus.size(); ++m)
      if (g_game_menus[m].id == id) return static_cast<int>(m);
    return -1;
  }
};

TEST_F(RecordedLordTalk, AfterTheTalkTheFirstMenuAndTheTownStandInTheTownsEncounterAgain) {
  std::int32_t met_in_town = -2, met_after_talk = -2, partner = -2, mode = -1;
  bool talked = false;
  std::vector<std::string> town_options;
  const int town_menu = menu_named("town");
  ASSERT_TRUE(replay("lord_talk_then_review_and_town.txt", [&] {
    campaign_game* c = app->campaign();
    if (c == nullptr) return;
    const std::int32_t met = c->campaign_host.game_words().encountered_party;
    const int top = g_window_manager.top_id();
    if (top == window_id::conversation) talked = true;
    const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top());
    if (menu != nullptr && !talked && menu->shown_menu_number() == town_menu) met_in_town = met;
    if (menu != nullptr && talked && menu->shown_menu_number() == 0) met_after_talk = met;
    if (const auto* w = dynamic_cast<const party_window*>(g_window_manager.top()); w != nullptr && w->model) {
      partner = w->model->partner_party();
      mode = w->mode;
    }
    if (menu != nullptr && talked && menu->shown_menu_number() == town_menu) {
      town_options.clear();
      for (int i = 0; i < menu->option_count; ++i)
        town_options.emplace_back(menu->option_buttons[static_cast<std::size_t>(i)]->text.view());
    }
  }));
  const std::int32_t eastford = party_named(app->campaign()->state, "p_town_eastford");
  const std::int32_t retinue = party_named(app->campaign()->state, "p_lord_retinue");
  ASSERT_GE(eastford, 0);
  ASSERT_GE(retinue, 0);
  EXPECT_TRUE(talked);
  EXPECT_EQ(met_in_town, eastford);
  // The talk over, the first menu stands in the town's encounter again.
  EXPECT_EQ(met_after_talk, eastford);
  // Its "Review your party" exchanges with the party the encounter holds,
  // the town (as before the talk), not the lord's retinue.
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(partner, eastford);
  // The town's volunteers are offered again.
  EXPECT_NE(std::find(town_options.begin(), town_options.end(), "Recruit volunteers"), town_options.end());
  // The meeting with the retinue is over: it is in no battle with the player.
  const campaign_state& st = app->campaign()->state;
  EXPECT_EQ(st.find_party(retinue)->map_event, -1);
  EXPECT_EQ(st.find_party(st.player_party)->map_event, st.find_party(eastford)->map_event);
}

}  // namespace
