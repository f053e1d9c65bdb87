// A party without food, played from data/inputs/party_starving.txt in this
// process as a headless run plays it: after some hours of waiting on the map
// with nothing to eat, the party window's morale line adds how far the party
// is starving.
#include <gtest/gtest.h>

#include <string>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "screens/party/party_window.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedStarving : public test::recorded_outcome {};

TEST_F(RecordedStarving, ThePartyWindowsMoraleLineTellsHowFarThePartyIsStarving) {
  ASSERT_TRUE(replay("party_starving.txt"));
  auto* window = dynamic_cast<party_window*>(g_window_manager.top());
  ASSERT_NE(window, nullptr) << "the party window is open";
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  const party* p = c->state.find_party(c->state.player_party);
  ASSERT_NE(p, nullptr);
  // Each hour on the map without food adds 0.03: the wait goes through nine
  // game hours, 0.27. From the fourth hour on (0.12, past 0.1) each hour
  // also takes 0.002 of the starting 0.5 morale: six hours, 0.488, an
  // average morale.
  EXPECT_NEAR(p->hunger, 0.27f, 1e-4f);
  EXPECT_NEAR(p->morale, 0.488f, 1e-4f);
  ASSERT_NE(window->morale_text, nullptr);
  EXPECT_FALSE(window->morale_text->is_hidden());
  ruv_string shown;
  window->morale_text->get_text(shown);
  // The nearest whole percent of the hunger.
  EXPECT_EQ(std::string(shown.view()), "Morale: Average (Starving: 27%)");
}

}  // namespace
