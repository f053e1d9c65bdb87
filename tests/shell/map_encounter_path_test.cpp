// The player's party meeting the sample's looters on the world map: the
// encounter opens the module's menu through the dispatcher, its first option
// leads into the battle, and after the battle the game returns to the map
// with the losses applied and the beaten band gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "campaign/movement/party_ai.h"
#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "campaign/time/map_time.h"
#include "engine/core/timer.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "script/interpreter/executor.h"
#include "script/program/interpreter_state.h"
#include "script/program/operation.h"
#include "script/dialog/conversation.h"
#include "script/ops/encounter.h"
#include "shell/game_application.h"
#include "shell/state/application_hosts.h"
#include "shell/state/state_dispatcher.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/briefing_windows.h"
#include "screens/menus/game_menu_window.h"
#include "screens/conversation/conversation_window.h"
#include "screens/party/party_window.h"
#include "widgets/windows/game_window.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

using namespace hm;

namespace {

using MapEncounter = test::started_game;

TEST_F(MapEncounter, MeetingTheLootersOpensTheEncounterMenuAndTheBattleComesBackToTheMap) {
  // The new game's first menu leads to the character's making; the map is
  // where the game then goes.
  g_window_manager.set_window(window_id::world_map);
  frame();
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  const std::int32_t looters = party_named(st, "p_looter_band");
  ASSERT_GE(looters, 0);
  party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  const std::int32_t looters_before = st.find_party(looters)->count_members();
  ASSERT_GT(looters_before, 0);
  // Lord Aldric's task against the looters (quest 1), given at the start.
  quest& task = g_game->quests[1];
  constexpr std::uint32_t quest_started = 0x100, quest_completed = 0x200;
  EXPECT_EQ(task.status & (quest_started | quest_completed), quest_started);

  // The player's party is sent onto the looters, a little way off.
  ASSERT_TRUE(ride_onto(looters));
  ASSERT_TRUE(frames_until(window_id::game_menu, 600));

  // The module's encounter script chose its menu; the dispatcher opened it.
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->return_window, return_through_dispatcher);
  EXPECT_EQ(menu->shown_menu_number(), 6);
  EXPECT_EQ(c->campaign_host.game_words().encountered_party, looters);
  EXPECT_EQ(g_window_switch_state.launch_mode, 6);
  const int event_slot = player->map_event;
  ASSERT_GE(event_slot, 0);
  EXPECT_EQ(g_meta_mission.encounter_event, event_slot);
  // The looters are the party fought: the slot opposite the player's side.
  EXPECT_EQ(g_meta_mission.encounter.side == 1 ? g_meta_mission.encounter.first_party
                                               : g_meta_mission.encounter.second_party,
            looters);
  EXPECT_EQ(g_meta_mission.mission_kind, 3);
  EXPECT_EQ(app->state_hosts->words.encounter_active, 1);

  // Module code of the menu asks for the side that has no party (op 1303
  // with 1): the band stays the enemy, the player's side stays his own.
  const std::int32_t side = g_meta_mission.encounter.side;
  statement_block choose_side;
  append_operation(choose_side, single_operation(1303, {1}));
  ASSERT_TRUE(run_statement_block(choose_side, 0));
  EXPECT_EQ(g_meta_mission.encounter.side, side);
  // The first option fights them.
  ASSERT_NO_FATAL_FAILURE(take_option("Attack them"));
  ASSERT_TRUE(frames_until(window_id::mission_screen, 5)) << g_window_manager.top_id() << " "
      << (g_ui_manager.messages.log_history.empty() ? "" : std::string(g_ui_manager.messages.log_history.back().view()));
  ASSERT_NE(current_mission, nullptr);
  mission& m = *current_mission;
  // The looters stand on the enemy side; every one of them falls.
  const auto& enemies = m.side_lists[static_cast<std::size_t>(m.side_value & 1)];
  ASSERT_EQ(enemies.count, 1);
  EXPECT_EQ(enemies.parties[0], looters);
  int enemy_agents = 0;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    agent* a = m.get_agent(i);
    if (!a || a->kind != agent_kind_human || a->party != looters) continue;
    a->state = agent_state_dead;
    ++enemy_agents;
  }
  EXPECT_EQ(enemy_agents, looters_before);
  // Nobody of the player's party stands on the band's side: the enemy side
  // spawns from the encounter's party, not from the player's.
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_agent(i);
    if (!a || a->kind != agent_kind_human) continue;
    EXPECT_EQ(a->party == looters, a->team == 1) << "agent " << i << " of party " << a->party;
  }
  m.end_requested = 1;
  m.end_timer.reset();
  ASSERT_TRUE(frames_until(window_id::debrief, 20));
  auto* debrief = dynamic_cast<debrief_window*>(g_window_manager.top());
  ASSERT_NE(debrief, nullptr);
  ASSERT_NE(debrief->done_button, nullptr);
  debrief->done_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_TRUE(frames_until(window_id::game_menu, 10));
  menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->shown_menu_number(), 5);
  // The band lost every man: the lord's task is done, and the player is told.
  EXPECT_EQ(st.find_party(looters)->count_members(), 0);
  EXPECT_NE(task.status & quest_completed, 0u);
  bool told = false;
  for (const ruv_string& line : g_ui_manager.messages.log_history)
    told |= std::string(line.view()) == "Lord Aldric's task is done: the road is free of Looter Band.";
  EXPECT_TRUE(told);

  // Riding on settles the encounter: the battle on the map ends, the beaten
  // band is gone, the game autosaves and the map comes back.
  app->state_hosts->words.no_autosave = 0;
  const std::size_t messages = g_ui_manager.messages.log_history.size();
  ASSERT_NO_FATAL_FAILURE(take_option("Ride on"));
  ASSERT_TRUE(frames_until(window_id::world_map, 5));
  EXPECT_EQ(st.find_party(looters), nullptr);
  EXPECT_EQ(player->map_event, -1);
  EXPECT_EQ(st.events.get(event_slot)->state, 0);
  EXPECT_EQ(app->state_hosts->words.encounter_active, 0);
  bool autosaved = false;
  for (std::size_t i = messages; i < g_ui_manager.messages.log_history.size(); ++i)
    autosaved |= std::string(g_ui_manager.messages.log_history[i].view()).find("utosav") != std::string::npos;
  EXPECT_TRUE(autosaved);
  // The remains of the fight lie where it was.
  bool remains = false;
  for (const map_track& t : c->map.tracks) remains |= (t.word & 0x10000000u) != 0;
  EXPECT_TRUE(remains);
  // The map runs on without meeting anyone again.
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// The evening's check of the party runs on the map's campaign time; its
// report of deserters shows over the map as a notice.
TEST_F(MapEncounter, TheEveningReportOfDesertersShowsOverTheMap) {
  g_window_manager.set_window(window_id::world_map);
  frame();
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  // Far more men than the leader can keep, in low spirits.
  int regular = -1;
  for (int t = 0; t < st.world.troop_count() && regular < 0; ++t)
    if ((st.world.troop_flags(t) & troop_flag::hero) == 0) regular = t;
  ASSERT_GE(regular, 0);
  ASSERT_GE(player->add_troop_stack(st, regular, 200, 0, 0, true), 1);
  player->morale = 0.0f;
  // The player is in debt; the evening check clears it.
  troop* leader = g_game->find_troop(st.player_troop);
  ASSERT_NE(leader, nullptr);
  leader->gold = -50;
  // The campaign's clock at 23:00 of a later day; an hour of waiting
  // brings the day's report.
  const double now = campaign_hours(*g_game);
  const double target = (static_cast<std::int64_t>(now / 24.0) + 2) * 24.0 - 1.0;
  advance_clock(clock_campaign, static_cast<float>(target - now));
  c->scalars.calendar[1] = static_cast<std::int32_t>(target / 24.0) - 1;
  c->scalars.last_report_day = c->scalars.calendar[1] - 1;
  c->time.time_mode = time_mode_waiting;
  c->advance_map_time(0.5f, false);
  ASSERT_EQ(c->time.notice_pending, 1);
  EXPECT_EQ(leader->gold, 0);
  const std::int32_t left = player->count_members();
  EXPECT_LT(left, 201);
  frame();
  ASSERT_EQ(g_window_manager.top_id(), window_id::message_box);
  auto* box = dynamic_cast<message_box_window*>(g_window_manager.top());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(std::string(box->title.view()), "Weekly Report");
  EXPECT_NE(std::string(box->text.view()).find("Party morale is low."), std::string::npos);
  EXPECT_NE(std::string(box->text.view()).find("deserted the party."), std::string::npos);
  EXPECT_EQ(std::string(box->text.view()).find("STR NOT FOUND"), std::string::npos);
  EXPECT_EQ(c->time.notice_pending, 0);
  g_window_manager.set_window(window_id::world_map);
}

// The bar's Camp and Reports buttons each open the sample's own menu: the
// camp through the encounter of the party with itself (the module's
// encounter script tells it from a meeting), the reports directly.
TEST_F(MapEncounter, CampAndReportsOpenTheirOwnMenusAndLeadBackToTheMap) {
  g_window_manager.set_window(window_id::world_map);
  frame();
  auto* w = dynamic_cast<world_map_window*>(g_window_manager.top());
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);

  w->camp_button->pending_events |= ui_event::clicked;
  w->frame(0.0f);
  ASSERT_GE(player->map_event, 0);
  ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->shown_menu_number(), 7);
  EXPECT_EQ(c->campaign_host.game_words().encountered_party, player->id);
  app->state_hosts->words.no_autosave = 1;
  ASSERT_NO_FATAL_FAILURE(take_option("Break camp and ride on"));
  ASSERT_TRUE(frames_until(window_id::world_map, 5));
  // The camp's event is over: the party is met by nothing on the next frames.
  EXPECT_EQ(player->map_event, -1);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);

  w->reports_button->pending_events |= ui_event::clicked;
  w->frame(0.0f);
  ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
  menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->shown_menu_number(), 4);
  ASSERT_NO_FATAL_FAILURE(take_option("Go back"));
  ASSERT_TRUE(frames_until(window_id::world_map, 5));
}

// The camp's rest option rests the party on the map: the map comes back with
// the party out of sight, the rest's notice shown and the campaign's clock
// running at the rest's pace until the eight hours are spent.
TEST_F(MapEncounter, TheCampsRestPassesEightHoursOnTheMap) {
  g_window_manager.set_window(window_id::world_map);
  frame();
  auto* w = dynamic_cast<world_map_window*>(g_window_manager.top());
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);

  w->camp_button->pending_events |= ui_event::clicked;
  w->frame(0.0f);
  ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  app->state_hosts->words.no_autosave = 1;
  ASSERT_NO_FATAL_FAILURE(take_option("Rest here for eight hours"));
  ASSERT_TRUE(frames_until(window_id::world_map, 5));
  EXPECT_EQ(player->map_event, -1);
  EXPECT_EQ(c->state.rest_time, 8.0f);
  EXPECT_EQ(c->state.rest_flag, 1);

  // Default pace 10 x the sample's multiplier 0.25: 2.5 game hours a real
  // second, so 8 hours take 3.2 s, 160 frames of 20 ms.
  const double start = campaign_hours(*g_game);
  frame();
  EXPECT_TRUE(w->wait_notice && !w->wait_notice->is_hidden());
  EXPECT_NEAR(c->time.time_step, 2.5f * 0.02f, 1e-4f);
  int frames = 1;
  while (c->state.rest_time > 0.0f && frames < 400) {
    frame();
    ++frames;
  }
  EXPECT_LE(c->state.rest_time, 0.0f);
  EXPECT_NEAR(frames, 160, 2);
  EXPECT_NEAR(campaign_hours(*g_game) - start, 8.0, 0.06);
  // Spent: the party stands and the clock stops.
  frame();
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_TRUE(w->wait_notice->is_hidden());
  EXPECT_EQ(c->time.time_step, 0.0f);
}

// Riding onto a town or a village opens its own menu (the merchant, the
// tavern, the volunteers), never the encounter menu that offers to attack it;
// leaving either rides out onto the map again.
TEST_F(MapEncounter, MeetingATownOrAVillageOpensItsOwnMenu) {
  g_window_manager.set_window(window_id::world_map);
  frame();
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  struct place {
    const char* party;
    int menu;  // the sample's town menu is 12, its village menu 10
    const char* first_option;
  };
  for (const place& p : {place{"p_town_eastford", 12, "Take a walk around the streets."},
                         place{"p_village_ashby", 10, "Walk through the village"}}) {
    const std::int32_t target = party_named(st, p.party);
    ASSERT_GE(target, 0) << p.party;
    ASSERT_TRUE(ride_onto(target)) << p.party;
    ASSERT_TRUE(frames_until(window_id::game_menu, 600)) << p.party;
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->shown_menu_number(), p.menu) << p.party;
    EXPECT_EQ(c->campaign_host.game_words().encountered_party, target);
    ASSERT_GT(menu->option_count, 0);
    EXPECT_EQ(std::string(menu->option_buttons[0]->text.view()), p.first_option) << p.party;
    if (p.menu == 10) {
      // A village met on the map offers its own ways (its lane, its tavern,
      // its volunteers and the road away), not the way over to a town it is
      // not in. A volunteer taken in the party window leaves the village's
      // men for the player's.
      std::vector<std::string> shown;
      for (int i = 0; i < menu->option_count; ++i)
        shown.emplace_back(menu->option_buttons[static_cast<std::size_t>(i)]->text.view());
      EXPECT_EQ(shown, (std::vector<std::string>{"Walk through the village", "Step into the tavern",
                                                 "Recruit volunteers", "Leave the village."}));

      constexpr int farmer = 1;
      const std::int32_t farmers_before = player->count_troop(farmer, false);
      const std::int32_t volunteers_before = st.find_party(target)->count_troop(farmer, false);
      ASSERT_GT(volunteers_before, 0);
      ASSERT_NO_FATAL_FAILURE(take_option("Recruit volunteers"));
      ASSERT_TRUE(frames_until(window_id::party, 10));
      auto* party_screen = dynamic_cast<party_window*>(g_window_manager.top());
      ASSERT_NE(party_screen, nullptr);
      ASSERT_NE(party_screen->model, nullptr);
      EXPECT_EQ(party_screen->model->partner_party(), target);
      // The village's first stack (its farmers), one man taken.
      party_screen->model->select(1, 0, 0);
      EXPECT_EQ(party_screen->model->move_selected(false), 1);
      EXPECT_EQ(player->count_troop(farmer, false), farmers_before + 1);
      EXPECT_EQ(st.find_party(target)->count_troop(farmer, false), volunteers_before - 1);
      // Done: the window's frame takes the click as the UI manager hands it on.
      party_screen->done_button->raise_event(ui_event::clicked);
      g_window_manager.frame(0.02f);
      ASSERT_TRUE(frames_until(window_id::game_menu, 10));
      ASSERT_NO_FATAL_FAILURE(take_option("Leave the village."));
      ASSERT_TRUE(frames_until(window_id::world_map, 10));
      EXPECT_EQ(player->count_troop(farmer, false), farmers_before + 1);
    }
    if (p.menu == 12) {
      // The town is left for the map, where the village is met next.
      ASSERT_NO_FATAL_FAILURE(take_option("Leave the town."));
      ASSERT_TRUE(frames_until(window_id::world_map, 10)) << p.party;
    }
  }
}

// Each band met on the road is offered what fits it: the night raid, whose
// victory tells Lord Aldric the road is clear of the band, against the
// Looter Band and not against his own retinue or the Westmarch patrol; his
// retinue a talk with him as well, which comes back to the same menu when
// he is bidden farewell; the patrol only the fight or the road on. Leaving
// any of them rides on.
TEST_F(MapEncounter, EachBandMetOnTheRoadIsOfferedWhatFitsIt) {
  struct row {
    const char* party;
    std::vector<std::string> options;
  };
  const row rows[] = {
      {"p_looter_band", {"Attack them", "Leave them be", "Fall on them out of the night mist"}},
      {"p_lord_retinue", {"Attack them", "Leave them be", "Talk to Lord Aldric"}},
      {"p_patrol", {"Attack them", "Leave them be"}},
  };
  constexpr int lord = 9;
  // Every band as the new game places it (another test beat the looters).
  new_game();
  for (const row& r : rows) {
    SCOPED_TRACE(r.party);
    ASSERT_NE(to_the_map(), nullptr);
    campaign_game* c = app->campaign();
    campaign_state& st = c->state;
    const std::int32_t target = party_named(st, r.party);
    ASSERT_TRUE(ride_onto(target));
    ASSERT_TRUE(frames_until(window_id::game_menu, 600));
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->shown_menu_number(), 6);
    std::vector<std::string> shown;
    for (int i = 0; i < menu->option_count; ++i)
      shown.emplace_back(menu->option_buttons[static_cast<std::size_t>(i)]->text.view());
    EXPECT_EQ(shown, r.options);
    if (std::string(r.party) == "p_lord_retinue") {
      ASSERT_NO_FATAL_FAILURE(take_option("Talk to Lord Aldric"));
      ASSERT_TRUE(frames_until(window_id::conversation, 10));
      EXPECT_EQ(g_conversation.partner_troop, lord);
      auto* talk = dynamic_cast<conversation_window*>(g_window_manager.top());
      ASSERT_NE(talk, nullptr);
      int bye = -1;
      for (int i = 0; i < talk->choice_count; ++i)
        if (std::string(talk->choice_buttons[static_cast<std::size_t>(i)]->text.view()) ==
            "Forgive me, my lord. I must go.")
          bye = i;
      ASSERT_GE(bye, 0);
      talk->choice_buttons[static_cast<std::size_t>(bye)]->raise_event(ui_event::clicked);
      talk->frame(0.02f);
      // His "Go with care." is clicked on.
      std::int32_t result = 0;
      talk->choose(-2, result);
      if (result != 0) talk->act_on_result(result);
      ASSERT_TRUE(frames_until(window_id::game_menu, 10));
      menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu->shown_menu_number(), 6);
      EXPECT_EQ(c->campaign_host.game_words().encountered_party, target);
    }
    app->state_hosts->words.no_autosave = 1;
    ASSERT_NO_FATAL_FAILURE(take_option("Leave them be"));
    ASSERT_TRUE(frames_until(window_id::world_map, 10));
    EXPECT_EQ(st.find_party(st.player_party)->map_event, -1);
  }
}

// An encounter is open from the moment the party rides onto another until
// it is left, whichever way: a town's or a village's own way out, a band let
// be, or the game left for the main menu from the encounter's menu: the
// main menu and the next game find none open.
TEST_F(MapEncounter, EveryWayOutOfAnEncounterClosesIt) {
  struct way_out {
    const char* party;
    const char* option;  // none: the game is left from the menu
  };
  const way_out ways[] = {
      {"p_town_eastford", "Leave the town."},
      {"p_village_ashby", "Leave the village."},
      {"p_looter_band", "Leave them be"},
      {"p_town_eastford", nullptr},
  };
  for (const way_out& w : ways) {
    SCOPED_TRACE(std::string(w.party) + " " + (w.option ? w.option : "game left"));
    new_game();
    ASSERT_NE(to_the_map(), nullptr);
    campaign_game* c = app->campaign();
    ASSERT_NE(c, nullptr);
    const std::int32_t target = party_named(c->state, w.party);
    ASSERT_TRUE(ride_onto(target));
    ASSERT_TRUE(frames_until(window_id::game_menu, 600));
    EXPECT_EQ(app->state_hosts->words.encounter_active, 1);
    if (w.option) {
      app->state_hosts->words.no_autosave = 1;
      ASSERT_NO_FATAL_FAILURE(take_option(w.option));
      ASSERT_TRUE(frames_until(window_id::world_map, 10));
    } else {
      app->leave_game();
    }
    EXPECT_EQ(app->state_hosts->words.encounter_active, 0);
  }
}

// The camp's rider to the Westmarch patrol sets the patrol on the Looter
// Band and says so; once the band is gone from the map there is nobody to
// send word of, and the camp does not offer it (the patrol would be sent
// after a party that is not there, and the player shown a script error).
TEST_F(MapEncounter, TheCampSendsWordOfTheLootersOnlyWhileTheyAreOnTheMap) {
  new_game();
  const std::string rider = "Send a rider to the Westmarch patrol with word of the Looter Band";
  const auto camp = [&] {
    world_map_window* w = to_the_map();
    ASSERT_NE(w, nullptr);
    w->camp_button->pending_events |= ui_event::clicked;
    w->frame(0.0f);
    ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  };
  const auto offered = [] {
    std::vector<std::string> shown;
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    for (int i = 0; menu && i < menu->option_count; ++i)
      shown.emplace_back(menu->option_buttons[static_cast<std::size_t>(i)]->text.view());
    return shown;
  };
  campaign_state& st = app->campaign()->state;
  const std::int32_t patrol = party_named(st, "p_patrol");
  const std::int32_t looters = party_named(st, "p_looter_band");
  ASSERT_NO_FATAL_FAILURE(camp());
  std::vector<std::string> shown = offered();
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown.back(), rider);
  g_ui_manager.messages.log_history.clear();
  const std::uint32_t errors = g_interpreter.errors_reported;
  ASSERT_NO_FATAL_FAILURE(take_option(rider));
  frame();
  EXPECT_EQ(g_interpreter.errors_reported, errors);
  EXPECT_EQ(st.find_party(patrol)->scripted_behaviour, behaviour::attack);
  EXPECT_EQ(st.find_party(patrol)->scripted_target, looters);
  bool told = false;
  for (const ruv_string& line : g_ui_manager.messages.log_history)
    told |= std::string(line.view()) ==
            "A rider gallops off to the Westmarch Patrol: they ride against the Looter Band.";
  EXPECT_TRUE(told);
  app->state_hosts->words.no_autosave = 1;
  ASSERT_NO_FATAL_FAILURE(take_option("Break camp and ride on"));
  ASSERT_TRUE(frames_until(window_id::world_map, 5));

  st.remove_party(looters);
  ASSERT_NO_FATAL_FAILURE(camp());
  shown = offered();
  EXPECT_EQ(shown.size(), 6u);
  EXPECT_EQ(std::find(shown.begin(), shown.end(), rider), shown.end());
  ASSERT_NO_FATAL_FAILURE(take_option("Break camp and ride on"));
  ASSERT_TRUE(frames_until(window_id::world_map, 5));
}

// Nor is the rider sent once the patrol itself is gone (a band left with
// nobody fit breaks up): the band is still on the map, but there is nobody
// to send word to.
TEST_F(MapEncounter, TheCampSendsNoWordToAPatrolThatIsGone) {
  new_game();
  campaign_state& st = app->campaign()->state;
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  ASSERT_GE(party_named(st, "p_looter_band"), 0);
  st.remove_party(party_named(st, "p_patrol"));
  w->camp_button->pending_events |= ui_event::clicked;
  w->frame(0.0f);
  ASSERT_TRUE(frames_until(window_id::game_menu, 5));
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> shown;
  for (int i = 0; i < menu->option_count; ++i)
    shown.emplace_back(menu->option_buttons[static_cast<std::size_t>(i)]->text.view());
  EXPECT_EQ(shown.size(), 6u);
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "Send a rider to the Westmarch patrol with word of the Looter Band"),
            shown.end());
  app->state_hosts->words.no_autosave = 1;
  ASSERT_NO_FATAL_FAILURE(take_option("Break camp and ride on"));
  ASSERT_TRUE(frames_until(window_id::world_map, 5));
}

}  // namespace

namespace {

// Members of a party able to fight: its members less their wounded.
int able_men(const campaign_state& st, std::int32_t id) {
  party_troop_totals totals;
  st.count_party_troops_with_attached(id, totals);
  return totals.members - totals.wounded;
}

}  // namespace

// A battle of two others on the map, fought while the player rests: the
// Westmarch Patrol engages the Looter Band, and the sample's rounds (one
// casualty drawn on each side a round, every one to two hours) cost both
// sides men until the band has nobody standing. Then the battle ends for
// good: the band, outlaws that can no longer fight, leaves the map, the
// dead leave their remains where the battle was, and the patrol, free
// again, never meets the band in another battle.
TEST_F(MapEncounter, ABattleOfTwoOthersCostsBothSidesMenAndIsFoughtOnce) {
  new_game();
  g_window_manager.set_window(window_id::world_map);
  frame();
  auto* w = dynamic_cast<world_map_window*>(g_window_manager.top());
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  app->state_hosts->words.no_autosave = 1;
  const std::int32_t patrol = party_named(st, "p_patrol");
  const std::int32_t band = party_named(st, "p_looter_band");
  ASSERT_GE(patrol, 0);
  ASSERT_GE(band, 0);
  const int patrol_able = able_men(st, patrol);
  const int band_able = able_men(st, band);
  ASSERT_GT(patrol_able, band_able);
  ASSERT_GT(band_able, 0);

  // The battle's draws start afresh from the fixture's seed, so that they do
  // not hang on how many draws the new game and its first frames made before
  // (each change of the sample moves those): now and then, with the sides'
  // chances of a blow each round much alike, the band's five are all down
  // before the patrol takes a single one.
  random_seed(3);
  player_encounter none;
  ASSERT_TRUE(st.engage_party(patrol, band, none));
  const map_event* e = st.events.get(st.find_party(patrol)->map_event);
  ASSERT_NE(e, nullptr);
  const float at[2] = {e->position[0], e->position[1]};

  // Rests of eight hours until the battle is over and a day after it.
  int battles = 0;  // the battles of the two, counted as each begins
  bool in_battle = false;
  int patrol_lowest = patrol_able;
  int hours_after = -1;
  bool remains_where_fought = false;
  for (int rest = 0; rest < 20 && hours_after < 24; ++rest) {
    w->camp_button->pending_events |= ui_event::clicked;
    w->frame(0.0f);
    ASSERT_TRUE(frames_until(window_id::game_menu, 5));
    ASSERT_NO_FATAL_FAILURE(take_option("Rest here for eight hours"));
    ASSERT_TRUE(frames_until(window_id::world_map, 5));
    for (int f = 0; f < 400 && st.rest_time > 0.0f; ++f) {
      frame();
      bool fighting = false;
      for (int slot = 0; slot < st.events.slot_count(); ++slot) {
        const map_event* ev = st.events.get(slot);
        if (ev == nullptr || ev->state == 0) continue;
        const std::int32_t a = ev->side_parties[0], b = ev->side_parties[1];
        fighting = fighting || (a == patrol && b == band) || (a == band && b == patrol);
      }
      if (fighting && !in_battle) ++battles;
      if (!fighting && in_battle) {
        for (const map_track& t : c->map.tracks)
          remains_where_fought = remains_where_fought ||
                                 ((t.word & 0x10000000u) != 0 && std::hypot(t.position.x - at[0], t.position.y - at[1]) < 0.01f);
      }
      in_battle = fighting;
      if (st.find_party(patrol) != nullptr) patrol_lowest = std::min(patrol_lowest, able_men(st, patrol));
    }
    if (battles > 0 && !in_battle) hours_after = hours_after < 0 ? 0 : hours_after + 8;
  }
  EXPECT_EQ(battles, 1);
  EXPECT_FALSE(in_battle);
  EXPECT_GE(hours_after, 24);
  // Both sides paid: the band all its men, the patrol some.
  EXPECT_EQ(st.find_party(band), nullptr);
  ASSERT_NE(st.find_party(patrol), nullptr);
  EXPECT_LT(patrol_lowest, patrol_able);
  EXPECT_TRUE(remains_where_fought);
  EXPECT_EQ(st.find_party(patrol)->map_event, -1);
}
