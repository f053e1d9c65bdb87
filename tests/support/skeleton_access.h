#pragma once
// What the tests set and read inside a skeleton instance: a bone posed by
// hand (it holds until the next step), a bone's speed of turning, and the
// key interval a channel's source last found for a bone.
#include <cstdint>

#include "render/entity/skeleton_instance.h"

namespace hm {

struct skeleton_instance_access {
  static void set_pose_frame(skeleton_instance& s, int bone, const frame& f) {
    if (s.frames_stale_) s.build_frames();
    s.frames_[static_cast<std::size_t>(bone)].pose = f;
  }
  static void set_angular_velocity(skeleton_instance& s, int bone, const vec3& v) {
    if (s.velocity_step_ > 0.0f) s.keep_velocities();
    s.angular_velocities_[static_cast<std::size_t>(bone)] = v;
  }
  // -1000 before the first look, and for a bone, channel or source the
  // instance does not have.
  static std::int32_t key_cache_index(const skeleton_instance& s, int bone, int channel, int source) {
    if (bone < 0 || bone >= s.bone_count || channel < 0 || channel >= s.key_cache_channels_ || source < 0 ||
        source > 1) {
      return -1000;
    }
    return s.key_caches_[s.key_cache_at(bone, channel, source)].index;
  }
};

}  // namespace hm
