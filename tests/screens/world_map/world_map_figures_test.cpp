// The parties' figures and labels on the running game's world map: each
// figure stands turned to its party's heading, the walking figure steps while
// its party moves and stands on its first step when it does not, and the
// idle figure (a place's banner) moves only while the camera is near it; a
// place's name stands on its outline, and a label's colour tells how the
// party's faction stands towards faction 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "campaign/movement/party_ai.h"
#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "engine/core/random.h"
#include "engine/resource/mesh.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "module/records/map_icon.h"
#include "module/text/translation_table.h"
#include "script/host/party_flags.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget.h"
#include "shell/support/started_game.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/map_labels.h"
#include "screens/world_map/world_map_window.h"
#include "screens/support/world_map_window_access.h"

using namespace hm;

namespace {

class WorldMapFigures : public test::started_game {
 protected:
  void SetUp() override {
    w = to_the_map();
    ASSERT_NE(w, nullptr);
    c = app->campaign();
    ASSERT_NE(c, nullptr);
    player = c->state.find_party(c->state.player_party);
    ASSERT_NE(player, nullptr);
  }
  // The camera over a point, the label layer placed in that frame.
  void look_at(const vec3& at) {
    w->camera_follow = false;
    w->camera.target = at;
    w->camera.distance = 20.0f;
    frame();
  }
  void TearDown() override { w->camera_follow = true; }
  // The drawn extent of a mesh's points in the widget's own units.
  static void extent(const mesh& m, float& min_x, float& max_x, float& min_y, float& max_y) {
    min_x = min_y = 1e9f;
    max_x = max_y = -1e9f;
    for (const mesh_point& p : m.get_points()) {
      min_x = std::min(min_x, p.position.x);
      max_x = std::max(max_x, p.position.x);
      min_y = std::min(min_y, p.position.y);
      max_y = std::max(max_y, p.position.y);
    }
  }

  world_map_window* w = nullptr;
  campaign_game* c = nullptr;
  party* player = nullptr;
};

TEST_F(WorldMapFigures, ThePlayersFigureFacesItsHeadingAndWalksOnlyWhileItMoves) {
  // Sent east across open ground.
  ASSERT_TRUE(w->order_player_to_point(player->position.x + 8.0f, player->position.y, player->map_face));
  for (int i = 0; i < 200 && !(std::fabs(player->heading + 1.5707963f) < 0.05f); ++i) frame();
  ASSERT_EQ(player->moving, 1);
  // Heading east is atan2(-1, 0) = -pi/2: the figure's forward axis is
  // (-sin h, cos h), east, its side axis (cos h, sin h), south; both
  // scaled as the figure is.
  const hm::frame* at = world_map_window_access::party_placement(*w, player->id);
  ASSERT_NE(at, nullptr);
  const float h = player->heading;
  const float k = w->icon_scale;
  EXPECT_NEAR(at->rot.f.x, -std::sin(h) * k, 1e-4f);
  EXPECT_NEAR(at->rot.f.y, std::cos(h) * k, 1e-4f);
  EXPECT_NEAR(at->rot.s.x, std::cos(h) * k, 1e-4f);
  EXPECT_NEAR(at->rot.s.y, std::sin(h) * k, 1e-4f);
  EXPECT_NEAR(at->rot.f.x, k, 0.05f * k);
  EXPECT_NEAR(at->origin.x, player->position.x, 1e-5f);

  // The sample's rider has a walk of keys 100 to 140: on the move its time
  // lies in that loop and changes from frame to frame.
  const mesh* figure = world_map_window_access::party_figure(*w, player->id, false);
  ASSERT_NE(figure, nullptr);
  ASSERT_FALSE(figure->get_vertex_anim_keys().empty());
  const float first = figure->anim_time;
  EXPECT_GE(first, 100.0f);
  EXPECT_LE(first, 140.0f);
  frame(130'000);
  ASSERT_EQ(player->moving, 1);
  EXPECT_GE(figure->anim_time, 100.0f);
  EXPECT_LE(figure->anim_time, 140.0f);
  EXPECT_NE(figure->anim_time, first);
  // The step is 100 + 40 u with u a draw of the map's own stream (the
  // figures drawn before the rider's take the draws before its).
  random_stream draws = w->figure_draws;
  frame();
  ASSERT_EQ(player->moving, 1);
  bool drawn = false;
  for (int i = 0; i < 64 && !drawn; ++i) drawn = 100.0f + 40.0f * draws.unit_float() == figure->anim_time;
  EXPECT_TRUE(drawn) << figure->anim_time;

  // Stopped, it stands on its walk's first step, time 1.
  player->current_behaviour = behaviour::hold;
  apply_behaviour(*c->map.travel, *player);
  frame();
  frame();
  EXPECT_EQ(player->moving, 0);
  EXPECT_FLOAT_EQ(figure->anim_time, 1.0f);
}

// A party with ground still to cover counts as on its way even while the map
// stands still (the player's party not travelling, so no time passes): its
// tooltip gives its pace, and its figure stands on one step of its walk,
// held from frame to frame, until time runs again and the walk goes on.
TEST_F(WorldMapFigures, APartyOnItsWayOnAStillMapHoldsItsStrideAndShowsItsPace) {
  const std::int32_t looters = party_named(c->state, "p_looter_band");
  ASSERT_GE(looters, 0);
  party* band = c->state.find_party(looters);
  // Sent down the road towards Eastford (open land the band rides over in
  // the new player's recording), and kept to it: no decision of its own in
  // the frames the test runs.
  band->current_behaviour = behaviour::go_to_point;
  band->current_position_target[0] = 15.0f;
  band->current_position_target[1] = -10.0f;
  apply_behaviour(*c->map.travel, *band);
  band->ai_interval = 1.0e9f;
  band->ai_timer.reset();
  band->visibility = 1.0f;
  look_at(band->position);
  // Its path is planned on the path timer's real clock, which a test run
  // alone has hardly moved: the timer is put past its period.
  for (int i = 0; i < 20 && !band->moving; ++i) {
    band->path_timer.set_elapsed(1.0f);
    band->checks_due = 0;
    frame();
  }
  ASSERT_EQ(c->time.time_step, 0.0f);
  const vec3 stood = band->position;
  const float pace = band->base_speed * band->speed_multiplier;
  ASSERT_GT(pace, 0.0f);

  const mesh* figure = world_map_window_access::party_figure(*w, looters, false);
  ASSERT_NE(figure, nullptr);
  ASSERT_FALSE(figure->get_vertex_anim_keys().empty());
  EXPECT_EQ(band->moving, 1);
  const float held = figure->anim_time;
  EXPECT_GE(held, 100.0f);
  EXPECT_LE(held, 140.0f);
  for (int i = 0; i < 3; ++i) {
    frame(130'000);
    EXPECT_EQ(figure->anim_time, held) << i;
  }
  EXPECT_EQ(band->position.x, stood.x);
  EXPECT_EQ(band->position.y, stood.y);

  // The mouse over the band: the tooltip's pace line, "Speed: " and the
  // band's base speed times its multiplier to one place.
  float sx = 0.0f;
  float sy = 0.0f;
  ASSERT_TRUE(w->map_view->view_camera.world_to_screen(band->position + vec3(0.0f, 0.0f, 0.3f), sx, sy));
  g_ui_manager.mouse_position = {w->map_view->absolute_position.x + sx * w->map_view->size.x,
                                 w->map_view->absolute_position.y + (1.0f - sy) * w->map_view->size.y};
  ASSERT_EQ(w->entity_under_mouse(nullptr, nullptr).party, looters);
  // Made out by the player's party: its tooltip tells more than its name.
  band->label_colour_mode = 1;
  w->tooltip_timer = 2.0f;
  w->frame(0.0f);
  ASSERT_EQ(w->tooltip_id, looters);
  const auto shows_line = [](const char* line) {
    for (int i = 0; i < g_ui_manager.overlay_count; ++i)
      if (std::string(g_ui_manager.overlay_texts[static_cast<std::size_t>(i)].view()) == line) return true;
    return false;
  };
  char line[32];
  std::snprintf(line, sizeof line, "Speed: %.1f", static_cast<double>(pace));
  EXPECT_TRUE(shows_line(line)) << line << " in " << std::string(g_ui_manager.overlay_texts[0].view());
  // A language's own text puts the pace where its words want it and writes
  // it to as many places as it says.
  const std::string english(g_translation_table.get_string_by_id("ui_speed_equals").view());
  g_translation_table.set_translation("ui_speed_equals", "%.2f leagues an hour");
  band->label_colour_mode = 1;
  w->tooltip_timer = 2.0f;
  w->frame(0.0f);
  std::snprintf(line, sizeof line, "%.2f leagues an hour", static_cast<double>(pace));
  const bool placed = shows_line(line);
  g_translation_table.set_translation("ui_speed_equals", english);
  EXPECT_TRUE(placed) << line << " in " << std::string(g_ui_manager.overlay_texts[0].view());

  // Time runs while the player's party rides: the band walks on, a new step
  // of its walk each frame.
  ASSERT_TRUE(w->order_player_to_point(player->position.x + 8.0f, player->position.y, player->map_face));
  bool stepped = false;
  for (int i = 0; i < 5 && !stepped; ++i) {
    frame();
    stepped = c->time.time_step > 0.0f && figure->anim_time != held;
  }
  EXPECT_TRUE(stepped);
  EXPECT_EQ(band->moving, 1);
  EXPECT_GE(figure->anim_time, 100.0f);
  EXPECT_LE(figure->anim_time, 140.0f);
}

// How see-through each figure is drawn: the player's party opaque, or at
// 0x88 of 0xFF with the half-transparent flag; another party at what the
// player has seen of it, the flag changing nothing for it.
TEST_F(WorldMapFigures, ThePlayersPartyAloneIsDrawnHalfSeeThroughByItsFlag) {
  const std::int32_t looters = party_named(c->state, "p_looter_band");
  ASSERT_GE(looters, 0);
  party* band = c->state.find_party(looters);
  ASSERT_NE(band, nullptr);
  const std::uint64_t player_flags = player->flags;
  const std::uint64_t band_flags = band->flags;
  const mesh* mine = world_map_window_access::party_figure(*w, player->id, false);
  const mesh* theirs = world_map_window_access::party_figure(*w, looters, false);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  struct seen {
    bool flagged;
    float visibility;
    std::uint32_t player_colour;
    // 0.4 of 255 is 102 (0x66). Only a flagged band is looked at: the
    // flag keeps its sight as it was, where an unflagged band's fades in
    // the frame as the player's party loses it.
    std::uint32_t band_colour;
  };
  for (const seen& s : {seen{false, 1.0f, 0xFFFFFFFFu, 0u}, seen{true, 1.0f, 0x88FFFFFFu, 0xFFFFFFFFu},
                        seen{true, 0.4f, 0x88FFFFFFu, 0x66FFFFFFu}}) {
    player->flags = s.flagged ? player_flags | party_flag_half_transparent : player_flags;
    band->flags = s.flagged ? band_flags | party_flag_half_transparent : band_flags;
    band->visibility = s.visibility;
    frame();
    band->visibility = s.visibility;
    frame();
    EXPECT_EQ(mine->color, s.player_colour) << s.flagged << " " << s.visibility;
    EXPECT_EQ(mine->force_blend != 0, s.flagged) << s.flagged << " " << s.visibility;
    if (s.flagged) {
      EXPECT_EQ(theirs->color, s.band_colour) << s.visibility;
    }
  }
  player->flags = player_flags;
  band->flags = band_flags;
}

TEST_F(WorldMapFigures, ABannerMovesOnlyWithTheCameraNearIt) {
  const std::int32_t town = party_named(c->state, "p_town_westmarch");
  ASSERT_GE(town, 0);
  party* place = c->state.find_party(town);
  ASSERT_NE(place, nullptr);
  // The town flies a banner whose mesh has keys: the rider's walk serves.
  ASSERT_GE(g_map_icons.size(), 3u);
  const map_icon kept = g_map_icons[2];
  g_map_icons[2].mesh_name = g_map_icons[0].mesh_name;
  g_map_icons[2].triggers = {};
  const std::int32_t kept_second = place->second_icon;
  place->second_icon = 2;

  // The camera over the town: within the square root of 2000 of it.
  w->camera_follow = false;
  w->camera.target = place->position;
  w->camera.distance = 10.0f;
  frame();
  const mesh* banner = world_map_window_access::party_figure(*w, town, true);
  ASSERT_NE(banner, nullptr);
  ASSERT_FALSE(banner->get_vertex_anim_keys().empty());
  const vec3 eye = w->camera.view.frame.origin;
  ASSERT_LT((eye - place->position).length(), std::sqrt(2000.0f));
  EXPECT_GE(banner->anim_time, 100.0f);
  EXPECT_LE(banner->anim_time, 140.0f);

  // Zoomed far out it holds the step it stood on.
  w->camera.distance = 100.0f;
  frame();
  frame();
  ASSERT_GT((w->camera.view.frame.origin - place->position).length(), std::sqrt(2000.0f));
  const float held = banner->anim_time;
  frame(130'000);
  EXPECT_EQ(banner->anim_time, held);

  place->second_icon = kept_second;
  g_map_icons[2] = kept;
  w->camera_follow = true;
  frame();
}

// A town's name stands centred over the town on its outline: the outline
// covers the label from corner to corner, and the name's text lies inside
// it. A moving party's count stands on a fainter band.
TEST_F(WorldMapFigures, APlacesNameStandsCentredOnItsOutline) {
  const std::int32_t town = party_named(c->state, "p_town_westmarch");
  ASSERT_GE(town, 0);
  const party* place = c->state.find_party(town);
  look_at(place->position);
  const auto found = w->labels.find(town);
  ASSERT_NE(found, w->labels.end());
  const widget& label = *found->second;
  ASSERT_FALSE(label.is_hidden());
  EXPECT_EQ(std::string(label.text.view()), "Westmarch");
  const mesh* plate = label.get_mesh(slot_background);
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(std::string(plate->name.view()), "map_legend_outline");
  float x0, x1, y0, y1;
  extent(*plate, x0, x1, y0, y1);
  EXPECT_NEAR(x0, 0.0f, 1e-5f);
  EXPECT_NEAR(x1, label.size.x, 1e-5f);
  EXPECT_NEAR(y0, 0.0f, 1e-5f);
  EXPECT_NEAR(y1, label.size.y, 1e-5f);
  const mesh* name = label.get_mesh(slot_text);
  ASSERT_NE(name, nullptr);
  float t0, t1, u0, u1;
  extent(*name, t0, t1, u0, u1);
  EXPECT_GT(t0, 0.0f);
  EXPECT_LT(t1, label.size.x);
  EXPECT_GT(u0, 0.0f);
  EXPECT_LT(u1, label.size.y);
  EXPECT_LT(label.size.x, 0.3f);
  // Centred over the town's point, 1.2 above it.
  float sx = 0.0f, sy = 0.0f;
  ASSERT_TRUE(w->camera.view.world_to_screen(place->position + vec3(0.0f, 0.0f, 1.2f), sx, sy));
  EXPECT_NEAR(label.local_position.x + 0.5f * label.size.x, sx * w->map_view->size.x, 1e-4f);

  // The party's count stands on a band fainter than a place's outline, no
  // less wide than its label: the white count over light land read at 2.6:1.
  look_at(player->position);
  const auto own = w->labels.find(player->id);
  ASSERT_NE(own, w->labels.end());
  const mesh* band = own->second->get_mesh(slot_background);
  ASSERT_NE(band, nullptr);
  EXPECT_NE(std::string(band->name.view()), "map_legend_outline");
  ASSERT_FALSE(band->get_vertices().empty());
  EXPECT_LT(band->get_vertices()[0].color >> 24, plate->get_vertices()[0].color >> 24);
  extent(*band, x0, x1, y0, y1);
  EXPECT_NEAR(x0, 0.0f, 1e-5f);
  EXPECT_NEAR(x1, own->second->size.x, 1e-5f);
}

// A label's colour comes from the relation of the party's faction towards
// faction 0, not towards the player's own faction nor the other way round,
// where the module does not colour labels by the factions' own colours.
// The band's outlaws stand at -1 towards faction 0 (which in turn likes
// them) and at -0.5 towards the player's faction: -1 without the bright
// mode gives red 0.95 x 0.65 + 0.2 = 0.8175 and green and blue 0.2, packed
// 209, 51, 51.
TEST_F(WorldMapFigures, ALabelsColourIsTheRelationOfItsFactionTowardsFactionZero) {
  const std::int32_t looters = party_named(c->state, "p_looter_band");
  ASSERT_GE(looters, 0);
  party* band = c->state.find_party(looters);
  ASSERT_GE(band->faction, 1);
  ASSERT_GE(g_game->faction_count(), 4);
  auto& outlaws = g_game->factions[static_cast<std::size_t>(band->faction)];
  auto& nobody = g_game->factions[0];
  const float kept_out = outlaws.relations[0];
  const float kept_in = nobody.relations[static_cast<std::size_t>(band->faction)];
  const float kept_player = outlaws.relations[3];
  outlaws.relations[0] = -1.0f;
  nobody.relations[static_cast<std::size_t>(band->faction)] = 0.5f;
  outlaws.relations[3] = -0.5f;
  band->label_colour_mode = 0;
  const std::int32_t kept_setting = g_module_settings.show_faction_color;
  g_module_settings.show_faction_color = 0;
  band->visibility = 1.0f;
  look_at(band->position);
  const auto found = w->labels.find(looters);
  ASSERT_NE(found, w->labels.end());
  EXPECT_FALSE(found->second->is_hidden());
  EXPECT_EQ(found->second->colour, 0xFFD13333u);
  outlaws.relations[0] = kept_out;
  nobody.relations[static_cast<std::size_t>(band->faction)] = kept_in;
  outlaws.relations[3] = kept_player;
  g_module_settings.show_faction_color = kept_setting;
}

// Module code's fixed label colours hold for the player's own party too:
// blue while its faction is not hostile to faction 0, the white it has
// otherwise coming back once the flag is gone.
TEST_F(WorldMapFigures, FixedLabelColoursHoldForThePlayersOwnParty) {
  ASSERT_GE(player->faction, 0);
  auto& own = g_game->factions[static_cast<std::size_t>(player->faction)];
  const float kept_relation = own.relations[0];
  const std::uint32_t kept_flags = player->flags;
  own.relations[0] = 0.0f;
  player->flags |= party_flag_fixed_label_colours;
  look_at(player->position);
  auto found = w->labels.find(player->id);
  ASSERT_NE(found, w->labels.end());
  EXPECT_FALSE(found->second->is_hidden());
  EXPECT_EQ(found->second->colour, 0xFF22AAFFu);
  player->flags = kept_flags;
  look_at(player->position);
  found = w->labels.find(player->id);
  ASSERT_NE(found, w->labels.end());
  EXPECT_EQ(found->second->colour, 0xFFFFFFFFu);
  own.relations[0] = kept_relation;
}

// Parties locked in a battle keep their labels, counts and all, and the
// battle's own word stands with them.
TEST_F(WorldMapFigures, PartiesInABattleKeepTheirLabels) {
  const std::int32_t looters = party_named(c->state, "p_looter_band");
  const std::int32_t patrol = party_named(c->state, "p_patrol");
  ASSERT_GE(looters, 0);
  ASSERT_GE(patrol, 0);
  party* band = c->state.find_party(looters);
  party* other = c->state.find_party(patrol);
  other->position = band->position + vec3(0.5f, 0.0f, 0.0f);
  const int slot = c->state.create_battle_event(band->position.x + 0.25f, band->position.y, looters, patrol);
  ASSERT_GE(slot, 0);
  ASSERT_EQ(band->map_event, slot);
  ASSERT_EQ(other->map_event, slot);
  band->visibility = other->visibility = 1.0f;
  c->state.events.get(slot)->visibility = 1.0f;
  look_at(band->position);
  for (const std::int32_t id : {looters, patrol}) {
    const auto found = w->labels.find(id);
    ASSERT_NE(found, w->labels.end()) << id;
    EXPECT_FALSE(found->second->is_hidden()) << id;
    party_troop_totals totals;
    c->state.count_party_troops_with_attached(id, totals);
    EXPECT_EQ(std::string(found->second->text.view()), troop_count_label(totals.members, totals.prisoners)) << id;
  }
  const auto battle = w->labels.find(-slot - 1);
  ASSERT_NE(battle, w->labels.end());
  EXPECT_FALSE(battle->second->is_hidden());
  c->state.end_battle(slot);
}

// The figures drawn for a party carry the render order word 0xffff; a fixed
// place's, its banner among them, 0x1ffff.
TEST_F(WorldMapFigures, FiguresCarryTheRenderOrderOfTheirKind) {
  const std::int32_t looters = party_named(c->state, "p_looter_band");
  const std::int32_t town = party_named(c->state, "p_town_westmarch");
  ASSERT_GE(looters, 0);
  ASSERT_GE(town, 0);
  party* place = c->state.find_party(town);
  ASSERT_TRUE(place->flags & party_flag_fixed_place);
  ASSERT_GE(g_map_icons.size(), 3u);
  const std::int32_t kept_second = place->second_icon;
  place->second_icon = 2;
  c->state.find_party(looters)->visibility = 1.0f;
  look_at(place->position);
  const mesh* band = world_map_window_access::party_figure(*w, looters, false);
  const mesh* figure = world_map_window_access::party_figure(*w, town, false);
  const mesh* banner = world_map_window_access::party_figure(*w, town, true);
  ASSERT_NE(band, nullptr);
  ASSERT_NE(figure, nullptr);
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(band->render_order, 0xffff);
  EXPECT_EQ(figure->render_order, 0x1ffff);
  EXPECT_EQ(banner->render_order, 0x1ffff);
  place->second_icon = kept_second;
  frame();
}

}  // namespace
