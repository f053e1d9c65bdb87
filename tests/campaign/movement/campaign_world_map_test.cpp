#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/movement/party_ai.h"
#include "campaign/support/map_fixture.h"
#include "campaign/support/recorded_sound.h"
#include "engine/core/random.h"
#include "module/records/map_icon.h"
#include "script/hooks/game_hooks.h"
#include "support/audio_calls.h"
#include "support/hook_scripts.h"

namespace hm {
namespace {

using test::map_campaign_fixture;

constexpr const char* field =
    "..............................\n"
    "..............................\n"
    "..............................\n";

TEST(party_contact, a_party_catches_and_engages_the_one_it_attacks) {
  map_campaign_fixture f(field);
  test::clear_hook_script_map();
  f.world.relations[{0, 1}] = -1.0f;
  f.world.relations[{1, 0}] = -1.0f;
  party& hunter = f.add_party(2.0f, 1.5f, 20, 0);
  hunter.personality = 8 | 8 << 4;
  party& prey = f.add_party(5.0f, 1.5f, 5, 1);
  // The prey walks away east, heavily laden (load 255 x 50), so it is slow,
  // and sees nothing to react to.
  prey.flags |= party_flag_scripted_only;
  prey.flags2 |= 0xFF0000u;
  prey.scripted_behaviour = behaviour::go_to_point;
  prey.scripted_position[0] = 28.0f;
  prey.scripted_position[1] = 1.5f;
  int steps = 0;
  while (f.map.engagements == 0 && steps < 2000) {
    f.run(1);
    ++steps;
  }
  ASSERT_EQ(f.map.engagements, 1);
  EXPECT_GT(prey.position.x, 5.0f);  // it was caught on the move
  EXPECT_LT((hunter.position - prey.position).length(), hunter.radius + prey.radius);
  // The battle holds both sides.
  ASSERT_GE(hunter.map_event, 0);
  EXPECT_EQ(hunter.map_event, prey.map_event);
  EXPECT_EQ(hunter.movement_mode, movement_none);
  EXPECT_EQ(prey.movement_mode, movement_none);
}

TEST(party_contact, a_party_going_to_another_arrives_and_stops) {
  map_campaign_fixture f(field);
  test::clear_hook_script_map();
  party& p = f.add_party(2.0f, 1.5f, 10, 0);
  party& town = f.add_party(9.0f, 1.5f, 10, 0);
  town.flags |= party_flag_fixed_place;
  p.flags |= party_flag_scripted_only;
  p.scripted_behaviour = behaviour::go_to_party;
  p.scripted_target = town.id;
  f.run(300);
  EXPECT_EQ(p.current_behaviour, behaviour::arrived);
  EXPECT_LT((p.position - town.position).length(), p.radius + town.radius);
  EXPECT_EQ(p.movement_mode, movement_none);
}

TEST(party_escort, an_escort_keeps_near_the_party_it_accompanies) {
  map_campaign_fixture f(field);
  party& leader = f.add_party(2.0f, 1.5f, 10, 0);
  leader.flags |= party_flag_scripted_only;
  leader.scripted_behaviour = behaviour::go_to_point;
  leader.scripted_position[0] = 25.0f;
  leader.scripted_position[1] = 1.5f;
  party& escort = f.add_party(3.0f, 1.0f, 10, 0);
  escort.flags |= party_flag_scripted_only;
  escort.scripted_behaviour = behaviour::accompany;
  escort.scripted_target = leader.id;
  float farthest = 0.0f;
  for (int i = 0; i < 600; ++i) {
    f.run(1);
    if (i > 50) farthest = std::max(farthest, (leader.position - escort.position).length());
  }
  EXPECT_NEAR(leader.position.x, 25.0f, 0.01f);
  EXPECT_EQ(escort.movement_mode, movement_accompany);
  // Within its wander offset (at most sqrt 2) once the leader stands; on
  // the way, as fast as the leader, it trails but never falls away.
  EXPECT_LT((leader.position - escort.position).length(), 1.6f);
  EXPECT_LT(farthest, 6.0f);
}

TEST(party_tracks, a_walking_party_leaves_tracks_along_its_way) {
  map_campaign_fixture f(field);
  test::clear_hook_script_map();
  party& p = f.add_party(2.0f, 1.5f, 12, 0);
  p.template_index = -1;
  p.flags |= party_flag_scripted_only;
  p.scripted_behaviour = behaviour::go_to_point;
  p.scripted_position[0] = 22.0f;
  p.scripted_position[1] = 1.5f;
  f.run(400);
  ASSERT_NEAR(p.position.x, 22.0f, 0.01f);
  // A track every 0.5 .. 1.9 units of the 20 walked.
  EXPECT_GE(f.map.tracks.size(), 10u);
  EXPECT_LE(f.map.tracks.size(), 41u);
  for (const map_track& t : f.map.tracks) {
    EXPECT_EQ(t.word & 0xFF, 12u);
    EXPECT_EQ((t.word >> 8) & 0xFF, 255u);
    EXPECT_GT(t.position.x, 2.0f);
    EXPECT_LT(t.position.x, 22.0f);
    // Heading east: atan2(-dx, dy) = -pi / 2.
    EXPECT_NEAR(t.heading, -1.5707963f, 1e-3f);
    // Scaled by 0.5 + 0.01 x 12 and lifted off the face.
    EXPECT_NEAR(t.placement.rot.u.length(), 0.62f, 1e-4f);
    EXPECT_NEAR(t.placement.origin.z, 0.01f, 1e-5f);
  }
}

// Every map icon of the test plays sound 0.
struct icon_sound_fixture {
  icon_sound_fixture() : saved_icons(g_map_icons) {
    g_map_icons.assign(1, map_icon{});
    g_map_icons[0].sound_id = 0;
  }
  ~icon_sound_fixture() { g_map_icons = saved_icons; }
  std::size_t plays() const { return sound.plays(); }
  test::recorded_sound sound{"snd_hooves"};
  std::vector<map_icon> saved_icons;
};

// A party walking in sight is heard with its icon's sound where it stands,
// again only once half a second of real time has passed; out of sight or
// standing it is silent.
TEST(party_icon_sound, a_party_walking_in_sight_is_heard_every_half_second_where_it_is) {
  icon_sound_fixture heard;
  map_campaign_fixture f(field);
  test::clear_hook_script_map();
  party& p = f.add_party(2.0f, 1.5f, 10, 0);
  p.visibility = 1.0f;
  p.flags |= party_flag_scripted_only;
  p.scripted_behaviour = behaviour::go_to_point;
  p.scripted_position[0] = 22.0f;
  p.scripted_position[1] = 1.5f;
  f.run(5);
  ASSERT_EQ(p.moving, 1);

  heard.sound.audio.calls.clear();
  p.sound_timer.set_elapsed(0.6f);
  f.run(1);
  ASSERT_EQ(heard.plays(), 1u);
  const auto placed = test::audio_calls_of(heard.sound.audio, platform::audio_call_kind::set_position);
  ASSERT_FALSE(placed.empty());
  EXPECT_FLOAT_EQ(placed.back().position.x, p.position.x);
  EXPECT_FLOAT_EQ(placed.back().position.y, p.position.y);
  // The timer started again: not before half a second has passed.
  p.sound_timer.set_elapsed(0.4f);
  f.run(1);
  EXPECT_EQ(heard.plays(), 1u);

  // Out of sight.
  p.visibility = 0.0f;
  p.sound_timer.set_elapsed(0.6f);
  f.run(1);
  EXPECT_EQ(heard.plays(), 1u);

  // In sight again but holding its ground.
  p.visibility = 1.0f;
  p.scripted_behaviour = behaviour::hold;
  p.ai_timer.set_elapsed(10.0f);
  p.checks_due = 0;
  f.run(5);
  ASSERT_EQ(p.moving, 0);
  p.sound_timer.set_elapsed(0.6f);
  f.run(1);
  EXPECT_EQ(heard.plays(), 1u);
}


// What a party keeps of the face it stands on answers its steps as the map
// would, and the tick it keeps for its timers answers as the timers would: a
// seeded campaign over plains, woods, a river with bridges and sea moves
// alike when every step must read the map afresh, or look at every timer.
struct step_outcome {
  float x, y, z;
  std::int32_t face, terrain, behaviour, target, map_event;
  bool operator==(const step_outcome&) const = default;
};

enum class read_every_step { nothing, map, timers };

std::vector<step_outcome> run_varied_campaign(read_every_step afresh, float dt = 0.01f) {
  std::string rows;
  for (int r = 0; r < 30; ++r) {
    for (int c = 0; c < 30; ++c) {
      char ch = (r * 7 + c * 3) % 11 == 0 ? 'f' : '.';
      if (c == 15) ch = r % 6 == 3 ? '=' : 'r';
      if (r >= 24 && c < 6) ch = '~';
      rows += ch;
    }
    rows += '\n';
  }
  map_campaign_fixture f(rows);
  f.world.relations[{0, 1}] = f.world.relations[{1, 0}] = -1.0f;
  for (int i = 0; i < 200; ++i) {
    float x = 0.0f;
    float y = 0.0f;
    do {
      x = 0.5f + 29.0f * random_unit_float();
      y = 0.5f + 29.0f * random_unit_float();
    } while (f.map.map.faces[static_cast<std::size_t>(f.map.map.find_face_at(x, y))].terrain != terrain_plain);
    party& p = f.add_party(x, y, 4 + i % 13, i % 2);
    p.personality = static_cast<std::uint32_t>((1 + i % 15) | (i % 9) << 4);
    p.scripted_behaviour = behaviour::patrol_point;
    p.scripted_position[0] = x;
    p.scripted_position[1] = y;
  }
  const party_pool& pool = f.game.parties;
  for (int step = 0; step < static_cast<int>(3.0f / dt + 0.5f); ++step) {
    if (afresh == read_every_step::map) f.map.map.faces_changed();
    if (afresh == read_every_step::timers)
      for (std::int32_t id = 0; id < pool.next_id(); ++id)
        if (party* p = f.game.parties.find_active(id)) p->checks_due = 0;
    f.run(1, dt);
  }
  std::vector<step_outcome> out;
  for (std::int32_t id = 0; id < pool.next_id(); ++id)
    if (const party* p = pool.find_active(id))
      out.push_back({p->position.x, p->position.y, p->position.z, p->map_face, p->terrain, p->current_behaviour,
                     p->current_target, p->map_event});
  return out;
}

TEST(party_face_memo, a_campaign_moves_alike_whether_steps_read_the_kept_face_or_the_map) {
  const std::vector<step_outcome> kept = run_varied_campaign(read_every_step::nothing);
  const std::vector<step_outcome> read = run_varied_campaign(read_every_step::map);
  ASSERT_EQ(kept.size(), read.size());
  int wooded = 0;
  int fighting = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i], read[i]) << "party " << i;
    wooded += read[i].terrain == 11;
    fighting += read[i].map_event >= 0;
  }
  // The parties walked onto other ground and met.
  EXPECT_GT(wooded, 0);
  EXPECT_GT(fighting, 10);
}

// The same campaign at the frames of a short step and of a long one, whose
// ticks fall at other places between a timer's start and its interval's end.
TEST(party_checks, a_campaign_moves_alike_whether_steps_look_at_the_timers_from_their_tick_or_always) {
  for (const float dt : {0.01f, 0.0025f}) {
    SCOPED_TRACE(dt);
    const std::vector<step_outcome> kept = run_varied_campaign(read_every_step::nothing, dt);
    const std::vector<step_outcome> read = run_varied_campaign(read_every_step::timers, dt);
    ASSERT_EQ(kept.size(), read.size());
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], read[i]) << "party " << i;
  }
}

// An order given between two steps (by the map window, by module code) is
// walked from the next step, not from when the party's timers next fall due.
TEST(party_checks, a_party_ordered_between_steps_sets_off_at_the_next_one) {
  map_campaign_fixture f(field);
  test::clear_hook_script_map();
  party& p = f.add_party(2.0f, 1.5f, 10, 0);
  f.run(3, 0.001f);
  ASSERT_EQ(p.movement_mode, movement_none);
  // None of its timers falls due at the next step.
  ASSERT_GT(p.checks_due, clock_ticks(clock_campaign) + 100);
  p.scripted_behaviour = p.current_behaviour = behaviour::go_to_point;
  p.scripted_position[0] = p.current_position_target[0] = 20.0f;
  p.scripted_position[1] = p.current_position_target[1] = 1.5f;
  apply_behaviour(f.travel(), p);
  const float x = p.position.x;
  f.run(1, 0.001f);
  EXPECT_GT(p.position.x, x);
  EXPECT_EQ(p.moving, 1);
}

// A face changed through the map is read again: the ground raised by 2 under
// a walking party lifts it to 2 at its next step, and woods planted on its
// face (with the change told to the map) slow it as woods.
TEST(party_face_memo, a_party_reads_its_face_again_once_the_map_changes) {
  map_campaign_fixture f(field);
  party& p = f.add_party(2.5f, 1.5f, 10, 0);
  p.flags |= party_flag_scripted_only;
  p.scripted_behaviour = behaviour::go_to_point;
  p.scripted_position[0] = 2.9f;
  p.scripted_position[1] = 1.5f;
  f.run(3, 0.001f);
  ASSERT_EQ(p.map_face, f.map.map.find_face_at(2.5f, 1.5f));
  ASSERT_FLOAT_EQ(p.position.z, 0.0f);
  for (map_vertex& v : f.map.map.vertices) v.z += 2.0f;
  f.map.map.link_records();
  f.run(1, 0.001f);
  EXPECT_FLOAT_EQ(p.position.z, 2.0f);
  f.map.map.faces[static_cast<std::size_t>(p.map_face)].terrain = 11;
  f.map.map.faces_changed();
  f.run(1, 0.001f);
  EXPECT_EQ(p.terrain, 11);
}

}  // namespace
}  // namespace hm
