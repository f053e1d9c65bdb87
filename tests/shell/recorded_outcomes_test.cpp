// The recorded play of data/inputs/ replayed by the running game in this
// process, each from a new game's first menu as a headless run plays it
// (the same window, the same fixed frame time), so that what the play did to
// the game can be looked at: the gold a trade paid at the sample's prices,
// what changed hands, the pages the notes' links opened.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "engine/app/recorded_input.h"
#include "script/ops/encounter.h"
#include "module/loading/game.h"
#include "shell/game_application.h"
#include "shell/support/started_game.h"
#include "campaign/party/party.h"
#include "ui/inventory/inventory_window.h"
#include "ui/menus/game_menu_window.h"
#include "ui/party/party_window.h"
#include "ui/notes/note_window.h"
#include "ui/windows/window_manager.h"
#include "ui/world_map/world_map_window.h"

using namespace hm;

namespace {

class RecordedOutcome : public test::started_game {
 protected:
  // The frame a headless run's first menu comes up in, which recordings count
  // their frames from.
  static constexpr std::uint32_t first_menu_frame = frames_to_the_first_menu;

  // Plays the data folder's recording from a new game's first menu to its
  // end, calling before once the new game stands and watch after every
  // frame; false when it does not parse or is not played out.
  static bool replay(const std::string& file, const std::function<void()>& watch = {},
                     const std::function<void()>& before = {}) {
    new_game();
    if (before) before();
    if (g_window_manager.top_id() != window_id::game_menu) return false;
    std::ifstream in(std::string(HOOFMARCH_DATA_DIR) + "/inputs/" + file);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<recorded_input_event> events;
    std::vector<recorded_setting> settings;
    recorded_input_error error;
    if (!parse_recorded_input(text.str(), events, settings, error) || !settings.empty()) return false;
    // The recording's frames count from a fresh run's first menu.
    for (recorded_input_event& e : events) e.frame += app->frame_counter - first_menu_frame;
    app->replayed_pointer_x = app->replayed_pointer_y = 0;
    app->fixed_frame_time = game_application::headless_frame_time;
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
    for (int i = 0; i < 20000 && !app->recorded()->finished(); ++i) {
      frame();
      if (watch) watch();
    }
    const bool finished = app->recorded()->finished();
    for (int i = 0; i < 30; ++i) frame();
    app->use_recorded_input(nullptr);
    app->fixed_frame_time = 0.0f;
    return finished;
  }
  static troop& troop_named(const char* id) {
    for (troop& t : g_game->troops)
      if (t.id.equals_cstr(id)) return t;
    ADD_FAILURE() << id;
    return g_game->troops[0];
  }
  static int troop_index(const char* id) {
    for (std::size_t t = 0; t < g_game->troops.size(); ++t)
      if (g_game->troops[t].id.equals_cstr(id)) return static_cast<int>(t);
    ADD_FAILURE() << id;
    return -1;
  }
  static int kind_named(const char* id) {
    for (std::size_t k = 0; k < g_item_kinds.size(); ++k)
      if (g_item_kinds[k].id.equals_cstr(id)) return static_cast<int>(k);
    ADD_FAILURE() << id;
    return -1;
  }
  static int count_of(const troop& t, int kind, bool worn) {
    int n = 0;
    if (worn) {
      for (const item& it : t.equipment) n += it.kind == kind ? 1 : 0;
    } else {
      for (const item& it : t.inventory) n += it.kind == kind ? 1 : 0;
    }
    return n;
  }
};

// The town merchant's trade: his bundle of arrows (70) bought at 129 % of
// its value, 90; the round shield off the player's arm (80) sold at 61 %, 48
// (the sample's price scripts with no trade skill and the commoners' regard
// at 10). Leave pays the difference, 42, out of the player's 300 into the
// merchant's 500; the supply chest opened after takes nothing.
TEST_F(RecordedOutcome, TheMerchantsTradePaysTheSamplesPricesOnLeave) {
  const int arrows = kind_named("itm_arrows");
  const int shield = kind_named("itm_round_shield");
  int his_arrows = 0, his_shields = 0;
  std::vector<int> in_the_chest;
  ASSERT_TRUE(replay("merchant_and_chest.txt", {}, [&] {
    const troop& me = troop_named("trp_player");
    const troop& seller = troop_named("trp_merchant");
    EXPECT_EQ(me.gold, 300);
    EXPECT_EQ(seller.gold, 500);
    EXPECT_EQ(count_of(me, shield, true), 1);
    EXPECT_EQ(count_of(me, arrows, false), 0);
    his_arrows = count_of(seller, arrows, false);
    his_shields = count_of(seller, shield, false);
    for (const item& it : troop_named("trp_chest").inventory) in_the_chest.push_back(it.kind);
  }));
  const troop& me = troop_named("trp_player");
  const troop& seller = troop_named("trp_merchant");
  EXPECT_EQ(me.gold, 258);
  EXPECT_EQ(seller.gold, 542);
  EXPECT_EQ(count_of(me, arrows, false), 1);
  EXPECT_EQ(count_of(me, shield, true), 0);
  EXPECT_EQ(count_of(seller, arrows, false), his_arrows - 1);
  EXPECT_EQ(count_of(seller, shield, false), his_shields + 1);
  std::vector<int> chest_after;
  for (const item& it : troop_named("trp_chest").inventory) chest_after.push_back(it.kind);
  EXPECT_EQ(chest_after, in_the_chest);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
}

// The notes' links, followed on the map: every page opened, in order, is the
// one its link names, and "Show on Map" leaves the map following the town.
TEST_F(RecordedOutcome, EachLinkInTheNotesOpensThePageItNames) {
  const auto* notes = dynamic_cast<const note_window*>(g_window_manager.window(window_id::note));
  ASSERT_NE(notes, nullptr);
  std::vector<note_page> opened;
  ASSERT_TRUE(replay("notes_and_links.txt", [&] {
    if (g_window_manager.top() != notes) return;
    if (opened.empty() || !(opened.back() == notes->current)) opened.push_back(notes->current);
  }));
  // Kinds: 1 troop, 2 faction, 3 party, 4 quest. The quest (Clear the
  // Looters, 1), the lord (troop 9), Westmarch (party 2), where Eastford's
  // link (a party without notes) leaves the page, back to the lord and
  // forward to Westmarch, the outlaws (faction 2) the town's page names, the
  // lord again from the game log's first line, the quest from his text, and
  // Westmarch from the locations.
  const std::vector<note_page> expected{{4, 1}, {1, 9}, {3, 2}, {1, 9}, {3, 2}, {2, 2}, {1, 9}, {4, 1}, {3, 2}};
  ASSERT_EQ(opened.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(opened[i].kind, expected[i].kind) << i;
    EXPECT_EQ(opened[i].id, expected[i].id) << i;
  }
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  const auto* map = dynamic_cast<const world_map_window*>(g_window_manager.top());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->followed_party, 2);
}

// The merchant's hire: one of Millbrook's farmers (level 3) joins for ten
// wages of (3 + 4) / 2, 30 silver, out of the player's purse into the
// merchant's; the party window showed that price and the week's wages of the
// player's two crossbowmen (level 8, 6 each) and four farmers (3 each), 24,
// then 27 with the fifth farmer.
TEST_F(RecordedOutcome, AFarmerHiredFromTheMerchantsTalkCostsTheSamplesJoiningFee) {
  const std::int32_t millbrook = 4;
  const int farmer = troop_index("trp_farmer");
  std::vector<std::string> costs, weekly;
  ASSERT_TRUE(replay("merchant_hire.txt", [&] {
    const auto* screen = dynamic_cast<const party_window*>(g_window_manager.top());
    if (!screen || !screen->troop_cost || !screen->weekly_cost_text) return;
    const std::string cost(screen->troop_cost->text.view()), week(screen->weekly_cost_text->text.view());
    if (!screen->troop_cost->is_hidden() && !cost.empty() && (costs.empty() || costs.back() != cost)) costs.push_back(cost);
    if (weekly.empty() || weekly.back() != week) weekly.push_back(week);
  }));
  campaign_state& st = app->campaign()->state;
  EXPECT_EQ(troop_named("trp_player").gold, 270);
  EXPECT_EQ(troop_named("trp_merchant").gold, 530);
  EXPECT_EQ(members_of(*st.find_party(st.player_party), farmer), 5);
  EXPECT_EQ(members_of(*st.find_party(millbrook), farmer), 5);
  ASSERT_FALSE(costs.empty());
  EXPECT_EQ(costs.front(), "Joining cost: 30, weekly wage: 3");
  EXPECT_EQ(weekly, (std::vector<std::string>{"Weekly cost: 24 silver", "Weekly cost: 27 silver"}));
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
}

// The merchant keeps the player's things in the chest at the back of his
// stall: the chest's first piece, taken across with Ctrl and a click, is the
// player's, for nothing, and the chest holds one fewer of it.
TEST_F(RecordedOutcome, ThingsTakenFromTheChestTheMerchantKeepsCostNothing) {
  int kind = -1, in_chest = 0, mine = 0;
  ASSERT_TRUE(replay("merchant_store.txt", {}, [&] {
    const troop& chest = troop_named("trp_chest");
    ASSERT_FALSE(chest.inventory.empty());
    kind = chest.inventory[0].kind;
    in_chest = count_of(chest, kind, false);
    mine = count_of(troop_named("trp_player"), kind, false);
  }));
  ASSERT_GE(kind, 0);
  EXPECT_EQ(count_of(troop_named("trp_chest"), kind, false), in_chest - 1);
  EXPECT_EQ(count_of(troop_named("trp_player"), kind, false), mine + 1);
  EXPECT_EQ(troop_named("trp_player").gold, 300);
  EXPECT_EQ(troop_named("trp_merchant").gold, 500);
  EXPECT_EQ(g_window_manager.top_id(), window_id::conversation);
}

// The lord's other business moves men between the player's party and his
// retinue through the party window, for nothing, and the talk ends in the
// meeting with his retinue, left for the map. The player starts with four
// farmers and no swordsman, the retinue with four swordsmen and no farmer:
// - one of his swordsmen rides with the player;
// - one of the player's farmers goes into his retinue;
// - both companies looked over side by side: a swordsman chosen and the
//   place a take would stand clicked move nobody.
TEST_F(RecordedOutcome, MenMoveBetweenThePlayerAndTheLordOnlyAsHisTalkOffers) {
  const std::int32_t retinue = 7;
  struct row {
    const char* file;
    const char* troop;
    int players;
    int his;
  };
  for (const row& r : {row{"lord_business.txt", "trp_swordsman", 1, 3}, row{"lord_men_given.txt", "trp_farmer", 3, 1},
                       row{"lord_review.txt", "trp_swordsman", 0, 4}}) {
    SCOPED_TRACE(r.file);
    bool party_shown = false;
    ASSERT_TRUE(replay(r.file, [&] { party_shown = party_shown || g_window_manager.top_id() == window_id::party; }));
    EXPECT_TRUE(party_shown);
    const int troop = troop_index(r.troop);
    campaign_state& st = app->campaign()->state;
    EXPECT_EQ(members_of(*st.find_party(st.player_party), troop), r.players);
    EXPECT_EQ(members_of(*st.find_party(retinue), troop), r.his);
    EXPECT_EQ(troop_named("trp_player").gold, 300);
    EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  }
}

// The lord's arms: his sword, dragged off him into the player's pack, is the
// player's when the talk ends, for nothing.
TEST_F(RecordedOutcome, TheLordsSwordTakenFromWhatHeWearsIsThePlayers) {
  ASSERT_TRUE(replay("lord_arms.txt"));
  const int sword = kind_named("itm_sword");
  const troop& him = troop_named("trp_lord");
  const troop& me = troop_named("trp_player");
  EXPECT_EQ(count_of(him, sword, true), 0);
  EXPECT_EQ(count_of(me, sword, false), 1);
  EXPECT_EQ(me.gold, 300);
  EXPECT_EQ(him.gold, 400);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// Millbrook clicked on the map from where the lord's retinue was met, about
// 13 map units off: the party rides the whole way (the village stands on a
// corner of the map's squares, where a straight walk finds no clean side to
// cross) until the two touch, 0.3 apart at most (their radii, 0.15 each),
// and the village's own menu (10) opens for Millbrook (party 4, at 8, 10).
// "Leave the village." leaves the party there on the map, met by nobody.
TEST_F(RecordedOutcome, AVillageFarOffIsReachedAndItsOwnMenuOpens) {
  const std::int32_t millbrook = 4;
  int first_menu = -1;
  std::int32_t met = -1;
  float met_at_x = 0.0f, met_at_y = 0.0f;
  bool map_seen = false;
  ASSERT_TRUE(replay("village_far_off.txt", [&] {
    const int top = g_window_manager.top_id();
    map_seen = map_seen || top == window_id::world_map;
    if (!map_seen || first_menu >= 0 || top != window_id::game_menu) return;
    const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top());
    ASSERT_NE(menu, nullptr);
    first_menu = menu->shown_menu_number();
    campaign_game* c = app->campaign();
    met = c->campaign_host.game_words().encountered_party;
    const party& player = *c->state.find_party(c->state.player_party);
    met_at_x = player.position.x;
    met_at_y = player.position.y;
  }));
  EXPECT_EQ(first_menu, 10);
  EXPECT_EQ(met, millbrook);
  EXPECT_LT(std::hypot(met_at_x - 8.0f, met_at_y - 10.0f), 0.3f) << met_at_x << ", " << met_at_y;
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  campaign_state& st = app->campaign()->state;
  const party& player = *st.find_party(st.player_party);
  EXPECT_LT(std::hypot(player.position.x - 8.0f, player.position.y - 10.0f), 0.3f);
  EXPECT_EQ(player.map_event, -1);
}

// Westmarch (party 2, at -25, 4) met on the map: its menu (1) offers what a
// town holds and no way back to the first menu of a new game. Each way out
// of it leads somewhere and back: the merchant's talk (the conversation
// window) to the town menu, the village over the way (10) by its "Go back to
// the town" to the town menu; "Leave the town." leaves the party on the map
// beside the town, met by nobody.
TEST_F(RecordedOutcome, ATownMetOnTheMapOffersItsOwnWaysAndEachComesBack) {
  const std::int32_t westmarch = 2;
  bool map_seen = false;
  std::vector<std::string> screens;
  std::vector<std::string> town_options;
  ASSERT_TRUE(replay("town_met_on_the_map.txt", [&] {
    const int top = g_window_manager.top_id();
    if (!map_seen) {
      map_seen = top == window_id::world_map;
      return;
    }
    std::string screen = "window " + std::to_string(top);
    if (const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top())) {
      screen = "menu " + std::to_string(menu->shown_menu_number());
      if (menu->shown_menu_number() == 1 && town_options.empty()) {
        EXPECT_EQ(app->campaign()->campaign_host.game_words().encountered_party, westmarch);
        for (int i = 0; i < menu->option_count; ++i)
          town_options.emplace_back(menu->option_buttons[static_cast<std::size_t>(i)]->text.view());
      }
    }
    if (screens.empty() || screens.back() != screen) screens.push_back(screen);
  }));
  EXPECT_EQ(town_options, (std::vector<std::string>{"Take a walk around the streets.", "Leave the town.",
                                                    "Visit the merchant's stall", "Go over to the village",
                                                    "Recruit volunteers"}));
  // The map the town was met from, the town's ways; the last leave opens
  // the map as the play ends.
  const std::string map = "window " + std::to_string(window_id::world_map);
  const std::vector<std::string> expected{map,      "menu 1", "window " + std::to_string(window_id::conversation),
                                          "menu 1", "menu 10", "menu 1"};
  EXPECT_EQ(screens, expected);
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  campaign_state& st = app->campaign()->state;
  const party& player = *st.find_party(st.player_party);
  EXPECT_LT(std::hypot(player.position.x + 25.0f, player.position.y - 4.0f), 0.3f)
      << player.position.x << ", " << player.position.y;
  EXPECT_EQ(player.map_event, -1);
  EXPECT_EQ(troop_named("trp_player").gold, 300);
}

}  // namespace
