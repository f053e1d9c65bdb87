// The party window after a fight on the world map, as the sample's result
// menu opens it: what it lists for the beaten band follows the battle's dead.
#include <gtest/gtest.h>

#include <string>

#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "screens/menus/briefing_windows.h"
#include "screens/menus/game_menu_window.h"
#include "screens/party/party_window.h"
#include "shell/game_application.h"
#include "shell/support/started_game.h"
#include "widgets/widget/container.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class PartyAfterBattle : public test::started_game {};

// The whole band killed (none knocked out, so nobody to bind): the result
// menu's "Look over your men and the captives" opens the party window after
// the battle (mode 4) with the band beside the player's party. The band has
// no man left, so its lists draw no entry at all (before, its emptied stack
// was drawn as "Looter (0)"), and no list draws an entry of nobody.
TEST_F(PartyAfterBattle, ABandKilledToTheLastManDrawsNoEntry) {
  g_window_manager.set_window(window_id::world_map);
  frame();
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  const std::int32_t band = party_named(st, "p_looter_band");
  ASSERT_GE(band, 0);
  ASSERT_TRUE(ride_onto(band));
  ASSERT_TRUE(frames_until(window_id::game_menu, 600));
  take_option("Attack them");
  ASSERT_TRUE(frames_until(window_id::mission_screen, 5));
  ASSERT_NE(current_mission, nullptr);
  mission& m = *current_mission;
  int killed = 0;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    agent* a = m.get_agent(i);
    if (!a || a->kind != agent_kind_human || a->party != band) continue;
    a->state = agent_state_dead;
    ++killed;
  }
  ASSERT_GE(killed, 3);
  m.end_requested = 1;
  m.end_timer.reset();
  ASSERT_TRUE(frames_until(window_id::debrief, 20));
  auto* debrief = dynamic_cast<debrief_window*>(g_window_manager.top());
  ASSERT_NE(debrief, nullptr);
  debrief->done_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_TRUE(frames_until(window_id::game_menu, 10));

  ASSERT_NO_FATAL_FAILURE(take_option("Look over your men and the captives."));
  ASSERT_TRUE(frames_until(window_id::party, 5));
  frame();
  auto* window = dynamic_cast<party_window*>(g_window_manager.top());
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->mode, 4);
  ASSERT_NE(window->model, nullptr);
  EXPECT_EQ(window->model->partner_party(), band);
  int drawn_for_the_band = 0;
  for (int side = 0; side < 2; ++side) {
    for (int list = 0; list < 2; ++list) {
      for (const widget* entry : window->entry_buttons[static_cast<std::size_t>(list + 2 * side)]) {
        if (entry->is_hidden()) continue;
        const std::string text(entry->text.view());
        EXPECT_EQ(text.find("(0)"), std::string::npos) << "side " << side << " list " << list << ": " << text;
        if (side == 1) ++drawn_for_the_band;
      }
    }
  }
  EXPECT_EQ(drawn_for_the_band, 0);
  if (const party* beaten = st.find_party(band)) {
    EXPECT_EQ(beaten->stack_count, 0);
  }
}

}  // namespace
