// Which party a click on the world map takes, through the map window's own
// click path: each party's entity carries a capsule of radius 0.3 up its
// figure, so a click beside a party's figure, where the player's own stands
// close in front of it, takes the party clicked and not the player's.
#include <gtest/gtest.h>

#include <cmath>

#include "campaign/game/campaign_game.h"
#include "campaign/movement/party_ai.h"
#include "campaign/movement/party_travel.h"
#include "campaign/map/world_map.h"
#include "campaign/party/party.h"
#include "engine/app/input_state.h"
#include "platform/input/key_codes.h"
#include "render/entity/camera.h"
#include "shell/support/started_game.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

using namespace hm;
namespace key = hm::platform::key;

namespace {


vec3 flat_unit(const vec3& v) {
  const float l = std::hypot(v.x, v.y);
  return vec3(v.x / l, v.y / l, 0.0f);
}

// The mouse over a world point of the map's view; false when it lies outside.
bool mouse_over(const world_map_window& w, const vec3& p) {
  float sx = 0.0f;
  float sy = 0.0f;
  if (!w.map_view->view_camera.world_to_screen(p, sx, sy)) return false;
  g_ui_manager.mouse_position = {w.map_view->absolute_position.x + sx * w.map_view->size.x,
                                 w.map_view->absolute_position.y + (1.0f - sy) * w.map_view->size.y};
  return sx >= 0.0f && sx <= 1.0f && sy >= 0.0f && sy <= 1.0f;
}

// The band and the player's party brought to a spot clear of every other
// party, the band at the spot and the player's party 0.8 nearer the eye and
// 0.7 across, its figure between the eye and the band's; then clicks at
// points about the band's feet, each case the party it rides onto (-1: the
// ground, the party rides to the point).
class WorldMapPartyPick : public test::started_game {
 protected:
  static void clicks_about_the_band(world_map_window& w, campaign_game& c, const vec3& spot);
};

void WorldMapPartyPick::clicks_about_the_band(world_map_window& w, campaign_game& c, const vec3& spot) {
  campaign_state& st = c.state;
  party* player = st.find_party(st.player_party);
  party* band = st.find_party(party_named(st, "p_looter_band"));
  ASSERT_NE(player, nullptr);
  ASSERT_NE(band, nullptr);
  party_pool& pool = st.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id)) {
    const party* p = pool.find_active(id);
    if (p && p != player && p != band) {
      ASSERT_GT(std::hypot(p->position.x - spot.x, p->position.y - spot.y), 5.0f);
    }
  }
  // Across and along the view on the ground (the camera looks down its -u
  // axis; following a party it keeps its heading).
  const vec3 along = flat_unit(vec3() - w.map_view->view_camera.frame.rot.u);
  const vec3 across(-along.y, along.x, 0.0f);
  ASSERT_NE(c.map.travel, nullptr);
  auto stand = [&] {
    band->position = vec3(spot.x, spot.y, 0.0f);
    player->position = vec3(spot.x - 0.8f * along.x + 0.7f * across.x, spot.y - 0.8f * along.y + 0.7f * across.y, 0.0f);
    // Each stands on the ground there.
    place_party_on_map(*c.map.travel, *band);
    place_party_on_map(*c.map.travel, *player);
  };
  stand();
  // A moment's wait (Space held) brings the band into sight; both are then
  // put back where they stood, and frames with the time stopped put their
  // entities there while the camera, following the player's party, settles.
  g_input_state.keys[key::space] = 1;
  for (int i = 0; i < 5; ++i) frame();
  g_input_state.keys[key::space] = 0;
  stand();
  for (int i = 0; i < 300; ++i) frame();
  ASSERT_EQ(g_window_manager.top_id(), window_id::world_map);
  ASSERT_GT(party_shown_alpha(st, *band), 0.0f);
  ASSERT_EQ(band->position.x, spot.x);
  ASSERT_EQ(band->position.y, spot.y);
  ASSERT_NEAR(band->position.z, spot.z, 1e-3f);
  // Seen from where the eye settled (over the player's party, so the band a
  // little off the view's middle) the player's party still stands well
  // across from the band's upright plane.
  const vec3 eye = w.map_view->view_camera.frame.origin;
  const vec3 to_band = flat_unit(band->position - eye);
  const vec3 offset = player->position - band->position;
  ASSERT_GT(std::fabs(offset.x * -to_band.y + offset.y * to_band.x), 0.6f);
  // At the camera's distance of 20 the figures are drawn 1.92 times their
  // size: each capsule runs 1.92 up from the party's feet.
  ASSERT_NEAR(w.icon_scale, 1.92f, 1e-4f);
  const vec3 feet = band->position;
  // The ground 0.45 across from the band, away from the player's party.
  const world_map& map = c.map.map;
  const float gx = feet.x - 0.45f * across.x;
  const float gy = feet.y - 0.45f * across.y;
  const int ground_face = map.find_face_at(gx, gy);
  ASSERT_GE(ground_face, 0);
  const vec3 ground(gx, gy, map.height_at(ground_face, gx, gy));

  // Each point is aimed at from the eye, so the ray runs in the upright
  // plane through the eye and the point. The player's party stands more than
  // 0.6 across that plane from the band's feet: beyond its capsule's 0.3.
  struct click_case {
    const char* what;
    vec3 at;
    std::int32_t party;
  };
  const click_case cases[] = {
      {"the band's feet", feet + vec3(0.0f, 0.0f, 0.05f), band->id},
      // Its upright capsule comes within 0.2 of the ray.
      {"0.2 beside the band, away from the player's", feet - across * 0.2f + vec3(0.0f, 0.0f, 0.05f), band->id},
      // The ray passes the band's axis 0.45 away, the player's further.
      {"0.45 beside the band, away from the player's", ground, -1},
      // Up the band's figure, below its top at 1.92.
      {"the band's middle", feet + vec3(0.0f, 0.0f, 1.0f), band->id},
      {"near the band's top", feet + vec3(0.0f, 0.0f, 1.8f), band->id},
  };
  for (const click_case& k : cases) {
    SCOPED_TRACE(k.what);
    player->current_behaviour = behaviour::hold;
    player->current_target = -1;
    ASSERT_TRUE(mouse_over(w, k.at));
    w.map_view->pending_events |= ui_event::release;
    w.frame(0.0f);
    if (k.party >= 0) {
      EXPECT_EQ(player->current_behaviour, behaviour::attack);
      EXPECT_EQ(player->current_target, k.party);
    } else {
      EXPECT_EQ(player->current_behaviour, behaviour::go_to_point);
      EXPECT_NEAR(player->current_position_target[0], k.at.x, 0.05f);
      EXPECT_NEAR(player->current_position_target[1], k.at.y, 0.05f);
    }
  }
}

TEST_F(WorldMapPartyPick, AClickBesideTheBandWhereThePlayersFigureOverlapsItTakesTheBand) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  const party* band = c->state.find_party(party_named(c->state, "p_looter_band"));
  ASSERT_NE(band, nullptr);
  // Where the band roams, on low ground.
  ASSERT_NEAR(band->position.z, 0.0f, 1e-3f);
  clicks_about_the_band(*w, *c, band->position);
}

// On the map's highest ground (1.5) a party's figure stands above every
// height of the ground, up to 1.5 + 1.92: it is clicked there as anywhere.
TEST_F(WorldMapPartyPick, APartyOnTheHighestGroundIsClickedUpItsFigure) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  const world_map& map = c->map.map;
  // A spot whose ground lies at 1.5 for 1.5 round it, clear of the parties.
  auto high_all_round = [&](float x, float y) {
    for (const float dx : {-1.5f, 0.0f, 1.5f})
      for (const float dy : {-1.5f, 0.0f, 1.5f}) {
        const int f = map.find_face_at(x + dx, y + dy);
        if (f < 0 || std::fabs(map.height_at(f, x + dx, y + dy) - 1.5f) > 1e-3f) return false;
      }
    party_pool& pool = c->state.parties;
    for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
      if (const party* p = pool.find_active(id);
          p && id != c->state.player_party && p->id != party_named(c->state, "p_looter_band") &&
          std::hypot(p->position.x - x, p->position.y - y) <= 5.0f)
        return false;
    return true;
  };
  vec3 spot;
  bool found = false;
  for (const map_face& f : map.faces) {
    if (high_all_round(f.centre.x, f.centre.y)) {
      spot = vec3(f.centre.x, f.centre.y, 1.5f);
      found = true;
      break;
    }
  }
  ASSERT_TRUE(found);
  // The camera settles over the player's party brought there.
  party* player = c->state.find_party(c->state.player_party);
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(c->state.place_on_map(*player, spot.x, spot.y - 1.0f));
  for (int i = 0; i < 300; ++i) frame();
  clicks_about_the_band(*w, *c, spot);
}

}  // namespace
