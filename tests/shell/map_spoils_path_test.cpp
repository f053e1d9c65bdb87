// The spoils of a fight won on the world map: the sample's result menu hands
// out what the beaten looters carried and binds their wounded as prisoners.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/movement/party_ai.h"
#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "engine/core/timer.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "script/ops/encounter.h"
#include "shell/game_application.h"
#include "shell/state/application_hosts.h"
#include "shell/state/state_dispatcher.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/briefing_windows.h"
#include "screens/inventory/inventory_window.h"
#include "screens/menus/menu_window_host.h"
#include "screens/party/party_window.h"
#include "screens/menus/game_menu_window.h"
#include "screens/notes/quests_window.h"
#include "script/host/script_host.h"
#include "widgets/windows/game_window.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

using namespace hm;

namespace {

class MapSpoils : public test::started_game {
 protected:
  static int troop_named(const char* id) {
    for (std::size_t i = 0; i < g_game->troops.size(); ++i)
      if (g_game->troops[i].id.view() == id) return static_cast<int>(i);
    return -1;
  }
  // Rides onto the band and attacks it; in the battle its first man is
  // killed and the rest knocked out, and the debrief's Done leads to the
  // result menu, which is returned (null when it does not come up).
  static game_menu_window* beat_the_band(std::int32_t band) {
    if (!ride_onto(band) || !frames_until(window_id::game_menu, 600)) return nullptr;
    take_option("Attack them");
    if (!frames_until(window_id::mission_screen, 5) || current_mission == nullptr) return nullptr;
    mission& m = *current_mission;
    int fallen = 0;
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      agent* a = m.get_agent(i);
      if (!a || a->kind != agent_kind_human || a->party != band) continue;
      a->state = fallen++ == 0 ? agent_state_dead : agent_state_unconscious;
    }
    EXPECT_EQ(fallen, app->campaign()->state.find_party(band)->count_members());
    m.end_requested = 1;
    m.end_timer.reset();
    if (!frames_until(window_id::debrief, 20)) return nullptr;
    auto* debrief = dynamic_cast<debrief_window*>(g_window_manager.top());
    if (!debrief) return nullptr;
    debrief->done_button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    if (!frames_until(window_id::game_menu, 10)) return nullptr;
    return dynamic_cast<game_menu_window*>(g_window_manager.top());
  }
};

// After a won fight the result menu offers the spoils: every beaten looter's
// spear is laid out to take in the inventory, the wounded are bound as the
// player's prisoners and the band is left with nobody (the battle's end
// removes it, crediting its template); leaving the spoils comes to their own
// menu, whose party option shows the captives.
TEST_F(MapSpoils, TheSpoilsOfAWonFightAreTakenAndTheWoundedBoundAsPrisoners) {
  g_window_manager.set_window(window_id::world_map);
  frame();
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  const std::int32_t looters = party_named(st, "p_looter_band");
  ASSERT_GE(looters, 0);
  party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  const int looter = troop_named("trp_looter");
  const int dump = troop_named("trp_dump");
  ASSERT_GE(looter, 0);
  ASSERT_GE(dump, 0);
  // A leftover in the pile from before must not pass for spoils.
  g_game->troops[static_cast<std::size_t>(dump)].inventory[0] = item{1, 0};
  const std::int32_t band_size = st.find_party(looters)->count_members();
  ASSERT_GE(band_size, 3);
  ASSERT_EQ(player->count_prisoners(), 0);

  auto* menu = beat_the_band(looters);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->shown_menu_number(), 5);
  // The result counts the band it was fought against.
  ASSERT_NE(menu->text_widget, nullptr);
  const std::string wounded = std::to_string(band_size - 1);
  EXPECT_NE(std::string(menu->text_widget->text.view()).find("The enemy: 1 lost, " + wounded + " wounded."),
            std::string::npos)
      << menu->text_widget->text.view();

  ASSERT_NO_FATAL_FAILURE(take_option("Take what they carried."));
  ASSERT_TRUE(frames_until(window_id::inventory, 5));
  auto* spoils = dynamic_cast<inventory_window*>(g_window_manager.top());
  ASSERT_NE(spoils, nullptr);
  EXPECT_EQ(spoils->other_troop, dump);
  // A spear from each of the fallen, and nothing else.
  const troop& pile = g_game->troops[static_cast<std::size_t>(dump)];
  int spears = 0, others = 0;
  for (const item& it : pile.inventory) {
    if (it.kind < 0) continue;
    (g_item_kinds[static_cast<std::size_t>(it.kind)].id.view() == "itm_spear" ? spears : others) += 1;
  }
  EXPECT_EQ(spears, band_size);
  EXPECT_EQ(others, 0);
  // The wounded are the player's prisoners; nobody is left in the band.
  EXPECT_EQ(player->count_troop(looter, true), band_size - 1);
  const party* band = st.find_party(looters);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->count_members() + band->count_prisoners(), 0);

  ASSERT_NE(spoils->leave_button, nullptr);
  spoils->leave_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_TRUE(frames_until(window_id::game_menu, 10));
  menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->shown_menu_number(), 8);
  ASSERT_NO_FATAL_FAILURE(take_option("Look over your men and the captives."));
  ASSERT_TRUE(frames_until(window_id::party, 5));
}

// The parties named as the party window names the one it makes for its
// other side.
std::vector<std::int32_t> temporary_parties(campaign_state& st) {
  std::vector<std::int32_t> found;
  for (std::int32_t id = st.parties.first_active_party(); id < st.parties.next_id();
       id = st.parties.next_active_party(id))
    if (st.parties.find_active(id)->name.view() == "Temporary Party") found.push_back(id);
  return found;
}

// After the spoils are taken the party rides on, and the party window
// opened from the map (the Party button) shows the men beside a party made
// for the window alone. Once the window is done that party is gone too: it
// is not on the map, not in the save, and not in the game loaded from it.
TEST_F(MapSpoils, ThePartyWindowsOwnPartyGoesWithTheWindow) {
  new_game();
  g_window_manager.set_window(window_id::world_map);
  frame();
  campaign_state* st = &app->campaign()->state;
  const std::int32_t looters = party_named(*st, "p_looter_band");
  ASSERT_GE(looters, 0);
  ASSERT_TRUE(temporary_parties(*st).empty());

  ASSERT_NE(beat_the_band(looters), nullptr);
  ASSERT_NO_FATAL_FAILURE(take_option("Take what they carried."));
  ASSERT_TRUE(frames_until(window_id::inventory, 5));
  auto* spoils = dynamic_cast<inventory_window*>(g_window_manager.top());
  ASSERT_NE(spoils, nullptr);
  spoils->leave_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_TRUE(frames_until(window_id::game_menu, 10));
  app->state_hosts->words.no_autosave = 1;
  ASSERT_NO_FATAL_FAILURE(take_option("Ride on"));
  ASSERT_TRUE(frames_until(window_id::world_map, 10));
  auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
  ASSERT_NE(map, nullptr);

  // Its slot is free again once it goes: opening the window again and again
  // without a save takes no more of the pool.
  const int slots = st->parties.slot_count();
  const std::size_t free_slots = st->parties.free_slots().size();
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    map->party_button->pending_events |= ui_event::clicked;
    map->frame(0.0f);
    ASSERT_TRUE(frames_until(window_id::party, 5));
    auto* window = dynamic_cast<party_window*>(g_window_manager.top());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->model, nullptr);
    // The window's other side is the party it made, empty.
    const std::vector<std::int32_t> made = temporary_parties(*st);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(window->model->partner_party(), made[0]);
    EXPECT_EQ(st->find_party(made[0])->count_members(), 0);
    window->done_button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    ASSERT_TRUE(frames_until(window_id::world_map, 10));
    EXPECT_TRUE(temporary_parties(*st).empty());
    EXPECT_EQ(st->parties.slot_count(), slots);
    EXPECT_EQ(st->parties.free_slots().size(), free_slots);
  }

  ASSERT_EQ(current_menu_host().save_game(4, nullptr), 0);
  restore_saved_game(4);
  ASSERT_NE(app->campaign(), nullptr);
  st = &app->campaign()->state;
  EXPECT_TRUE(temporary_parties(*st).empty());
}

// Captives are no men of a side: the player's party with three looters in
// bonds and the band with two farmers it took on the road fight as before,
// the result menu counting the player's men only (none lost or wounded, the
// members all standing) and the band's one killed and the rest wounded; its
// men all down, the lord's task against it is done though it still holds
// its captives.
TEST_F(MapSpoils, TheResultCountsNeitherSidesCaptivesAmongItsMen) {
  new_game();
  g_window_manager.set_window(window_id::world_map);
  frame();
  campaign_state& st = app->campaign()->state;
  const std::int32_t looters = party_named(st, "p_looter_band");
  ASSERT_GE(looters, 0);
  party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  ASSERT_GE(player->add_troops(st, troop_named("trp_looter"), 3, stack_flag_prisoners), 0);
  ASSERT_GE(st.find_party(looters)->add_troops(st, troop_named("trp_farmer"), 2, stack_flag_prisoners), 0);
  const std::int32_t men = player->count_members();
  const std::int32_t band = st.find_party(looters)->count_members();
  ASSERT_EQ(player->count_prisoners(), 3);
  const script_module_host& module = *current_script_host().module;
  ASSERT_TRUE(module.quest_status(1) & quest_status_bit::started);
  ASSERT_FALSE(module.quest_status(1) & quest_status_bit::concluded);

  game_menu_window* menu = beat_the_band(looters);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->shown_menu_number(), 5);
  ASSERT_NE(menu->text_widget, nullptr);
  EXPECT_EQ(std::string(menu->text_widget->text.view()),
            "The battle is over. Your men: 0 lost, 0 wounded, " + std::to_string(men) +
                " still standing. The enemy: 1 lost, " + std::to_string(band - 1) + " wounded.");
  EXPECT_TRUE(module.quest_status(1) & quest_status_bit::concluded);
}

}  // namespace
