#include "render/entity/skeleton_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/timer.h"
#include "engine/resource/particle_system.h"
#include "render/support/scene_fixtures.h"
#include "support/mesh_building.h"
#include "support/skeleton_access.h"

namespace hm {
namespace {

constexpr float half_pi = 1.5707964f;

void expect_vec(const vec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_NEAR(v.z, z, 1e-4f);
}

// The angle about z of a bone's local rotation.
float z_angle(const quaternion& q) { return 2.0f * std::atan2(q.z, q.w); }

class skeleton_instance_test : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_clocks();
    skel_ = test::make_chain_skeleton("chain", 3);
    // Bone 0 holds one key; bone 1 turns from 0 to 90 degrees about z over
    // frames 0 to 10; bone 2 has no track.
    anim_.channels.push_back(test::make_track({{0, quaternion{}}}));
    anim_.channels.push_back(
        test::make_track({{0, quaternion{}}, {10, test::axis_angle(vec3(0, 0, 1), half_pi)}}));
  }
  void TearDown() override { reset_clocks(); }

  std::unique_ptr<skeleton_instance> make_instance(int channels = 1) {
    auto s = std::make_unique<skeleton_instance>(clock_real_time);
    s->set_skeleton(*skel_);
    s->add_channels(channels);
    for (anim_channel& c : s->channels) {
      c.animation = &anim_;
      c.frame_range[0] = 0;
      c.frame_range[1] = 10;
      c.duration = 1.0f;
      c.play_mode = anim_play_once;
      c.start_tick = clock_ticks(clock_real_time);
    }
    s->channels[0].weight = s->channels[0].target_weight = 1.0f;
    return s;
  }

  // Four bones at odd lengths turned about skewed axes, so that every term
  // of a frame product counts.
  void use_skewed_chain() {
    skel_ = test::make_chain_skeleton("skewed", 4, 0.37f);
    anim_.channels.clear();
    anim_.channels.push_back(test::make_track({{0, quaternion{}}, {10, test::axis_angle(get_normalized(vec3(1, 2, 3)), 1.3f)}}));
    anim_.channels.push_back(
        test::make_track({{0, test::axis_angle(get_normalized(vec3(-2, 1, 0.5f)), 0.4f)},
                          {10, test::axis_angle(get_normalized(vec3(0.3f, -1, 2)), 2.9f)}}));
    anim_.channels.push_back(test::make_track({{0, quaternion{}}, {10, test::axis_angle(get_normalized(vec3(5, 1, -1)), -1.7f)}}));
    anim_.channels.push_back(test::make_track({{0, test::axis_angle(get_normalized(vec3(1, 1, 1)), 0.77f)}}));
  }

  std::unique_ptr<skeleton> skel_;
  skeleton_anim anim_;
  material mat_;
};

TEST_F(skeleton_instance_test, binding_builds_rest_frames_and_parents) {
  auto s = make_instance();
  ASSERT_EQ(s->bone_count, 3);
  expect_vec(s->rest_frame(2).origin, 2, 0, 0);
  EXPECT_EQ(s->bones[2].parent, 1);
  EXPECT_FLOAT_EQ(s->bones[1].local_rotation.w, 1.0f);
  ASSERT_EQ(s->channels[0].bone_values[2].size(), 3u);
}

TEST_F(skeleton_instance_test, two_key_animation_at_fixed_times) {
  auto s = make_instance();
  struct {
    float seconds;
    float angle;
  } cases[] = {
      {0.5f, half_pi * 0.5f},
      {1.0f, half_pi},
      {0.25f, 2.0f * std::atan2(0.25f * std::sin(half_pi * 0.5f), 0.75f + 0.25f * std::cos(half_pi * 0.5f))},
      {2.0f, half_pi},  // play once holds the end
  };
  for (const auto& c : cases) {
    set_clock_ticks(clock_real_time, static_cast<std::int64_t>(c.seconds * 100000.0f));
    s->time_since_pose = 100.0f;  // weight 1 takes the target at once
    s->update(0.0f, frame::identity());
    SCOPED_TRACE(c.seconds);
    EXPECT_NEAR(z_angle(s->bones[1].local_rotation), c.angle, 1e-4f);
    const frame& b1 = s->pose_frame(1);
    expect_vec(b1.origin, 1, 0, 0);
    expect_vec(b1.rot.s, std::cos(c.angle), std::sin(c.angle), 0);
    expect_vec(b1.rot.f, -std::sin(c.angle), std::cos(c.angle), 0);
    // Bone 2 has no track: it holds its rotation and follows its parent.
    EXPECT_FLOAT_EQ(s->bones[2].local_rotation.w, 1.0f);
    expect_vec(s->pose_frame(2).origin, 1 + std::cos(c.angle), std::sin(c.angle), 0);
    // Bone 0's single key is held.
    expect_vec(s->pose_frame(0).rot.s, 1, 0, 0);
    EXPECT_EQ(s->pose_valid, 1);
    EXPECT_EQ(s->time_since_pose, 0.0f);
  }
}

// A bone's pose frame is its parent's pose frame times its local frame, the
// very product frame::transform_frame_to_global gives, to the last bit (the
// fourth lanes zero): the battle's course reads these frames, so a faster
// product must not move them by a rounding. Bones turned about skewed axes
// at odd lengths make every term of the product count.
TEST_F(skeleton_instance_test, pose_frames_are_the_frame_products_to_the_bit) {
  use_skewed_chain();
  auto s = make_instance();
  s->channels[0].displacement_mode = anim_displacement_lerp;
  s->channels[0].displacement_to = vec3(0.31f, -1.7f, 0.05f);
  const auto same = [](const vec3& a, const vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == 0.0f && b.w == 0.0f;
  };
  for (const float seconds : {0.0f, 0.13f, 0.5f, 0.71f, 0.99f}) {
    set_clock_ticks(clock_real_time, static_cast<std::int64_t>(seconds * 100000.0f));
    s->update(1.0f / 60.0f, frame::identity());
    for (int b = 1; b < s->bone_count; ++b) {
      const frame& posed = s->pose_frame(b);
      const frame want = s->pose_frame(s->bones[static_cast<std::size_t>(b)].parent).transform_frame_to_global(s->local_frame(b));
      SCOPED_TRACE(testing::Message() << seconds << " s, bone " << b);
      EXPECT_TRUE(same(posed.origin, want.origin));
      EXPECT_TRUE(same(posed.rot.s, want.rot.s));
      EXPECT_TRUE(same(posed.rot.f, want.rot.f));
      EXPECT_TRUE(same(posed.rot.u, want.rot.u));
    }
  }
}

// A step poses the rotations; the frames are built when first read. Whoever
// reads them late, after several steps, after the root displacement was
// touched, or through a rest pose, gets what reading after every step gave.
TEST_F(skeleton_instance_test, frames_read_late_are_those_of_the_last_step) {
  auto eager = make_instance();
  auto late = make_instance();
  for (skeleton_instance* s : {eager.get(), late.get()}) {
    s->channels[0].displacement_mode = anim_displacement_lerp;
    s->channels[0].displacement_to = vec3(0.31f, -1.7f, 0.05f);
    s->channels[0].weight = 0.4f;  // the blend from the last pose counts
  }
  const auto same_frames = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int b = 0; b < eager->bone_count; ++b) {
      EXPECT_EQ(0, std::memcmp(&eager->pose_frame(b), &late->pose_frame(b), sizeof(frame))) << "bone " << b;
      EXPECT_EQ(0, std::memcmp(&eager->local_frame(b), &late->local_frame(b), sizeof(frame))) << "bone " << b;
    }
  };
  for (const float seconds : {0.1f, 0.3f, 0.45f, 0.8f}) {
    set_clock_ticks(clock_real_time, static_cast<std::int64_t>(seconds * 100000.0f));
    for (skeleton_instance* s : {eager.get(), late.get()}) s->update(1.0f / 60.0f, frame::identity());
    (void)eager->pose_frame(0);
  }
  const vec3 displaced = late->root_displacement;
  late->root_displacement = vec3(9.0f, 9.0f, 9.0f);
  EXPECT_NE(late->pose_frame(0).origin.x, 9.0f);
  late->root_displacement = displaced;
  same_frames("after four steps");

  set_clock_ticks(clock_real_time, 90000);
  for (skeleton_instance* s : {eager.get(), late.get()}) s->update(1.0f / 60.0f, frame::identity());
  (void)eager->pose_frame(0);
  // The rest pose stacks the local frames the animation left.
  for (skeleton_instance* s : {eager.get(), late.get()}) s->compute_rest_pose();
  same_frames("rest pose after a step");
  EXPECT_FALSE(late->pose_frame(1).rot.s.x == 1.0f);  // bone 1 is turned, not at rest

  // Frames set from outside hold until the next step, which replaces them.
  set_clock_ticks(clock_real_time, 95000);
  for (skeleton_instance* s : {eager.get(), late.get()}) s->update(1.0f / 60.0f, frame::identity());
  const frame moved{rotation::identity(), vec3(4.0f, 5.0f, 6.0f)};
  skeleton_instance_access::set_pose_frame(*late, 2, moved);
  expect_vec(late->pose_frame(2).origin, 4, 5, 6);
  skeleton_instance_access::set_pose_frame(*late, 2, eager->pose_frame(2));
  same_frames("after a frame was set");
}

// The bones read after a step are built by the next step itself, root
// first; a bone outside them is still built when read, on top of those.
TEST_F(skeleton_instance_test, frames_built_by_the_step_for_bones_read_before_are_those_built_late) {
  use_skewed_chain();
  auto reader = make_instance();
  auto late = make_instance();
  for (skeleton_instance* s : {reader.get(), late.get()}) {
    s->channels[0].displacement_mode = anim_displacement_lerp;
    s->channels[0].displacement_to = vec3(0.31f, -1.7f, 0.05f);
  }
  for (const float seconds : {0.1f, 0.35f, 0.6f, 0.9f}) {
    set_clock_ticks(clock_real_time, static_cast<std::int64_t>(seconds * 100000.0f));
    for (skeleton_instance* s : {reader.get(), late.get()}) s->update(1.0f / 60.0f, frame::identity());
    (void)reader->pose_frame(2);  // bones 0 to 2, but not 3
  }
  for (const int b : {3, 2, 1, 0}) {
    SCOPED_TRACE(testing::Message() << "bone " << b);
    EXPECT_EQ(0, std::memcmp(&reader->pose_frame(b), &late->pose_frame(b), sizeof(frame)));
    EXPECT_EQ(0, std::memcmp(&reader->local_frame(b), &late->local_frame(b), sizeof(frame)));
  }
}

TEST_F(skeleton_instance_test, two_sources_blend_by_their_weights) {
  auto s = make_instance();
  anim_channel& c = s->channels[0];
  c.frame_range[1] = 0;  // source 0 at frame 0, source 1 ten frames on
  c.source_weight[0] = 0.5f;
  c.source_weight[1] = 0.5f;
  c.source_frame_offset = 10;
  s->update(0.0f, frame::identity());
  EXPECT_NEAR(z_angle(s->bones[1].local_rotation), half_pi * 0.5f, 1e-4f);
}

TEST_F(skeleton_instance_test, the_last_channel_driving_a_bone_wins_whatever_the_weights) {
  auto s = make_instance(2);
  set_clock_ticks(clock_real_time, 100000);  // channel 0 would give 90 degrees
  s->channels[1].weight = s->channels[1].target_weight = 0.01f;
  s->channels[1].frame_range[1] = 0;  // channel 1 gives 0 degrees
  s->update(0.0f, frame::identity());
  EXPECT_NEAR(z_angle(s->bones[1].local_rotation), 0.0f, 1e-5f);
  // Masking bone 1 out of channel 1 hands it to channel 0.
  s->channels[1].bone_mask = ~std::uint64_t{2};
  s->time_since_pose = 100.0f;
  s->update(0.0f, frame::identity());
  EXPECT_NEAR(z_angle(s->bones[1].local_rotation), half_pi, 1e-4f);
}

TEST_F(skeleton_instance_test, partial_weight_blends_from_the_extrapolated_rotation) {
  auto s = make_instance();
  set_clock_ticks(clock_real_time, 50000);  // 45 degrees
  s->update(0.0f, frame::identity());       // snaps: delta 45 degrees
  s->channels[0].weight = s->channels[0].target_weight = 0.5f;
  s->update(0.01f, frame::identity());
  // blend = 0.5 x 0.01 x 30; the old rotation (45) carried on by half the last
  // change (22.5) gives 67.5 degrees, blended towards the target of 45.
  const float blend = 0.15f;
  const float a = 67.5f * 3.14159265f / 180.0f, t = 45.0f * 3.14159265f / 180.0f;
  const float expected =
      2.0f * std::atan2((1 - blend) * std::sin(a / 2) + blend * std::sin(t / 2),
                        (1 - blend) * std::cos(a / 2) + blend * std::cos(t / 2));
  EXPECT_NEAR(z_angle(s->bones[1].local_rotation), expected, 1e-4f);
  // A bone no channel drives keeps its rotation and its delta is the identity.
  s->channels[0].bone_mask = 1;
  s->update(0.01f, frame::identity());
  EXPECT_EQ(s->rotation_delta(2).w, 1.0f);
  EXPECT_EQ(s->rotation_delta(1).w, 1.0f);
}

TEST_F(skeleton_instance_test, a_bone_left_undriven_carries_no_turn_into_a_later_blend) {
  auto s = make_instance();
  set_clock_ticks(clock_real_time, 50000);  // 45 degrees
  s->update(0.0f, frame::identity());       // snaps: a turn of 45 degrees
  s->channels[0].bone_mask = 1;             // bone 1 rests a step: no turn
  s->update(0.01f, frame::identity());
  EXPECT_EQ(s->rotation_delta(1).w, 1.0f);
  // Driven again at half weight towards the same 45 degrees: with no turn to
  // carry on, 45 blended with 45 stays 45. Had the 45 degree turn of the
  // first step been kept, the old rotation carried on to 90 would have
  // blended to about 83 degrees.
  s->channels[0].bone_mask = ~std::uint64_t{0};
  s->channels[0].weight = s->channels[0].target_weight = 0.5f;
  s->update(0.01f, frame::identity());
  EXPECT_NEAR(z_angle(s->bones[1].local_rotation), half_pi * 0.5f, 1e-4f);
}

TEST_F(skeleton_instance_test, channel_weights_fade_and_bones_catch_up) {
  auto s = make_instance();
  anim_channel& c = s->channels[0];
  c.weight = 0.0f;
  c.target_weight = 1.0f;
  c.fade_in_time = 0.5f;
  for (auto& b : s->bones) b.blend_progress = 0.0f;
  s->update(0.1f, frame::identity());
  EXPECT_FLOAT_EQ(c.weight, 0.2f);
  // Rate factor 1 / (0.5 + 0.5) = 1: progress gains 0.1 of what is left.
  EXPECT_FLOAT_EQ(s->bones[0].blend_progress, 0.1f);
  c.target_weight = 0.0f;
  c.fade_out_time = 0.05f;
  s->update(0.1f, frame::identity());
  EXPECT_FLOAT_EQ(c.weight, 0.0f);
}

TEST_F(skeleton_instance_test, channel_progress_by_play_mode_and_curve) {
  struct {
    std::int32_t mode;
    float duration;
    float seconds;
    float progress;
    std::int32_t playing;
  } cases[] = {
      {anim_play_loop, 2.0f, 3.0f, 0.5f, 1},          {anim_play_once, 2.0f, 3.0f, 1.0f, 1},
      {anim_play_once, 2.0f, 1.0f, 0.5f, 1},          {anim_play_once_and_stop, 2.0f, 3.0f, 1.0f, 0},
      {anim_play_once_and_stop, 2.0f, 1.0f, 0.5f, 1}, {99, 2.0f, 3.0f, 1.5f, 1},
      {anim_play_loop, 0.0f, 3.0f, 1.0f, 1},          {anim_play_once_and_stop, 0.0f, 0.0f, 1.0f, 0},
  };
  for (const auto& k : cases) {
    reset_clocks();
    anim_channel c;
    c.play_mode = k.mode;
    c.duration = k.duration;
    advance_clock(clock_real_time, k.seconds);
    EXPECT_NEAR(c.elapsed_time(), k.progress, 1e-5f) << k.mode << " " << k.duration;
    EXPECT_EQ(c.playing, k.playing);
  }
  anim_channel c;
  const struct {
    std::int32_t curve;
    float out;
  } curves[] = {{1, 0.25f}, {2, std::sin(0.25f * 1.5707964f)}, {4, 0.0625f}, {5, 0.5f}, {3, 0.0f}, {0, 0.0f}};
  for (const auto& k : curves) {
    c.progress_curve = k.curve;
    EXPECT_FLOAT_EQ(c.shape_progress(0.25f), k.out) << k.curve;
  }
}

// A step too short to time (0.001 s or less) keeps the speeds the last
// timed step gave the bones, though it turns them on; a speed set by hand
// stands beside the others until the next timed step.
TEST_F(skeleton_instance_test, a_step_too_short_to_time_keeps_the_bone_speeds_of_the_last_one) {
  auto s = make_instance();
  s->track_velocities = 1;
  // Half way through the turn: bone 1 at 45 degrees after 100 s + 0.01 s.
  set_clock_ticks(clock_real_time, 50000);
  s->update(0.01f, frame::identity());
  const float first = half_pi * 0.5f / 100.01f;
  EXPECT_NEAR(s->angular_velocity(1).z, first, 1e-6f);
  // Three quarters through: bone 1 turns on to 67.5 degrees in 0.0005 s.
  set_clock_ticks(clock_real_time, 75000);
  s->update(0.0005f, frame::identity());
  EXPECT_NEAR(s->angular_velocity(1).z, first, 1e-6f);
  skeleton_instance_access::set_angular_velocity(*s, 0, vec3(0, 0, 3));
  EXPECT_NEAR(s->angular_velocity(1).z, first, 1e-6f);
  EXPECT_NEAR(s->angular_velocity(0).z, 3.0f, 1e-6f);
  // The next timed step (0.25 s) gives its own: bone 1's turn in it over
  // its time, about z.
  set_clock_ticks(clock_real_time, 100000);
  s->update(0.25f, frame::identity());
  const quaternion d = s->rotation_delta(1);
  const float turned = 2.0f * std::atan2(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), d.w);
  EXPECT_GT(turned, 0.1f);
  EXPECT_NEAR(s->angular_velocity(1).z, turned / 0.25f, 1e-4f);
  EXPECT_NEAR(s->angular_velocity(0).length(), 0.0f, 1e-6f);
}

TEST_F(skeleton_instance_test, root_displacement_by_mode) {
  anim_.root_track.times = {0, 10};
  anim_.root_track.keys = {vec3(0, 0, 0), vec3(0, 4, 0)};
  anim_.root_track.key_count = 2;
  const struct {
    std::int32_t mode;
    float y;
  } cases[] = {{anim_displacement_lerp, 1.5f}, {anim_displacement_track, 2.0f}, {anim_displacement_from, 1.0f},
               {0, 2.0f}};
  for (const auto& k : cases) {
    reset_clocks();
    auto s = make_instance();
    set_clock_ticks(clock_real_time, 50000);
    anim_channel& c = s->channels[0];
    c.displacement_mode = k.mode;
    c.displacement_from = vec3(0, 1, 0);
    c.displacement_to = vec3(0, 2, 0);
    s->track_velocities = 1;
    s->update(0.01f, frame::identity());
    EXPECT_NEAR(s->root_displacement.y, k.y, 1e-5f) << k.mode;
    expect_vec(s->pose_frame(2).origin, 1 + std::cos(half_pi * 0.5f), k.y + std::sin(half_pi * 0.5f), 0);
    // Velocities over the time since the last pose (100 s plus the step).
    EXPECT_NEAR(s->root_velocity.y, k.y / 100.01f, 1e-5f);
    EXPECT_NEAR(s->angular_velocity(1).z, half_pi * 0.5f / 100.01f, 1e-5f);
  }
}

TEST(anim_keys_test, interval_search_and_cache_moves) {
  const std::int32_t times[] = {0, 10, 20, 30};
  struct {
    std::int32_t cached;
    float frame;
    std::int32_t index;
    float fraction;
  } cases[] = {{-1000, -5.0f, 0, 0.0f}, {-1000, 35.0f, 2, 1.0f}, {-1000, 15.0f, 1, 0.5f}, {0, 15.0f, 1, 0.5f},
               {2, 15.0f, 1, 0.5f},     {-1000, 25.0f, 2, 0.5f}, {0, 28.0f, 2, 0.8f},   {1, 12.0f, 1, 0.2f}};
  for (const auto& k : cases) {
    std::int32_t cached = k.cached;
    float fraction = -1.0f;
    interpolate_anim_keys(times, 4, cached, k.frame, fraction);
    EXPECT_EQ(cached, k.index) << k.cached << " " << k.frame;
    EXPECT_NEAR(fraction, k.fraction, 1e-6f);
  }
}

TEST_F(skeleton_instance_test, key_caches_follow_the_channel_count) {
  auto s = make_instance(3);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 1, 2, 0), -1000);
  s->channels[2].weight = 1.0f;
  // Both sources sample (bone 0's single key needs no cache).
  s->channels[2].source_weight[1] = 0.5f;
  set_clock_ticks(clock_real_time, 100000);
  s->update(0.0f, frame::identity());
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 1, 2, 0), 0);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 1, 2, 1), 0);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 0, 2, 1), -1000);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 1, 1, 0), -1000);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 1, 1, 1), -1000);
  // Channels added later find their own caches; what was found stays, each
  // source's with its channel and bone.
  s->add_channels(2);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 1, 2, 0), 0);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 1, 2, 1), 0);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 0, 2, 1), -1000);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 1, 3, 0), -1000);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 1, 4, 1), -1000);
  EXPECT_EQ(skeleton_instance_access::key_cache_index(*s, 1, 5, 0), -1000);
  EXPECT_NEAR(z_angle(s->bones[1].local_rotation), half_pi, 1e-4f);
}

TEST_F(skeleton_instance_test, animation_for_a_smaller_skeleton_and_empty_tracks_hold_rotations) {
  anim_.channels[0] = rotation_track{};  // no keys at all
  auto s = make_instance();
  set_clock_ticks(clock_real_time, 100000);
  s->update(0.0f, frame::identity());
  EXPECT_FLOAT_EQ(s->bones[0].local_rotation.w, 1.0f);
  EXPECT_FLOAT_EQ(s->bones[2].local_rotation.w, 1.0f);
}

// A two-bone mesh skinned on the processor: point 0 on bone 0, point 1 on bone 1.
std::unique_ptr<mesh> make_skinned_pair() {
  auto m = std::make_unique<mesh>();
  m->add_point(vec3(0.5f, 0, 0));
  m->add_point(vec3(2, 0, 0));
  m->add_vertex(0, 0, 0, 0xFFFFFFFFu, vec3(1, 0, 0));
  m->add_vertex(1, 0, 0, 0xFFFFFFFFu, vec3(1, 0, 0));
  test::add_bone_weight_list(*m, {0, {{0, 1.0f}}});
  test::add_bone_weight_list(*m, {1, {{1, 1.0f}}});
  m->bone_count = 2;
  return m;
}

TEST_F(skeleton_instance_test, skinning_on_the_processor_follows_the_pose) {
  auto s = make_instance();
  set_clock_ticks(clock_real_time, 100000);  // bone 1 at 90 degrees
  s->update(0.0f, frame::identity());
  material mat;
  auto source = make_skinned_pair();
  source->set_material(&mat);
  auto copy = source->create_copy();
  s->skin_mesh(*copy, false);
  expect_vec(copy->drawn().position(0), 0.5f, 0, 0);
  expect_vec(copy->drawn().position(1), 1, 1, 0);
  expect_vec(copy->drawn().normal(1), 0, 1, 0);
  EXPECT_NE(mat.flags & 0x800u, 0u);
  EXPECT_EQ(copy->buffers[0].second_word, 1);
  ASSERT_EQ(copy->bone_palette.size(), 512u);
  EXPECT_NEAR(copy->bone_palette[16 + 3], 1.0f, 1e-5f);  // bone 1's translation x
  // The source that the copy shared its geometry with is not deformed.
  expect_vec(source->drawn().position(1), 2, 0, 0);
  s->skin_mesh(*copy, true);
  EXPECT_EQ(copy->buffers[0].second_word, 0);
  copy.reset();
  source->set_material(nullptr);
}

TEST_F(skeleton_instance_test, mesh_for_a_larger_skeleton_reads_no_missing_bone) {
  auto s = make_instance();
  set_clock_ticks(clock_real_time, 100000);
  s->update(0.0f, frame::identity());
  auto m = make_skinned_pair();
  test::add_bone_weight_list(*m, {20, {{0, 0.0f}}});
  m->bone_weights[1].bone = 20;  // point 1 now hangs on a bone the skeleton lacks
  m->skinning.clear();
  m->bone_count = 21;
  s->skin_mesh(*m, false);
  expect_vec(m->drawn().position(1), 2, 0, 0);
  const float* palette20 = m->bone_palette.data() + 20 * 16;
  EXPECT_EQ(palette20[0], 1.0f);
  EXPECT_EQ(palette20[3], 0.0f);
}

TEST_F(skeleton_instance_test, freezing_bakes_once_and_stops_the_pose) {
  auto s = make_instance();
  set_clock_ticks(clock_real_time, 50000);
  s->update(0.0f, frame::identity());
  s->skinned_meshes.push_back(make_skinned_pair());
  s->skinned_meshes[0]->set_material(&mat_);
  lod_mesh_group group;
  auto lod0 = make_skinned_pair();
  auto lod1 = make_skinned_pair();
  lod0->set_material(&mat_);
  lod1->set_material(&mat_);
  group.add_mesh(0, lod0.get());
  group.add_mesh(1, lod1.get());
  s->skinned_lod_groups.push_back(&group);

  // The pose is valid: freezing does not compute it again at the new time.
  set_clock_ticks(clock_real_time, 100000);
  s->set_frozen(true);
  EXPECT_NEAR(z_angle(s->bones[1].local_rotation), half_pi * 0.5f, 1e-4f);
  mesh& skinned = *s->skinned_meshes[0];
  EXPECT_EQ(skinned.buffers[0].second_word, 0);
  EXPECT_EQ(lod0->buffers[0].second_word, 0);
  EXPECT_EQ(lod1->buffers[0].second_word, 0);  // every slot, not only the current one

  // Frozen: steps do nothing, drawing and freezing again skin nothing.
  s->update(0.1f, frame::identity());
  EXPECT_NEAR(z_angle(s->bones[1].local_rotation), half_pi * 0.5f, 1e-4f);
  skinned.buffers[0].second_word = 7;
  s->set_frozen(true);
  test::recording_view view;
  s->render(view, frame::identity(), 1.0f);
  EXPECT_EQ(skinned.buffers[0].second_word, 7);
  // Unfreezing skins nothing until the next drawing.
  s->set_frozen(false);
  EXPECT_EQ(skinned.buffers[0].second_word, 7);
  s->render(view, frame::identity(), 1.0f);
  EXPECT_EQ(skinned.buffers[0].second_word, 1);
  s->skinned_lod_groups.clear();
}

TEST_F(skeleton_instance_test, freezing_a_stale_pose_computes_it_first) {
  auto s = make_instance();
  set_clock_ticks(clock_real_time, 100000);
  s->set_frozen(true);
  EXPECT_EQ(s->pose_valid, 1);
  EXPECT_NEAR(z_angle(s->bones[1].local_rotation), half_pi, 1e-4f);
}

TEST_F(skeleton_instance_test, instance_without_bones_draws_nothing) {
  skeleton_instance s(clock_real_time);
  material mat;
  auto m = test::make_box_mesh("skinned", vec3(0, 0, 0), vec3(1, 1, 1), &mat);
  s.skinned_meshes.push_back(std::move(m));
  test::recording_view view;
  s.render(view, frame::identity(), 1.0f);
  EXPECT_TRUE(view.meshes.empty());
  s.skinned_meshes.clear();
}

TEST_F(skeleton_instance_test, bone_attachments_draw_in_the_bone_frame) {
  auto s = make_instance();
  set_clock_ticks(clock_real_time, 100000);
  s->update(0.0f, frame::identity());
  material mat;
  frame offset = frame::identity();
  offset.origin = vec3(0.5f, 0, 0);
  s->attach_mesh_to_bone(1, test::make_box_mesh("sword", vec3(0, 0, 0), vec3(1, 1, 1), &mat), offset);
  s->attach_mesh_to_bone(9, test::make_box_mesh("lost", vec3(0, 0, 0), vec3(1, 1, 1), &mat), offset);
  test::recording_view view;
  frame placed = frame::identity();
  placed.origin = vec3(0, 0, 10);
  s->render(view, placed, 1.0f);
  ASSERT_EQ(view.meshes.size(), 1u);
  // Bone 1 at (1, 0, 10) turned 90 degrees: the offset lies along world y.
  expect_vec(view.meshes[0]->world_frame.origin, 1, 0.5f, 10);
  s->clear_attachments();
  EXPECT_TRUE(s->attachment(1).meshes.empty());
}

// A search by name lists the meshes of that name bone by bone, and a later
// search sees every change of what hangs where: a mesh hung, one taken off
// through the changeable list, a bone's attachments given by attachment(),
// all cleared.
TEST_F(skeleton_instance_test, meshes_by_name_follow_what_hangs_on_the_bones) {
  auto s = make_instance();
  material mat;
  const auto box = [&mat](const char* name) { return test::make_box_mesh(name, vec3(0, 0, 0), vec3(1, 1, 1), &mat); };
  s->attach_mesh_to_bone(2, box("bow"), frame::identity());
  s->attach_mesh_to_bone(0, box("quiver"), frame::identity());
  s->attach_mesh_to_bone(0, box("bow"), frame::identity());
  mesh* on_root = s->attachment(0).meshes[1].get();
  mesh* on_two = s->attachment(2).meshes[0].get();
  EXPECT_EQ(s->attached_meshes_named("bow"), (std::vector<mesh*>{on_root, on_two}));
  EXPECT_EQ(s->attached_meshes_named("bo"), std::vector<mesh*>{});
  EXPECT_EQ(s->attached_meshes_named("bow"), (std::vector<mesh*>{on_root, on_two}));

  s->attach_mesh_to_bone(1, box("bow"), frame::identity());
  mesh* on_one = s->attachment(1).meshes[0].get();
  EXPECT_EQ(s->attached_meshes_named("bow"), (std::vector<mesh*>{on_root, on_one, on_two}));

  std::vector<bone_attachment>& bones = s->attachments_to_change();
  bones[0].meshes.pop_back();
  EXPECT_EQ(s->attached_meshes_named("bow"), (std::vector<mesh*>{on_one, on_two}));

  s->attached_meshes_named("bow");
  s->attachment(2).meshes.push_back(box("bow"));
  mesh* second_on_two = s->attachment(2).meshes[1].get();
  EXPECT_EQ(s->attached_meshes_named("bow"), (std::vector<mesh*>{on_one, on_two, second_on_two}));

  s->clear_attachments();
  EXPECT_EQ(s->attached_meshes_named("bow"), std::vector<mesh*>{});
}

// An emitter on a bone moves with it, whether the bone was handed it or the
// mesh attached to the bone already held it.
TEST_F(skeleton_instance_test, emitters_on_bones_step_with_the_pose) {
  material mat;
  frame offset = frame::identity();
  offset.origin = vec3(0.5f, 0, 0);
  set_clock_ticks(clock_real_time, 100000);
  frame placed = frame::identity();
  placed.origin = vec3(0, 0, 10);
  for (const bool handed : {true, false}) {
    auto s = make_instance();
    s->channels[0].start_tick = 0;
    auto sword = test::make_box_mesh("sword", vec3(0, 0, 0), vec3(1, 1, 1), &mat);
    if (!handed) sword->particle_systems.push_back(std::make_unique<particle_system_instance>());
    s->attach_mesh_to_bone(2, std::move(sword), offset);
    if (handed) s->add_particle_system_to_bone(2, std::make_unique<particle_system_instance>());
    s->update(0.0f, placed);
    // Bone 1 at (1, 0, 10) turned 90 degrees about z puts bone 2 one along
    // world y, at (1, 1, 10), and the offset along world y too.
    ASSERT_EQ(s->attachment(2).meshes[0]->particle_systems.size(), 1u);
    expect_vec(s->attachment(2).meshes[0]->particle_systems[0]->world_frame.origin, 1, 1.5f, 10);
    s->clear_attachments();
  }
}

TEST_F(skeleton_instance_test, bones_hand_lights_and_particle_systems_to_their_first_mesh) {
  auto s = make_instance();
  material mat;
  s->attach_mesh_to_bone(1, test::make_box_mesh("sword", vec3(0, 0, 0), vec3(1, 1, 1), &mat), frame::identity());
  mesh& sword = *s->attachment(1).meshes[0];

  auto first = std::make_unique<mesh_light>();
  first->radius = 3.0f;
  s->set_light_of_bone(1, std::move(first));
  ASSERT_NE(sword.light, nullptr);
  EXPECT_EQ(sword.light->radius, 3.0f);
  auto second = std::make_unique<mesh_light>();
  second->radius = 5.0f;
  s->set_light_of_bone(1, std::move(second));
  EXPECT_EQ(sword.light->radius, 5.0f);

  s->add_particle_system_to_bone(1, std::make_unique<particle_system_instance>());
  EXPECT_EQ(sword.particle_systems.size(), 1u);

  // A bone with nothing attached, and bones the skeleton does not have, take
  // nothing: what they were given is gone, and no mesh has it.
  for (int bone : {0, 2, 3, -1}) {
    s->set_light_of_bone(bone, std::make_unique<mesh_light>());
    s->add_particle_system_to_bone(bone, std::make_unique<particle_system_instance>());
  }
  EXPECT_EQ(sword.light->radius, 5.0f);
  EXPECT_EQ(sword.particle_systems.size(), 1u);
  for (int b = 0; b < s->bone_count; ++b) EXPECT_TRUE(b == 1 || s->attachment(b).meshes.empty());
  s->clear_attachments();
}

}  // namespace
}  // namespace hm
