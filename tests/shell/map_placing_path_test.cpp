// Module code that puts a party somewhere on the world map, in the started
// game: the party stands on the ground there, as one that travelled there
// would, so that its figure and the body a click meets are not buried in a
// hill until it next moves.
#include <gtest/gtest.h>

#include <cmath>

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

  statement_block put;
  const std::int64_t pos0 = 0;
  append_operation(put, single_operation(729, {pos0, static_cast<std::int64_t>(std::lround(hill.x * 100.0f))}));
  append_operation(put, single_operation(730, {pos0, static_cast<std::int64_t>(std::lround(hill.y * 100.0f))}));
  append_operation(put, single_operation(1626, {band, pos0}));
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
    const hm::frame* drawn = w->party_placement(id);
    ASSERT_NE(drawn, nullptr);
    EXPECT_NEAR(drawn->origin.z, ground, 1e-4f);
    const strategic_entity* body = w->party_map_entity(id);
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->get_position().z, ground, 1e-4f);
  }
}

}  // namespace
