// What lies under the mouse on the world map: the ground, the party among
// overlapping ones, and the context menu's row.
#include <gtest/gtest.h>

#include <vector>

#include "campaign/map/map_file.h"
#include "campaign/map/map_navigation.h"
#include "campaign/map/map_picture.h"
#include "campaign/map/map_scene.h"
#include "campaign/map/world_map.h"
#include "engine/collision/face.h"
#include "render/scene/scene_world.h"
#include "screens/world_map/map_picking.h"

using namespace hm;

namespace {

// Land on the left (plain, height 0), a channel of water, land again on the
// right raised to 2.
world_map small_map() {
  const char* source =
      "cell 2.0\n"
      "origin -6 -2\n"
      "terrain . 3\n"
      "terrain ~ 0\n"
      "terrain h 3\n"
      "height ~ -0.5\n"
      "height h 2\n"
      "map\n"
      "..~hh\n"
      "..~hh\n"
      "end\n";
  map_picture picture;
  map_file_error error;
  EXPECT_TRUE(parse_map_picture(source, picture, error)) << error.message;
  world_map m;
  EXPECT_TRUE(parse_map_text(map_text_of_picture(picture), m, error)) << error.message;
  m.link_records();
  init_map(m);
  return m;
}

// The map scene's ground: one collision face per map face, in the map's
// order, each with the map face's corners.
TEST(MapPicking, TheMapSceneHoldsAFaceBodyPerMapFace) {
  const world_map m = small_map();
  map_scene ground;
  ground.create(m);
  ASSERT_NE(ground.scene, nullptr);
  ASSERT_EQ(ground.scene->bodies.size(), m.faces.size());
  for (std::size_t i = 0; i < m.faces.size(); ++i) {
    SCOPED_TRACE(i);
    const body_part& b = *ground.scene->bodies[i];
    ASSERT_EQ(b.get_type_id(), face_type_id);
    const auto& f = static_cast<const hm::face&>(b);
    EXPECT_EQ(f.tag, static_cast<std::int32_t>(i));
    ASSERT_EQ(f.vertex_count, m.faces[i].vertex_count);
    for (int k = 0; k < f.vertex_count; ++k) {
      const map_vertex& v = m.vertices[static_cast<std::size_t>(m.faces[i].vertices[k])];
      EXPECT_EQ(f.vertices[k].x, v.x) << k;
      EXPECT_EQ(f.vertices[k].y, v.y) << k;
      EXPECT_EQ(f.vertices[k].z, v.z) << k;
    }
  }
  // A corner stands at the mean of the squares round it: the channel's
  // corners each touch as much land at 0 as water at -0.5, and the high
  // land's far edge stands at 2.
  EXPECT_FLOAT_EQ(ground.ground_low, -0.25f);
  EXPECT_FLOAT_EQ(ground.ground_high, 2.0f);
}

TEST(MapPicking, TheRayFindsTheGroundAndItsFace) {
  const world_map m = small_map();
  map_scene ground;
  ground.create(m);
  vec3 p;
  int face = -1;
  // Straight down over the left land.
  ASSERT_TRUE(pick_map_ground(ground, vec3(-4.5f, 0.5f, 10.0f), vec3(-4.5f, 0.5f, -10.0f), p, face));
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  EXPECT_EQ(m.faces[static_cast<std::size_t>(face)].terrain, 3);
  EXPECT_TRUE(m.face_contains(face, -4.5f, 0.5f));
  // Over the high land the ray stops at height 2.
  ASSERT_TRUE(pick_map_ground(ground, vec3(3.0f, 0.0f, 10.0f), vec3(3.0f, 0.0f, -10.0f), p, face));
  EXPECT_NEAR(p.z, 2.0f, 1e-3f);
  // A slanted ray that meets the raised land's side before the low ground
  // behind it: the first crossing counts.
  ASSERT_TRUE(pick_map_ground(ground, vec3(-10.0f, 0.0f, 3.0f), vec3(10.0f, 0.0f, 1.0f), p, face));
  EXPECT_LT(p.x, 4.0f);
  EXPECT_NEAR(p.z, m.height_at(face, p.x, p.y), 1e-2f);
  // Off the map, or a ray of no length, meets nothing.
  EXPECT_FALSE(pick_map_ground(ground, vec3(50.0f, 0.0f, 10.0f), vec3(50.0f, 0.0f, -10.0f), p, face));
  EXPECT_FALSE(pick_map_ground(ground, vec3(0.0f, 0.0f, 1.0f), vec3(0.0f, 0.0f, 1.0f), p, face));
}

// The id of the candidate taken, -1 when none.
std::int32_t taken_id(const std::vector<map_pick_candidate>& candidates, const vec3& a, const vec3& b, float limit) {
  const int i = pick_map_entity(candidates, a, b, limit);
  return i < 0 ? -1 : candidates[static_cast<std::size_t>(i)].id;
}

TEST(MapPicking, TheNearestOfOverlappingPartiesIsTakenAndThePlayersOwnLast) {
  // A ray down at 45 degrees along +y through (0, -0.5, 0.5).
  const vec3 a(0.0f, -10.0f, 10.0f);
  const vec3 b(0.0f, 10.0f, -10.0f);
  // Both icons meet the ray; a's origin is 13.79 from the start, b's 14.00.
  map_pick_candidate first{1, vec3(0.0f, -0.5f, 0.0f)};
  map_pick_candidate second{2, vec3(0.0f, -0.2f, 0.0f)};
  EXPECT_EQ(taken_id({first, second}, a, b, 100.0f), 1);
  EXPECT_EQ(taken_id({second, first}, a, b, 100.0f), 1);
  // The player's own counts 0.35 further: the other party wins.
  map_pick_candidate player = first;
  player.is_player = true;
  EXPECT_EQ(taken_id({player, second}, a, b, 100.0f), 2);
  // Hidden parties are never taken.
  map_pick_candidate hidden = first;
  hidden.excluded = true;
  EXPECT_EQ(taken_id({hidden, second}, a, b, 100.0f), 2);
  // Ground nearer than every party hides them.
  EXPECT_EQ(taken_id({first, second}, a, b, 5.0f), -1);
  // An icon beside the ray is not under the mouse.
  map_pick_candidate aside{3, vec3(3.0f, -0.5f, 0.0f)};
  EXPECT_EQ(taken_id({aside}, a, b, 100.0f), -1);
}

// Parties and battles are picked together, the nearest first: only a party
// gets the 0.4 that puts it before a battle it stands close to.
TEST(MapPicking, TheNearestOfPartiesAndBattlesTogetherIsTaken) {
  // The ray of the test above; origins on it at y = -0.5 lie 13.79 from its
  // start, at y = -0.2 14.00, at y = 0.5 14.50 and at y = 0.1 14.22.
  const vec3 a(0.0f, -10.0f, 10.0f);
  const vec3 b(0.0f, 10.0f, -10.0f);
  const auto party_at = [](std::int32_t id, float y) { return map_pick_candidate{id, vec3(0.0f, y, 0.0f)}; };
  const auto battle_at = [](std::int32_t id, float y) {
    map_pick_candidate k{id, vec3(0.0f, y, 0.0f)};
    k.is_party = false;
    return k;
  };
  struct pick_case {
    const char* what;
    std::vector<map_pick_candidate> candidates;
    int index;
  };
  const pick_case cases[] = {
      // A party 0.21 behind a battle is taken: 14.00 - 0.4 = 13.60 against
      // the battle's 13.79.
      {"party 0.21 behind a battle", {battle_at(0, -0.5f), party_at(7, -0.2f)}, 1},
      // 14.50 - 0.4 = 14.10 is behind the battle's 13.79.
      {"party 0.71 behind a battle", {party_at(7, 0.5f), battle_at(0, -0.5f)}, 1},
      // The battle in front of the party wins whatever their order.
      {"battle in front", {battle_at(3, -0.5f), party_at(7, 0.5f)}, 0},
      // The player's own party counts 0.35 more: 14.00 - 0.05 = 13.95 is
      // behind the battle's 13.79 (and would be before it without).
      {"player beside a battle", {[&] { auto k = party_at(1, -0.2f); k.is_player = true; return k; }(),
                                  battle_at(0, -0.5f)}, 1},
      // A battle alone is taken; beyond the ground's distance it is not.
      {"battle alone", {battle_at(2, 0.1f)}, 0},
  };
  for (const pick_case& k : cases) EXPECT_EQ(pick_map_entity(k.candidates, a, b, 100.0f), k.index) << k.what;
  EXPECT_EQ(pick_map_entity({battle_at(2, 0.1f)}, a, b, 14.0f), -1);
}

TEST(MapPicking, OnlyTheMenusItemRowsAct) {
  // Three items under a header: rows of 0.015 from the bottom up.
  const float w = 0.2f;
  const float h = 0.06f;
  struct row_case {
    float rx;
    float ry;
    int item;
  };
  const row_case cases[] = {
      {0.1f, 0.01f, 2},     // the bottom row is the last item
      {0.1f, 0.02f, 1},
      {0.1f, 0.04f, 0},
      {0.1f, 0.05f, -1},    // the header line
      {0.1f, 0.069f, -1},   // the margin above it
      {0.1f, -0.005f, -1},  // the margin below
      {-0.02f, 0.01f, -1},  // left of the margin
      {0.205f, 0.01f, 2},   // inside the right margin
      {0.25f, 0.01f, -1},
  };
  for (const row_case& k : cases) EXPECT_EQ(context_menu_item_at(3, k.rx, k.ry, w, h), k.item) << k.rx << " " << k.ry;
  EXPECT_EQ(context_menu_item_at(0, 0.1f, 0.01f, w, h), -1);
}

TEST(MapPicking, ATrackIsFoundWithinAReachGrowingWithItsDistance) {
  // The ray runs down the x axis from the origin; the reach of a track d
  // away is 0.01 d + 0.03.
  const vec3 a(0.0f, 0.0f, 0.0f);
  const vec3 b(100.0f, 0.0f, 0.0f);
  struct row {
    std::vector<vec3> at;
    std::vector<bool> shown;
    float limit;
    std::int32_t found;
  };
  const row rows[] = {
      {{vec3(10.0f, 0.12f, 0.0f)}, {true}, 200.0f, 0},        // reach 0.13
      {{vec3(10.0f, 0.14f, 0.0f)}, {true}, 200.0f, -1},       // just beyond it
      {{vec3(50.0f, 0.5f, 0.0f)}, {true}, 200.0f, 0},         // reach 0.53 far out
      {{vec3(10.0f, 0.0f, 0.0f)}, {false}, 200.0f, -1},       // not spotted
      {{vec3(10.0f, 0.0f, 0.0f)}, {true}, 9.0f, -1},          // behind the ground
      {{vec3(30.0f, 0.0f, 0.0f), vec3(20.0f, 0.1f, 0.0f)}, {true, true}, 200.0f, 1},  // the nearer
      {{vec3(30.0f, 0.0f, 0.0f), vec3(20.0f, 0.1f, 0.0f)}, {true, false}, 200.0f, 0},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(pick_map_track(rows[i].at, rows[i].shown, a, b, rows[i].limit), rows[i].found) << i;
}

}  // namespace
