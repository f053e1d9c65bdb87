// Every way back the sample's game menus offer, taken as a player takes it:
// each lands on the menu or the screen its words name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell/support/started_game.h"
#include "screens/inventory/inventory_window.h"
#include "screens/menus/game_menu_window.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

using namespace hm;

namespace {

class MenuWaysBack : public test::started_game {
 protected:
  // The top game menu's number, or -1 when another window is on top.
  static int shown_menu() {
    const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top());
    return menu ? menu->shown_menu_number() : -1;
  }
  // Camp, opened from the map's bar.
  static void open_camp() {
    world_map_window* w = to_the_map();
    ASSERT_NE(w, nullptr);
    w->camp_button->pending_events |= ui_event::clicked;
    w->frame(0.0f);
    ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  }
};

// Menus: 0 the new game's welcome, 3 the closed supply chest, 7 the camp,
// 9 the camp's stock-taking, 10 the village, 11 how the sample plays, 12 the
// town.
TEST_F(MenuWaysBack, EachWayBackLandsWhereItsWordsSay) {
  struct step {
    const char* option;
    int menu;  // the menu shown after it
  };
  struct road {
    bool from_camp;
    std::vector<step> steps;
  };
  const road roads[] = {
      {false, {{"Read how this sample plays", 11}, {"Back to the first menu", 0}}},
      {false, {{"Ride to the town", 12}, {"Go over to the village", 10}, {"Go back to the town", 12},
               {"Back to the first menu", 0}}},
      {true, {{"Take stock of the party", 9}, {"Go back", 7}}},
  };
  for (const road& r : roads) {
    SCOPED_TRACE(r.steps.front().option);
    new_game();
    if (r.from_camp) {
      ASSERT_NO_FATAL_FAILURE(open_camp());
    }
    for (const step& s : r.steps) {
      ASSERT_NO_FATAL_FAILURE(take_option(s.option));
      frame();
      EXPECT_EQ(shown_menu(), s.menu) << s.option;
    }
  }
}

// The supply chest opens over the first menu; its Leave shows the closed
// chest's menu, whose "Go back" is the first menu again.
TEST_F(MenuWaysBack, TheSupplyChestsGoBackIsTheFirstMenu) {
  new_game();
  ASSERT_NO_FATAL_FAILURE(take_option("Open the supply chest"));
  ASSERT_TRUE(frames_until(window_id::inventory, 5));
  auto* chest = dynamic_cast<inventory_window*>(g_window_manager.top());
  ASSERT_NE(chest, nullptr);
  ASSERT_NE(chest->leave_button, nullptr);
  chest->leave_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  EXPECT_EQ(shown_menu(), 3);
  ASSERT_NO_FATAL_FAILURE(take_option("Go back"));
  frame();
  EXPECT_EQ(shown_menu(), 0);
}

// The road's placing beside Eastford is the new game's: a player who rides
// off and comes back to the first menu from the town, or who meets the end
// of a character's making again, finds the party where it stood; the next
// new game is placed beside the town again.
TEST_F(MenuWaysBack, OnlyANewGameIsPlacedBesideEastford) {
  // The character made: through the road's menu onto the map.
  const auto end_the_making = [] {
    ASSERT_NO_FATAL_FAILURE(end_character_making());
    ASSERT_TRUE(frames_until(window_id::world_map, 5));
  };
  // The party's distance from Eastford.
  const auto from_eastford = [] {
    campaign_state& st = app->campaign()->state;
    const party* player = st.find_party(st.player_party);
    const party* town = st.find_party(party_named(st, "p_town_eastford"));
    if (!player || !town) return -1.0f;
    return std::hypot(player->position.x - town->position.x, player->position.y - town->position.y);
  };

  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game);
    new_game();
    ASSERT_NO_FATAL_FAILURE(end_the_making());
    // 2.5 from the town: 2 west and 1.5 north of it.
    EXPECT_NEAR(from_eastford(), 2.5f, 0.01f);
  }

  campaign_state& st = app->campaign()->state;
  party* player = st.find_party(st.player_party);
  const std::int32_t eastford = party_named(st, "p_town_eastford");
  ASSERT_NE(player, nullptr);
  ASSERT_GE(eastford, 0);
  const vec3 town = st.find_party(eastford)->position;
  // Ridden into the town from a few leagues west of it, back to the first
  // menu and "Start the game": the map, the party at the town's gate.
  ASSERT_TRUE(st.place_on_map(*player, town.x - 6.0f, town.y));
  ASSERT_TRUE(ride_onto(eastford));
  ASSERT_TRUE(frames_until(window_id::game_menu, 600));
  ASSERT_EQ(shown_menu(), 12);
  const vec3 met = player->position;
  ASSERT_LT(from_eastford(), 1.0f);
  ASSERT_NO_FATAL_FAILURE(take_option("Back to the first menu"));
  frame();
  ASSERT_EQ(shown_menu(), 0);
  ASSERT_NO_FATAL_FAILURE(take_option("Start the game"));
  ASSERT_TRUE(frames_until(window_id::world_map, 10));
  EXPECT_FLOAT_EQ(player->position.x, met.x);
  EXPECT_FLOAT_EQ(player->position.y, met.y);

  // The making's end met again away from the town leaves the party there.
  ASSERT_TRUE(st.place_on_map(*player, town.x - 6.0f, town.y));
  ASSERT_NO_FATAL_FAILURE(end_the_making());
  EXPECT_NEAR(from_eastford(), 6.0f, 0.01f);
}

}  // namespace
