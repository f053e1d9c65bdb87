/*
 * Tests scene prop instances at two levels. PropMove drives one instance's timed move: start_move
 * records a start frame and a target, and each update_animation follows the mission clock to set
 * current_frame and hand it, with the scale, to the attached entity. MissionProps installs a
 * three-kind table in g_scene_prop_kinds and checks how a mission creates instances, damages them
 * and reports hits through recording_services. It also checks how the mission shows editor markers
 * from the services' edit flags and animates instances each frame. Fixtures reset the shared
 * clocks before and after each test.
 */
#include "mission/records/scene_prop_instance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/timer.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/mission.h"
#include "mission/support/recording_services.h"
#include "module/records/scene_prop.h"
#include "render/entity/entity.h"

namespace hm {
namespace {

// Counts the placements a prop instance hands its entity.
class placement_counter : public entity {
 public:
  // Records every placement the instance hands its entity, so tests can count them and read the
  // last frame and scale.
  void move_to_with_scale(const hm::frame& f, const vec3& s) override {
    ++placements;
    last = f;
    last_scale = s;
  }
  int placements = 0;
  hm::frame last = hm::frame::identity();
  vec3 last_scale;
};

hm::frame at(float x, float y, float z) {
  hm::frame f = hm::frame::identity();
  f.origin = vec3(x, y, z);
  return f;
}

// The axes must stay unit length and mutually perpendicular within 1e-5, so a blended rotation is
// still a rotation.
void expect_rotation(const hm::frame& f) {
  EXPECT_NEAR(f.rot.s.length(), 1.0f, 1e-5f);
  EXPECT_NEAR(f.rot.f.length(), 1.0f, 1e-5f);
  EXPECT_NEAR(f.rot.u.length(), 1.0f, 1e-5f);
  EXPECT_NEAR(dot_product(f.rot.s, f.rot.f), 0.0f, 1e-5f);
  EXPECT_NEAR(dot_product(f.rot.f, f.rot.u), 0.0f, 1e-5f);
  EXPECT_NEAR(dot_product(f.rot.s, f.rot.u), 0.0f, 1e-5f);
}

class PropMove : public ::testing::Test {
 protected:
  // The prop starts at the origin with scale 2 and the counter as its entity, so every placement
  // should carry scale 2.
  void SetUp() override {
    reset_clocks();
    prop.entity = &counter;
    prop.current_frame = at(0.0f, 0.0f, 0.0f);
    prop.scale = vec3(2.0f, 2.0f, 2.0f);
  }
  void TearDown() override { reset_clocks(); }
  // Moves the mission clock before updating, so update_animation sees the elapsed time on the
  // clock as well as in its argument.
  void step(float seconds) {
    advance_clock(clock_mission, seconds);
    prop.update_animation(seconds);
  }

  placement_counter counter;
  scene_prop_instance prop;
};

TEST_F(PropMove, StartMiddleEndAndSnap) {
  prop.start_move(at(10.0f, -4.0f, 2.0f), 2.0f);
  EXPECT_EQ(prop.move_state, 0);
  step(0.0f);  // the frame it begins: at its start
  EXPECT_EQ(prop.current_frame.origin.x, 0.0f);
  step(1.0f);
  // Halfway through 2 s, the origin lies halfway from (0, 0, 0) to (10, -4, 2), at (5, -2, 1).
  EXPECT_FLOAT_EQ(prop.current_frame.origin.x, 5.0f);
  EXPECT_FLOAT_EQ(prop.current_frame.origin.y, -2.0f);
  EXPECT_FLOAT_EQ(prop.current_frame.origin.z, 1.0f);
  EXPECT_EQ(counter.last.origin.x, prop.current_frame.origin.x);
  EXPECT_EQ(counter.last_scale.x, 2.0f);
  step(1.0f);  // exactly 2 s: still moving, at the target
  EXPECT_EQ(prop.move_state, 0);
  EXPECT_FLOAT_EQ(prop.current_frame.origin.x, 10.0f);
  step(0.01f);  // the first frame after 2 s ends the move
  EXPECT_EQ(prop.move_state, prop_move_idle);
  EXPECT_EQ(prop.current_frame.origin.x, 10.0f);
  EXPECT_EQ(prop.current_frame.origin.y, -4.0f);
  const int placed = counter.placements;
  step(1.0f);  // idle: nothing moves
  EXPECT_EQ(counter.placements, placed);
}

// Updates that leave the clock where it was must not place the entity again; the next real step
// places it exactly once.
TEST_F(PropMove, APausedClockDoesNotPlaceTheEntityAgain) {
  prop.start_move(at(10.0f, 0.0f, 0.0f), 2.0f);
  step(0.5f);
  const int placed = counter.placements;
  EXPECT_GT(placed, 0);
  step(0.0f);
  step(0.0f);
  EXPECT_EQ(counter.placements, placed);
  step(0.5f);
  EXPECT_EQ(counter.placements, placed + 1);
}

TEST_F(PropMove, ARotatingMoveStaysARotation) {
  hm::frame target = at(0.0f, 0.0f, 0.0f);
  // A 3 rad turn about z, blended in 0.1 s steps; both the instance's frame and the frame handed
  // to the entity must stay orthonormal throughout.
  target.rotate_z(3.0f);
  prop.start_move(target, 1.0f);
  for (int i = 0; i < 9; ++i) {
    step(0.1f);
    expect_rotation(prop.current_frame);
    expect_rotation(counter.last);
  }
}

// Zero and negative durations must end the move on the first update without time passing: idle, at
// the target, and no NaN in the rotation or in last_progress.
TEST_F(PropMove, ADurationOfZeroOrLessSnapsAtOnce) {
  for (float duration : {0.0f, -1.0f}) {
    prop.current_frame = at(0.0f, 0.0f, 0.0f);
    prop.start_move(at(3.0f, 0.0f, 0.0f), duration);
    prop.update_animation(0.0f);  // no time has passed
    EXPECT_EQ(prop.move_state, prop_move_idle) << duration;
    EXPECT_EQ(prop.current_frame.origin.x, 3.0f) << duration;
    EXPECT_FALSE(std::isnan(prop.current_frame.rot.f.x)) << duration;
    EXPECT_FALSE(std::isnan(prop.last_progress)) << duration;
  }
}

// A move started while another runs begins where the running one has got to
// by now, even when no frame has updated it since the clock moved: half of
// the way to x 10 after 1 s of 2 s, so the new move to y 8 starts at x 5 and
// is half done at (2.5, 4) after half of its 1 s.
TEST_F(PropMove, ANewMoveStartsWhereTheRunningOneHasGotTo) {
  prop.start_move(at(10.0f, 0.0f, 0.0f), 2.0f);
  advance_clock(clock_mission, 1.0f);
  prop.start_move(at(0.0f, 8.0f, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(prop.start_frame.origin.x, 5.0f);
  EXPECT_FLOAT_EQ(prop.current_frame.origin.x, 5.0f);
  // start_move places the entity at the new start at once, before any frame update.
  EXPECT_FLOAT_EQ(counter.last.origin.x, 5.0f);
  step(0.5f);
  EXPECT_FLOAT_EQ(prop.current_frame.origin.x, 2.5f);
  EXPECT_FLOAT_EQ(prop.current_frame.origin.y, 4.0f);
}

TEST_F(PropMove, AnInstanceWithoutEntityMovesAlone) {
  prop.entity = nullptr;
  prop.start_move(at(4.0f, 0.0f, 0.0f), 1.0f);
  step(0.5f);
  // Without an entity the interpolation still runs: halfway through 1 s gives x 2.
  EXPECT_FLOAT_EQ(prop.current_frame.origin.x, 2.0f);
}

// A mission with two scene-prop kinds: 0 destructible with 10 hit points,
// 1 a plain prop flagged editor-only.
class MissionProps : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_clocks();
    // The real table is swapped out and swapped back in TearDown, so these kinds stay inside the
    // test.
    saved_kinds.swap(g_scene_prop_kinds);
    g_scene_prop_kinds.resize(3);
    g_scene_prop_kinds[0].flags = prop_flag_destructible;
    g_scene_prop_kinds[0].hit_points = 10;
    g_scene_prop_kinds[1].flags = prop_flag_editor_only;
    g_scene_prop_kinds[1].hit_points = 0;
    g_scene_prop_kinds[2].flags = prop_flag_destructible;
    g_scene_prop_kinds[2].hit_points = -5;
    // The recording services collect every prop trigger the mission raises.
    m.set_services(&services);
  }
  void TearDown() override {
    saved_kinds.swap(g_scene_prop_kinds);
    reset_clocks();
  }

  std::vector<scene_prop> saved_kinds;
  recording_services services;
  mission m;
};

TEST_F(MissionProps, HitPointsComeFromTheKindOrAreOneHundred) {
  const int a = m.add_scene_prop_instance(prop_kind_object, 0, 0, at(0, 0, 0));
  const int b = m.add_scene_prop_instance(prop_kind_object, 1, 0, at(0, 0, 0));
  const int c = m.add_scene_prop_instance(prop_kind_object, 2, 0, at(0, 0, 0));
  const int d = m.add_scene_prop_instance(prop_kind_object, 7, 0, at(0, 0, 0));  // no such kind
  EXPECT_EQ(m.get_scene_prop_instance(a)->hit_points, 10.0f);
  // Kinds 1 and 2 have 0 and -5 hit points; neither is positive, so like the missing kind 7 they
  // get 100.
  EXPECT_EQ(m.get_scene_prop_instance(b)->hit_points, 100.0f);
  EXPECT_EQ(m.get_scene_prop_instance(c)->hit_points, 100.0f);
  EXPECT_EQ(m.get_scene_prop_instance(d)->hit_points, 100.0f);
}

TEST_F(MissionProps, DestructiblePropRunsItsDestructionTriggersOnce) {
  const int p = m.add_scene_prop_instance(prop_kind_object, 0, 0, at(0, 0, 0));
  // 10 - 4 leaves 6. Each hit while hit points are positive records a trigger with -42 and the
  // damage cut to an int (7.5 becomes 7). The hit that takes them to 0 or below adds a second
  // record with -43.
  EXPECT_TRUE(m.damage_prop_instance(p, 4.0f));
  EXPECT_EQ(m.get_scene_prop_instance(p)->hit_points, 6.0f);
  EXPECT_TRUE(m.damage_prop_instance(p, 7.5f));
  EXPECT_EQ(m.get_scene_prop_instance(p)->hit_points, -1.5f);
  // At 0 or below: no damage and no trigger.
  EXPECT_TRUE(m.damage_prop_instance(p, 3.0f));
  EXPECT_EQ(m.get_scene_prop_instance(p)->hit_points, -1.5f);
  const std::vector<std::vector<int>> expected = {{p, -42, 4}, {p, -42, 7}, {p, -43, 7}};
  EXPECT_EQ(services.prop_triggers, expected);
}

TEST_F(MissionProps, APropWithoutHitPointsTakesNoDamageButHearsTheHit) {
  // Kind 1 is not destructible, so its hit points stay at 100 and the hit is recorded with damage
  // 0.
  const int p = m.add_scene_prop_instance(prop_kind_object, 1, 0, at(0, 0, 0));
  m.damage_prop_instance(p, 500.0f);
  EXPECT_EQ(m.get_scene_prop_instance(p)->hit_points, 100.0f);
  const std::vector<std::vector<int>> expected = {{p, -42, 0}};
  EXPECT_EQ(services.prop_triggers, expected);
}

TEST_F(MissionProps, StrikesOnOtherInstancesAreLeftAlone) {
  const int item = m.add_scene_prop_instance(prop_kind_item, 0, 0, at(0, 0, 0));
  const int unknown = m.add_scene_prop_instance(prop_kind_object, -1, 0, at(0, 0, 0));
  EXPECT_TRUE(m.damage_prop_instance(item, 5.0f));
  EXPECT_TRUE(m.damage_prop_instance(unknown, 5.0f));
  // Instances are 0 and 1, so 2 is out of range, as is -1: only these return false.
  EXPECT_FALSE(m.damage_prop_instance(2, 5.0f));
  EXPECT_FALSE(m.damage_prop_instance(-1, 5.0f));
  EXPECT_TRUE(services.prop_triggers.empty());
}

TEST_F(MissionProps, EntryPointsTakeTheLowestFreeNumber) {
  struct numbering_case {
    std::vector<int> existing;
    int given;
    int expected;
  };
  std::vector<int> all(64);
  for (int i = 0; i < 64; ++i) all[static_cast<std::size_t>(i)] = i;
  // 45 entry points numbered 44 down to 0: the next is 45, not a number in
  // use.
  std::vector<int> falling(45);
  for (int i = 0; i < 45; ++i) falling[static_cast<std::size_t>(i)] = 44 - i;
  const numbering_case cases[] = {
      {{0, 1, 2}, 9, 3},
      {{0, 2}, 9, 1},
      {{}, 9, 0},
      {{2, 1, 0}, 9, 3},  // found by repeated scans, whatever the order
      {{1, 3}, 9, 0},
      {all, 70, 70},      // all 64 taken: the given number stays
      {falling, 9, 45},
      {{-3, 64, 1}, 9, 0},  // numbers outside 0..63 take no place
  };
  // Each case builds a fresh mission with entry instances numbered as given, plus one instance of
  // another kind numbered 0. The new entry must get the lowest number in 0..63 no entry uses, or
  // keep the given number when all 64 are taken.
  for (const numbering_case& c : cases) {
    mission fresh;
    fresh.set_services(&services);
    for (int n : c.existing) {
      scene_prop_instance& e = fresh.scene_prop_instances.emplace_back();
      e.kind = prop_kind_entry;
      e.variation = n;
    }
    // An instance of another kind with a low number does not count.
    fresh.scene_prop_instances.emplace_back().variation = 0;
    const int p = fresh.add_scene_prop_instance(prop_kind_entry, -1, c.given, at(0, 0, 0));
    EXPECT_EQ(fresh.get_scene_prop_instance(p)->variation, c.expected) << c.existing.size();
  }
}

// The instance keeps what lies there: the item's kind and its word (its
// modifier 7 in the top byte, 40 points of health below).
TEST_F(MissionProps, SpawnedItemsAtAPositionAreOwnedByTheMissionAndKeepTheItem) {
  const item placed{12, (7u << 24) | 40u};
  const int p = m.spawn_prop_at_position(placed, at(1.0f, 2.0f, 3.0f));
  // The first instance of an empty mission gets index 0.
  EXPECT_EQ(p, 0);
  const scene_prop_instance& i = *m.get_scene_prop_instance(p);
  EXPECT_EQ(i.kind, prop_kind_spawned_item);
  EXPECT_EQ(i.id, 12);
  // The word is kept bit for bit in variation: 7 << 24 | 40 is 0x07000028.
  EXPECT_EQ(static_cast<std::uint32_t>(i.variation), 0x07000028u);
  EXPECT_EQ(i.current_frame.origin.y, 2.0f);
}

TEST_F(MissionProps, EditorMarkersShowOnlyWhileEditing) {
  entity entry_marker, passage_marker, flagged, plain, editor;
  m.editor_entity = &editor;
  const auto add = [this](int kind, int id, entity& e) {
    const int p = m.add_scene_prop_instance(kind, id, 0, at(0, 0, 0));
    m.get_scene_prop_instance(p)->entity = &e;
  };
  add(prop_kind_entry, -1, entry_marker);
  add(prop_kind_passage, -1, passage_marker);
  add(prop_kind_object, 1, flagged);
  add(prop_kind_object, 0, plain);
  const auto shown = [&]() {
    return std::vector<int>{entry_marker.visible, passage_marker.visible, flagged.visible, plain.visible,
                            editor.visible};
  };

  // With edit mode allowed, editing, and the third flag clear, the entry and passage markers, the
  // editor-only kind and the editor entity all show.
  services.edit_flags = {true, true, false};
  m.update_editor_marker_visibility();
  EXPECT_EQ(shown(), (std::vector<int>{1, 1, 1, 1, 1}));
  // Leaving edit mode hides the markers; the plain prop stays.
  services.edit_flags = {true, false, false};
  m.update_editor_marker_visibility();
  EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0, 1, 0}));
  // A set third flag keeps them hidden even while editing.
  services.edit_flags = {true, true, true};
  m.update_editor_marker_visibility();
  EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0, 1, 0}));
  // Without edit mode allowed nothing is touched.
  services.edit_flags = {false, true, false};
  m.update_editor_marker_visibility();
  EXPECT_EQ(shown(), (std::vector<int>{0, 0, 0, 1, 0}));
}

// Only instance 1 has a move, so the frame places b once and never a.
TEST_F(MissionProps, TheFrameAnimatesEveryInstanceAndRefreshPlacesOne) {
  placement_counter a, b;
  m.scene_prop_instances.resize(2);
  m.scene_prop_instances[0].entity = &a;
  m.scene_prop_instances[1].entity = &b;
  m.scene_prop_instances[1].start_move(at(2.0f, 0.0f, 0.0f), 1.0f);
  m.frame(0.5f, false);
  EXPECT_EQ(a.placements, 0);
  EXPECT_EQ(b.placements, 1);
  EXPECT_FLOAT_EQ(m.scene_prop_instances[1].current_frame.origin.x, 1.0f);
  // refresh_prop_instance places instance 0 on demand; 5 is past the end and places nothing.
  m.refresh_prop_instance(0);
  m.refresh_prop_instance(5);
  EXPECT_EQ(a.placements, 1);
}

TEST_F(MissionProps, NewInstancesAreNamedFromTheirKind) {
  g_scene_prop_kinds[1].id = "spr_gate";
  // The name is copied from the kind's id, the third argument becomes variation, and the given
  // frame sets both placed_frame and current_frame.
  const int gate = m.add_scene_prop_instance(prop_kind_object, 1, 5, at(1, 2, 3));
  const int lost = m.add_scene_prop_instance(prop_kind_object, 40, 0, at(0, 0, 0));
  const int item_of_nothing = m.add_scene_prop_instance(prop_kind_item, -1, 0, at(0, 0, 0));
  const scene_prop_instance& g = *m.get_scene_prop_instance(gate);
  EXPECT_STREQ(g.name.c_str(), "spr_gate");
  EXPECT_EQ(g.variation, 5);
  EXPECT_EQ(g.placed_frame.origin.z, 3.0f);
  EXPECT_EQ(g.current_frame.origin.y, 2.0f);
  // Kind 40 does not exist and the item has no kind, so both names stay empty.
  EXPECT_TRUE(m.get_scene_prop_instance(lost)->name.empty());
  EXPECT_TRUE(m.get_scene_prop_instance(item_of_nothing)->name.empty());
}

TEST(PropInstances, ResizeAddsDefaultInstances) {
  reset_clocks();
  advance_clock(clock_mission, 2.0f);
  std::vector<scene_prop_instance> v(1);
  v[0].kind = prop_kind_flora;
  // Growing fills the new places with default instances: object kind, no move, no name, while
  // existing ones keep their data.
  resize_scene_prop_instances(v, 3);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].kind, prop_kind_flora);
  EXPECT_EQ(v[2].kind, prop_kind_object);
  EXPECT_EQ(v[2].move_state, prop_move_idle);
  EXPECT_TRUE(v[2].name.empty());
  // A negative size empties the vector.
  resize_scene_prop_instances(v, -4);
  EXPECT_TRUE(v.empty());
  reset_clocks();
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

TEST(PropMarkers, WithEditModeAllowedTheDefaultsHideMarkersOutsideEditing) {
  const std::int32_t saved = g_ruv_config.enable_edit_mode;
  // These are the mission's default services rather than recording_services.
  mission m;  // the default services: nothing is being edited
  entity marker;
  m.scene_prop_instances.resize(1);
  m.scene_prop_instances[0].kind = prop_kind_entry;
  m.scene_prop_instances[0].entity = &marker;
  g_ruv_config.enable_edit_mode = 0;
  m.update_editor_marker_visibility();
  // With edit mode off, visibility is left as it was.
  EXPECT_EQ(marker.visible, 1);
  g_ruv_config.enable_edit_mode = 1;
  m.update_editor_marker_visibility();
  // With edit mode on, the default services report no editing, so the entry marker is hidden.
  EXPECT_EQ(marker.visible, 0);
  // Restores the global so other tests see its earlier value.
  g_ruv_config.enable_edit_mode = saved;
}

}  // namespace
}  // namespace hm
