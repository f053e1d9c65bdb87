// The camp's stock-taking as the running game shows it: the menu's text over
// the party's men, wages and purse, and each option's work on the parties.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "engine/core/timer.h"
#include "module/loading/game.h"
#include "shell/game_application.h"
#include "shell/state/application_hosts.h"
#include "shell/support/started_game.h"
#include "screens/menus/game_menu_window.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/game_window.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

using namespace hm;

namespace {

class CampStock : public test::started_game {
 protected:
  static int troop_named(const char* id) {
    for (std::size_t i = 0; i < g_game->troops.size(); ++i)
      if (g_game->troops[i].id.view() == id) return static_cast<int>(i);
    return -1;
  }
  static std::string menu_text() {
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    if (menu == nullptr || menu->text_widget == nullptr) return {};
    return std::string(menu->text_widget->text.view());
  }
  // The option taken, and the game's frame that shows the menu it leads to.
  static void take(const std::string& option) {
    ASSERT_NO_FATAL_FAILURE(take_option(option));
    frame();
    ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
  }
  static int count_of(const party& p, int troop) {
    int n = 0;
    for (int i = 0; i < p.stack_count; ++i)
      if (p.stacks[i].troop == troop && (p.stacks[i].flags & 1) == 0) n += p.stacks[i].count;
    return n;
  }
};

// The sample's new party: the player (level 1, a hero: no wage), two
// crossbowmen (level 8) and four farmers (level 3), 300 silver. A man's wage
// is (level + 4) / 2 silver a week and a fit man's strength level + 3.
TEST_F(CampStock, TheStockTakingReportsThePartyAndWorksOnIt) {
  g_window_manager.set_window(window_id::world_map);
  frame();
  auto* w = dynamic_cast<world_map_window*>(g_window_manager.top());
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  const int farmer = troop_named("trp_farmer");
  const int crossbowman = troop_named("trp_crossbowman");
  const int horseman = troop_named("trp_horseman");
  ASSERT_GE(farmer, 0);
  ASSERT_GE(crossbowman, 0);
  ASSERT_GE(horseman, 0);
  troop& leader = g_game->troops[0];
  ASSERT_EQ(leader.gold, 300);
  app->state_hosts->words.no_autosave = 1;

  w->camp_button->pending_events |= ui_event::clicked;
  w->frame(0.0f);
  ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  take("Take stock of the party");
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->shown_menu_number(), 9);
  // Wages 2 x 6 + 4 x 3 = 24, which 300 silver pays for 12 weeks; strength
  // 4 + 2 x 11 + 4 x 6 = 50.
  EXPECT_EQ(menu_text(),
            "Player's Party takes stock by the fire: 7 men, 7 fit to fight and 0 wounded. Their wages come to 24 "
            "silver a week; your 300 silver pays them for 12 weeks. The company's strength is 50, its largest band 4 "
            "Farmers. The surgeons ask 0 silver to tend the wounded.");

  // Two farmers bruised: the surgeons ask 5 silver a man.
  take("Let the men spar with blunted blades");
  EXPECT_NE(menu_text().find("7 men, 5 fit to fight and 2 wounded."), std::string::npos) << menu_text();
  EXPECT_NE(menu_text().find("The surgeons ask 10 silver"), std::string::npos) << menu_text();
  take("Pay the surgeons to tend the wounded");
  EXPECT_EQ(leader.gold, 290);
  for (int i = 0; i < player->stack_count; ++i) EXPECT_EQ(player->stacks[i].wounded, 0) << i;

  // The scouts ride as a party of their own, attached to the player's.
  take("Send a crossbowman and two farmers ahead as scouts");
  ASSERT_EQ(player->attached_parties.size(), 1u);
  const party* scouts = st.find_party(player->attached_parties[0]);
  ASSERT_NE(scouts, nullptr);
  EXPECT_EQ(std::string(scouts->name.view()), "Scouts");
  EXPECT_EQ(scouts->attached_to, player->id);
  EXPECT_EQ(count_of(*scouts, crossbowman), 1);
  EXPECT_EQ(count_of(*scouts, farmer), 2);
  EXPECT_EQ(count_of(*player, crossbowman), 1);
  EXPECT_EQ(count_of(*player, farmer), 2);
  const std::int32_t scouts_id = scouts->id;
  // Called back, they are the player's men again and their party is gone.
  take("Call the scouts back");
  EXPECT_TRUE(player->attached_parties.empty());
  EXPECT_EQ(st.find_party(scouts_id), nullptr);
  EXPECT_EQ(count_of(*player, crossbowman), 2);
  EXPECT_EQ(count_of(*player, farmer), 4);

  take("Take on a horseman who seeks a lord (50 silver)");
  EXPECT_EQ(count_of(*player, horseman), 1);
  EXPECT_EQ(leader.gold, 240);
  // The regard of the commoners and the player's faction, both ways: 0.1 + 0.1.
  take("Send a gift of grain to the commoners (20 silver)");
  EXPECT_EQ(leader.gold, 220);
  EXPECT_FLOAT_EQ(g_game->factions.at(1).relations.at(3), 0.2f);
  EXPECT_FLOAT_EQ(g_game->factions.at(3).relations.at(1), 0.2f);
  // 8 men; wages 24 + (6 + 4) / 2; 220 silver pays 220 / 29 = 7 weeks.
  EXPECT_NE(menu_text().find("8 men, 8 fit to fight and 0 wounded. Their wages come to 29 silver a week; your 220 "
                             "silver pays them for 7 weeks."),
            std::string::npos)
      << menu_text();

  ASSERT_NO_FATAL_FAILURE(take_option("Go back"));
  ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->shown_menu_number(), 7);
}

// The captain's training and the baggage wait for the afternoon: the game
// starts at six in the morning, and eight hours later both are offered. The
// player starts with strength 9, no athletics (the sample's skill 27) and 60
// in one-handed weapons; a training adds 1, 1 and 10, and strength brings a
// hit point with it. The baggage (the slots after the ten worn ones) starts
// empty and gains one bundle of arrows a look.
TEST_F(CampStock, InTheAfternoonTheCaptainTrainsThePlayerAndTheBaggageGainsArrows) {
  app->state_hosts->words.no_autosave = 1;
  // The camp menu, where the test before left the game, or from the map.
  auto* camp = dynamic_cast<game_menu_window*>(g_window_manager.top());
  if (camp == nullptr || camp->shown_menu_number() != 7) {
    g_window_manager.set_window(window_id::world_map);
    frame();
    auto* w = dynamic_cast<world_map_window*>(g_window_manager.top());
    ASSERT_NE(w, nullptr);
    w->camp_button->pending_events |= ui_event::clicked;
    w->frame(0.0f);
    ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  }
  frame();
  take("Take stock of the party");
  auto shown = [] {
    std::vector<std::string> texts;
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    if (menu == nullptr) return texts;
    for (int i = 0; i < menu->option_count; ++i) {
      const widget* b = menu->option_buttons[static_cast<std::size_t>(i)];
      if (b && !b->is_hidden()) texts.emplace_back(b->text.view());
    }
    return texts;
  };
  const auto offered = [&](const char* text) {
    const std::vector<std::string> texts = shown();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_FALSE(offered("Train with the captain"));
  EXPECT_FALSE(offered("Inspect the baggage"));

  // Eight hours on: the clock's start moved back instead of waiting.
  const std::int64_t start = g_game->start_time_stamp;
  g_game->start_time_stamp = start - 8 * ticks_per_unit;
  take("Go back");
  ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  take("Take stock of the party");
  ASSERT_TRUE(offered("Train with the captain"));
  ASSERT_TRUE(offered("Inspect the baggage"));

  troop& player = g_game->troops[0];
  const float hit_points = player.max_hit_points;
  ASSERT_EQ(player.attributes[0], 9);
  ASSERT_EQ(player.get_skill_level(27), 0);
  ASSERT_FLOAT_EQ(player.proficiencies[0], 60.0f);
  take("Train with the captain");
  take("Train with the captain");
  EXPECT_EQ(player.attributes[0], 11);
  EXPECT_EQ(player.get_skill_level(27), 2);
  EXPECT_FLOAT_EQ(player.proficiencies[0], 80.0f);
  EXPECT_FLOAT_EQ(player.max_hit_points, hit_points + 2.0f);

  const auto arrows_in_baggage = [&] {
    int n = 0;
    for (const item& it : player.inventory)
      if (it.kind == 3) ++n;
    return n;
  };
  const int used = player.count_used_inventory();
  ASSERT_EQ(arrows_in_baggage(), 0);
  take("Inspect the baggage");
  take("Inspect the baggage");
  EXPECT_EQ(arrows_in_baggage(), 2);
  EXPECT_EQ(player.count_used_inventory(), used + 2);

  g_game->start_time_stamp = start;
  ASSERT_NO_FATAL_FAILURE(take_option("Go back"));
  ASSERT_TRUE(frames_until(window_id::game_menu, 5));
}

}  // namespace
