// The Looter Band seen on the sample's world map in the running game: by
// day from a fifth of the way across the land, as the sample's seeing range
// and the map's visibility rule give it, its label clear of the player's own
// party, and a click on it far off rides to meet it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "campaign/game/campaign_game.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "campaign/time/map_time.h"
#include "module/base/module_settings.h"
#include "module/loading/game.h"
#include "screens/menus/game_menu_window.h"
#include "screens/world_map/world_map_window.h"
#include "shell/support/map_view_point.h"
#include "shell/support/started_game.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

using LooterBandSight = test::started_game;

using test::view_point;

bool inside(const widget& w, const ui_vec2& p) {
  return p.x >= w.absolute_position.x && p.x <= w.absolute_position.x + w.size.x && p.y >= w.absolute_position.y &&
         p.y <= w.absolute_position.y + w.size.y;
}

bool overlap(const widget& a, const widget& b) {
  return a.absolute_position.x < b.absolute_position.x + b.size.x &&
         b.absolute_position.x < a.absolute_position.x + a.size.x &&
         a.absolute_position.y < b.absolute_position.y + b.size.y &&
         b.absolute_position.y < a.absolute_position.y + a.size.y;
}

// The sample's seeing range is 20 (module.ini); the player's party has no
// spotting (skill 13) among its heroes, so it sees (1 + 0.1 x 0) x 20 = 20
// by day. The band is five looters: its visibility factor is 0.4 + 0.02 x 5
// = 0.5, so by day it is seen within 0.5 x 20 = 10 (and, with the range
// halved at night, within 5): a fifth of the 50 units of land from
// Westmarch (x -25) to the coast east of Eastford.
//
// The game started from the first menu puts the party beside Eastford,
// within sight of the band. The party rides west as the quest says, a click
// on the ground at a time, past the band until it goes out of sight, then
// back towards it until it comes into sight again. Frame by frame, while it
// is day, the band is seen (its visibility rising) only within 10 of the
// party, so it goes out of sight and comes into it at 10 (the frame's moves
// of both parties are a few hundredths of a unit). Seen there, far off, its
// label stands over it and clear of the player's own, and a left click on
// its figure rides after it until the two meet.
TEST_F(LooterBandSight, TheBandIsSeenByDayFromTenUnitsAndAClickFarOffRidesToMeetIt) {
  new_game();
  ASSERT_NO_FATAL_FAILURE(end_character_making());
  ASSERT_TRUE(frames_until(window_id::world_map, 10));
  auto* w = dynamic_cast<world_map_window*>(g_window_manager.top());
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  campaign_state& st = c->state;
  party* player = st.find_party(st.player_party);
  const std::int32_t band_id = party_named(st, "p_looter_band");
  ASSERT_GE(band_id, 0);
  party* band = st.find_party(band_id);
  ASSERT_EQ(g_module_settings.seeing_range_multiplier, 20.0f);
  ASSERT_EQ(band->count_members(), 5);
  constexpr float seen_within = 10.0f;
  constexpr float frame_moves = 0.1f;

  // Sends the party towards (dx, dy) (a unit direction), as a click on the
  // ground some way off in that direction does.
  auto ride = [&](float dx, float dy) {
    const world_map& map = c->map.map;
    for (float far = 8.0f; far >= 2.0f; far -= 1.0f) {
      const float x = player->position.x + dx * far;
      const float y = player->position.y + dy * far;
      const int face = map.find_face_at(x, y);
      if (face < 0 || !map.faces_are_linked(face, player->map_face)) continue;
      if (!view_point(*w, vec3(x, y, map.height_at(face, x, y)), g_ui_manager.mouse_position)) continue;
      if (w->entity_under_mouse(nullptr, nullptr).party >= 0) continue;
      w->map_view->pending_events |= ui_event::release;
      w->frame(0.0f);
      return true;
    }
    return false;
  };

  // The map's first frames see what stands in sight.
  for (int i = 0; i < 3; ++i) frame();
  float last_visibility = band->visibility;
  ASSERT_GT(last_visibility, 0.0f) << "the band is out of sight at the start";
  bool went_out = false, came_back = false, clicked = false;
  float out_at = 0.0f, back_at = 0.0f;
  for (int f = 0; f < 40000 && !clicked; ++f) {
    ASSERT_EQ(g_window_manager.top_id(), window_id::world_map) << "frame " << f;
    if (f % 100 == 0) {
      if (!went_out) {
        ASSERT_TRUE(ride(-1.0f, 0.0f));
      } else {
        const float dx = band->position.x - player->position.x, dy = band->position.y - player->position.y;
        const float n = std::hypot(dx, dy);
        ASSERT_TRUE(ride(dx / n, dy / n));
      }
    }
    frame();
    const double hour = std::fmod(campaign_hours(c->world_game), 24.0);
    ASSERT_TRUE(hour >= 4.0 && hour < 20.0) << "the ride went on into the night at frame " << f;
    const float d = std::hypot(band->position.x - player->position.x, band->position.y - player->position.y);
    const bool rising = band->visibility > last_visibility || (band->visibility >= 1.0f && last_visibility >= 1.0f);
    if (d < seen_within - frame_moves) {
      EXPECT_TRUE(rising) << "unseen at " << d << ", frame " << f;
    } else if (d > seen_within + frame_moves) {
      EXPECT_FALSE(rising) << "seen at " << d << ", frame " << f;
    }
    if (!went_out && !rising) {
      went_out = true;
      out_at = d;
    } else if (went_out && !came_back && rising) {
      came_back = true;
      back_at = d;
    }
    last_visibility = band->visibility;
    if (!came_back || !rising || band->visibility < 0.5f) continue;
    // Come into sight far off: shown, its label over it and clear of the
    // player's party, and a click on its figure chases it.
    ui_vec2 at;
    ui_vec2 own;
    if (!view_point(*w, band->position + vec3(0.0f, 0.0f, 0.5f), at) ||
        !view_point(*w, player->position + vec3(0.0f, 0.0f, 0.5f), own))
      continue;
    EXPECT_GT(d, 0.8f * seen_within);
    ASSERT_TRUE(w->labels.count(band_id));
    const widget& label = *w->labels[band_id];
    ASSERT_FALSE(label.is_hidden());
    EXPECT_EQ(std::string(label.text.view()), "5");
    EXPECT_NEAR(label.absolute_position.x + label.size.x * 0.5f, at.x, 0.03f);
    EXPECT_FALSE(inside(label, own));
    if (w->labels.count(player->id) && !w->labels[player->id]->is_hidden()) {
      EXPECT_FALSE(overlap(label, *w->labels[player->id]));
    }
    g_ui_manager.mouse_position = at;
    ASSERT_EQ(w->entity_under_mouse(nullptr, nullptr).party, band_id);
    w->map_view->pending_events |= ui_event::release;
    w->frame(0.0f);
    EXPECT_EQ(player->current_target, band_id);
    clicked = true;
  }
  ASSERT_TRUE(went_out);
  EXPECT_NEAR(out_at, seen_within, frame_moves);
  ASSERT_TRUE(came_back);
  EXPECT_NEAR(back_at, seen_within, frame_moves);
  ASSERT_TRUE(clicked) << "the band, back in sight, was never under the view";

  // Ridden after, the band is met: its meeting's menu.
  ASSERT_TRUE(frames_until(window_id::game_menu, 20000));
  EXPECT_EQ(c->campaign_host.game_words().encountered_party, band_id);
}

}  // namespace
