// A new player's first hour, replayed by the running game: a new game
// started from the first menu, the quest read in the notes, and the party
// ridden where the quest says until it meets the band the quest names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "campaign/time/map_time.h"
#include "render/scene/scene_world.h"
#include "screens/menus/game_menu_window.h"
#include "screens/notes/note_window.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedNewPlayer : public test::recorded_outcome {};

// The quest's page tells where the band roams; riding there by the map
// alone, the party meets the band within the first of the two days a new
// player is given to find it. The meeting is the band's own: the encounter
// menu with the band as the party met.
TEST_F(RecordedNewPlayer, TheQuestLeadsANewPlayerToTheLooterBandOnTheFirstDay) {
  std::string quest_page;
  bool map_seen = false;
  double started = -1.0;
  double met_at = -1.0;
  std::int32_t band = -1;
  std::int32_t met = -1;
  std::string menu_text;
  std::vector<std::string> options;
  ASSERT_TRUE(replay("looter_band_found.txt", [&] {
    campaign_game* c = app->campaign();
    if (!c) return;
    const int top = g_window_manager.top_id();
    if (top == window_id::world_map && !map_seen) {
      map_seen = true;
      started = campaign_hours(c->world_game);
      band = party_named(c->state, "p_looter_band");
    }
    if (const auto* notes = dynamic_cast<const note_window*>(g_window_manager.top()))
      quest_page = notes->data_text;
    if (!map_seen || met >= 0 || top != window_id::game_menu) return;
    const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top());
    ASSERT_NE(menu, nullptr);
    met = c->campaign_host.game_words().encountered_party;
    met_at = campaign_hours(c->world_game);
    if (menu->text_widget) menu_text = std::string(menu->text_widget->text.view());
    for (int i = 0; i < menu->option_count; ++i)
      options.emplace_back(menu->option_buttons[static_cast<std::size_t>(i)]->text.view());
  }));
  EXPECT_NE(quest_page.find("west of Eastford"), std::string::npos) << quest_page;
  ASSERT_GE(band, 0);
  EXPECT_EQ(met, band);
  // The menu names whom the player meets.
  EXPECT_EQ(menu_text, "On the road you meet a party: Looter Band.");
  EXPECT_NE(std::find(options.begin(), options.end(), "Attack them"), options.end());
  // Met within the first day of the game, let alone two.
  ASSERT_GE(started, 0.0);
  EXPECT_GT(met_at, started);
  EXPECT_LT(met_at - started, 24.0);
  // The clicks were picked on the map scene's ground: a collision face for
  // each of the map's faces.
  const campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->scene.scene, nullptr);
  EXPECT_EQ(c->scene.scene->bodies.size(), c->map.map.faces.size());
}

}  // namespace
