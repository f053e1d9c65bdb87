// Module code that puts a party somewhere on the world map, in the started
// game: the party stands on the ground there, as one that travelled there
// would, so that its figure and the body a click meets are not buried in a
// hill until it next moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/map/world_map.h"
#include "campaign/party/party.h"
#include "render/scene/strategic_entity.h"
#include "script/interpreter/executor.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"
#include "shell/support/started_game.h"
#include "screens/world_map/world_map_window.h"
#include "screens/support/world_map_window_access.h"

using namespace hm;

namespace {

using MapPlacing = test::started_game;

// The centre of the first face of the map whose ground lies at least `above`
// high all round it (1 either way).
bool high_ground(const world_map& map, float above, vec3& out) {
  for (const map_face& f : map.faces) {
    bool high = true;
    for (const float dx : {-1.0f, 0.0f, 1.0f})
      for (const float dy : {-1.0f, 0.0f, 1.0f}) {
        const int at = map.find_face_at(f.centre.x + dx, f.centre.y + dy);
        high = high && at >= 0 && map.height_at(at, f.centre.x + dx, f.centre.y + dy) >= above;
      }
    if (high) {
      const int at = map.find_face_at(f.centre.x, f.centre.y);
      out = vec3(f.centre.x, f.centre.y, map.height_at(at, f.centre.x, f.centre.y));
      return true;
    }
  }
  return false;
}

// Module code's operation that puts a party at a position register's point.
statement_block put_party_at(std::int32_t party_id, float x, float y) {
  statement_block put;
  const std::int64_t pos0 = 0;
  append_operation(put, single_operation(729, {pos0, static_cast<std::int64_t>(std::lround(x * 100.0f))}));
  append_operation(put, single_operation(730, {pos0, static_cast<std::int64_t>(std::lround(y * 100.0f))}));
  append_operation(put, single_operation(1626, {party_id, pos0}));
  return put;
}

// The module's operations that set a party's place, run by the game's
// script engine on the campaign: from a position register (x and y in
// hundredths) and near another party within a radius.
TEST_F(MapPlacing, APartyPutOnHighGroundByModuleCodeStandsOnIt) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  vec3 hill;
  ASSERT_TRUE(high_ground(c->map.map, 1.0f, hill));
  const std::int32_t band = party_named(st, "p_looter_band");
  const std::int32_t patrol = party_named(st, "p_patrol");
  ASSERT_GE(band, 0);
  ASSERT_GE(patrol, 0);

  statement_block put = put_party_at(band, hill.x, hill.y);
  // The patrol near the band, within a unit of it.
  append_operation(put, single_operation(1623, {patrol, band, 1}));
  ASSERT_EQ(g_script_state.fixed_point_multiplier, 100);
  ASSERT_TRUE(run_statement_block(put, 0));

  const world_map& map = c->map.map;
  for (const std::int32_t id : {band, patrol}) {
    SCOPED_TRACE(id == band ? "the band" : "the patrol");
    const party* p = st.find_party(id);
    ASSERT_NE(p, nullptr);
    ASSERT_LT(std::hypot(p->position.x - hill.x, p->position.y - hill.y), 1.01f);
    const int face = map.find_face_at(p->position.x, p->position.y);
    const float ground = map.height_at(face, p->position.x, p->position.y);
    ASSERT_GE(ground, 1.0f);
    EXPECT_EQ(p->map_face, face);
    EXPECT_NEAR(p->position.z, ground, 1e-4f);
    // Drawn and picked where it stands, with the map's time standing.
    w->frame(0.0f);
    const hm::frame* drawn = world_map_window_access::party_placement(*w, id);
    ASSERT_NE(drawn, nullptr);
    EXPECT_NEAR(drawn->origin.z, ground, 1e-4f);
    const strategic_entity* body = world_map_window_access::party_map_entity(*w, id);
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->get_position().z, ground, 1e-4f);
  }
}

// A party module code moves across the map starts afresh where it is put:
// it walks towards nothing of its old way, its old goal no longer spares it
// a new plan, and its tracks begin there. The sample's first menu moves the
// player's party this way from the map's middle to the road by Eastford;
// before, his first track was laid halfway between the two, on ground he
// never crossed.
TEST_F(MapPlacing, APartyPutFarOffByModuleCodeWalksAndLaysItsTracksFromThere) {
  world_map_window* w = to_the_map();
  ASSERT_NE(w, nullptr);
  campaign_game* c = app->campaign();
  ASSERT_NE(c, nullptr);
  campaign_state& st = c->state;
  const world_map& map = c->map.map;
  party* player = st.find_party(st.player_party);
  ASSERT_NE(player, nullptr);
  ASSERT_GE(player->map_face, 0);

  // A face of the player's land 10 to 30 away, and one 2.5 to 4 beyond it to
  // ride to from there.
  const vec3 from = player->position;
  int put = -1;
  int goal = -1;
  for (int a = 0; a < static_cast<int>(map.faces.size()) && goal < 0; ++a) {
    const vec3& ca = map.faces[static_cast<std::size_t>(a)].centre;
    const float far = std::hypot(ca.x - from.x, ca.y - from.y);
    if (far < 10.0f || far > 30.0f || !map.faces_are_linked(a, player->map_face) ||
        map.find_face_at(ca.x, ca.y) != a)
      continue;
    for (int b = 0; b < static_cast<int>(map.faces.size()); ++b) {
      const vec3& cb = map.faces[static_cast<std::size_t>(b)].centre;
      const float on = std::hypot(cb.x - ca.x, cb.y - ca.y);
      if (on >= 2.5f && on <= 4.0f && map.faces_are_linked(a, b) && map.find_face_at(cb.x, cb.y) == b) {
        put = a;
        goal = b;
        break;
      }
    }
  }
  ASSERT_GE(goal, 0);
  const vec3 at = map.faces[static_cast<std::size_t>(put)].centre;
  const vec3 to = map.faces[static_cast<std::size_t>(goal)].centre;

  // An old way, goal and patience, as a party on its road has them.
  player->waypoint[0] = from.x + 1.0f;
  player->waypoint[1] = from.y;
  player->path_goal_face = goal;
  player->repath_patience = 0.0f;
  player->last_known_target[0] = player->last_known_target[1] = 0.0f;
  statement_block put_player = put_party_at(st.player_party, at.x, at.y);
  ASSERT_TRUE(run_statement_block(put_player, 0));

  const float x = std::lround(at.x * 100.0f) * 0.01f;
  const float y = std::lround(at.y * 100.0f) * 0.01f;
  EXPECT_FLOAT_EQ(player->position.x, x);
  EXPECT_FLOAT_EQ(player->position.y, y);
  EXPECT_FLOAT_EQ(player->waypoint[0], x);
  EXPECT_FLOAT_EQ(player->waypoint[1], y);
  EXPECT_FLOAT_EQ(player->last_known_target[0], x);
  EXPECT_FLOAT_EQ(player->last_known_target[1], y);
  EXPECT_EQ(player->path_goal_face, -1);
  EXPECT_EQ(player->repath_patience, 5.0f);
  EXPECT_FLOAT_EQ(player->last_track_position.x, x);
  EXPECT_FLOAT_EQ(player->last_track_position.y, y);
  EXPECT_FLOAT_EQ(player->last_track_position.z, player->position.z);

  // Sent on to the goal, which its old goal named: it plans the way anew.
  ASSERT_TRUE(w->order_player_to_point(to.x, to.y, goal));
  EXPECT_EQ(player->replan, 1);
  // Its tracks, told by their troop count and template, as it rides there.
  party_troop_totals totals;
  st.count_party_troops_with_attached(player->id, totals);
  const std::uint32_t mark = (static_cast<std::uint32_t>(totals.members + totals.prisoners) & 0xFF) |
                             (player->template_index < 0 ? 255u : static_cast<std::uint32_t>(player->template_index) & 0xFF) << 8;
  const std::size_t tracks_before = c->map.tracks.size();
  std::vector<vec3> laid;
  for (int i = 0; i < 2000 && laid.empty(); ++i) {
    frame();
    for (std::size_t t = tracks_before; t < c->map.tracks.size(); ++t)
      if ((c->map.tracks[t].word & 0xFFFF) == mark) laid.push_back(c->map.tracks[t].position);
  }
  ASSERT_FALSE(laid.empty());
  // The first lies halfway along its first stretch from the point it was put
  // at: a stretch of at most 1.9 and a step, so within 1.5 of that point;
  // from its old place it would lie 5 or more away.
  EXPECT_LT(std::hypot(laid.front().x - x, laid.front().y - y), 1.5f);
  EXPECT_GT(std::hypot(player->position.x - x, player->position.y - y), 0.5f);
}

}  // namespace
