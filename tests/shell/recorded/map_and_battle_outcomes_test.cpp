// The recorded plays on the world map and in its battles, replayed by the
// running game in this process from a new game's first menu as a headless
// run plays them, and what they did: the menus that sized a band up and rode
// after it, the battles joined, left, saved and restored, the debrief, and
// how the player's horse answered the reins.

#include "outcome_fixture.h"

using namespace hm;

namespace {

// The sample's looter band and patrol as a play first meets them, with the
// parties their templates had counted beaten by the player then: the
// suite's earlier plays run those counts on.
struct band_and_patrol {
  std::int32_t band = -1, patrol = -1, band_template = -1, patrol_template = -1;
  int band_beaten_before = 0, patrol_beaten_before = 0;

  // Takes the two parties of these ids, and what their templates count.
  void meet(const campaign_state& st, std::int32_t band_id, std::int32_t patrol_id) {
    band = band_id;
    patrol = patrol_id;
    band_template = st.find_party(band)->template_index;
    patrol_template = st.find_party(patrol)->template_index;
    band_beaten_before = beaten(band_template);
    if (patrol_template >= 0) patrol_beaten_before = beaten(patrol_template);
  }
  static int beaten(std::int32_t template_index) {
    return g_party_templates[static_cast<std::size_t>(template_index)].beaten_by_player_count;
  }
};

// A right click on the Looters opens their menu as the sample gives it: the
// party's name over "Ride after them" and "Size them up", the row under the
// mouse drawn red. "Size them up" tells how many men ride with them (their
// captives not counted) and leaves the party's orders as they were; "Ride
// after them" sends the player's party after the Looters, into their meeting.
// Their template gives them 0 to 2 captives by chance (a new game with seed 3
// rolls none), so the test hands them a farmer taken captive before the play:
// counting captives in would show.
TEST_F(RecordedOutcome, ThePartyMenuSizesTheLootersUpAndRidesAfterThem) {
  struct drawn_menu {
    std::vector<std::string> rows;
    std::vector<std::uint32_t> colours;
    std::int32_t highlighted = -1;
  };
  std::vector<drawn_menu> menus;  // each menu as it last stood before it closed
  bool was_open = false;
  std::int32_t looters = -1;
  int men = -1;
  int captives = -1;
  std::int32_t behaviour_after_sizing = -1;
  std::int32_t behaviour_after_riding = -1;
  std::int32_t target_after_riding = -1;
  bool met_on_the_map = false;
  ASSERT_TRUE(replay("map_party_menu.txt", [&] {
    campaign_game* c = app->campaign();
    auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
    if (!c) return;
    const party* player = c->state.find_party(c->state.player_party);
    if (map && map->context_menu_open) {
      if (!was_open) menus.emplace_back();
      drawn_menu& m = menus.back();
      m.rows.clear();
      m.colours.clear();
      for (int i = 0; i < g_ui_manager.overlay_count; ++i) {
        m.rows.emplace_back(g_ui_manager.overlay_texts[static_cast<std::size_t>(i)].view());
        m.colours.push_back(g_ui_manager.overlay_line_colours[static_cast<std::size_t>(i)]);
      }
      m.highlighted = map->highlighted_item;
      looters = map->context_party;
      if (const party* p = c->state.find_party(looters)) {
        men = p->count_members();
        captives = p->count_prisoners();
      }
    } else if (map && was_open && player) {
      // The frame the menu closed in: the row's act is done.
      (menus.size() == 1 ? behaviour_after_sizing : behaviour_after_riding) = player->current_behaviour;
      if (menus.size() == 2) target_after_riding = player->current_target;
    }
    was_open = map && map->context_menu_open;
    met_on_the_map = met_on_the_map || (menus.size() == 2 && g_window_manager.top_id() == window_id::game_menu);
  }, [&] {
    campaign_game* c = app->campaign();
    ASSERT_NE(c, nullptr);
    for (std::int32_t id = c->state.parties.first_active_party(); id < c->state.parties.next_id();
         id = c->state.parties.next_active_party(id)) {
      party* p = c->state.find_party(id);
      if (p->name.view() != "Looters") continue;
      ASSERT_GE(p->add_troops(c->state, troop_index("trp_farmer"), 1, stack_flag_prisoners), 0);
    }
  }));
  ASSERT_EQ(menus.size(), 2u);
  ASSERT_GE(looters, 0);
  // The lowest row was under the mouse the first time, the one above it the
  // second: each drawn red, the other white.
  for (std::size_t i = 0; i < menus.size(); ++i) {
    SCOPED_TRACE(i);
    const drawn_menu& m = menus[i];
    ASSERT_EQ(m.rows, (std::vector<std::string>{"Looters", "Ride after them", "Size them up"}));
    const std::int32_t row = i == 0 ? 1 : 0;
    EXPECT_EQ(m.highlighted, row);
    EXPECT_EQ(m.colours[static_cast<std::size_t>(1 + row)], 0xFFFF0000u);
    EXPECT_EQ(m.colours[static_cast<std::size_t>(2 - row)], 0xFFFFFFFFu);
  }
  // The Looters hold captives, so counting them in would show.
  ASSERT_GT(captives, 0);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  const std::string history(c->campaign_host.game_words().message_history.view());
  EXPECT_NE(history.find("Looters: " + std::to_string(men) + " men ride under that banner."), std::string::npos)
      << history;
  EXPECT_EQ(behaviour_after_sizing, behaviour::hold);
  EXPECT_EQ(behaviour_after_riding, behaviour::attack);
  EXPECT_EQ(target_after_riding, looters);
  EXPECT_TRUE(met_on_the_map);
}

// The player's party tracks nothing (the sample gives no tracking), so no
// track it passes is ever spotted; with the cheats on, Ctrl+T shows them all,
// and the pointer held over one shows its tooltip at the track: the title
// "Tracks" alone, in its light colour, since a tracker below the second
// level reads neither the age nor the size. Off the track it goes.
TEST_F(RecordedOutcome, ATrackShownByTheCheatTellsOnlyThatItIsTracks) {
  std::vector<std::string> lines;
  std::vector<std::uint32_t> colours;
  std::int32_t track = -1;
  std::uint32_t word = 0;
  float from_pointer = 1.0f;
  int player_tracking = -1;
  ASSERT_TRUE(replay("map_tracks.txt", [&] {
    campaign_game* c = app->campaign();
    auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
    if (!c || !map || map->tooltip_kind != 3 || track >= 0) return;
    track = map->tooltip_id;
    ASSERT_LT(static_cast<std::size_t>(track), c->map.tracks.size());
    word = c->map.tracks[static_cast<std::size_t>(track)].word;
    for (int i = 0; i < g_ui_manager.overlay_count; ++i) {
      lines.emplace_back(g_ui_manager.overlay_texts[static_cast<std::size_t>(i)].view());
      colours.push_back(g_ui_manager.overlay_line_colours[static_cast<std::size_t>(i)]);
    }
    const ui_vec2 at = g_ui_manager.overlay_position;
    from_pointer = std::hypot(at.x - g_ui_manager.mouse_position.x, at.y - g_ui_manager.mouse_position.y);
    if (const party* p = c->state.find_party(c->state.player_party))
      player_tracking = p->get_skill_level(c->state, 16);
  }));
  ASSERT_GE(track, 0) << "no track's tooltip was shown";
  EXPECT_EQ(word & track_spotted, 0u);
  EXPECT_EQ(word & track_battle_remains, 0u);
  EXPECT_LE(player_tracking, 1);
  EXPECT_EQ(lines, std::vector<std::string>{"Tracks"});
  EXPECT_EQ(colours, std::vector<std::uint32_t>{0xFFF0E0D0u});
  // The tooltip stands where the track is, under the pointer.
  EXPECT_LT(from_pointer, 0.01f);
  // Off the track, on open ground, the tooltip is gone.
  auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->tooltip_kind, 0);
  EXPECT_EQ(g_ui_manager.overlay_count, 0);
}

// The pointer pushed on past the screen's edges turns and zooms the map
// (map_edge_push.txt). Only a move that goes on past an edge the pointer
// already stands at pushes: the frame the pointer reaches the edge and the
// moves in the middle push nothing. Each push is the frame's movement, 12
// pixels; the map takes a tenth of it, held to 1 across and 2 up and down.
// The first push across, from a still camera, turns the heading by
// -1 x (1/60 s) x 10 x (1/60 s) = -1/360 in its frame; the first push
// upwards brings the camera closer by 1.2 x 20 x (1/60) x 10 x (1/60) =
// 20/300 from its 20.
TEST_F(RecordedOutcome, ThePointerPushedOnPastAnEdgeTurnsAndZoomsTheMap) {
  struct seen {
    ui_vec2 push;
    float heading, distance;
  };
  std::vector<seen> frames;
  ASSERT_TRUE(replay("map_edge_push.txt", [&] {
    auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
    if (!map) {
      frames.clear();  // only the map's last stay counts
      return;
    }
    frames.push_back({g_ui_manager.edge_push, map->camera.heading, map->camera.distance});
  }));
  ASSERT_GT(frames.size(), 2u);
  int left = 0, up = 0, down = 0, other = 0;
  std::size_t first_left = 0, first_up = 0, last_left = 0, first_down = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const ui_vec2 p = frames[i].push;
    if (p.x == -12.0f && p.y == 0.0f) {
      if (left++ == 0) first_left = i;
      last_left = i;
    } else if (p.x == 0.0f && p.y == 12.0f) {
      if (up++ == 0) first_up = i;
    } else if (p.x == 0.0f && p.y == -12.0f) {
      if (down++ == 0) first_down = i;
    } else if (p.x != 0.0f || p.y != 0.0f) {
      ++other;
    }
  }
  EXPECT_EQ(left, 10);
  EXPECT_EQ(up, 10);
  EXPECT_EQ(down, 10);
  EXPECT_EQ(other, 0);
  ASSERT_TRUE(first_left > 0 && first_up > first_left && first_down > first_up);

  EXPECT_NEAR(frames[first_left].heading - frames[first_left - 1].heading, -1.0f / 360.0f, 1e-6f);
  // The map keeps the turn, and the moves in the middle add none to it.
  const float turned = frames[first_up - 1].heading;
  EXPECT_LT(turned, frames[first_left - 1].heading - 0.1f);
  EXPECT_NEAR(frames[first_up - 1].heading, frames[last_left + 45].heading, 1e-4f);

  EXPECT_FLOAT_EQ(frames[first_up - 1].distance, 20.0f);
  EXPECT_NEAR(frames[first_up].distance, 20.0f - 20.0f / 300.0f, 1e-4f);
  const float closest = frames[first_down - 1].distance;
  EXPECT_LT(closest, 20.0f);
  EXPECT_GT(frames.back().distance, closest);
}

// Word from the camp brings the Westmarch Patrol and the Looter Band to
// battle on the map, far from the waiting party. With the map shown whole,
// the pointer over the battle shows it as the battle of both sides (the
// band's second side first, then "VERSUS" and the patrol), and a click on it
// sends the player's party at the patrol, its first side: the party heads
// there and comes nearer.
TEST_F(RecordedOutcome, AClickOnABattleOnTheMapSendsThePartyAtItsFirstSide) {
  std::int32_t first_side = -1;
  std::int32_t second_side = -1;
  vec3 battle;
  std::vector<std::string> tooltip;
  std::int32_t behaviour = -1;
  std::int32_t target = -1;
  float distance_at_click = 0.0f;
  auto distance_to_battle = [&](const party& p) { return std::hypot(p.position.x - battle.x, p.position.y - battle.y); };
  ASSERT_TRUE(replay("map_battle_click.txt", [&] {
    campaign_game* c = app->campaign();
    auto* map = dynamic_cast<world_map_window*>(g_window_manager.top());
    if (!c || !map) return;
    const party* player = c->state.find_party(c->state.player_party);
    if (first_side < 0) {
      for (int slot = 0; slot < c->state.events.slot_count(); ++slot) {
        const map_event* e = c->state.events.get(slot);
        // The camp is a battle of the player's party with itself: not this one.
        if (!e || e->state == 0 || e->type != map_event_battle || e->side_parties[0] == c->state.player_party)
          continue;
        first_side = e->side_parties[0];
        second_side = e->side_parties[1];
        battle = vec3(e->position[0], e->position[1], e->height);
      }
    }
    if (first_side < 0 || !player || behaviour >= 0) return;
    if (map->tooltip_kind == 1) {
      tooltip.clear();
      for (int i = 0; i < g_ui_manager.overlay_count; ++i)
        tooltip.emplace_back(g_ui_manager.overlay_texts[static_cast<std::size_t>(i)].view());
    }
    if (player->current_behaviour == behaviour::attack) {
      behaviour = player->current_behaviour;
      target = player->current_target;
      distance_at_click = distance_to_battle(*player);
    }
  }));
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(first_side, party_named(c->state, "p_patrol"));
  ASSERT_EQ(second_side, party_named(c->state, "p_looter_band"));
  ASSERT_GE(tooltip.size(), 8u);
  EXPECT_EQ(tooltip[0], "BATTLE");
  EXPECT_EQ(tooltip[1].rfind("Looter Band", 0), 0u) << tooltip[1];
  EXPECT_NE(std::find(tooltip.begin(), tooltip.end(), "VERSUS"), tooltip.end());
  EXPECT_NE(std::find_if(tooltip.begin(), tooltip.end(),
                         [](const std::string& line) { return line.rfind("Westmarch Patrol", 0) == 0; }),
            tooltip.end());
  EXPECT_EQ(behaviour, behaviour::attack);
  EXPECT_EQ(target, first_side);
  const party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->current_target, first_side);
  EXPECT_LT(distance_to_battle(*player), distance_at_click - 1.0f);
}

// The patrol's battle with the band, ridden into. "Leave them be" leaves the
// player's party on the map beside it and out of it: the menu does not come
// back by itself, and time runs (Space held a second at a time multiplier of
// 0.25 passes 0.25 hours). Ridden into again, the player joins against the
// band, the one side hostile to the player's faction (even though the
// module's menu was chosen, not the default one), and the battle's own
// menu's "Join the fight against the outlaws" fights it: the result menu
// counts every man the band had as lost, and once the result is applied the
// battle is over, the band (left with nobody) is gone and its template
// counts one party beaten by the player; the patrol's counts none. Back on
// the map, time runs and nothing is met.
TEST_F(RecordedOutcome, ABattleJoinedCanBeLeftAndJoinedAgainAndTheBandFoughtIsCredited) {
  const int encounter_menu = menu_named("battle_seen");
  const int result_menu = menu_named("map_battle_result");
  int menus_opened = 0;
  bool was_menu = false;
  band_and_patrol met;
  std::int32_t& band = met.band;
  std::int32_t slot = -1;
  int band_men = -1;
  struct joined {
    std::int32_t kind, takes_part, fought;
    std::uint32_t stays_out;
  };
  std::vector<joined> encounters;
  double left_at = -1.0, hours_before_again = -1.0, hours_at_the_end = -1.0;
  std::int32_t map_event_after_leaving = 0, behaviour_after_leaving = -1;
  std::string result_text;
  ASSERT_TRUE(replay("map_battle_joined.txt", [&] {
    campaign_game* c = app->campaign();
    if (!c) return;
    campaign_state& st = c->state;
    if (band < 0) met.meet(st, party_named(st, "p_looter_band"), party_named(st, "p_patrol"));
    const party* player = st.find_party(st.player_party);
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    const bool is_menu = menu && menu->shown_menu_number() == encounter_menu;
    if (is_menu && !was_menu) {
      ++menus_opened;
      const meta_mission_words& m = g_meta_mission;
      encounters.push_back({m.encounter_kind, m.takes_part,
                            encounter_player_side(m) == 0 ? m.encounter.first_party : m.encounter.second_party,
                            m.encounter.flags & map_encounter_flag::stays_out});
      slot = m.encounter_event;
      if (const party* b = st.find_party(band)) band_men = b->count_members();
      if (menus_opened == 2) hours_before_again = campaign_hours(*g_game);
    }
    // Back on the map after the first menu: out of the battle and halted.
    if (menus_opened == 1 && !is_menu && was_menu && player) {
      left_at = campaign_hours(*g_game);
      map_event_after_leaving = player->map_event;
      behaviour_after_leaving = player->current_behaviour;
    }
    if (menu && menu->shown_menu_number() == result_menu && menu->text_widget)
      result_text = std::string(menu->text_widget->text.view());
    was_menu = is_menu;
    hours_at_the_end = campaign_hours(*g_game);
  }));
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  ASSERT_GE(met.band_template, 0);
  EXPECT_EQ(menus_opened, 2);
  ASSERT_EQ(encounters.size(), 2u);
  for (const joined& e : encounters) {
    EXPECT_EQ(e.kind, encounter_kind_battle_of_others);
    EXPECT_EQ(e.takes_part, 1);
    EXPECT_EQ(e.fought, band);
    EXPECT_EQ(e.stays_out, 0u);
  }
  EXPECT_EQ(map_event_after_leaving, -1);
  EXPECT_EQ(behaviour_after_leaving, behaviour::hold);
  EXPECT_NEAR(hours_before_again - left_at, 0.25, 0.02);
  ASSERT_GT(band_men, 0);
  EXPECT_NE(result_text.find("The enemy: " + std::to_string(band_men) + " lost, 0 wounded."), std::string::npos)
      << result_text;
  // The battle is over and the band beaten by the player.
  EXPECT_EQ(st.find_party(band), nullptr);
  ASSERT_GE(slot, 0);
  const map_event* e = st.events.get(slot);
  EXPECT_TRUE(e == nullptr || e->state == 0);
  EXPECT_EQ(band_and_patrol::beaten(met.band_template), met.band_beaten_before + 1);
  if (met.patrol_template >= 0) {
    EXPECT_EQ(band_and_patrol::beaten(met.patrol_template), met.patrol_beaten_before);
  }
  const party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->map_event, -1);
  EXPECT_GT(hours_at_the_end, hours_before_again);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// "Custom battle" from the main menu: a game without the world map opens the
// sample's first menu, and its battle is fought against the Looter Band, the
// party the menu's option meets (the module's parties are read for such a
// game too): the band's men stand on the enemy's side, every one of them
// falls, and the result menu counts them all as the enemy's lost. Its "Ride
// on" has no map to ride on to: the game ends at the main menu, and nothing
// is saved on the way (an autosave of it would take the campaign's place).
TEST_F(RecordedOutcome, ACustomBattleIsFoughtAgainstThePartyItsMenuMeetsAndEndsAtTheMainMenu) {
  bool without_map = false;
  std::int32_t band = -1, enemy_party = -1;
  int band_men = -1, most_enemies = 0, band_left = -1;
  std::string result_text;
  // The play leaves the map by "Save and exit", which a game with no free
  // slot cannot do: the suite's earlier plays may have taken all nine.
  const std::filesystem::path saves = home->path() / "documents" / "Hoofmarch Savegames";
  std::filesystem::remove_all(saves);
  // The saves folder as the custom battle's game starts: nothing is written
  // there afterwards.
  std::vector<std::pair<std::string, std::filesystem::file_time_type>> saves_at_start;
  auto list_saves = [&] {
    std::vector<std::pair<std::string, std::filesystem::file_time_type>> files;
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(saves, ignored))
      files.emplace_back(std::filesystem::relative(e.path(), saves).string(), e.last_write_time());
    std::sort(files.begin(), files.end());
    return files;
  };
  ASSERT_TRUE(replay("custom_battle.txt", [&] {
    campaign_game* c = app->campaign();
    if (!c || !g_game || !g_game->without_map) return;
    if (!without_map) saves_at_start = list_saves();
    without_map = true;
    if (auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
        menu && menu->shown_menu_number() == menu_named("battle_result") && menu->text_widget) {
      result_text = std::string(menu->text_widget->text.view());
      if (const party* b = c->state.find_party(band)) band_left = b->count_members();
    }
    if (g_window_manager.top_id() != window_id::mission_screen || !current_mission) return;
    if (band < 0) {
      band = party_named(c->state, "p_looter_band");
      if (const party* b = c->state.find_party(band)) band_men = b->count_members();
      enemy_party = g_meta_mission.encounter.second_party;
    }
    mission& m = *current_mission;
    const agent* player = m.get_live_agent(m.player_agent);
    int enemies = 0;
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent* a = m.get_agent(i);
      if (player && a && !a->is_horse() && a->is_alive() && m.teams_are_enemies(a->team, player->team)) ++enemies;
    }
    most_enemies = std::max(most_enemies, enemies);
  }));
  EXPECT_TRUE(without_map);
  ASSERT_GE(band, 0);
  EXPECT_EQ(enemy_party, band);
  ASSERT_GT(band_men, 0);
  EXPECT_EQ(most_enemies, band_men);
  EXPECT_EQ(band_left, 0);
  EXPECT_NE(result_text.find("The enemy: " + std::to_string(band_men) + " lost, 0 wounded."), std::string::npos)
      << result_text;
  // "Ride on": the main menu, the game gone, no save written since it began.
  EXPECT_EQ(g_window_manager.top_id(), window_id::main_menu);
  EXPECT_TRUE(g_game == nullptr);
  EXPECT_FALSE(saves_at_start.empty());
  EXPECT_EQ(list_saves(), saves_at_start);
}

// The battle of the Westmarch Patrol and the Looter Band saved and left as it
// begins, and the save restored from the main menu: in the restored game the
// two are still the sides of one battle (the patrol's tooltip tells the
// battle with the band in it), riding into it opens the battle's own menu,
// and joining it fights the band, the side hostile to the player, until it
// has nobody standing: the band is gone and counts as beaten by the player,
// the patrol is not fought.
TEST_F(RecordedOutcome, AMapBattleSavedAndRestoredGoesOnAndIsJoinedAgainstTheOutlaws) {
  bool left_for_the_main_menu = false;
  bool restored = false;
  band_and_patrol met;
  std::int32_t& band = met.band;
  std::int32_t& patrol = met.patrol;
  std::int32_t sides_saved[2] = {-1, -1};
  std::int32_t sides_restored[2] = {-1, -1};
  std::int32_t patrol_event = -1, band_event = -1;
  std::string tooltip;
  int menus_seen = 0, menu_number = -1;
  std::string menu_text;
  std::int32_t kind = -1, takes_part = -1, fought = -1, band_men = -1;
  bool was_menu = false;
  // The main menu restores the first slot: the suite's earlier plays' saves
  // go first.
  std::filesystem::remove_all(home->path() / "documents" / "Hoofmarch Savegames");
  ASSERT_TRUE(replay("map_battle_restored.txt", [&] {
    left_for_the_main_menu = left_for_the_main_menu || g_window_manager.top_id() == window_id::main_menu;
    campaign_game* c = app->campaign();
    if (!c) return;
    campaign_state& st = c->state;
    if (!left_for_the_main_menu) {
      if (band < 0) met.meet(st, party_named(st, "p_looter_band"), party_named(st, "p_patrol"));
      if (const party* p = st.find_party(patrol); p && p->map_event >= 0) {
        const map_event* e = st.events.get(p->map_event);
        sides_saved[0] = e->side_parties[0];
        sides_saved[1] = e->side_parties[1];
      }
      return;
    }
    if (!restored) {
      if (g_window_manager.top_id() != window_id::world_map) return;
      restored = true;
      const party* p = st.find_party(patrol);
      const party* b = st.find_party(band);
      if (!p || !b) return;
      patrol_event = p->map_event;
      band_event = b->map_event;
      if (const map_event* e = st.events.get(p->map_event)) {
        sides_restored[0] = e->side_parties[0];
        sides_restored[1] = e->side_parties[1];
      }
      map_tooltip_texts texts;
      texts.translate = [](const char* key) { return std::string(g_translation_table.get_string_by_id(key).view()); };
      texts.party_name = [](const party& q) { return std::string(q.name.view()); };
      texts.faction_name = [](int) { return std::string(); };
      texts.faction_colour = [](int) { return 0xFFFFFFFFu; };
      for (const map_tooltip_line& line : party_map_tooltip(st, patrol, texts).lines) tooltip += line.text + "\n";
    }
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    const bool is_menu = menu != nullptr;
    if (is_menu && !was_menu && menus_seen++ == 0) {
      menu_number = menu->shown_menu_number();
      if (menu->text_widget) menu_text = std::string(menu->text_widget->text.view());
      const meta_mission_words& m = g_meta_mission;
      kind = m.encounter_kind;
      takes_part = m.takes_part;
      fought = encounter_player_side(m) == 0 ? m.encounter.first_party : m.encounter.second_party;
      if (const party* b = st.find_party(band)) band_men = b->count_members();
    }
    was_menu = is_menu;
  }));
  ASSERT_GE(band, 0);
  ASSERT_GE(patrol, 0);
  EXPECT_EQ(sides_saved[0], patrol);
  EXPECT_EQ(sides_saved[1], band);
  ASSERT_TRUE(restored);
  EXPECT_GE(patrol_event, 0);
  EXPECT_EQ(band_event, patrol_event);
  EXPECT_EQ(sides_restored[0], patrol);
  EXPECT_EQ(sides_restored[1], band);
  EXPECT_NE(tooltip.find("Looter Band"), std::string::npos) << tooltip;
  EXPECT_NE(tooltip.find("Westmarch Patrol"), std::string::npos) << tooltip;
  EXPECT_EQ(tooltip.find("Fighting against ."), std::string::npos) << tooltip;
  // The battle's own menu, joined against the band.
  EXPECT_EQ(menu_number, menu_named("battle_seen"));
  EXPECT_EQ(menu_text.find("You meet "), std::string::npos) << menu_text;
  EXPECT_NE(menu_text.find("Looter Band"), std::string::npos) << menu_text;
  EXPECT_EQ(kind, encounter_kind_battle_of_others);
  EXPECT_EQ(takes_part, 1);
  EXPECT_EQ(fought, band);
  EXPECT_GT(band_men, 0);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->state.find_party(band), nullptr);
  EXPECT_NE(c->state.find_party(patrol), nullptr);
  EXPECT_EQ(band_and_patrol::beaten(met.band_template), met.band_beaten_before + 1);
  if (met.patrol_template >= 0) {
    EXPECT_EQ(band_and_patrol::beaten(met.patrol_template), met.patrol_beaten_before);
  }
}

// The first menu reached from a town's menu in a campaign: its "Lead your
// men into battle" names the Looter Band, and the battle is fought against
// the band, never against the town's garrison: the enemy's men are the
// band's looters, Eastford keeps its ten farmers, and the result menu counts
// as the enemy's losses the looters who fell.
TEST_F(RecordedOutcome, TheFirstMenusBattleFromATownIsFoughtAgainstTheBandItNames) {
  std::int32_t band = -1, eastford = -1, enemy_party = -1;
  int band_men = -1, garrison = -1, band_left = -1, most_enemies = 0, looter = -1;
  bool only_looters = true, mission_seen = false;
  std::string result_text;
  ASSERT_TRUE(replay("first_battle_from_town.txt", [&] {
    campaign_game* c = app->campaign();
    if (!c) return;
    campaign_state& st = c->state;
    if (eastford < 0) {
      band = party_named(st, "p_looter_band");
      eastford = party_named(st, "p_town_eastford");
      looter = troop_index("trp_looter");
      if (const party* b = st.find_party(band)) band_men = b->count_members();
      if (const party* e = st.find_party(eastford)) garrison = e->count_members();
    }
    if (auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
        menu && mission_seen && menu->shown_menu_number() == menu_named("battle_result") && menu->text_widget) {
      result_text = std::string(menu->text_widget->text.view());
      const party* b = st.find_party(band);
      band_left = b ? b->count_members() : 0;
    }
    if (g_window_manager.top_id() != window_id::mission_screen || !current_mission) return;
    if (!mission_seen) enemy_party = g_meta_mission.encounter.second_party;
    mission_seen = true;
    mission& m = *current_mission;
    const agent* player = m.get_live_agent(m.player_agent);
    int enemies = 0;
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent* a = m.get_agent(i);
      if (!player || !a || a->is_horse() || !m.teams_are_enemies(a->team, player->team)) continue;
      only_looters = only_looters && a->troop == looter;
      enemies += a->is_alive() ? 1 : 0;
    }
    most_enemies = std::max(most_enemies, enemies);
  }));
  ASSERT_GE(band, 0);
  ASSERT_GE(eastford, 0);
  EXPECT_TRUE(mission_seen);
  EXPECT_EQ(enemy_party, band);
  ASSERT_GT(band_men, 0);
  EXPECT_EQ(most_enemies, band_men);
  EXPECT_TRUE(only_looters);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  const party* town = c->state.find_party(eastford);
  ASSERT_NE(town, nullptr);
  EXPECT_EQ(town->count_members(), garrison);
  ASSERT_GE(band_left, 0);
  EXPECT_NE(result_text.find("The enemy: " + std::to_string(band_men - band_left) + " lost"), std::string::npos)
      << result_text;
  EXPECT_GT(band_men - band_left, 0);
  // The band beaten and gone, the first menu offers its battle no more.
  ASSERT_EQ(band_left, 0);
  EXPECT_EQ(c->state.find_party(band), nullptr);
  c->campaign_host.game_words().current_menu = 0;
  g_window_manager.set_window(window_id::game_menu);
  frame();
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->shown_menu_number(), 0);
  std::vector<std::string> options;
  for (int i = 0; i < menu->option_count; ++i) {
    const widget* b = menu->option_buttons[static_cast<std::size_t>(i)];
    if (b && !b->is_hidden()) options.emplace_back(b->text.view());
  }
  EXPECT_NE(std::find(options.begin(), options.end(), "Start the game"), options.end());
  EXPECT_EQ(std::find(options.begin(), options.end(), "Lead your men into battle"), options.end());
}

// The campaign road's fight against the Looter Band ends in the result
// menu's "Take what they carried.": the band's wounded become the player's
// captives and the band is left with nobody, and the battle's end removes it
// and counts it as beaten by the player, as "Ride on" would have.
TEST_F(RecordedOutcome, TheBandIsCountedBeatenWhenItsLootIsTaken) {
  std::int32_t band = -1, band_template = -1;
  bool spoils_seen = false;
  int beaten_before = -1, beaten_after_spoils = -1;
  // The road loads the first slot from the main menu: the suite's earlier
  // plays' saves go first.
  std::filesystem::remove_all(home->path() / "documents" / "Hoofmarch Savegames");
  ASSERT_TRUE(replay("campaign_road.txt", [&] {
    campaign_game* c = app->campaign();
    if (!c) return;
    if (band < 0) {
      band = party_named(c->state, "p_looter_band");
      if (const party* b = c->state.find_party(band)) band_template = b->template_index;
      if (band_template >= 0)
        beaten_before = g_party_templates[static_cast<std::size_t>(band_template)].beaten_by_player_count;
    }
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    if (menu && menu->shown_menu_number() == menu_named("spoils")) spoils_seen = true;
    if (spoils_seen && beaten_after_spoils < 0 && g_window_manager.top_id() == window_id::world_map &&
        band_template >= 0)
      beaten_after_spoils = g_party_templates[static_cast<std::size_t>(band_template)].beaten_by_player_count;
  }));
  ASSERT_GE(band_template, 0);
  EXPECT_TRUE(spoils_seen);
  EXPECT_EQ(beaten_after_spoils, beaten_before + 1);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->state.find_party(band), nullptr);
}

// The in-game menu's Save and the save window's Save as: each save that
// succeeds says so twice in the message log, the save's own "Game saved
// successfully." and then the menu's "Game saved.": four saves, four of each.
TEST_F(RecordedOutcome, EverySaveFromTheMenusSaysGameSaved) {
  std::filesystem::remove_all(home->path() / "documents" / "Hoofmarch Savegames");
  // The log's history is read and emptied each frame: every line is seen
  // once, however many the play adds.
  std::vector<std::string> said;
  g_ui_manager.messages.log_history.clear();
  ASSERT_TRUE(replay("save_slots.txt", [&] {
    auto& history = g_ui_manager.messages.log_history;
    for (const ruv_string& line : history) said.emplace_back(line.view());
    history.clear();
  }));
  int saved = 0, successfully = 0;
  for (std::size_t i = 0; i < said.size(); ++i) {
    if (said[i] == "Game saved.") {
      ++saved;
      EXPECT_TRUE(i > 0 && said[i - 1] == "Game saved successfully.") << i;
    }
    successfully += said[i] == "Game saved successfully." ? 1 : 0;
  }
  EXPECT_EQ(successfully, 4);
  EXPECT_EQ(saved, 4);
}

// The patrol's battle with the band, the patrol made an outlaw band itself
// as the battle begins: riding in, the player has no side to take (both are
// hostile), the battle's menu offers only "Leave them be" and says why, and
// the encounter keeps the player out of the fight.
TEST_F(RecordedOutcome, ABattleOfTwoOutlawBandsOffersOnlyToLeaveThemBe) {
  const int seen_menu = menu_named("battle_seen");
  std::int32_t patrol = -1;
  std::vector<std::string> options;
  std::string text;
  std::int32_t takes_part = -1;
  std::uint32_t stays_out = 0;
  ASSERT_TRUE(replay("map_battle_joined.txt", [&] {
    campaign_game* c = app->campaign();
    if (!c || !options.empty()) return;
    campaign_state& st = c->state;
    if (patrol < 0) patrol = party_named(st, "p_patrol");
    party* p = st.find_party(patrol);
    if (p && p->map_event >= 0) p->faction = st.find_party(party_named(st, "p_looter_band"))->faction;
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    if (!menu || menu->shown_menu_number() != seen_menu) return;
    for (int i = 0; i < menu->option_count; ++i) {
      const widget* b = menu->option_buttons[static_cast<std::size_t>(i)];
      if (b && !b->is_hidden()) options.emplace_back(b->text.view());
    }
    if (menu->text_widget) text = std::string(menu->text_widget->text.view());
    takes_part = g_meta_mission.takes_part;
    stays_out = g_meta_mission.encounter.flags & map_encounter_flag::stays_out;
  }));
  EXPECT_EQ(options, std::vector<std::string>{"Leave them be"});
  const std::string why = "Both are outlaw bands: you take no side between them, and can only leave them be.";
  EXPECT_NE(text.find(why), std::string::npos) << text;
  EXPECT_EQ(takes_part, 0);
  EXPECT_NE(stays_out, 0u);
}

// The arrows back and Reset as a player meets them (face_choices.txt): from
// the troop's own face, the hair one step back, (h + H) mod (H + 1), the
// face back, (f + F - 1) mod F, the beard back, (b + B) mod (B + 1); Reset
// puts every key at the middle (0.5, then the skin's constraints) and keeps
// age, hair colour and the choices. Done puts that face on the player.
TEST_F(RecordedOutcome, TheFaceGeneratorsArrowsBackAndResetReachThePlayersFace) {
  std::uint64_t own = 0;
  const auto keep_own_face = [&own] {
    own = g_game->troops[static_cast<std::size_t>(g_game->player_troop)].face_code_1[0];
  };
  ASSERT_TRUE(replay("face_choices.txt", {}, keep_own_face));
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  const std::int32_t player = g_game->player_troop;

  ASSERT_FALSE(g_skins.skins.empty());
  const skin& sk = g_skins.skins[0];
  const std::uint64_t hairs = sk.hair_groups.size(), beards = sk.beards.size(), faces = sk.face_textures.size();
  ASSERT_GE(hairs, 1u);
  ASSERT_GE(beards, 1u) << "the beard's arrows show only on a skin with beards";
  ASSERT_GE(faces, 1u);
  // The choices as the generator holds them: hair and beard one up, 0 none.
  const std::uint64_t hair0 = (own & 63u) < hairs + 1 ? own & 63u : 0;
  const std::uint64_t beard0 = ((own >> 6) & 63u) < beards + 1 ? (own >> 6) & 63u : 0;
  const std::uint64_t face0 = ((own >> 12) & 63u) < faces ? (own >> 12) & 63u : 0;

  const std::array<std::uint64_t, 4> now = g_game->troops[static_cast<std::size_t>(player)].face_code_1;
  const std::uint64_t w = now[0];
  EXPECT_EQ(w & 63u, (hair0 + hairs) % (hairs + 1)) << "hair";
  EXPECT_EQ((w >> 6) & 63u, (beard0 + beards) % (beards + 1)) << "beard";
  EXPECT_EQ((w >> 12) & 63u, (face0 + faces - 1) % faces) << "face texture";
  EXPECT_EQ((w >> 24) & 63u, (own >> 24) & 63u) << "hair colour kept";
  EXPECT_EQ((w >> 30) & 63u, (own >> 30) & 63u) << "age kept";
  // Every key at the middle, then the skin's constraints; 0.5 x 7 = 3.5 packs
  // to 3 (a half rounds down).
  float keys[face_morph_slots];
  std::fill(std::begin(keys), std::end(keys), 0.5f);
  sk.apply_face_key_constraints(-1, keys);
  for (std::size_t i = 0; i < sk.face_keys.size() && i < 21; ++i) {
    const float v = keys[i] * 7.0f;
    const auto expected = static_cast<std::uint64_t>(std::floor(v)) + (v - std::floor(v) > 0.5f ? 1u : 0u);
    EXPECT_EQ((now[1] >> (3 * i)) & 7u, expected) << "key " << i;
  }
}

// The party window opened with P on the map (its control mode): the second
// man of the party chosen and Talk clicked opens the talk with that man of
// the player's party, standing in its scene, and the talk comes back to the
// party window. It plays before the debrief's replays: the village walk
// leaves the dispatcher's launch mode at its menu's number into the next new
// game, where "Leave them be" no longer leads to the map.
TEST_F(RecordedOutcome, TalkInThePartyWindowSpeaksWithTheChosenMan) {
  std::int32_t chosen = -1;
  std::string seen;  // the windows on top, in turn, for a failure's message
  int last_top = -2;
  const auto watch = [&chosen, &seen, &last_top] {
    if (g_window_manager.top_id() != last_top) seen += std::to_string(last_top = g_window_manager.top_id()) + " ";
    if (g_window_manager.top_id() != window_id::party || chosen >= 0) return;
    const party* p = app->campaign()->state.find_party(app->campaign()->state.player_party);
    if (p && p->stack_count > 1) chosen = p->stacks[1].troop;
  };
  ASSERT_TRUE(replay("party_talk.txt", watch));
  ASSERT_GE(chosen, 0) << "the party window never opened; windows on top: " << seen;
  ASSERT_EQ(g_window_manager.top_id(), window_id::conversation);
  EXPECT_EQ(g_window_manager.top()->return_window, window_id::party);
  ASSERT_NE(app->hosts(), nullptr);
  EXPECT_EQ(app->hosts()->words.conversation_troop, chosen);
  EXPECT_EQ(app->hosts()->conversation_entries[1].troop, chosen) << "the man stands in the talk's scene";
}

// Lord Aldric's regard: with the pointer on his picture in his talk, the box
// beside it shows the bar, its pointer at his faction's regard for the
// player's (the commoners' 0.1, 10: x = (10 + 100) x 0.00105 + 0.02), and
// the box goes again when the pointer leaves the picture.
TEST_F(RecordedOutcome, TheLordsRegardShowsOnTheBarBesideHisPicture) {
  bool shown = false, hidden_again = false;
  float pointer_x = -1.0f;
  bool bar_drawn = false;
  ASSERT_TRUE(replay("lord_regard.txt", [&] {
    const auto* talk = dynamic_cast<const conversation_window*>(g_window_manager.top());
    if (!talk || !talk->relation_box) return;
    if (!talk->relation_box->is_hidden()) {
      shown = true;
      pointer_x = talk->relation_pointer->local_position.x;
      bar_drawn = !talk->relation_bar->is_hidden() && talk->relation_bar->get_mesh(slot_background) &&
                  !talk->relation_pointer->is_hidden();
    } else if (shown) {
      hidden_again = true;
    }
  }));
  EXPECT_TRUE(shown) << "the box never showed";
  EXPECT_TRUE(bar_drawn);
  EXPECT_NEAR(pointer_x, 0.1355f, 1e-5f);
  EXPECT_TRUE(hidden_again);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

// The debrief's replays play long: their battle and walk fill the game's log
// history and its saves, which the tests above start from, so they come last.
// What the debrief shows as a player reads it: the lines of the message log
// drawn inside its parchment, at full strength.
struct debrief_reading {
  std::vector<std::string> lines;
  bool inside = true;
  std::uint32_t weakest_alpha = 0xFF;
};

debrief_reading read_the_debrief() {
  debrief_reading r;
  const game_window* d = g_window_manager.top();
  if (!d || !d->root) return r;
  const float left = d->root->absolute_position.x, bottom = d->root->absolute_position.y;
  const float right = left + d->root->size.x, top = bottom + d->root->size.y;
  for (const ui_manager::drawn_log_line& l : g_ui_manager.message_log_lines()) {
    const auto s = static_cast<std::size_t>(l.slot);
    r.lines.emplace_back(g_ui_manager.messages.log_line_text[s].view());
    r.inside = r.inside && l.x0 >= left && l.x1 <= right && l.y0 >= bottom && l.y1 <= top;
    r.weakest_alpha = std::min(r.weakest_alpha, g_ui_manager.messages.log_text_meshes[s].color >> 24);
  }
  return r;
}

// The debrief after a battle, read for twelve seconds (a player reads it
// before Done): the lines it opened with (what the mission said as it ended)
// still stand in its parchment at full strength, where they would have faded
// away, leaving an empty parchment and Done. A walk ends in none.
TEST_F(RecordedOutcome, TheDebriefAfterABattleKeepsItsLinesWhileItIsReadAndAWalkEndsInNone) {
  constexpr int reading_frames = 720;
  // The battle ends with the debrief standing: it is read on.
  ASSERT_TRUE(replay("meeting_battle.txt"));
  ASSERT_EQ(g_window_manager.top_id(), window_id::debrief);
  for (int i = 0; i < reading_frames; ++i) frame();
  ASSERT_EQ(g_window_manager.top_id(), window_id::debrief);
  const debrief_reading battle = read_the_debrief();
  ASSERT_FALSE(battle.lines.empty()) << "the battle's debrief is an empty parchment";
  bool told = false;
  for (const std::string& l : battle.lines) told |= l.rfind("The enemy has nobody left standing", 0) == 0;
  EXPECT_TRUE(told) << "the battle's end is not told";
  EXPECT_TRUE(battle.inside);
  EXPECT_GE(battle.weakest_alpha, 0xF0u);
  // Done closes it; the log then fades as it did.
  auto* debrief = dynamic_cast<debrief_window*>(g_window_manager.top());
  ASSERT_NE(debrief, nullptr);
  ASSERT_NE(debrief->done_button, nullptr);
  debrief->done_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  frame();
  EXPECT_NE(g_window_manager.top_id(), window_id::debrief);
  EXPECT_FALSE(g_ui_manager.message_log_held);

  // The walk through the village: Tab leaves the lane for the village's
  // menu at once; a walk among neutral folk has no battle to report, and no
  // debrief stands between.
  bool walked = false, debriefed = false;
  ASSERT_TRUE(replay("village_walk.txt", [&] {
    walked = walked || g_window_manager.top_id() == window_id::mission_screen;
    debriefed = debriefed || g_window_manager.top_id() == window_id::debrief;
  }));
  EXPECT_TRUE(walked);
  EXPECT_FALSE(debriefed) << "a walk ended in a debrief";
}

// The player's horse in the first menu's battle, spurred on and held back:
// the brake held after the halt keeps it standing (a horse stopped by the
// brake is not backed by it), the brake from the halt backs it (-0.9 m/s,
// then slower to -1.0), and the throttle out of backing stops it and keeps
// it standing while held.
TEST_F(RecordedOutcome, AHorseHeldBackStandsAndBacksOnlyFromAHalt) {
  std::vector<std::pair<std::int64_t, float>> speeds;  // recording frame, horse speed
  ASSERT_TRUE(replay_riding("battle_horse_braking.txt", [&](std::int64_t at, const agent&, const agent& horse) {
    speeds.emplace_back(at, horse.forward_speed);
  }));
  const auto between = [&](std::int64_t from, std::int64_t to) {
    std::vector<float> out;
    for (const auto& [at, speed] : speeds)
      if (at >= from && at < to) out.push_back(speed);
    return out;
  };
  // Spurred on, then held back to a halt well before S is let go.
  const std::vector<float> spurred = between(450, 500);
  ASSERT_FALSE(spurred.empty());
  EXPECT_GT(*std::max_element(spurred.begin(), spurred.end()), 3.0f);
  const std::vector<float> held = between(500, 862);
  const auto halt = std::find(held.begin(), held.end(), 0.0f);
  ASSERT_NE(halt, held.end());
  EXPECT_LT(halt - held.begin(), 300);
  for (auto it = halt; it != held.end(); ++it) EXPECT_EQ(*it, 0.0f) << "frame " << 500 + (it - held.begin());
  // S from the halt backs it.
  const std::vector<float> backing = between(885, 942);
  ASSERT_FALSE(backing.empty());
  EXPECT_LE(*std::min_element(backing.begin(), backing.end()), -0.9f);
  EXPECT_GE(*std::min_element(backing.begin(), backing.end()), -1.0f);
  // W out of the backing: stopped within a few frames and standing on.
  for (const float speed : between(960, 1001)) EXPECT_EQ(speed, 0.0f);
}

// The player's horse in the first menu's battle, spurred on and made to rear
// (left Ctrl and J) at speed: the rear (412) outranks everything the horse
// does on its lower channel, so it stands still for as long as the rear
// plays, its rider plays his rearing seat (73), and the throttle still held
// takes it on once the rear is over. The frame the rear is asked for still
// moves at the pace it set before the rear took the channel.
TEST_F(RecordedOutcome, ASpurredHorseMadeToRearStopsDeadAndGoesOnAfter) {
  struct seen {
    std::int64_t at;
    int horse_action;
    std::uint32_t horse_priority;
    float speed;
    int rider_action;
  };
  std::vector<seen> frames;
  ASSERT_TRUE(replay_riding("battle_horse_rearing.txt", [&](std::int64_t at, const agent& player, const agent& horse) {
    frames.push_back(seen{at, horse.channels[0].action, horse.channels[0].priority(), horse.forward_speed,
                          player.channels[0].action});
  }));
  float before = 0.0f;
  int rearing = 0;
  int rider_rearing = 0;
  float after = 0.0f;
  std::int64_t rear_ended = -1;
  for (const seen& f : frames) {
    if (f.at >= 300 && f.at < 350) before = std::max(before, f.speed);
    if (f.horse_action == 412 && f.horse_priority >= 64) {
      if (rearing++ > 0) {
        EXPECT_EQ(f.speed, 0.0f) << "frame " << f.at;
      }
      if (f.rider_action == 73) ++rider_rearing;
      rear_ended = f.at + 1;
    } else if (rearing > 0 && f.at < 500) {
      after = std::max(after, f.speed);
    }
  }
  EXPECT_GT(before, 3.0f) << "the horse was not at speed when it reared";
  EXPECT_GT(rearing, 10) << "the horse never reared";
  EXPECT_GT(rider_rearing, 0) << "the rider never took his rearing seat";
  EXPECT_LT(rear_ended, 500) << "the rear outlasted the throttle";
  EXPECT_GT(after, 1.0f) << "the horse did not go on after the rear";
}

// The braking recording's spurring (W for six seconds) played by day and
// again with the game's clock at ten at night. Out of the water a horse's
// speed is capped at (its speed + 1) x 0.19 x (1 + 0.02 x its rider's
// riding), times 0.9 in the dark on firm ground as on heavy, and lower still
// uphill: the spurred horse never passes the dark's cap, and where the ground
// rises it is held back below its day's pace.
TEST_F(RecordedOutcome, AHorseSpurredInTheDarkIsHeldBelowItsDayPace) {
  float fastest[2] = {0.0f, 0.0f};
  float hour[2] = {0.0f, 0.0f};
  float cap = 0.0f;
  for (int night = 0; night < 2; ++night) {
    ASSERT_TRUE(replay_riding(
        "battle_horse_braking.txt",
        [&](std::int64_t at, const agent& player, const agent& horse) {
          if (at < 200 || at >= 500) return;
          fastest[night] = std::max(fastest[night], horse.forward_speed);
          if (at != 300) return;
          hour[night] = get_hour_of_day();
          const item& saddle = horse.equipment[equipment_slot::horse];
          const item ridden = saddle.kind >= 0 ? saddle : horse.own_horse_item();
          const int riding = g_game->find_troop(player.troop)->get_skill_level(24);
          cap = static_cast<float>(ridden.get_horse_speed() + 1) * 0.19f * (1.0f + 0.02f * riding);
        },
        [&] {
          if (night != 0) {
            const std::int64_t day = 2400000;
            const std::int64_t now = clock_ticks(clock_campaign);
            set_clock_ticks(clock_campaign, now - now % day + 2200000);
          }
        }));
  }
  ASSERT_TRUE(hour[0] >= 4.0f && hour[0] < 20.0f) << hour[0];
  ASSERT_FALSE(hour[1] >= 4.0f && hour[1] < 20.0f) << hour[1];
  EXPECT_GT(fastest[0], 3.0f);
  EXPECT_LE(fastest[1], 0.9f * cap + 1e-3f) << cap;
  EXPECT_LT(fastest[1], fastest[0] - 0.1f) << "the dark did not slow the horse";
}

// A rider at the field's edge looking out over it is offered to leave as a
// man on foot is: the box asking whether to leave comes up over the battle
// while he is still in the saddle, and "Yes" ends the battle.
TEST_F(RecordedOutcome, ARiderAtTheFieldsEdgeLeavesWithoutGettingOff) {
  bool asked = false;
  bool asked_mounted = false;
  bool ended = false;
  ASSERT_TRUE(replay("battle_leave_mounted.txt", [&] {
    if (g_window_manager.top_id() == window_id::debrief) ended = true;
    if (g_window_manager.top_id() != window_id::message_box || !current_mission || asked) return;
    asked = true;
    const mission& m = *current_mission;
    const agent* player = m.get_live_agent(m.player_agent);
    asked_mounted = player != nullptr && player->mount >= 0;
  }));
  // The battle's result follows once the box has closed.
  for (int i = 0; i < 600 && !ended; ++i) {
    frame();
    ended = g_window_manager.top_id() == window_id::debrief;
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(asked_mounted);
  EXPECT_TRUE(ended);
}

}  // namespace
