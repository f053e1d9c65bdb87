#include "campaign/visibility/track_mesh.h"

#include <gtest/gtest.h>

#include <memory>

#include "campaign/movement/campaign_world_map.h"
#include "campaign/visibility/map_visibility.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "module/records/world_records.h"
#include "tests/campaign/save/save_fixture.h"
#include "support/resources.h"

namespace hm {
namespace {


// The module's two shapes: a print of one triangle along x, and battle
// remains of one triangle along y, both white.
void register_track_shapes() {
  static bool done = false;
  if (done) return;
  done = true;
  auto shape = [](const char* name, const vec3& far) {
    auto m = std::make_unique<mesh>();
    m->name = ruv_string(name);
    for (const vec3& p : {vec3(0.0f, 0.0f, 0.0f), far, vec3(0.0f, 0.0f, 1.0f)})
      m->add_vertex(m->add_point(p), 0.0f, 0.0f, 0xFFFFFFFFu, vec3(0.0f, 0.0f, 1.0f));
    m->add_face(0, 1, 2);
    test::adopt_resource(g_resource_manager, std::move(m));
  };
  shape("track", vec3(1.0f, 0.0f, 0.0f));
  shape("battle_track", vec3(0.0f, 1.0f, 0.0f));
}

// The player's party led by a hero tracking at level 4: the party's level is
// 5 (one more for a leader at 2 or above), so the lifetime base is 13 hours.
struct track_fixture : test::save_fixture {
  track_fixture() {
    register_track_shapes();
    max_before_ = g_skills[skill_tracking].max_level;
    g_skills[skill_tracking].max_level = 10;
    campaign_state& st = c->state;
    const std::int32_t id = st.parties.take_free_party();
    party& p = *st.parties.get_party_by_id(id);
    p.reset();
    p.add_troop_stack(st, 0, 1, 0, 0, true);
    p.map_face = 0;
    st.player_party = id;
    set_tracking(4);
  }
  ~track_fixture() { g_skills[skill_tracking].max_level = max_before_; }
  void set_tracking(int level) {
    g.troops[0].set_skill_level(skill_tracking, level);
    c->world.set_troop_health(0, c->state.hero_max_health(0));
  }
  static map_track laid(float x, float y, float age, std::uint32_t bits) {
    map_track t;
    t.position = vec3(x, y, 0.0f);
    t.age = age;
    t.word = bits;
    t.placement = frame::identity();
    t.placement.origin = t.position;
    return t;
  }
  int max_before_ = 0;
};

void expect_at(const vec3& p, float x, float y, float z) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.z, z);
}

TEST(TrackColour, FreshRedThroughYellowToBlueAndGreyForAPoorTracker) {
  // Base 13 hours. a = age / 13, t = 3a; channels pack as x 256, cut to 255.
  struct row {
    float age;
    int skill;
    std::uint32_t argb;
  };
  const row rows[] = {
      {0.0f, 5, 0xFFFF0000u},          // (1.2, 0, 0): red held at full
      {13.0f / 6.0f, 5, 0xFFFF6600u},  // t 0.5: (1.05, 0.4, 0)
      {6.5f, 5, 0xFF73B366u},          // t 1.5: (0.45, 0.7, 0.4)
      {20.0f, 5, 0xFF0099CCu},         // past the base: (0, 0.6, 0.8)
      {0.0f, 1, 0xFFA8A8A8u},          // below level 2 the age is not told
      {20.0f, 0, 0xFFA8A8A8u},
  };
  for (const row& r : rows) EXPECT_EQ(track_colour(r.age, 13.0f, r.skill), r.argb) << r.age << " " << r.skill;
}

TEST(TrackMesh, OnlySpottedTracksAreDrawnEachAtItsPlaceInItsColour) {
  track_fixture f;
  ASSERT_FLOAT_EQ(track_lifetime_base(f.c->state), 13.0f);
  const std::vector<map_track> tracks = {
      track_fixture::laid(5.0f, 5.0f, 0.0f, 0u),                                   // never spotted
      track_fixture::laid(3.0f, 4.0f, 0.0f, track_spotted),                        // fresh print
      track_fixture::laid(-2.0f, 1.0f, 20.0f, track_spotted | track_battle_remains),  // old remains
  };
  mesh out;
  // Whatever was there before goes.
  out.add_vertex(out.add_point(vec3(9.0f, 9.0f, 9.0f)), 0.0f, 0.0f, 0u, vec3(0.0f, 0.0f, 1.0f));
  rebuild_track_mesh(f.c->state, tracks, out, false);
  const auto& points = out.get_points();
  const auto& vertices = out.get_vertices();
  ASSERT_EQ(points.size(), 6u);
  ASSERT_EQ(vertices.size(), 6u);
  ASSERT_EQ(out.get_faces().size(), 2u);
  // The print runs along x from its track, the remains along y from theirs.
  expect_at(out.drawn().position(1), 4.0f, 4.0f, 0.0f);
  expect_at(out.drawn().position(4), -2.0f, 2.0f, 0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vertices[static_cast<std::size_t>(i)].color, 0xFFFF0000u);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(vertices[static_cast<std::size_t>(i)].color, 0xFF0099CCu);

  // Reveal-all draws the unspotted one too; a tracker who lost his skill
  // still sees what he spotted, in grey.
  f.set_tracking(0);
  rebuild_track_mesh(f.c->state, tracks, out, true);
  ASSERT_EQ(out.get_vertices().size(), 9u);
  expect_at(out.drawn().position(1), 6.0f, 5.0f, 0.0f);
  for (const mesh_vertex& v : out.get_vertices()) EXPECT_EQ(v.color, 0xFFA8A8A8u);

  rebuild_track_mesh(f.c->state, {}, out, true);
  EXPECT_TRUE(out.get_points().empty());
}

}  // namespace
}  // namespace hm
