// The word that the party has nothing to eat, heard through a rest, played
// from data/inputs/long_rest.txt in this process as a headless run plays it:
// the map tells it once every three game hours while the Food slot stays
// empty, whatever pace the clock runs at. A rest runs the clock at its own
// pace (eight hours in a few seconds), so one rest of eight hours tells it
// more than once, each time three game hours after the last, never twice in
// one moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "campaign/time/map_time.h"
#include "module/text/translation_table.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/ui_manager.h"

using namespace hm;

namespace {

class RecordedHunger : public test::recorded_outcome {};

TEST_F(RecordedHunger, OneRestTellsThePartyHasNothingToEatOnceEveryThreeHours) {
  const std::string word(g_translation_table.get_string_by_id("ui_party_has_nothing_to_eat").view());
  ASSERT_FALSE(word.empty());
  // Each time the word was said: the game hour, and whether the party
  // was resting then.
  struct said_at {
    double hour;
    bool resting;
  };
  std::vector<said_at> said;
  g_ui_manager.messages.log_history.clear();
  bool rested = false;
  ASSERT_TRUE(replay("long_rest.txt", [&] {
    campaign_game* c = app->campaign();
    if (!c) return;
    auto& history = g_ui_manager.messages.log_history;
    const bool resting = c->state.rest_time > 0.0f && c->state.rest_flag != 0;
    rested = rested || resting;
    // The word is longer than a line of the log: it comes as its first part
    // and then the rest.
    for (const ruv_string& line : history)
      if (line.length() > 20 && word.rfind(std::string(line.view()), 0) == 0)
        said.push_back({campaign_hours(c->world_game), resting});
    history.clear();
  }));
  ASSERT_TRUE(rested) << "the recording rests";
  // The first rest of the recording: its eight hours.
  std::vector<double> in_rest;
  for (std::size_t i = 0; i < said.size(); ++i) {
    if (said[i].resting) in_rest.push_back(said[i].hour);
    else if (!in_rest.empty()) break;
  }
  // Eight hours hold two or three marks three hours apart.
  ASSERT_GE(in_rest.size(), 2u);
  EXPECT_LE(in_rest.size(), 3u);
  for (std::size_t i = 1; i < said.size(); ++i) {
    // A frame of the rest moves the clock by a twenty-fourth of an hour: the
    // word comes back in the frame the timer passes 1.0 again.
    EXPECT_GE(said[i].hour - said[i - 1].hour, 3.0 - 1e-3) << "said at hour " << said[i - 1].hour << " and again at "
                                                         << said[i].hour;
    EXPECT_LT(said[i].hour - said[i - 1].hour, 3.1) << "at hour " << said[i].hour;
  }
}

}  // namespace
