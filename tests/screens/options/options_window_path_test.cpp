// The game options window in the running game: opening it counts the time
// played since the last count at the difficulty rating in force until then,
// before any change the window makes can apply.
#include <gtest/gtest.h>

#include "campaign/game/campaign_game.h"
#include "engine/core/timer.h"
#include "script/hooks/shared_routines.h"
#include "shell/game_application.h"
#include "shell/support/started_game.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class OptionsWindowPath : public test::started_game {
 protected:
  void TearDown() override { g_window_manager.set_window(window_id::game_menu); }
};

TEST_F(OptionsWindowPath, OpeningTheOptionsCountsTheTimeSoFarAtTheRatingInForce) {
  game_script_words& w = app->campaign()->campaign_host.game_words();
  const float now = static_cast<float>(static_cast<double>(clock_ticks(clock_real_time)) * 0.00001);
  // Ten seconds counted at 50, thirty more played since.
  w.difficulty_average = 50.0f;
  w.difficulty_weight = 10.0f;
  w.difficulty_updated_at = now - 30.0f;
  const float rating = static_cast<float>(compute_difficulty_rating());

  g_window_manager.window(window_id::options)->return_window = window_id::game_menu;
  g_window_manager.set_window(window_id::options);
  ASSERT_EQ(g_window_manager.top_id(), window_id::options);

  EXPECT_NEAR(w.difficulty_weight, 40.0f, 0.01f);
  EXPECT_NEAR(w.difficulty_average, (50.0f * 10.0f + rating * 30.0f) / 40.0f, 0.01f);
  EXPECT_NEAR(w.difficulty_updated_at, now, 0.01f);
}

}  // namespace
