#include "campaign/visibility/map_visibility.h"

#include <gtest/gtest.h>

#include "campaign/movement/campaign_world_map.h"
#include "engine/core/timer.h"
#include "module/base/module_settings.h"
#include "module/loading/module_script_host.h"
#include "module/records/world_records.h"
#include "module/records/script_table.h"
#include "script/hooks/game_hooks.h"
#include "script/interpreter/interpreter.h"
#include "script/program/operand.h"
#include "script/program/operation.h"
#include "script/state/script_state.h"
#include "tests/campaign/save/save_fixture.h"
#include "support/hook_scripts.h"
#include "support/script_blocks.h"

namespace hm {
namespace {


using test::op;

// A module whose sight script answers global 5, and whose detect and
// undetect scripts count their calls in globals 0 and 1. The player's party
// stands at the origin and sees 6.5 by day (no spotting skill).
struct sight_fixture : test::save_fixture {
  sight_fixture() {
    reset_clocks();
    g_module_settings.set_defaults();
    g_script_state.reset();
    g_script_state.global_variables.assign(8, 0);
    set_global_variable(5, 1);
    install_script_operations();
    previous_ = current_script_host();
    install_module_script_host();
    c->install_script_host();
    g_script_table.scripts.assign(3, script{});
    test::set_operations(g_script_table.scripts[0].block, {op(2075, {global_operand(5)})});
    test::set_operations(g_script_table.scripts[1].block, {op(opcode::val_add, {global_operand(0), 1})});
    test::set_operations(g_script_table.scripts[2].block, {op(opcode::val_add, {global_operand(1), 1})});
    test::clear_hook_script_map();
    test::set_hook_script(game_hook_code::game_check_party_sees_party, 0);
    test::set_hook_script(game_hook_code::game_event_detect_party, 1);
    test::set_hook_script(game_hook_code::game_event_undetect_party, 2);
    player = new_party(0, 1, 0.0f);
    c->state.player_party = player;
  }
  ~sight_fixture() {
    test::clear_hook_script_map();
    g_script_table.scripts.clear();
    c->remove_script_host();
    set_script_host(previous_);
    g_module_settings = module_settings{};
  }
  std::int32_t new_party(int troop, int count, float x) {
    campaign_state& st = c->state;
    const std::int32_t id = st.parties.take_free_party();
    party& p = *st.parties.get_party_by_id(id);
    p.reset();
    p.add_troop_stack(st, troop, count, 0, 0, true);
    p.position = vec3(x, 0.0f, 0.0f);
    p.map_face = 0;
    return id;
  }
  party& get(std::int32_t id) { return *c->state.find_party(id); }
  void step(float hours, bool reveal_all = false) { update_map_visibility(c->state, c->map, hours, reveal_all); }
  std::int64_t detects() const { return get_global_variable(0); }
  std::int64_t losses() const { return get_global_variable(1); }
  map_track track(float x, std::uint32_t k, float age) {
    map_track t;
    t.position = vec3(x, 0.0f, 0.0f);
    t.word = k << 16;
    t.age = age;
    return t;
  }
  std::int32_t player = -1;
  script_host previous_;
};

TEST(MapVisibility, ASeenPartyFadesInAndIsDetectedOnceAndTheModuleCanHideIt) {
  sight_fixture f;
  // One troop: seen within 0.42 x 6.5 = 2.73.
  const std::int32_t near = f.new_party(1, 1, 1.0f);
  const std::int32_t small_far = f.new_party(1, 1, 3.0f);
  f.step(0.01f);
  // From its starting value the first sight shows it at once.
  EXPECT_FLOAT_EQ(f.get(near).visibility, 1.0f);
  EXPECT_EQ(f.get(near).label_colour_mode, 1);
  EXPECT_FLOAT_EQ(f.get(small_far).visibility, 0.0f);
  EXPECT_EQ(f.get(small_far).label_colour_mode, 0);
  f.step(0.01f);
  EXPECT_EQ(f.detects(), 1);
  // The module's sight script says no: it fades out at 5 an hour, and the
  // loss is told once.
  set_global_variable(5, 0);
  f.step(0.1f);
  EXPECT_FLOAT_EQ(f.get(near).visibility, 0.5f);
  EXPECT_EQ(f.get(near).label_colour_mode, 0);
  f.step(0.2f);
  EXPECT_FLOAT_EQ(f.get(near).visibility, 0.0f);
  EXPECT_EQ(f.losses(), 1);
  // Seen again, it rises by 30 an hour up to 1.
  set_global_variable(5, 1);
  f.step(0.01f);
  EXPECT_NEAR(f.get(near).visibility, 0.3f, 1e-6f);
  f.step(0.1f);
  EXPECT_FLOAT_EQ(f.get(near).visibility, 1.0f);
  EXPECT_EQ(f.detects(), 2);
}

TEST(MapVisibility, AnAlwaysVisiblePartyKeepsItsStateBetweenHalfAndTwiceTheRange) {
  sight_fixture f;
  const std::int32_t q = f.new_party(1, 1, 4.0f);
  f.get(q).flags |= party_flag_always_visible;
  // 6.5 by day: detected within 3.25, lost beyond 13.
  struct row {
    float x;
    std::int32_t detected;
  };
  const row walk[] = {{4.0f, 0}, {3.0f, 1}, {10.0f, 1}, {13.5f, 0}, {5.0f, 0}};
  for (const row& r : walk) {
    f.get(q).position.x = r.x;
    f.step(0.01f);
    EXPECT_EQ(f.get(q).label_colour_mode, r.detected) << r.x;
    EXPECT_FLOAT_EQ(f.get(q).visibility, 1.0f) << r.x;
  }
  EXPECT_EQ(f.detects(), 1);
  EXPECT_EQ(f.losses(), 1);
}

TEST(MapVisibility, RevealAllShowsEverythingWithoutTellingTheModule) {
  sight_fixture f;
  const std::int32_t far = f.new_party(1, 1, 50.0f);
  const int slot = f.c->state.create_battle_event(60.0f, 0.0f, far, far);
  f.step(0.01f, true);
  EXPECT_FLOAT_EQ(f.get(far).visibility, 1.0f);
  EXPECT_EQ(f.get(far).label_colour_mode, 1);
  EXPECT_FLOAT_EQ(f.c->state.events.get(slot)->visibility, 1.0f);
  EXPECT_EQ(f.detects(), 0);
  // Without it the far battle fades at 5 an hour; a near one rises at 30.
  const int near = f.c->state.create_battle_event(1.0f, 0.0f, far, far);
  f.step(0.1f);
  EXPECT_FLOAT_EQ(f.c->state.events.get(slot)->visibility, 0.5f);
  EXPECT_FLOAT_EQ(f.c->state.events.get(near)->visibility, 1.0f);
}

TEST(MapTracks, TracksAgeAndGoAfterTheirLifetime) {
  sight_fixture f;
  // No tracking skill: the lifetime base is 8 hours; k = 0 lives 4 hours,
  // k = 15 lives 7.75.
  EXPECT_FLOAT_EQ(track_lifetime_base(f.c->state), 8.0f);
  auto& tracks = f.c->map.tracks;
  tracks = {f.track(1.0f, 0, 3.7f), f.track(2.0f, 15, 7.4f), f.track(3.0f, 15, 7.6f), f.track(4.0f, 0, 3.0f)};
  update_map_tracks(f.c->state, f.c->map, 0.2f, true);
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_FLOAT_EQ(tracks[0].age, 3.9f);
  update_map_tracks(f.c->state, f.c->map, 0.2f, true);
  // 4.1 > 4 and 7.8 > 7.75 are gone; the last took the first's place.
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_FLOAT_EQ(tracks[0].position.x, 4.0f);
  EXPECT_FLOAT_EQ(tracks[0].age, 3.4f);
}

TEST(MapTracks, TracksAreSpottedWithinTheTrackingDistanceAndStaySpotted) {
  sight_fixture f;
  auto& tracks = f.c->map.tracks;
  tracks = {f.track(0.0f, 15, 0.0f), f.track(1.1f, 15, 0.0f), f.track(0.3f, 15, 0.0f)};
  tracks[1].word |= track_spotted;
  // Without the skill nothing is spotted, not even underfoot; a track
  // spotted before keeps its mark.
  update_map_tracks(f.c->state, f.c->map, 0.01f, true);
  EXPECT_EQ(tracks[0].word & track_spotted, 0u);
  EXPECT_NE(tracks[1].word & track_spotted, 0u);
  tracks[1].word &= ~track_spotted;
  // A leader of tracking 4 gives the party 5 (one more from level 2):
  // (1 + 0.625) x 0.8 = 1.3 by day, 0.39 at night.
  const int max_before = g_skills[skill_tracking].max_level;
  g_skills[skill_tracking].max_level = 10;
  f.g.troops[0].set_skill_level(skill_tracking, 4);
  // A wounded leader lends no skill.
  f.c->world.set_troop_health(0, f.c->state.hero_max_health(0));
  update_map_tracks(f.c->state, f.c->map, 0.01f, false);
  EXPECT_NE(tracks[0].word & track_spotted, 0u);
  EXPECT_EQ(tracks[1].word & track_spotted, 0u);
  EXPECT_NE(tracks[2].word & track_spotted, 0u);
  update_map_tracks(f.c->state, f.c->map, 0.01f, true);
  EXPECT_NE(tracks[1].word & track_spotted, 0u);
  EXPECT_FLOAT_EQ(track_lifetime_base(f.c->state), 13.0f);
  g_skills[skill_tracking].max_level = max_before;
}

TEST(MapTracks, DaytimeRunsFromFourToTwenty) {
  const std::pair<double, bool> cases[] = {{0.0, false}, {3.99, false}, {4.0, true}, {19.99, true}, {20.0, false}, {28.5, true}};
  for (const auto& [hours, day] : cases) EXPECT_EQ(is_campaign_daytime(hours), day) << hours;
}

}  // namespace
}  // namespace hm
