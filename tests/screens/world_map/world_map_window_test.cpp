// The world map window in the running game: the dispatcher's way back to the
// map leads to it, it shows its bar, the map's scene and the parties' icons, and a click on
// the map sends the player's party there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>
#include <memory>

#include "campaign/movement/party_ai.h"
#include "campaign/game/campaign_game.h"
#include "campaign/map/map_lighting.h"
#include "campaign/movement/campaign_world_map.h"
#include "campaign/party/party.h"
#include "campaign/save/save_slots.h"
#include "campaign/time/map_time.h"
#include "module/base/module_paths.h"
#include "module/base/module_settings.h"
#include "engine/app/input_state.h"
#include "engine/core/stream.h"
#include "engine/core/timer.h"
#include "engine/settings/key_bindings.h"
#include "module/loading/game.h"
#include "module/records/map_icon.h"
#include "module/records/particle_system.h"
#include "module/media/tableau_material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "script/program/operand.h"
#include "script/state/script_state.h"
#include "module/records/world_records.h"
#include "script/interpreter/executor.h"
#include "script/program/operation.h"
#include "module/text/translation_table.h"
#include "mission/records/mission.h"
#include "platform/gpu/null_device.h"
#include "platform/window/window.h"
#include "render/entity/render_view.h"
#include "render/scene/scene_world.h"
#include "render/shadow/render_pass_state.h"
#include "render/view/scene_view.h"
#include "engine/audio/sound_manager.h"
#include "engine/settings/ruv_config.h"
#include "platform/audio/audio.h"
#include "campaign/party/campaign_scalars.h"
#include "script/ops/encounter.h"
#include "script/host/script_host.h"
#include "shell/game_application.h"
#include "shell/state/state_dispatcher.h"
#include "shell/support/map_view_point.h"
#include "shell/support/shell_test_support.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/game_menu_window.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget.h"
#include "screens/notes/note_window.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"
#include "support/audio_calls.h"
#include "support/camera_ray.h"
#include "screens/support/world_map_window_access.h"

using namespace hm;

namespace {


using WorldMapWindow = test::started_game;

// The first party on the road (not a place, not hidden, not attached, in no
// battle) other than the player's; null when there is none.
party* first_party_on_the_road(campaign_state& st) {
  party_pool& pool = st.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    party* p = pool.find_active(id);
    if (p && id != st.player_party && !(p->flags & (party_flag_fixed_place | party_flag_hidden)) &&
        p->attached_to < 0 && p->map_event < 0)
      return p;
  }
  return nullptr;
}

TEST_F(WorldMapWindow, StartingTheGameShowsTheMapWithItsBarAndParties) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->host != nullptr, true);
  EXPECT_EQ(g_window_manager.stack, std::deque<std::int32_t>{window_id::world_map});
  // Without edit mode the camp button comes first; every other button stands.
  EXPECT_EQ(w->terrain_button, nullptr);
  for (widget* b : {w->camp_button, w->reports_button, w->quests_button, w->inventory_button, w->character_button,
                    w->party_button})
    ASSERT_NE(b, nullptr);
  EXPECT_NEAR(w->camp_button->local_position.x, 0.1f, 1e-6f);
  EXPECT_NEAR(w->party_button->local_position.x, 0.68f, 1e-6f);
  ASSERT_NE(w->map_view, nullptr);
  EXPECT_NEAR(w->map_view->local_position.y, 0.04f, 1e-6f);
  EXPECT_NEAR(w->map_view->size.y, 0.71f, 1e-6f);
  // The paused notice tells whether the last frame passed no campaign time.
  ASSERT_NE(app->campaign(), nullptr);
  EXPECT_EQ(w->paused_notice->is_hidden(), app->campaign()->time.time_step != 0.0f);

  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->scene.scene, nullptr);
  const party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  // The camera looks at the player's party from above.
  EXPECT_NEAR(w->camera.target.x, player->position.x, 0.5f);
  EXPECT_NEAR(w->camera.target.y, player->position.y, 0.5f);
  EXPECT_GT(w->camera.view.frame.origin.z, player->position.z);

  // A party button opens the party window, which comes back to the map.
  w->party_button->pending_events |= ui_event::clicked;
  w->frame(0.0f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::party);
  EXPECT_EQ(g_window_manager.top()->return_window, window_id::world_map);
  g_window_manager.set_window(window_id::world_map);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

TEST_F(WorldMapWindow, AClickOnTheGroundSendsThePlayersPartyThere) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  const world_map& map = c->map.map;
  // A point of the player's own land a few units away, clear of every
  // party's icon.
  auto clear_of_parties = [&](float x, float y) {
    party_pool& pool = c->state.parties;
    for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
      if (const party* p = pool.find_active(id); p && std::hypot(p->position.x - x, p->position.y - y) < 3.0f)
        return false;
    return true;
  };
  float gx = 0.0f;
  float gy = 0.0f;
  bool found = false;
  for (float d = 8.0f; d >= 3.0f && !found; d -= 0.5f) {
    for (const auto& [dx, dy] : {std::pair{d, 0.0f}, {-d, 0.0f}, {0.0f, d}, {0.0f, -d}}) {
      const int f = map.find_face_at(player->position.x + dx, player->position.y + dy);
      if (f >= 0 && map.faces_are_linked(f, player->map_face) &&
          clear_of_parties(player->position.x + dx, player->position.y + dy)) {
        gx = player->position.x + dx;
        gy = player->position.y + dy;
        found = true;
        break;
      }
    }
  }
  ASSERT_TRUE(found);
  const int face = map.find_face_at(gx, gy);
  const vec3 ground(gx, gy, map.height_at(face, gx, gy));
  // The mouse over that point of the view.
  float sx = 0.0f;
  float sy = 0.0f;
  ASSERT_TRUE(w->map_view->view_camera.world_to_screen(ground, sx, sy));
  g_ui_manager.mouse_position = {w->map_view->absolute_position.x + sx * w->map_view->size.x,
                                 w->map_view->absolute_position.y + (1.0f - sy) * w->map_view->size.y};
  vec3 picked;
  int picked_face = -1;
  const std::int32_t hovered = w->entity_under_mouse(&picked, &picked_face).party;
  ASSERT_EQ(hovered, -1);
  EXPECT_NEAR(picked.x, gx, 0.05f);
  EXPECT_NEAR(picked.y, gy, 0.05f);

  const vec3 start = player->position;
  w->map_view->pending_events |= ui_event::release;
  w->frame(0.0f);
  EXPECT_EQ(player->current_behaviour, behaviour::go_to_point);
  EXPECT_NEAR(player->current_position_target[0], gx, 0.05f);
  EXPECT_NEAR(player->current_position_target[1], gy, 0.05f);
  // Frames of the map move it there.
  for (int i = 0; i < 200; ++i) w->frame(0.05f);
  const float before = std::hypot(start.x - gx, start.y - gy);
  const float after = std::hypot(player->position.x - gx, player->position.y - gy);
  EXPECT_LT(after, before * 0.5f);
}

}  // namespace

namespace {

TEST_F(WorldMapWindow, OnlyTheContextMenusRowsActAndTheAttackRowSendsTheParty) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  std::int32_t other = -1;
  party_pool& pool = c->state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id() && other < 0; id = pool.next_active_party(id))
    if (id != c->state.player_party) other = id;
  ASSERT_GE(other, 0);
  game_script_words& words = c->campaign_host.game_words();

  // The sample's script gives the player's own party no row: nothing opens.
  EXPECT_FALSE(w->open_party_context_menu(c->state.player_party));
  EXPECT_FALSE(w->context_menu_open);

  // Three rows as module code would leave them, the attack row at the bottom.
  auto open_three = [&] {
    words.context_menu_count = 3;
    words.context_menu[0] = {ruv_string("Talk"), 5};
    words.context_menu[1] = {ruv_string("Leave"), 6};
    words.context_menu[2] = {ruv_string("Attack"), -7};
    w->context_menu_open = true;
    w->context_party = other;
    w->show_party_context_menu(other);
    // Four lines of text 0.015 high, measured by the glyphs drawn.
    ASSERT_GT(w->menu_size.y, 0.045f);
    ASSERT_LT(w->menu_size.y, 0.065f);
    // The rows hang below the overlay's place, where its lines are drawn (the
    // first line's glyphs start 0.005 under it; a float's rounding beside).
    ASSERT_NEAR(w->menu_corner.y + w->menu_size.y, g_ui_manager.overlay_position.y, 0.00501f);
  };
  const std::int32_t behaviour_before = player->current_behaviour;
  // A release over the header line closes the menu and orders nothing.
  open_three();
  w->serve_context_menu({w->menu_corner.x + 0.01f, w->menu_corner.y + 0.05f}, true);
  EXPECT_FALSE(w->context_menu_open);
  EXPECT_EQ(w->highlighted_item, -1);
  EXPECT_EQ(player->current_behaviour, behaviour_before);
  // The mouse far from the menu closes it without a click.
  open_three();
  w->serve_context_menu({w->menu_corner.x + 0.01f, w->menu_corner.y - 0.3f}, false);
  EXPECT_FALSE(w->context_menu_open);
  // Over the menu without a click only highlights: 0.02 up is the second row.
  open_three();
  w->serve_context_menu({w->menu_corner.x + 0.01f, w->menu_corner.y + 0.02f}, false);
  EXPECT_TRUE(w->context_menu_open);
  EXPECT_EQ(w->highlighted_item, 1);
  // A release on the bottom row takes the last item: the attack.
  w->serve_context_menu({w->menu_corner.x + 0.01f, w->menu_corner.y + 0.01f}, true);
  EXPECT_FALSE(w->context_menu_open);
  EXPECT_EQ(player->current_behaviour, behaviour::attack);
  EXPECT_EQ(player->current_target, other);
  EXPECT_TRUE(w->camera_follow);
  words.context_menu_count = 0;
}

}  // namespace

namespace {

using test::key_press;
using test::view_point;

// The end of a new character's making, as the face generator's Done ends it,
// opens the module's menu for the game's start, which puts the party on the
// map beside Eastford without a menu to read; from there a click on the town
// or on the village Millbrook up the road rides onto it and opens its own
// menu. Millbrook stands on a corner of the map's faces, which the party's
// path reaches along an edge.
TEST_F(WorldMapWindow, FromTheStartAClickOnATownOrAVillageRidesOntoItAndOpensItsMenu) {
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  struct place {
    const char* party;
    int menu;  // the sample's town menu is 12, its village menu 10
    const char* leave;
  };
  for (const place& target : {place{"p_town_eastford", 12, "Leave the town."},
                              place{"p_village_millbrook", 10, "Leave the village."}}) {
    SCOPED_TRACE(target.party);
    ASSERT_NO_FATAL_FAILURE(end_character_making());
    // The start's menu leaves at once: nothing of it is drawn.
    const auto* menu = dynamic_cast<const game_menu_window*>(g_window_manager.top());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->option_count, 0);
    ASSERT_TRUE(frames_until(window_id::world_map, 5));
    auto* w = dynamic_cast<world_map_window*>(g_window_manager.top());
    ASSERT_NE(w, nullptr);
    const party* player = st.find_party(st.player_party);
    const party* eastford = st.find_party(party_named(st, "p_town_eastford"));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(eastford, nullptr);
    EXPECT_LT(std::hypot(player->position.x - eastford->position.x, player->position.y - eastford->position.y), 3.0f);
    frame();
    ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
    ASSERT_NE(w->map_view, nullptr);

    // The place's icon on the screen, under the mouse, clicked.
    const std::int32_t id = party_named(st, target.party);
    const party* there = st.find_party(id);
    ASSERT_NE(there, nullptr);
    ASSERT_TRUE(view_point(*w, there->position + vec3(0.0f, 0.0f, 0.5f), g_ui_manager.mouse_position));
    ASSERT_EQ(w->entity_under_mouse(nullptr, nullptr).party, id);
    w->map_view->pending_events |= ui_event::release;
    w->frame(0.0f);
    ASSERT_TRUE(frames_until(window_id::game_menu, 3000));
    menu = dynamic_cast<const game_menu_window*>(g_window_manager.top());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->shown_menu_number(), target.menu);
    EXPECT_EQ(c->campaign_host.game_words().encountered_party, id);
    EXPECT_GT(menu->option_count, 0);
    EXPECT_LT(std::hypot(player->position.x - there->position.x, player->position.y - there->position.y), 0.5f);
    // Left, the place stays behind: the map stays up without meeting it again.
    ASSERT_NO_FATAL_FAILURE(take_option(target.leave));
    ASSERT_TRUE(frames_until(window_id::world_map, 10));
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  }
}


TEST_F(WorldMapWindow, TheBarShowsThePartOfTheDayAndTheModulesDate) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  w->frame(0.0f);
  const double hours = campaign_hours(*g_game);
  const float h = static_cast<float>(std::fmod(hours, 24.0));
  EXPECT_EQ(std::string(w->time_line->text.view()),
            std::string(g_translation_table.get_string_by_id(time_of_day_key(h)).view()));
  // The sample's date script counts days from 1.
  EXPECT_EQ(std::string(w->date_line->text.view()), "Day " + std::to_string(static_cast<int>(hours) / 24 + 1));
}

TEST_F(WorldMapWindow, WhileRestingOnlyTheReportsAndEscapeAct) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  c->state.rest_time = 3.0f;
  c->state.rest_flag = 1;
  {
    // The inventory key and the quests and camp buttons do nothing.
    key_press inventory(g_key_bindings.keys[16][0]);
    w->quests_button->pending_events |= ui_event::clicked;
    w->camp_button->pending_events |= ui_event::clicked;
    w->frame(0.0f);
  }
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
  EXPECT_FALSE(w->wait_notice->is_hidden());
  for (int slot = 0; slot < c->state.events.slot_count(); ++slot) {
    const map_event* e = c->state.events.get(slot);
    EXPECT_FALSE(e && e->state == 1 && e->side_parties[0] == c->state.player_party);
  }
  // The reports are the module's menu 4.
  w->reports_button->pending_events |= ui_event::clicked;
  w->frame(0.0f);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
  EXPECT_EQ(g_window_manager.top()->return_window, window_id::world_map);
  EXPECT_EQ(c->campaign_host.game_words().current_menu, 4);
  g_window_manager.set_window(window_id::world_map);
  // Escape opens the in-game menu, resting or not.
  {
    key_press escape(1);
    w->frame(0.0f);
  }
  EXPECT_EQ(g_window_manager.top_id(), window_id::in_game_menu);
  EXPECT_EQ(g_window_manager.top()->return_window, window_id::world_map);
  c->state.rest_time = 0.0f;
  c->state.rest_flag = 0;
  g_window_manager.set_window(window_id::world_map);
}

TEST_F(WorldMapWindow, TheCampButtonMakesABattleOfThePlayersPartyWithItself) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  w->camp_button->pending_events |= ui_event::clicked;
  w->frame(0.0f);
  const map_event* e = c->state.events.get(player->map_event);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, map_event_battle);
  EXPECT_EQ(e->side_parties[0], player->id);
  EXPECT_EQ(e->side_parties[1], player->id);
  EXPECT_NEAR(e->position[0], player->position.x, 1e-5f);
  // Nothing of it stays for the other tests.
  c->state.events.release(player->map_event);
  player->map_event = -1;
  player->current_behaviour = behaviour::hold;
}

// A party's notes opened from the map show "show on map" clear of the tabs
// below it; it brings the map back following that party, until the player
// moves the camera or the party.
TEST_F(WorldMapWindow, ThePartysNotesShowItOnTheMap) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  std::int32_t other = -1;
  party_pool& pool = c->state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id() && other < 0; id = pool.next_active_party(id))
    if (id != c->state.player_party) other = id;
  ASSERT_GE(other, 0);
  ASSERT_EQ(w->followed_party, c->state.player_party);
  game_script_words& words = c->campaign_host.game_words();
  words.notes_kind = 3;
  words.notes_id = other;
  auto* notes = dynamic_cast<note_window*>(g_window_manager.window(window_id::note));
  ASSERT_NE(notes, nullptr);
  notes->return_window = window_id::world_map;
  g_window_manager.set_window(window_id::note);
  ASSERT_EQ(notes->current.kind, 3);
  const std::int32_t shown = notes->current.id;
  ASSERT_GE(shown, 0);
  widget* button = notes->map_button;
  ASSERT_NE(button, nullptr);
  ASSERT_FALSE(button->is_hidden());
  // No tab lies under any part of the button.
  const float b_lo = button->absolute_position.y, b_hi = b_lo + button->size.y;
  for (widget* tab : notes->tabs) {
    if (!tab) continue;
    const float t_lo = tab->absolute_position.y, t_hi = t_lo + tab->size.y;
    EXPECT_TRUE(b_lo >= t_hi || t_lo >= b_hi) << "button " << b_lo << ".." << b_hi << ", tab " << t_lo << ".." << t_hi;
  }
  button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  ASSERT_EQ(g_window_manager.top(), w);
  EXPECT_TRUE(w->camera_follow);
  EXPECT_EQ(w->followed_party, shown);
  // Opened again another way, the map follows the player's party.
  g_window_manager.set_window(window_id::world_map);
  EXPECT_EQ(w->followed_party, c->state.player_party);
}

// A right click on another party opens the sample's menu over it: the party's
// name, then "Ride after them" and "Size them up", one 0.015 row each.
// Sizing a party up writes its strength to the message log; riding after it
// sends the player's party at it.
TEST_F(WorldMapWindow, ARightClickOnAPartyOpensTheSamplesMenuAndItsRowsAct) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  // The nearest party to the player's that roams the map (no town or
  // village) and that the mouse finds under it.
  party_pool& pool = c->state.parties;
  auto distance = [&](const party* p) {
    return std::hypot(p->position.x - player->position.x, p->position.y - player->position.y);
  };
  std::vector<const party*> roaming;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
    if (const party* p = pool.find_active(id);
        p && id != c->state.player_party && !(p->flags & (party_flag_hidden | party_flag_fixed_place)))
      roaming.push_back(p);
  std::sort(roaming.begin(), roaming.end(), [&](const party* a, const party* b) { return distance(a) < distance(b); });
  const party* other = nullptr;
  ui_vec2 at;
  w->camera_follow = false;
  std::vector<std::pair<party*, float>> seen_before;
  for (const party* p : roaming) {
    // Seen by the player's party, as the sight step leaves a party in range.
    party* seen = c->state.find_party(p->id);
    seen_before.emplace_back(seen, seen->visibility);
    seen->visibility = 1.0f;
    w->camera.target = p->position + vec3(0.0f, 0.0f, 1.0f);
    w->frame(0.0f);
    if (!view_point(*w, p->position + vec3(0.0f, 0.0f, 0.3f), at)) continue;
    g_ui_manager.mouse_position = at;
    if (w->entity_under_mouse(nullptr, nullptr).party == p->id) {
      other = p;
      break;
    }
  }
  ASSERT_NE(other, nullptr);

  auto open_menu = [&] {
    w->map_view->pending_events |= ui_event::right_release;
    w->frame(0.0f);
    ASSERT_TRUE(w->context_menu_open);
    EXPECT_EQ(w->context_party, other->id);
    // What is drawn: the name line over the two rows, the menu as wide as
    // its text and three lines of 0.015 high, as far as the glyphs reach.
    ASSERT_EQ(g_ui_manager.overlay_count, 3);
    EXPECT_EQ(std::string(g_ui_manager.overlay_texts[1].view()), "Ride after them");
    EXPECT_EQ(std::string(g_ui_manager.overlay_texts[2].view()), "Size them up");
    EXPECT_GT(w->menu_size.x, 0.05f);
    EXPECT_LT(w->menu_size.x, 0.2f);
    EXPECT_NEAR(w->menu_size.y, 0.045f, 0.003f);
  };
  // The rows are laid out from the bottom: the lowest is the last item.
  const ui_vec2 bottom_row = {0.01f, 0.0075f};
  const ui_vec2 middle_row = {0.01f, 0.0225f};
  auto release_on = [&](ui_vec2 row) {
    g_ui_manager.mouse_position = {w->menu_corner.x + row.x, w->menu_corner.y + row.y};
    w->map_view->pending_events |= ui_event::release;
    w->frame(0.0f);
    EXPECT_FALSE(w->context_menu_open);
  };

  open_menu();
  const std::string header(g_ui_manager.overlay_texts[0].view());
  EXPECT_FALSE(header.empty());
  g_ui_manager.messages.log_history.clear();
  const std::int32_t behaviour_before = player->current_behaviour;
  const std::int32_t target_before = player->current_target;
  release_on(bottom_row);
  ASSERT_FALSE(g_ui_manager.messages.log_history.empty());
  EXPECT_EQ(std::string(g_ui_manager.messages.log_history.back().view()),
            header + ": " + std::to_string(other->count_members()) + " men ride under that banner.");
  EXPECT_EQ(player->current_behaviour, behaviour_before);

  g_ui_manager.mouse_position = at;
  open_menu();
  release_on(middle_row);
  EXPECT_EQ(player->current_behaviour, behaviour::attack);
  EXPECT_EQ(player->current_target, other->id);
  EXPECT_TRUE(w->camera_follow);
  EXPECT_EQ(w->followed_party, c->state.player_party);

  // A right drag over the party turns the camera: its release, which the
  // interface hears a frame after the button, opens no menu. A right click
  // without a drag, pressed after it, opens the menu again.
  constexpr int right = 225;
  auto right_button = [&](bool down, bool was_down, float dx) {
    g_input_state.keys[right] = down ? 1 : 0;
    g_input_state.previous_keys[right] = was_down ? 1 : 0;
    g_input_state.mouse_dx = dx;
    w->frame(0.0f);
  };
  auto right_click_heard = [&] {
    g_input_state.keys[right] = g_input_state.previous_keys[right] = 0;
    g_input_state.mouse_dx = 0.0f;
    w->map_view->pending_events |= ui_event::right_release;
    w->frame(0.0f);
  };
  g_ui_manager.mouse_position = at;
  right_button(true, false, 0.0f);
  right_button(true, true, 15.0f);
  right_button(false, true, 0.0f);
  right_click_heard();
  EXPECT_FALSE(w->context_menu_open);
  right_button(true, false, 0.0f);
  right_button(false, true, 0.0f);
  right_click_heard();
  EXPECT_TRUE(w->context_menu_open);
  // Far off the menu, it closes.
  g_ui_manager.mouse_position = {0.01f, 0.01f};
  w->frame(0.0f);
  EXPECT_FALSE(w->context_menu_open);

  // The suite's later tests start with the party as it was.
  for (auto& [p, v] : seen_before) p->visibility = v;
  player->current_behaviour = behaviour_before;
  player->current_target = target_before;
}


TEST_F(WorldMapWindow, PartiesCarryLabelsAndATooltipUnderTheMouse) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  const party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  // The nearest town to the player's party.
  const party* town = nullptr;
  party_pool& pool = c->state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party* p = pool.find_active(id);
    if (!p || !(p->flags & party_flag_fixed_place) || (p->flags & (party_flag_hidden | party_flag_no_troop_count)))
      continue;
    if (!town || std::hypot(p->position.x - player->position.x, p->position.y - player->position.y) <
                     std::hypot(town->position.x - player->position.x, town->position.y - player->position.y))
      town = p;
  }
  ASSERT_NE(town, nullptr);
  // Nobody stands before the town as the camera sees it: a party that the
  // earlier play left close by (the patrol on its rounds) is sent behind it.
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    party* p = pool.find_active(id);
    if (!p || p == town || id == c->state.player_party || (p->flags & party_flag_fixed_place) || p->attached_to >= 0)
      continue;
    if (std::hypot(p->position.x - town->position.x, p->position.y - town->position.y) < 3.0f) {
      ASSERT_TRUE(c->state.place_on_map(*p, town->position.x, town->position.y + 4.0f));
    }
  }
  // The camera over the town.
  w->camera_follow = false;
  w->camera.target = town->position + vec3(0.0f, 0.0f, 1.0f);
  w->frame(0.0f);

  ASSERT_TRUE(w->labels.count(town->id));
  const widget* label = w->labels[town->id];
  EXPECT_FALSE(label->is_hidden());
  const std::string name = town->custom_name ? std::string(town->name.view())
                           : g_translation_table.find_translation(town->identifier.view())
                               ? std::string(g_translation_table.find_translation(town->identifier.view())->view())
                               : std::string(town->name.view());
  EXPECT_EQ(std::string(label->text.view()), name);
  // The label stands over the town, centred on it.
  ui_vec2 at;
  ASSERT_TRUE(view_point(*w, town->position, at));
  const ui_vec2 middle = {label->absolute_position.x + label->size.x * 0.5f, label->absolute_position.y};
  EXPECT_NEAR(middle.x, at.x, 0.02f);
  EXPECT_GT(middle.y, at.y);
  // The player's own party shows its count in white.
  if (w->labels.count(player->id) && !w->labels[player->id]->is_hidden()) {
    EXPECT_EQ(w->labels[player->id]->colour, 0xFFFFFFFFu);
    EXPECT_EQ(std::string(w->labels[player->id]->text.view()), std::to_string(player->count_members()));
  }

  // The mouse over the town: its tooltip names it first.
  ASSERT_TRUE(view_point(*w, town->position + vec3(0.0f, 0.0f, 0.3f), g_ui_manager.mouse_position));
  ASSERT_EQ(w->entity_under_mouse(nullptr, nullptr).party, town->id);
  w->frame(0.0f);
  EXPECT_EQ(w->tooltip_kind, 1);
  EXPECT_EQ(w->tooltip_id, town->id);
  ASSERT_GT(g_ui_manager.overlay_count, 0);
  EXPECT_EQ(std::string(g_ui_manager.overlay_texts[0].view()).rfind(name, 0), 0u);
  // A town the player's party has not made out is known by its name alone;
  // made out, it tells its strength, its faction and its defenders.
  party* shown = c->state.find_party(town->id);
  const std::int32_t detected_before = shown->label_colour_mode;
  for (const std::int32_t detected : {0, 1}) {
    SCOPED_TRACE(detected);
    shown->label_colour_mode = detected;
    w->tooltip_timer = 2.0f;
    w->frame(0.0f);
    if (detected == 0) {
      ASSERT_EQ(g_ui_manager.overlay_count, 1);
      EXPECT_EQ(std::string(g_ui_manager.overlay_texts[0].view()), name);
    } else {
      EXPECT_GE(g_ui_manager.overlay_count, 3);
    }
  }
  shown->label_colour_mode = detected_before;
  w->camera_follow = true;
}

// A party looked up by its id (kind 4) empties the tooltip and stands the
// overlay at the party, where its lines would go; an id that names no party
// leaves the overlay empty. The town is looked at from above, so it stands
// well inside the view.
TEST_F(WorldMapWindow, APartyLookedUpByIdPlacesAnEmptyTooltipAtIt) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  const party* town = nullptr;
  party_pool& pool = c->state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id() && !town; id = pool.next_active_party(id)) {
    const party* p = pool.find_active(id);
    if (p && (p->flags & party_flag_fixed_place) && !(p->flags & party_flag_hidden)) town = p;
  }
  ASSERT_NE(town, nullptr);
  w->camera_follow = false;
  w->camera.target = town->position + vec3(0.0f, 0.0f, 1.0f);
  w->frame(0.0f);
  ui_vec2 at;
  ASSERT_TRUE(view_point(*w, town->position, at));
  // The town's own tooltip first, with its lines, at the view's middle.
  w->make_map_tooltip(1, town->id);
  ASSERT_GT(g_ui_manager.overlay_count, 0);
  g_ui_manager.set_overlay_position({0.5f, 0.1f});

  w->make_map_tooltip(4, town->id);
  EXPECT_EQ(w->tooltip_kind, 4);
  EXPECT_EQ(w->tooltip_id, town->id);
  EXPECT_EQ(g_ui_manager.overlay_count, 0);
  EXPECT_NEAR(g_ui_manager.overlay_position.x, at.x, 1e-4f);
  EXPECT_NEAR(g_ui_manager.overlay_position.y, at.y, 1e-4f);

  w->make_map_tooltip(1, town->id);
  w->make_map_tooltip(4, pool.next_id() + 5);
  EXPECT_EQ(g_ui_manager.overlay_count, 0);
  w->camera_follow = true;
}

TEST_F(WorldMapWindow, TheCameraPlaceGoesThroughTheWindowsStateHooks) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  const map_camera kept = w->camera;
  w->camera.target = vec3(1.0f, 2.0f, 3.0f);
  w->camera.follow_velocity = vec3(4.0f, 5.0f, 6.0f);
  w->camera.heading = 0.7f;
  w->camera.pitch = 0.9f;
  w->camera.distance = 42.0f;
  const std::string path = (home->path() / "camera.bin").string();
  {
    binary_writer out;
    ASSERT_EQ(out.open(path), 0);
    w->write_state(out);
    // flush reports a failure with true.
    ASSERT_FALSE(out.flush());
  }
  EXPECT_EQ(std::filesystem::file_size(path), 9u * 4u);
  w->camera = kept;
  binary_reader in;
  ASSERT_TRUE(in.open(path));
  w->read_state(in);
  for (const auto& [got, want] : {std::pair{w->camera.target, vec3(1.0f, 2.0f, 3.0f)},
                                  std::pair{w->camera.follow_velocity, vec3(4.0f, 5.0f, 6.0f)}}) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
  }
  EXPECT_EQ(w->camera.heading, 0.7f);
  EXPECT_EQ(w->camera.pitch, 0.9f);
  EXPECT_EQ(w->camera.distance, 42.0f);
  w->camera = kept;
}

// The map opened again starts its camera over the player's party and keeps
// it there: a follow speed left from the last time the map was shown (a chase
// in another game) must not carry it off. That speed, spent, would move the
// camera 0.9 off the party, less than the 1.0 at which following pulls it
// back, so it would stay off for good.
TEST_F(WorldMapWindow, TheMapOpenedAgainKeepsItsCameraOverTheParty) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  const party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  ASSERT_NEAR(w->camera.distance * 0.05f, 1.0f, 1e-6f);
  w->camera.follow_velocity = vec3(1.5f, -1.0f, 0.0f);
  g_window_manager.set_window(window_id::world_map);
  ASSERT_EQ(g_window_manager.top(), w);
  for (int i = 0; i < 120; ++i) w->frame(1.0f / 60.0f);
  EXPECT_NEAR(w->camera.target.x, player->position.x, 0.05f);
  EXPECT_NEAR(w->camera.target.y, player->position.y, 0.05f);
}

// Entering the map silences what played before it (the null sound layer
// records the stop), draws the map's shadow passes once when they last drew
// another scene, and gives the map's scene its haze for the weather and the
// camera's distance and the place it is seen from.
TEST_F(WorldMapWindow, EnteringTheMapStopsTheSoundsAndReadiesItsShadowsHazeAndEye) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->scene.scene, nullptr);
  scene_world& scene = *c->scene.scene;
  const ruv_config saved_config = g_ruv_config;
  const campaign_scalars saved_scalars = c->scalars;
  const bool saved_shaders = g_scene_view.pixel_shaders;
  const map_camera kept_camera = w->camera;
  platform::audio_backend& saved_audio = platform::audio_output();
  g_ruv_config.disable_sound = 0;
  platform::null_audio audio;
  platform::set_audio_output(&audio);
  const int sample = audio.add_sample(22050, 22050);
  const int looping = audio.play_sample(sample, false);
  ASSERT_GE(looping, 0);
  g_sound_manager.looping_channels = {looping};
  g_scene_view.pixel_shaders = true;
  // The passes last drew another scene: a battle's, now gone.
  g_render_pass_state.scene = nullptr;
  scene.environment.shadow_map_ready = 0;
  c->scalars.cloud_amount = 1.0f;
  c->scalars.haze_amount = 0.5f;
  w->camera.distance = 20.0f;

  g_window_manager.set_window(window_id::world_map);
  ASSERT_EQ(g_window_manager.top(), w);
  bool stopped = false;
  for (const platform::audio_call& call : test::audio_calls_of(audio, platform::audio_call_kind::stop))
    stopped = stopped || call.handle == looping;
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(g_sound_manager.looping_channels.empty());
  EXPECT_EQ(g_render_pass_state.scene, &scene);
  EXPECT_EQ(scene.environment.shadow_map_ready, 1);
  // (1 + 1) x (0.5 + 0.4)^2 x 0.08 / (20 + 10), in the map's background colour.
  EXPECT_EQ(scene.environment.fog_enabled, 1);
  EXPECT_NEAR(scene.environment.fog_density, 0.00432f, 1e-7f);
  EXPECT_EQ(scene.environment.fog_colour, map_sky_colour(c->scene.lighting));
  const hm::frame& eye = w->camera.view.frame;
  EXPECT_EQ(scene.camera_position.x, eye.origin.x);
  EXPECT_EQ(scene.camera_position.y, eye.origin.y);
  EXPECT_EQ(scene.camera_position.z, eye.origin.z);
  EXPECT_EQ(scene.camera_direction.x, -eye.rot.u.x);
  EXPECT_EQ(scene.camera_direction.y, -eye.rot.u.y);
  EXPECT_EQ(scene.camera_direction.z, -eye.rot.u.z);
  // The camera looks down onto the map.
  EXPECT_LT(scene.camera_direction.z, 0.0f);
  // Zoomed out the haze thins, frame by frame.
  w->camera.distance = 90.0f;
  frame();
  EXPECT_NEAR(scene.environment.fog_density, 2.0f * 0.81f * 0.08f / 100.0f, 1e-7f);

  // Back on the map with the passes still on its scene: they are not drawn
  // again at the build.
  scene.environment.shadow_map_ready = 0;
  g_window_manager.set_window(window_id::world_map);
  EXPECT_EQ(scene.environment.shadow_map_ready, 0);

  platform::set_audio_output(&saved_audio);
  g_sound_manager.looping_channels.clear();
  g_scene_view.pixel_shaders = saved_shaders;
  g_ruv_config = saved_config;
  c->scalars = saved_scalars;
  w->camera = kept_camera;
  g_window_manager.set_window(window_id::world_map);
}

TEST_F(WorldMapWindow, CameraKeysPanZoomAndTurn) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  w->camera_follow = true;
  w->camera.heading = 0.0f;
  const vec3 before = w->camera.target;
  {
    // Forward moves the camera along its heading and stops the following.
    key_press forward(g_key_bindings.keys[0][0]);
    g_input_state.previous_keys[g_key_bindings.keys[0][0]] = 1;
    w->frame(0.1f);
  }
  EXPECT_FALSE(w->camera_follow);
  EXPECT_GT(w->camera.target.y, before.y);
  EXPECT_NEAR(w->camera.target.x, before.x, 1e-3f);
  // A wheel step up comes closer: the distance shrinks over the next frames
  // and the pitch follows it down.
  const float far = w->camera.distance;
  const float far_pitch = w->camera.pitch;
  {
    key_press wheel(238);
    w->frame(0.02f);
  }
  for (int i = 0; i < 10; ++i) w->frame(0.02f);
  EXPECT_LT(w->camera.distance, far);
  EXPECT_LT(w->camera.pitch, far_pitch);
  // Moving the mouse turns the camera while the right button is held; its
  // release ends the turn.
  g_input_state.keys[225] = 1;
  g_input_state.previous_keys[225] = 1;
  g_input_state.mouse_dx = 20.0f;
  const float heading = w->camera.heading;
  w->frame(0.02f);
  EXPECT_TRUE(w->mouse_turn);
  g_input_state.mouse_dx = 0.0f;
  w->frame(0.02f);
  EXPECT_NE(w->camera.heading, heading);
  g_input_state.keys[225] = 0;
  w->frame(0.02f);
  EXPECT_FALSE(w->mouse_turn);
  g_input_state.previous_keys[225] = 0;
  w->camera_follow = true;
}

// The camera's target is held within the module's map rectangle, which in
// the sample is the ground's own: panned east as far as the keys take it, the
// camera looks at the coast, not at empty water beyond the map, and a click
// there (on the sea) makes it follow the party again, back over it.
TEST_F(WorldMapWindow, ThePannedCameraStaysOverTheMapAndAClickOnTheSeaBringsItBack) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  const world_map& map = c->map.map;
  ASSERT_FALSE(map.vertices.empty());
  float lo_x = map.vertices[0].x, hi_x = lo_x, lo_y = map.vertices[0].y, hi_y = lo_y;
  for (const map_vertex& v : map.vertices) {
    lo_x = std::min(lo_x, v.x);
    hi_x = std::max(hi_x, v.x);
    lo_y = std::min(lo_y, v.y);
    hi_y = std::max(hi_y, v.y);
  }
  EXPECT_NEAR(g_map_bounds.min_x, lo_x, 0.01f);
  EXPECT_NEAR(g_map_bounds.max_x, hi_x, 0.01f);
  EXPECT_NEAR(g_map_bounds.min_y, lo_y, 0.01f);
  EXPECT_NEAR(g_map_bounds.max_y, hi_y, 0.01f);

  const party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  const map_camera kept_camera = w->camera;
  w->camera.heading = 0.0f;
  w->camera.heading_velocity = 0.0f;
  w->camera.zoom_velocity = 0.0f;
  w->camera.distance = 20.0f;
  {
    // Right held for twenty seconds of frames.
    const int right = g_key_bindings.keys[3][0];
    key_press held(right);
    for (int i = 0; i < 400; ++i) {
      g_input_state.previous_keys[right] = 1;
      w->frame(0.05f);
      ASSERT_LE(w->camera.target.x, hi_x + 1e-3f);
    }
  }
  EXPECT_FALSE(w->camera_follow);
  EXPECT_NEAR(w->camera.target.x, hi_x, 0.01f);

  // The mouse over the sea a unit inside the east edge, in the view.
  const float sea_x = hi_x - 1.0f;
  const float sea_y = w->camera.target.y;
  const int sea = map.find_face_at(sea_x, sea_y);
  ASSERT_GE(sea, 0);
  ASSERT_EQ(map.faces[static_cast<std::size_t>(sea)].terrain, 0) << "no sea at " << sea_x << ", " << sea_y;
  float sx = 0.0f;
  float sy = 0.0f;
  ASSERT_TRUE(w->map_view->view_camera.world_to_screen(vec3(sea_x, sea_y, map.height_at(sea, sea_x, sea_y)), sx, sy));
  g_ui_manager.mouse_position = {w->map_view->absolute_position.x + sx * w->map_view->size.x,
                                 w->map_view->absolute_position.y + (1.0f - sy) * w->map_view->size.y};
  vec3 ground;
  int face = -1;
  ASSERT_EQ(w->entity_under_mouse(&ground, &face).party, -1);
  ASSERT_GE(face, 0);
  EXPECT_EQ(map.faces[static_cast<std::size_t>(face)].terrain, 0) << "not the sea at " << ground.x << ", " << ground.y;
  const vec3 before = w->camera.target;
  w->map_view->pending_events |= ui_event::release;
  w->frame(0.0f);
  EXPECT_TRUE(w->camera_follow);
  EXPECT_EQ(w->followed_party, c->state.player_party);
  // The follow speed tops out at 20 units a second: the party, some 30 units
  // west, is under the camera again within ten seconds.
  for (int i = 0; i < 200; ++i) w->frame(0.05f);
  EXPECT_LT(std::hypot(w->camera.target.x - player->position.x, w->camera.target.y - player->position.y), 1.0f)
      << "from " << before.x << ", " << before.y;
  w->camera = kept_camera;
}

// The compass in the view's corner shows where north is: its north point is
// red and the rest is not, its other points light on one side and dark on the
// other, so that it reads as a compass rose at a glance.
TEST_F(WorldMapWindow, TheCompassMarksNorthInRed) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c->scene.compass_entity, nullptr);
  ASSERT_FALSE(c->scene.compass_entity->meshes.empty());
  const mesh& m = *c->scene.compass_entity->meshes[0];
  const auto& points = m.get_points();
  const auto& vertices = m.get_vertices();
  auto red = [](std::uint32_t argb) {
    const int r = static_cast<int>((argb >> 16) & 0xFFu), g = static_cast<int>((argb >> 8) & 0xFFu),
              b = static_cast<int>(argb & 0xFFu);
    return r > 2 * g && r > 2 * b && r >= 0x30;
  };
  auto brightness = [](std::uint32_t argb) { return ((argb >> 16) & 0xFFu) + ((argb >> 8) & 0xFFu) + (argb & 0xFFu); };
  int north_faces = 0;
  unsigned lightest = 0, darkest = 3 * 255;
  for (const mesh_face& f : m.get_faces()) {
    vec3 centre;
    for (int k : f.vertex) centre = centre + points[static_cast<std::size_t>(vertices[static_cast<std::size_t>(k)].point)].position;
    centre = centre * (1.0f / 3.0f);
    const std::uint32_t colour = vertices[static_cast<std::size_t>(f.vertex[0])].color;
    const bool north = centre.y > 0.0f && std::fabs(centre.x) < centre.y;
    EXPECT_EQ(red(colour), north) << std::hex << colour << " at " << centre.x << ", " << centre.y;
    if (north) {
      ++north_faces;
    } else {
      lightest = std::max(lightest, brightness(colour));
      darkest = std::min(darkest, brightness(colour));
    }
  }
  EXPECT_GT(north_faces, 0);
  EXPECT_GT(lightest, darkest + 150u);
}

// The compass stands in the view's lower left corner and keeps the world's
// directions, so as the view is turned its arms sweep round it: the longest,
// north, must stay inside the view whichever way it points, at any display
// shape. Beside the left edge there is 0.0175 + 0.0025 h of room at the
// compass's depth of 0.4 (the view is 0.2 h to either side there, the compass
// 0.1975 h - 0.0175 left of the middle); below it 0.015 + 0.01 v.
TEST_F(WorldMapWindow, TheCompassStaysInsideTheViewAsTheViewTurns) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c->scene.compass_entity, nullptr);
  ASSERT_FALSE(c->scene.compass_entity->meshes.empty());
  const std::uint32_t kept_width = g_ui_manager.screen_width;
  const std::uint32_t kept_height = g_ui_manager.screen_height;
  const map_camera kept_camera = w->camera;
  w->camera.heading_velocity = 0.0f;
  w->camera.zoom_velocity = 0.0f;
  const mesh& rose = *c->scene.compass_entity->meshes[0];
  ASSERT_FALSE(rose.get_points().empty());
  for (const auto& [width, height] : {std::pair<std::uint32_t, std::uint32_t>{1280, 800}, {1920, 1080}}) {
    g_ui_manager.screen_width = width;
    g_ui_manager.screen_height = height;
    for (int step = 0; step < 24; ++step) {
      w->camera.heading = static_cast<float>(step) * 3.14159265f / 12.0f;
      w->frame(0.0f);
      const camera& drawn = w->map_view->view_camera;
      const hm::frame& at = c->scene.compass_entity->frame;
      for (const auto& p : rose.get_points()) {
        float sx = -1.0f;
        float sy = -1.0f;
        ASSERT_TRUE(drawn.world_to_screen(at.transform_point_to_global(p.position), sx, sy));
        EXPECT_TRUE(sx >= 0.0f && sx <= 1.0f && sy >= 0.0f && sy <= 1.0f)
            << width << "x" << height << ", heading step " << step << ": a point of the compass at " << sx << ", "
            << sy << " of the view";
      }
    }
  }
  w->camera = kept_camera;
  g_ui_manager.screen_width = kept_width;
  g_ui_manager.screen_height = kept_height;
  w->frame(0.0f);
}

// The map is drawn through a view 0.1 h to either side and 0.095 v up and
// down at the near plane 0.2, h = sqrt(width / height) and v = sqrt(height /
// width) of the display: the edges of the view the map widget draws with lie
// atan(0.5 h) across and atan(0.475 v) up from its middle. At 4:3 that is
// 30 degrees across and 22.36 up; on the headless window (1904 x 1010)
// 34.47 and 19.08; at 16:9 33.69 and 19.61.
TEST_F(WorldMapWindow, TheViewShowsAsMuchOfTheMapAsTheDisplaysShapeGives) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  const std::uint32_t kept_width = g_ui_manager.screen_width;
  const std::uint32_t kept_height = g_ui_manager.screen_height;
  struct display {
    std::uint32_t width, height;
    float across, up;
  };
  const display displays[] = {{1024, 768, 30.0f, 22.36f}, {1904, 1010, 34.47f, 19.08f}, {1280, 720, 33.69f, 19.61f}};
  auto degrees_between = [](const vec3& a, const vec3& b) {
    return std::acos(std::clamp(dot_product(a, b), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
  };
  for (const display& d : displays) {
    SCOPED_TRACE(std::to_string(d.width) + "x" + std::to_string(d.height));
    g_ui_manager.screen_width = d.width;
    g_ui_manager.screen_height = d.height;
    w->frame(0.0f);
    const camera& drawn = w->map_view->view_camera;
    EXPECT_FLOAT_EQ(drawn.near, 0.2f);
    EXPECT_FLOAT_EQ(drawn.far, 300.0f);
    vec3 origin, middle, right, top;
    test::camera_ray(drawn, 0.5f, 0.5f, origin, middle);
    test::camera_ray(drawn, 1.0f, 0.5f, origin, right);
    test::camera_ray(drawn, 0.5f, 0.0f, origin, top);
    EXPECT_NEAR(degrees_between(middle, right), d.across, 0.01f);
    EXPECT_NEAR(degrees_between(middle, top), d.up, 0.01f);
  }
  g_ui_manager.screen_width = kept_width;
  g_ui_manager.screen_height = kept_height;
  w->frame(0.0f);
}

TEST_F(WorldMapWindow, ABattleIsLabelledBattleOrSiegeByItsSecondSide) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  party* moving = nullptr;
  party* place = nullptr;
  party_pool& pool = c->state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    party* p = pool.find_active(id);
    if (!p || id == c->state.player_party || p->map_event >= 0) continue;
    if (p->flags & party_flag_fixed_place) {
      if (!place) place = p;
    } else if (!moving) {
      moving = p;
    }
  }
  ASSERT_NE(moving, nullptr);
  ASSERT_NE(place, nullptr);
  struct battle_case {
    party* second;
    const char* key;
  };
  for (const battle_case& k : {battle_case{place, "ui_siege"}, battle_case{moving, "ui_battle"}}) {
    party* first = k.second == place ? moving : place;
    const std::int32_t b1 = first->current_behaviour;
    const std::int32_t b2 = k.second->current_behaviour;
    const int slot = c->state.create_battle_event(k.second->position.x, k.second->position.y, first->id, k.second->id);
    // Far from the player's party a battle is out of sight: shown all the same.
    c->time.reveal_all = 1;
    w->camera_follow = false;
    w->camera.target = k.second->position + vec3(0.0f, 0.0f, 1.0f);
    w->frame(0.0f);
    ASSERT_TRUE(w->labels.count(-slot - 1)) << k.key;
    const widget* label = w->labels[-slot - 1];
    EXPECT_FALSE(label->is_hidden());
    EXPECT_EQ(std::string(label->text.view()), std::string(g_translation_table.get_string_by_id(k.key).view()));
    // Written in the outlined style, on the plate a place's name stands on.
    EXPECT_NE(label->get_mesh(slot_background), nullptr) << k.key;
    // The sides fight: their own labels give way to the battle's.
    EXPECT_TRUE(!w->labels.count(first->id) || w->labels[first->id]->is_hidden());
    c->state.events.release(slot);
    first->map_event = k.second->map_event = -1;
    first->current_behaviour = b1;
    k.second->current_behaviour = b2;
    w->frame(0.0f);
    EXPECT_TRUE(label->is_hidden()) << "the battle's label goes with it";
  }
  c->time.reveal_all = 0;
  w->camera_follow = true;
}

// A party's entity on the map: a party half seen shows, and casts its
// shadow at half its sight (0.6 seen: 0.3); one that has arrived where it
// went (it is inside the place) is gone from the map, and so is the
// player's own party while it rests, until the rest ends.
TEST_F(WorldMapWindow, APartyInsideAPlaceOrAtRestLeavesTheMapAndShadowsFadeWithSight) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  party* other = first_party_on_the_road(c->state);
  ASSERT_NE(other, nullptr);
  const float visibility = other->visibility;
  const std::int32_t behaviour_before = other->current_behaviour;
  other->visibility = 0.6f;
  w->frame(0.0f);
  const strategic_entity* seen = world_map_window_access::party_map_entity(*w, other->id);
  const strategic_entity* own = world_map_window_access::party_map_entity(*w, player->id);
  ASSERT_NE(seen, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_GT(seen->visibility, 0.0f);
  EXPECT_FLOAT_EQ(seen->fade, 0.3f);
  EXPECT_GT(own->visibility, 0.0f);

  other->current_behaviour = behaviour::arrived;
  w->frame(0.0f);
  EXPECT_EQ(seen->visibility, 0.0f) << "a party inside the place it went to still stands on the map";
  other->current_behaviour = behaviour_before;
  w->frame(0.0f);
  EXPECT_GT(seen->visibility, 0.0f);

  c->state.rest_time = 3.0f;
  c->state.rest_flag = 1;
  w->frame(0.0f);
  EXPECT_EQ(own->visibility, 0.0f) << "the player's party at rest still stands on the road";
  c->state.rest_time = 0.0f;
  c->state.rest_flag = 0;
  w->frame(0.0f);
  EXPECT_GT(own->visibility, 0.0f);
  other->visibility = visibility;
}

TEST_F(WorldMapWindow, TheQuickSaveKeySavesUnlessSavingIsBlocked) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  const std::string saying(g_translation_table.get_string_by_id("ui_quick_saving").view());
  auto said = [&] {
    int n = 0;
    for (const ruv_string& line : g_ui_manager.messages.log_history) n += std::string(line.view()) == saying ? 1 : 0;
    return n;
  };
  const int key = g_key_bindings.keys[36][0];
  ASSERT_GE(key, 0);
  // Blocked: nothing is said or saved.
  c->scalars.quick_save_blocked = 1;
  const int before = said();
  {
    key_press save(key);
    w->frame(0.0f);
  }
  EXPECT_EQ(said(), before);
  c->scalars.quick_save_blocked = 0;
  {
    key_press save(key);
    w->frame(0.0f);
  }
  EXPECT_EQ(said(), before + 1);
  // The game is in a slot now.
  EXPECT_GE(latest_save_slot(module_name().view()), 0);
  EXPECT_EQ(g_window_manager.top_id(), window_id::world_map);
}

TEST_F(WorldMapWindow, ASpottedTrackUnderTheMouseShowsItsTooltip) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  const party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  const std::vector<map_track> kept = c->map.tracks;
  map_track t;
  t.position = player->position + vec3(3.0f, 0.0f, 0.0f);
  t.word = 12u | (255u << 8) | 0x20000000u;
  set_track_frame(c->map.map, t);
  c->map.tracks.push_back(t);
  const auto index = static_cast<std::int32_t>(c->map.tracks.size() - 1);
  w->camera_follow = false;
  w->camera.target = t.position + vec3(0.0f, 0.0f, 1.0f);
  w->frame(0.0f);
  ASSERT_TRUE(view_point(*w, t.position, g_ui_manager.mouse_position));
  ASSERT_LT(w->entity_under_mouse(nullptr, nullptr).party, 0);
  w->frame(0.0f);
  EXPECT_EQ(w->tooltip_kind, 3);
  EXPECT_EQ(w->tooltip_id, index);
  // The sample's party has no tracking skill: what it is, and nothing more.
  ASSERT_EQ(player->get_skill_level(c->state, 16), 0);
  ASSERT_EQ(g_ui_manager.overlay_count, 1);
  EXPECT_EQ(std::string(g_ui_manager.overlay_texts[0].view()),
            std::string(g_translation_table.get_string_by_id("ui_tracks").view()));

  // A master tracker (a module whose tracking goes to 10) reads the kind of
  // party from the looters' track too.
  troop& leader = g_game->troops[static_cast<std::size_t>(c->state.player_troop)];
  const int kept_level = leader.get_raw_skill_level(16);
  const auto kept_max = g_skills[16].max_level;
  g_skills[16].max_level = 10;
  leader.set_skill_level(16, 10);
  c->map.tracks.back().word = 12u | (2u << 8) | (3u << 16) | 0x20000000u;
  w->tooltip_timer = 2.0f;
  w->frame(0.0f);
  leader.set_skill_level(16, kept_level);
  g_skills[16].max_level = kept_max;
  ASSERT_EQ(g_ui_manager.overlay_count, 4);
  EXPECT_EQ(std::string(g_ui_manager.overlay_texts[3].view()), "They look like the tracks of Looters.");

  // A track the player has not spotted has no tooltip.
  c->map.tracks.back().word &= ~0x20000000u;
  w->tooltip_timer = 2.0f;
  w->frame(0.0f);
  EXPECT_EQ(w->tooltip_kind, 0);
  c->map.tracks = kept;
  w->camera_follow = true;
}

TEST_F(WorldMapWindow, APursuedPartyOutOfSightIsLostAndThePartyRidesToWhereItWas) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  party* chased = first_party_on_the_road(c->state);
  ASSERT_NE(chased, nullptr);
  const float visibility = chased->visibility;
  // In sight (its visibility at least 0.01) the chase goes on.
  chased->visibility = 0.01f;
  ASSERT_TRUE(w->order_player_to_party(chased->id));
  w->frame(0.0f);
  EXPECT_EQ(player->current_behaviour, behaviour::attack);
  EXPECT_EQ(player->current_target, chased->id);

  // Out of sight: the party makes for the spot where it was, and the log
  // says the target is lost.
  chased->visibility = 0.005f;
  const vec3 last = chased->position;
  const std::size_t lines = g_ui_manager.messages.log_history.size();
  w->frame(0.0f);
  EXPECT_EQ(player->current_behaviour, behaviour::go_to_point);
  EXPECT_FLOAT_EQ(player->current_position_target[0], last.x);
  EXPECT_FLOAT_EQ(player->current_position_target[1], last.y);
  w->frame(0.0f);
  const std::string lost(g_translation_table.get_string_by_id("ui_target_lost").view());
  bool told = false;
  for (std::size_t i = lines; i < g_ui_manager.messages.log_history.size(); ++i)
    told |= std::string(g_ui_manager.messages.log_history[i].view()) == lost;
  EXPECT_TRUE(told);
  chased->visibility = visibility;
  player->current_behaviour = behaviour::hold;
  apply_behaviour(*c->map.travel, *player);
}

TEST_F(WorldMapWindow, AClickOnABattleInSightSendsThePartyAgainstItsFirstSide) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  std::vector<party*> moving;
  party_pool& pool = c->state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    party* p = pool.find_active(id);
    if (p && id != player->id && !(p->flags & (party_flag_fixed_place | party_flag_hidden)) && p->attached_to < 0 &&
        p->map_event < 0)
      moving.push_back(p);
  }
  ASSERT_GE(moving.size(), 2u);
  party* first = moving[0];
  party* second = moving[1];
  const std::int32_t b1 = first->current_behaviour;
  const std::int32_t b2 = second->current_behaviour;
  const float v1 = first->visibility;
  // The battle stands apart from where its sides stood, so that only the
  // battle lies under the mouse.
  const int slot =
      c->state.create_battle_event(player->position.x + 2.5f, player->position.y + 2.5f, first->id, second->id);
  map_event& e = *c->state.events.get(slot);
  w->camera_follow = false;
  w->camera.target = vec3(e.position[0], e.position[1], e.height + 1.0f);
  w->frame(0.0f);
  const vec3 icon(e.position[0], e.position[1], e.height + 0.5f);
  ASSERT_TRUE(view_point(*w, icon, g_ui_manager.mouse_position));

  ASSERT_LT(w->entity_under_mouse(nullptr, nullptr).party, 0);
  // Out of sight it is not there to click.
  e.visibility = 0.0f;
  w->map_view->pending_events |= ui_event::release;
  w->frame(0.0f);
  EXPECT_NE(player->current_behaviour, behaviour::attack);

  // In sight: the party goes for the battle's first side.
  e.visibility = 1.0f;
  first->visibility = 1.0f;
  w->map_view->pending_events |= ui_event::release;
  w->frame(0.0f);
  EXPECT_EQ(player->current_behaviour, behaviour::attack);
  EXPECT_EQ(player->current_target, first->id);

  // A party in sight a little way behind the battle, its icon under the
  // mouse too: the battle is nearer and is taken, not the party.
  vec3 ray_a;
  vec3 ray_b;
  w->map_view->get_mouse_ray(ray_a, ray_b);
  vec3 away(ray_b.x - ray_a.x, ray_b.y - ray_a.y, 0.0f);
  away = away * (1.2f / std::sqrt(away.x * away.x + away.y * away.y));
  const vec3 second_at = second->position;
  const float v2 = second->visibility;
  ASSERT_TRUE(c->state.place_on_map(*second, e.position[0] + away.x, e.position[1] + away.y));
  second->visibility = 1.0f;
  // A frame brings its entity there.
  w->frame(0.0f);
  EXPECT_EQ(w->entity_under_mouse(nullptr, nullptr).event, slot);
  e.visibility = 0.0f;
  ASSERT_EQ(w->entity_under_mouse(nullptr, nullptr).party, second->id);  // it is under the mouse
  e.visibility = 1.0f;
  ASSERT_TRUE(c->state.place_on_map(*second, second_at.x, second_at.y));
  second->visibility = v2;

  c->state.events.release(slot);
  first->map_event = second->map_event = -1;
  first->current_behaviour = b1;
  second->current_behaviour = b2;
  first->visibility = v1;
  player->current_behaviour = behaviour::hold;
  apply_behaviour(*c->map.travel, *player);
  w->camera_follow = true;
}

TEST_F(WorldMapWindow, ModuleCodesParticleSystemOnAPartyRisesWithItOnTheMapUntilCleared) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  const std::int32_t player = c->state.player_party;
  int fire = -1;
  for (int i = 0; i < g_particle_systems.count(); ++i)
    if (g_particle_systems.records[static_cast<std::size_t>(i)].id.view() == "psys_torch_fire") fire = i;
  ASSERT_GE(fire, 0);

  // Module code hangs the torch's fire on the player's party twice, and asks
  // for a kind the module does not have, which adds nothing.
  statement_block light;
  append_operation(light, single_operation(1678, {player, fire}));
  append_operation(light, single_operation(1678, {player, fire}));
  append_operation(light, single_operation(1678, {player, g_particle_systems.count()}));
  ASSERT_TRUE(run_statement_block(light, 0));
  EXPECT_EQ(c->state.find_party(player)->particle_systems, (std::vector<std::int32_t>{fire, fire}));
  for (int i = 0; i < 10; ++i) w->frame(0.05f);
  EXPECT_EQ(world_map_window_access::party_emitter_count(*w, player), 2);
  EXPECT_EQ(world_map_window_access::party_emitters_alive(*w, player), 2);
  // Queued views are drawn in the same frame, as the game does: a queue left
  // for a later frame would hold figures the next map frame rebuilds.
  w->queue_scene(800, 600);
  g_scene_view.render();

  // A hidden party is not on the map: nothing is hung on it.
  party* hidden = nullptr;
  party_pool& pool = c->state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id() && !hidden; id = pool.next_active_party(id))
    if (party* p = pool.find_active(id); p && id != player) hidden = p;
  ASSERT_NE(hidden, nullptr);
  hidden->flags |= 0x100;
  statement_block on_hidden;
  append_operation(on_hidden, single_operation(1678, {hidden->id, fire}));
  ASSERT_TRUE(run_statement_block(on_hidden, 0));
  EXPECT_TRUE(hidden->particle_systems.empty());
  hidden->flags &= ~std::uint64_t{0x100};

  statement_block clear;
  append_operation(clear, single_operation(1679, {player}));
  ASSERT_TRUE(run_statement_block(clear, 0));
  w->frame(0.05f);
  EXPECT_TRUE(c->state.find_party(player)->particle_systems.empty());
  EXPECT_EQ(world_map_window_access::party_emitter_count(*w, player), 0);
}

TEST_F(WorldMapWindow, APartysIconsAreDressedByTheirTriggersAndItsSecondIconStandsWithIt) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  const std::int32_t player = c->state.player_party;
  party* p = c->state.find_party(player);
  ASSERT_NE(p, nullptr);
  ASSERT_GE(g_map_icons.size(), 3u);
  ASSERT_GE(g_tableau_materials.count(), 3);
  const std::int32_t camp = 2;  // icon_camp, whose one trigger runs on event -70

  // The camp icon's trigger notes the party it dresses and puts the party
  // window's tableau on the icon; another event's trigger never runs.
  simple_trigger_list& triggers = g_map_icons[static_cast<std::size_t>(camp)].triggers;
  const simple_trigger_list kept = triggers;
  ASSERT_EQ(triggers.count(), 1);
  statement_block dress;
  append_operation(dress, single_operation(2071, {global_operand(5)}));
  append_operation(dress, single_operation(1983, {2, 7}));
  triggers.triggers[0].block = dress;
  simple_trigger other;
  other.interval = -50.0f;
  append_operation(other.block, single_operation(2071, {global_operand(6)}));
  triggers.triggers.push_back(other);
  g_script_state.global_variables.at(5) = -1;
  g_script_state.global_variables.at(6) = -1;

  // As a second icon, the camp stands over the player's own figure.
  statement_block second;
  append_operation(second, single_operation(1677, {player, camp}));
  ASSERT_TRUE(run_statement_block(second, 0));
  w->frame(0.05f);
  const mesh* figure = world_map_window_access::party_figure(*w, player, false);
  const mesh* banner = world_map_window_access::party_figure(*w, player, true);
  ASSERT_NE(figure, nullptr);
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(g_script_state.global_variables.at(5), player);
  EXPECT_EQ(g_script_state.global_variables.at(6), -1);
  ASSERT_NE(banner->mat, nullptr);
  EXPECT_NE(banner->mat, g_resource_manager.find_mesh(g_map_icons[camp].mesh_name)->mat);  // the tableau's picture
  EXPECT_EQ(figure->mat, g_resource_manager.find_mesh("player_horse")->mat);  // the horse has no triggers
  // The camp icon's scale (0.25), over a copy of its mesh.
  const mesh* source = g_resource_manager.find_mesh(g_map_icons[camp].mesh_name);
  ASSERT_FALSE(source->get_points().empty());
  EXPECT_NEAR(banner->get_points()[0].position.z, source->get_points()[0].position.z * 0.25f, 1e-5f);
  // Queued views are drawn in the same frame, as the game does: a queue left
  // for a later frame would hold figures the next map frame rebuilds.
  w->queue_scene(800, 600);
  g_scene_view.render();

  // Without a second icon the banner goes.
  statement_block none;
  append_operation(none, single_operation(1677, {player, 0}));
  ASSERT_TRUE(run_statement_block(none, 0));
  w->frame(0.05f);
  EXPECT_EQ(world_map_window_access::party_figure(*w, player, true), nullptr);
  EXPECT_NE(world_map_window_access::party_figure(*w, player, false), nullptr);
  triggers = kept;
}

}  // namespace

