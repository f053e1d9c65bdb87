// The party context menu on the world map answers the mouse where its lines
// are drawn: the text's own bounds at the overlay's place, not a box of a
// fixed width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/movement/party_ai.h"
#include "campaign/party/party.h"
#include "engine/resource/mesh.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "screens/world_map/world_map_window.h"
#include "script/host/script_host.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"

using namespace hm;

namespace {

using WorldMapContextMenu = test::started_game;

TEST_F(WorldMapContextMenu, OnlyTheDrawnTextOfAShortMenuTakesAClick) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  // The menu is opened over the band by hand, with rows module code could
  // have left.
  const std::int32_t other = party_named(c->state, "p_looter_band");
  ASSERT_GE(other, 0);
  game_script_words& words = c->campaign_host.game_words();
  auto open_short_menu = [&] {
    words.context_menu_count = 2;
    words.context_menu[0] = {ruv_string("Talk"), 5};
    words.context_menu[1] = {ruv_string("Attack"), -7};
    w->context_menu_open = true;
    w->context_party = other;
    w->show_party_context_menu(other);
  };
  open_short_menu();
  // The rows the mouse is tested against are the box drawn behind the lines,
  // less the box's margin of 0.01 on each side.
  const mesh* box = g_ui_manager.overlay_box_mesh.get();
  ASSERT_NE(box, nullptr);
  ASSERT_FALSE(box->get_points().empty());
  vec3 lo = box->get_points().front().position;
  vec3 hi = lo;
  for (const mesh_point& p : box->get_points()) {
    lo = vec3(std::min(lo.x, p.position.x), std::min(lo.y, p.position.y), 0.0f);
    hi = vec3(std::max(hi.x, p.position.x), std::max(hi.y, p.position.y), 0.0f);
  }
  const ui_vec2 at = g_ui_manager.overlay_position;
  EXPECT_NEAR(w->menu_corner.x, at.x + lo.x + 0.01f, 1e-5f);
  EXPECT_NEAR(w->menu_corner.y, at.y + lo.y + 0.01f, 1e-5f);
  EXPECT_NEAR(w->menu_size.x, hi.x - lo.x - 0.02f, 1e-5f);
  EXPECT_NEAR(w->menu_size.y, hi.y - lo.y - 0.02f, 1e-5f);
  // Three lines of text 0.015 high: the header and two rows.
  EXPECT_GT(w->menu_size.y, 0.03f);
  EXPECT_LT(w->menu_size.y, 0.05f);

  // A release beside the short text, past the margin but well within a box
  // 0.2 wide, is a click off the menu: it closes and orders nothing.
  const float beside = w->menu_corner.x + w->menu_size.x + 0.03f;
  ASSERT_LT(beside - w->menu_corner.x, 0.19f);
  const std::int32_t behaviour_before = player->current_behaviour;
  const std::int32_t target_before = player->current_target;
  w->serve_context_menu({beside, w->menu_corner.y + 0.007f}, true);
  EXPECT_FALSE(w->context_menu_open);
  EXPECT_EQ(w->highlighted_item, -1);
  EXPECT_EQ(player->current_behaviour, behaviour_before);
  EXPECT_EQ(player->current_target, target_before);

  // The same row on its text is the attack, the bottom row.
  open_short_menu();
  w->serve_context_menu({w->menu_corner.x + 0.005f, w->menu_corner.y + 0.007f}, true);
  EXPECT_FALSE(w->context_menu_open);
  EXPECT_EQ(player->current_behaviour, behaviour::attack);
  EXPECT_EQ(player->current_target, other);
  words.context_menu_count = 0;
}

// The menu's header line is drawn in the colour the party's label takes: the
// faction's own colour where the module shows faction colours, else the
// colour of how the party stands towards the player's party.
TEST_F(WorldMapContextMenu, TheHeaderIsColouredAsThePartysLabel) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  const party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  const std::int32_t other = party_named(c->state, "p_looter_band");
  ASSERT_GE(other, 0);
  const party* band = c->state.find_party(other);
  ASSERT_NE(band, nullptr);
  ASSERT_GE(band->faction, 0);
  ASSERT_GE(player->faction, 0);
  auto& outlaws = g_game->factions[static_cast<std::size_t>(band->faction)];
  const float kept_relation = outlaws.relations[static_cast<std::size_t>(player->faction)];
  const std::int32_t kept_setting = g_module_settings.show_faction_color;
  outlaws.relations[static_cast<std::size_t>(player->faction)] = -0.5f;
  game_script_words& words = c->campaign_host.game_words();
  words.context_menu_count = 1;
  words.context_menu[0] = {ruv_string("Talk"), 5};
  // The colours the drawn lines carry.
  auto drawn_colours = [] {
    std::vector<std::uint32_t> seen;
    if (const mesh* lines = g_ui_manager.overlay_mesh.get())
      for (const mesh_vertex& v : lines->get_vertices())
        if (std::find(seen.begin(), seen.end(), v.color) == seen.end()) seen.push_back(v.color);
    return seen;
  };
  struct header_case {
    std::int32_t show_faction_colour;
    std::uint32_t header;
  };
  // The outlaws' colour is 0x888888 in the sample's factions, read with a
  // full alpha; half hostile is red 0.95 and green and blue 0.65 x 0.5.
  const header_case cases[] = {{1, 0xFF888888u}, {0, 0xFFF35353u}};
  for (const header_case& k : cases) {
    g_module_settings.show_faction_color = k.show_faction_colour;
    w->show_party_context_menu(-1);
    w->context_menu_open = true;
    w->context_party = other;
    w->show_party_context_menu(other);
    ASSERT_GE(g_ui_manager.overlay_count, 2);
    EXPECT_EQ(g_ui_manager.overlay_line_colours[0], k.header) << k.show_faction_colour;
    const std::vector<std::uint32_t> seen = drawn_colours();
    EXPECT_NE(std::find(seen.begin(), seen.end(), k.header), seen.end()) << k.show_faction_colour;
    // The item's row stays white.
    EXPECT_NE(std::find(seen.begin(), seen.end(), 0xFFFFFFFFu), seen.end()) << k.show_faction_colour;
  }
  w->show_party_context_menu(-1);
  w->context_menu_open = false;
  words.context_menu_count = 0;
  g_module_settings.show_faction_color = kept_setting;
  outlaws.relations[static_cast<std::size_t>(player->faction)] = kept_relation;
}

}  // namespace
