// What lies under the mouse on the world map: the ground, the party among
// overlapping ones, and the context menu's row.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "campaign/map/map_file.h"
#include "campaign/map/map_navigation.h"
#include "campaign/map/map_picture.h"
#include "campaign/map/map_scene.h"
#include "campaign/map/world_map.h"
#include "campaign/support/map_fixture.h"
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
  EXPECT_TRUE(test::map_face_contains(m, face, -4.5f, 0.5f));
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

// An entity standing at (x, y, 0), its frame scaled by k.
map_pick_candidate standing_at(std::int32_t id, float x, float y, float k = 1.0f, bool is_party = true) {
  hm::frame at = hm::frame::identity();
  at.rot.s = at.rot.s * k;
  at.rot.f = at.rot.f * k;
  at.rot.u = at.rot.u * k;
  at.origin = vec3(x, y, 0.0f);
  map_pick_candidate c;
  c.id = id;
  c.origin = at.origin;
  c.body = place_map_entity_capsule(at);
  c.is_party = is_party;
  return c;
}

// A ray down at 45 degrees along +y: it passes (0, y, -y). The body test
// takes the nearest points of the two lines, each then held to its own
// segment: the line of an entity's upright axis at (0, y0) meets the ray's
// at height -y0, so its capsule of height h and radius 0.3 is met when -y0
// lies within 0..h, or within 0.3 of an end: for y0 from -h - 0.3 to 0.3.
const vec3 ray_from(0.0f, -10.0f, 10.0f);
const vec3 ray_to(0.0f, 10.0f, -10.0f);

TEST(MapPicking, AnEntitysBodyIsACapsuleOfRadiusPoint3UpItsHeightScaledByItsFrame) {
  const capsule own = make_map_entity_capsule();
  EXPECT_EQ(own.radius, 0.3f);
  // Scaled by 2 the capsule stands twice as high, no wider.
  hm::frame at = hm::frame::identity();
  at.rot.s = at.rot.s * 2.0f;
  at.rot.f = at.rot.f * 2.0f;
  at.rot.u = at.rot.u * 2.0f;
  at.origin = vec3(1.0f, 2.0f, 3.0f);
  const capsule placed = place_map_entity_capsule(at);
  for (const auto& [point, z] : {std::pair{placed.p1, 3.0f}, {placed.p2, 5.0f}}) {
    EXPECT_FLOAT_EQ(point.x, 1.0f);
    EXPECT_FLOAT_EQ(point.y, 2.0f);
    EXPECT_FLOAT_EQ(point.z, z);
  }
  EXPECT_EQ(placed.radius, 0.3f);

  struct reach_case {
    const char* what;
    float y;
    float k;
    bool met;
  };
  const reach_case cases[] = {
      {"on the ray", -0.5f, 1.0f, true},
      {"feet just within reach", 0.29f, 1.0f, true},
      {"feet just beyond reach", 0.31f, 1.0f, false},
      // No scale widens it: at scale 3 its radius is still 0.3.
      {"beyond reach at scale 3", 0.6f, 3.0f, false},
      // In front of the ray's crossing by 1 ...
      {"in front, unscaled", -2.0f, 1.0f, false},
      // ... and at scale 2 its top reaches y0 + 2 = 0 on the ray.
      {"in front, scaled by 2", -2.0f, 2.0f, true},
  };
  for (const reach_case& k : cases)
    EXPECT_EQ(taken_id({standing_at(1, 0.0f, k.y, k.k)}, ray_from, ray_to, 100.0f), k.met ? 1 : -1) << k.what;
  // Beside the ray by 0.29 it is met, by 0.31 not.
  EXPECT_EQ(taken_id({standing_at(1, 0.29f, -0.5f)}, ray_from, ray_to, 100.0f), 1);
  EXPECT_EQ(taken_id({standing_at(1, 0.31f, -0.5f)}, ray_from, ray_to, 100.0f), -1);
  // The ray meets one standing at (0, 0.2), but cut at (0, -1, 1) it ends
  // 1.56 short of its feet.
  EXPECT_EQ(taken_id({standing_at(1, 0.0f, 0.2f)}, ray_from, ray_to, 100.0f), 1);
  EXPECT_EQ(taken_id({standing_at(1, 0.0f, 0.2f)}, ray_from, vec3(0.0f, -1.0f, 1.0f), 100.0f), -1);
}

TEST(MapPicking, TheNearestOfOverlappingPartiesIsTakenAndThePlayersOwnLast) {
  // Both meet the ray; the first's origin is 13.79 from the start, the
  // second's 14.00.
  const map_pick_candidate first = standing_at(1, 0.0f, -0.5f);
  const map_pick_candidate second = standing_at(2, 0.0f, -0.2f);
  EXPECT_EQ(taken_id({first, second}, ray_from, ray_to, 100.0f), 1);
  EXPECT_EQ(taken_id({second, first}, ray_from, ray_to, 100.0f), 1);
  // The player's own counts 0.35 further: the other party wins.
  map_pick_candidate player = first;
  player.is_player = true;
  EXPECT_EQ(taken_id({player, second}, ray_from, ray_to, 100.0f), 2);
  // Hidden parties are never taken.
  map_pick_candidate hidden = first;
  hidden.excluded = true;
  EXPECT_EQ(taken_id({hidden, second}, ray_from, ray_to, 100.0f), 2);
  // Ground nearer than every party hides them.
  EXPECT_EQ(taken_id({first, second}, ray_from, ray_to, 5.0f), -1);
  // An icon beside the ray is not under the mouse.
  EXPECT_EQ(taken_id({standing_at(3, 3.0f, -0.5f)}, ray_from, ray_to, 100.0f), -1);
}

// Parties and battles are picked together, the nearest first: only a party
// gets the 0.4 that puts it before a battle it stands close to.
TEST(MapPicking, TheNearestOfPartiesAndBattlesTogetherIsTaken) {
  // Origins on the ray's path at y = -0.5 lie 13.79 from its start, at
  // y = -0.2 14.00, at y = 0.25 14.32 and at y = 0.1 14.21.
  const auto party_at = [](std::int32_t id, float y) { return standing_at(id, 0.0f, y); };
  const auto battle_at = [](std::int32_t id, float y) { return standing_at(id, 0.0f, y, 1.0f, false); };
  struct pick_case {
    const char* what;
    std::vector<map_pick_candidate> candidates;
    int index;
  };
  const pick_case cases[] = {
      // A party 0.21 behind a battle is taken: 14.00 - 0.4 = 13.60 against
      // the battle's 13.79.
      {"party 0.21 behind a battle", {battle_at(0, -0.5f), party_at(7, -0.2f)}, 1},
      // 14.32 - 0.4 = 13.92 is behind the battle's 13.79.
      {"party 0.53 behind a battle", {party_at(7, 0.25f), battle_at(0, -0.5f)}, 1},
      // The battle in front of the party wins whatever their order.
      {"battle in front", {battle_at(3, -0.5f), party_at(7, 0.25f)}, 0},
      // The player's own party counts 0.35 more: 14.00 - 0.05 = 13.95 is
      // behind the battle's 13.79 (and would be before it without).
      {"player beside a battle", {[&] { auto k = party_at(1, -0.2f); k.is_player = true; return k; }(),
                                  battle_at(0, -0.5f)}, 1},
      // A battle alone is taken; beyond the ground's distance it is not.
      {"battle alone", {battle_at(2, 0.1f)}, 0},
  };
  for (const pick_case& k : cases)
    EXPECT_EQ(pick_map_entity(k.candidates, ray_from, ray_to, 100.0f), k.index) << k.what;
  EXPECT_EQ(pick_map_entity({battle_at(2, 0.1f)}, ray_from, ray_to, 14.0f), -1);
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
