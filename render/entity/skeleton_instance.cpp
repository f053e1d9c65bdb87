/*
 * Poses skeletons from blended animation channels and skins meshes with the pose. Each update
 * moves the channel weights toward their targets, gives each bone the last weighted channel whose
 * mask holds it, samples that channel's rotation keys through per-bone key caches, blends the
 * result with the bone's carried-on turn and stores it as the bone's local rotation. Bone frames
 * are then built lazily from those rotations, and bits of 64-bit masks record which bones were
 * read and which were built. The frames feed the bone palette that skin_mesh applies on the CPU
 * unless the material's shader skins, and render draws attachments and skinned meshes with them.
 * Quaternion and frame arithmetic runs four SSE lanes at a time so that it matches the scalar
 * helpers bit for bit.
 */
#include "render/entity/skeleton_instance.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "engine/core/memory/prefetch.h"
#include "engine/core/timer.h"
#include "engine/resource/material.h"
#include "engine/resource/particle_system.h"
#include "engine/resource/records/shader_record.h"

namespace hm {

// --- quaternions -----------------------------------------------------------------------------

quaternion quaternion_from_rotation(const rotation& r) {
  // Matrix columns are the axes: m[row][column].
  const float m00 = r.s.x, m10 = r.s.y, m20 = r.s.z;
  const float m01 = r.f.x, m11 = r.f.y, m21 = r.f.z;
  const float m02 = r.u.x, m12 = r.u.y, m22 = r.u.z;
  // The branch picks whichever of w, x, y and z is largest, computes it from a square root and
  // divides the others by four times it, which keeps the divisor away from zero. For the identity,
  // the trace is 3, so w = sqrt(4) * 0.5 = 1, k = 0.25 and x = y = z = 0.
  const float trace = m00 + m11 + m22;
  quaternion q;
  if (trace > 0.0f) {
    const float w = std::sqrt(trace + 1.0f) * 0.5f;
    const float k = 0.25f / w;
    q = quaternion{w, (m21 - m12) * k, (m02 - m20) * k, (m10 - m01) * k};
  } else if (m00 >= m11 && m00 >= m22) {
    // std::max(0, ...) keeps a slightly negative argument, left by rounding, out of the square
    // root.
    const float x = std::sqrt(std::max(0.0f, 1.0f + m00 - m11 - m22)) * 0.5f;
    const float k = 0.25f / x;
    q = quaternion{(m21 - m12) * k, x, (m01 + m10) * k, (m02 + m20) * k};
  } else if (m11 >= m22) {
    const float y = std::sqrt(std::max(0.0f, 1.0f + m11 - m00 - m22)) * 0.5f;
    const float k = 0.25f / y;
    q = quaternion{(m02 - m20) * k, (m01 + m10) * k, y, (m12 + m21) * k};
  } else {
    const float z = std::sqrt(std::max(0.0f, 1.0f + m22 - m00 - m11)) * 0.5f;
    const float k = 0.25f / z;
    q = quaternion{(m10 - m01) * k, (m02 + m20) * k, (m12 + m21) * k, z};
  }
  return q;
}

namespace {

// The frame product parent x child four lanes at a time: each lane adds the
// same products in the same order as frame::transform_frame_to_global, so
// the result is the same to the bit (the fourth lanes are cleared as the
// scalar product leaves them).
inline __m128 lanes(const vec3& v) { return _mm_loadu_ps(&v.x); }
inline __m128 turned(__m128 s, __m128 f, __m128 u, const vec3& d) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(s, _mm_set1_ps(d.x)), _mm_mul_ps(f, _mm_set1_ps(d.y))),
                    _mm_mul_ps(u, _mm_set1_ps(d.z)));
}
inline void store_xyz(vec3& out, __m128 v) {
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  _mm_storeu_ps(&out.x, _mm_and_ps(v, xyz));
}
inline void compose_frames(const frame& parent, const frame& child, frame& out) {
  const __m128 s = lanes(parent.rot.s), f = lanes(parent.rot.f), u = lanes(parent.rot.u);
  const vec3& p = child.origin;
  // origin + s p.x + f p.y + u p.z, added from left to right in the same order as the scalar
  // product.
  const __m128 origin = _mm_add_ps(
      _mm_add_ps(_mm_add_ps(lanes(parent.origin), _mm_mul_ps(s, _mm_set1_ps(p.x))), _mm_mul_ps(f, _mm_set1_ps(p.y))),
      _mm_mul_ps(u, _mm_set1_ps(p.z)));
  const __m128 rs = turned(s, f, u, child.rot.s);
  const __m128 rf = turned(s, f, u, child.rot.f);
  const __m128 ru = turned(s, f, u, child.rot.u);
  store_xyz(out.rot.s, rs);
  store_xyz(out.rot.f, rf);
  store_xyz(out.rot.u, ru);
  store_xyz(out.origin, origin);
}

// Quaternions four lanes at a time, (w, x, y, z) in lanes 0 to 3. Each lane
// does the scalar helpers' arithmetic in the same order (a difference is the
// sum with the negated term, which is exact), so the results are the same to
// the bit; only dot products add their lanes one after another as they do.
inline __m128 load(const quaternion& q) { return _mm_loadu_ps(&q.w); }
inline void store(quaternion& q, __m128 v) { _mm_storeu_ps(&q.w, v); }
// _mm_set_ps takes its lanes from high to low, so the arguments are reversed to put w in lane 0.
inline __m128 signs(float w, float x, float y, float z) { return _mm_set_ps(z, y, x, w); }
// XOR with -0.0 flips a lane's sign bit exactly, and XOR with +0.0 leaves the lane as it is.
inline __m128 flipped(__m128 v, __m128 sign_bits) { return _mm_xor_ps(v, sign_bits); }
inline __m128 negated4(__m128 v) { return flipped(v, _mm_set1_ps(-0.0f)); }
inline __m128 conjugate4(__m128 v) { return flipped(v, signs(0.0f, -0.0f, -0.0f, -0.0f)); }
inline __m128 scaled4(__m128 v, float k) { return _mm_mul_ps(v, _mm_set1_ps(k)); }
inline float dot4(__m128 a, __m128 b) {
  const __m128 p = _mm_mul_ps(a, b);
  // Lane 0 adds w w' + x x', then y y', then z z', one after another.
  __m128 sum = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
  sum = _mm_add_ss(sum, _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)));
  sum = _mm_add_ss(sum, _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)));
  return _mm_cvtss_f32(sum);
}
// quaternion_multiply: lane i adds a.w b_i, then a.x, a.y and a.z times the
// signed component of b the product's formula pairs them with.
inline __m128 multiply4(__m128 a, __m128 b) {
  const __m128 t1 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 0, 0, 0)), b);
  // b is shuffled to (x, w, z, y) with signs (-, +, -, +), so a.x adds -b.x to w, b.w to x, -b.z
  // to y and b.y to z, the a.x terms of the Hamilton product.
  const __m128 t2 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 1, 1, 1)),
                               flipped(_mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1)), signs(-0.0f, 0.0f, -0.0f, 0.0f)));
  const __m128 t3 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 2, 2)),
                               flipped(_mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 0, 3, 2)), signs(-0.0f, 0.0f, 0.0f, -0.0f)));
  const __m128 t4 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)),
                               flipped(_mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 1, 2, 3)), signs(-0.0f, -0.0f, 0.0f, 0.0f)));
  return _mm_add_ps(_mm_add_ps(_mm_add_ps(t1, t2), t3), t4);
}
// quaternion_normalized.
inline __m128 normalized4(__m128 q) {
  const float length = std::sqrt(dot4(q, q));
  // A length below 1e-7, or a NaN (the negated test catches it), gives (w, x, y, z) = (0, 1, 0, 0)
  // instead of a division by a tiny length.
  if (!(length >= 1e-7f)) return signs(0.0f, 1.0f, 0.0f, 0.0f);
  return scaled4(q, 1.0f / length);
}

// Only an i from 0 to count - 2 names an interval, so -1 and count - 1 are rejected before times
// is indexed.
bool interval_holds(const std::int32_t* times, int count, int i, float f) {
  return i >= 0 && i < count - 1 && static_cast<float>(times[i]) <= f && f <= static_cast<float>(times[i + 1]);
}

}  // namespace

// Posing looks a key interval up for every animated bone of every skeleton
// in every frame: the lookup is inlined into the key sampling, where a call
// each cost as much as the work.
[[gnu::always_inline]] static inline void find_key_interval(const std::int32_t* times, int count, std::int32_t& cached_index,
                                                     float frame_number, float& fraction) {
  // times[0] is read, so count must be at least 1. The frame number is clamped into the key range,
  // so a frame before the first key or after the last one holds that end key.
  const float first = static_cast<float>(times[0]);
  const float last = static_cast<float>(times[count - 1]);
  const float f = std::clamp(frame_number, first, last);
  // The cached interval is tried first, then its two neighbours: an animation playing forward or
  // backward stays in its interval or moves one interval per frame.
  int i = cached_index;
  if (interval_holds(times, count, i, f)) {
    // the cached interval still holds it
  } else if (interval_holds(times, count, i + 1, f)) {
    ++i;
  } else if (interval_holds(times, count, i - 1, f)) {
    --i;
  } else {
    int low = 0;
    int high = count - 1;
    // The loop keeps times[low] <= f, with f < times[high] or high = count - 1. With times {0, 10,
    // 20, 30} and f = 25, low goes 0, 1, 2 and stops with high = 3, so i = 2 and fraction = 0.5.
    while (low < high - 1) {
      const int mid = (low + high) >> 1;
      if (f < static_cast<float>(times[mid])) {
        high = mid;
      } else {
        low = mid;
      }
    }
    i = low;
  }
  cached_index = i;
  const float span = static_cast<float>(times[i + 1] - times[i]);
  // Two keys at the same time give a span of 0 and a fraction of 0, which takes the earlier key
  // instead of dividing by zero.
  fraction = span > 0.0f ? (f - static_cast<float>(times[i])) / span : 0.0f;
}

// The out-of-line form of the same lookup, used for the root translation track, outside the
// inlined per-bone sampling.
void interpolate_anim_keys(const std::int32_t* times, int count, std::int32_t& cached_index, float frame_number,
                           float& fraction) {
  find_key_interval(times, count, cached_index, frame_number, fraction);
}

// --- channels --------------------------------------------------------------------------------

float anim_channel::elapsed_time() {
  // Clock ticks since the channel started, scaled by 1e-5 into the units that duration is given
  // in.
  const float t = static_cast<float>(clock_ticks(clock) - start_tick) * 1e-5f;
  // A channel without a positive duration has nothing left to play.
  if (!(duration > 0.0f)) {
    if (play_mode == anim_play_once_and_stop) playing = 0;
    return 1.0f;
  }
  switch (play_mode) {
    case anim_play_loop:
      // With duration 2, t = 5 gives fmod 1 and so 0.5, wrapping every 2.
      return std::fmod(t, duration) / duration;
    case anim_play_once:
      // Play-once clamps its progress at 1 but leaves playing set, while play-once-and-stop below
      // also clears it.
      return t >= duration ? 1.0f : t / duration;
    case anim_play_once_and_stop:
      if (t >= duration) {
        playing = 0;
        return 1.0f;
      }
      return t / duration;
    default:
      // Any other mode gets t / duration unclamped, which can pass 1.
      return t / duration;
  }
}

float anim_channel::shape_progress(float p) const {
  switch (progress_curve) {
    case anim_curve_linear:
      return p;
    case anim_curve_sine:
      // 1.5707964 is pi / 2, so the sine curve eases out from 0 to 1 as p goes from 0 to 1.
      return std::sin(p * 1.5707964f);
    case anim_curve_square:
      return p * p;
    case anim_curve_square_root:
      return std::sqrt(p);
    default:
      // An unknown curve yields 0, which places the channel at the first frame of its range.
      return 0.0f;
  }
}

// --- bones -----------------------------------------------------------------------------------

bone_attachment::~bone_attachment() = default;

void bone_attachment::add_particle_system(std::unique_ptr<particle_system_instance> instance) {
  // The system goes to the bone's first mesh; if the bone has no mesh, the instance is dropped
  // along with its unique_ptr.
  if (!meshes.empty() && meshes[0]) meshes[0]->particle_systems.push_back(std::move(instance));
}

void bone_attachment::set_mesh_light(std::unique_ptr<mesh_light> light) {
  if (!meshes.empty() && meshes[0]) meshes[0]->light = std::move(light);
}

void skeleton_instance::add_particle_system_to_bone(int bone, std::unique_ptr<particle_system_instance> instance) {
  // Ignored for a bone out of range, or while no attachment list has been made yet. Setting
  // bone_particles_ makes update walk the attached meshes from now on.
  if (bone >= 0 && bone < bone_count && !attachments_.empty()) {
    attachment(bone).add_particle_system(std::move(instance));
    bone_particles_ = true;
  }
}

void skeleton_instance::set_light_of_bone(int bone, std::unique_ptr<mesh_light> light) {
  if (bone >= 0 && bone < bone_count && !attachments_.empty()) attachment(bone).set_mesh_light(std::move(light));
}

// -1 when the bone has no first mesh; otherwise whatever find_last_particle_system returns for
// that mesh's systems.
int bone_attachment::find_particle_system(int id) const {
  if (meshes.empty() || !meshes[0]) return -1;
  return find_last_particle_system(meshes[0]->particle_systems, id);
}

// --- the instance ----------------------------------------------------------------------------

skeleton_instance::skeleton_instance(int clock) : clock_id(clock) {}

skeleton_instance::~skeleton_instance() { clear_attachments(); }

// Each non-const access counts as a change, which makes attached_meshes_named search again. The
// list is grown to one entry per bone on first use.
bone_attachment& skeleton_instance::attachment(int bone) {
  ++attachment_changes_;
  if (attachments_.size() != bones.size()) attachments_.resize(bones.size());
  return attachments_[static_cast<std::size_t>(bone)];
}

std::vector<bone_attachment>& skeleton_instance::attachments_to_change() {
  ++attachment_changes_;
  return attachments_;
}

// The same name, with no attachment change since, returns the earlier result without walking the
// bones. The reference is to the cache's own vector, which the next search for another name
// refills.
const std::vector<mesh*>& skeleton_instance::attached_meshes_named(std::string_view name) const {
  mesh_search& last = last_mesh_search_;
  if (last.changes == attachment_changes_ && last.searched && last.name == name) return last.found;
  last.changes = attachment_changes_;
  last.searched = true;
  last.name.assign(name);
  last.found.clear();
  for (const bone_attachment& bone : attachments_) {
    for (const auto& m : bone.meshes)
      if (m && m->name.view() == name) last.found.push_back(m.get());
  }
  return last.found;
}

const bone_attachment& skeleton_instance::attachment(int bone) const {
  static const bone_attachment nothing;
  // A bone with no entry gets a shared empty attachment rather than growing the list, so reading
  // counts as no change.
  if (bone < 0 || static_cast<std::size_t>(bone) >= attachments_.size()) return nothing;
  return attachments_[static_cast<std::size_t>(bone)];
}

void skeleton_instance::set_local_frame(int bone, const hm::frame& f) {
  // Pending frames are built first, so a build still waiting from the last pose cannot replace
  // this local frame later. The pose frames are not recomputed here.
  if (frames_stale_) build_frames();
  frames_[static_cast<std::size_t>(bone)].local = f;
}

void skeleton_instance::size_key_caches(int channels) {
  // What the bones found so far stays theirs: a kept interval and its signed
  // keys decide the next pose as much as the keys themselves.
  const auto old_width = static_cast<std::size_t>(key_cache_channels_);
  const auto old_count = static_cast<std::size_t>(key_cache_bones_);
  const auto width = static_cast<std::size_t>(std::max(channels, 0));
  const auto count = static_cast<std::size_t>(std::max(bone_count, 0));
  // The caches are laid out by source, then channel, then bone, at (s * width + c) * count + b,
  // and the animation pointers by bone, then channel, at b * width + c. With 3 bones and 2
  // channels, source 1, channel 0, bone 2 sits at (1 * 2 + 0) * 3 + 2 = 8. New channels and bones
  // start with default caches.
  std::vector<key_cache> caches(count * 2 * width);
  std::vector<const skeleton_anim*> animations(count * width, nullptr);
  const std::size_t kept = std::min(old_width, width);
  for (std::size_t b = 0; b < std::min(count, old_count); ++b) {
    for (std::size_t c = 0; c < kept; ++c) {
      for (std::size_t s = 0; s < 2; ++s)
        caches[(s * width + c) * count + b] = key_caches_[(s * old_width + c) * old_count + b];
      animations[b * width + c] = key_cache_animations_[b * old_width + c];
    }
  }
  key_caches_ = std::move(caches);
  key_cache_animations_ = std::move(animations);
  key_cache_channels_ = static_cast<int>(width);
  key_cache_bones_ = static_cast<int>(count);
}

void skeleton_instance::set_skeleton(const hm::skeleton& resource) {
  skeleton = &resource;
  // The bone count is the smaller of the declared count and the number of bone records, so a short
  // record list is never indexed past its end.
  bone_count = std::min<std::int32_t>(resource.bone_count, static_cast<std::int32_t>(resource.bones.size()));
  const auto count = static_cast<std::size_t>(bone_count);
  ++attachment_changes_;
  attachments_.clear();
  bones.clear();
  bones.resize(count);
  // Every bone starts with its turn marked as identity, so the first pose carries on no motion
  // from before the skeleton was set.
  turn_is_identity_ = ~std::uint64_t{0};
  frames_.assign(count, bone_frames{});
  frames_stale_ = false;
  frames_built_ = 0;
  frames_read_ = 0;
  rest_frames_.assign(count, hm::frame::identity());
  angular_velocities_.assign(count, vec3());
  velocity_step_ = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    skeleton_bone& b = bones[i];
    bone_frames& f = frames_[i];
    const skeleton_bone_def& def = resource.bones[i];
    // The resource guarantees parents come first; anything else is a root.
    b.parent = (def.parent >= 0 && def.parent < static_cast<int>(i)) ? def.parent : -1;
    f.local = def.local_frame;
    // Rest frames compose down the tree, which relies on each parent coming before its child, as
    // checked just above.
    rest_frames_[i] =
        b.parent < 0 ? f.local : rest_frames_[static_cast<std::size_t>(b.parent)].transform_frame_to_global(f.local);
    f.pose = rest_frames_[i];
  }
  // A new skeleton's bones have found nothing yet.
  key_caches_.clear();
  key_cache_animations_.clear();
  key_cache_channels_ = 0;
  key_cache_bones_ = 0;
  size_key_caches(channel_count);
  // Local rotations start at the rest pose: bones that no channel claims hold them, and sampled
  // keys are signed toward them.
  for (std::size_t i = 0; i < count; ++i) bones[i].local_rotation = quaternion_from_rotation(frames_[i].local.rot);
  for (anim_channel& c : channels) allocate_channels(c, bone_count);
}

void skeleton_instance::allocate_channels(anim_channel& channel, int count) {
  // Each of the channel's value lists becomes count default quaternions, dropping what it held.
  for (auto& values : channel.bone_values) values.assign(static_cast<std::size_t>(std::max(count, 0)), quaternion{});
}

void skeleton_instance::add_channels(int count) {
  for (int i = 0; i < count; ++i) {
    anim_channel c;
    c.clock = clock_id;
    allocate_channels(c, bone_count);
    channels.push_back(std::move(c));
  }
  channel_count = static_cast<std::int32_t>(channels.size());
  // Existing channels keep what their key caches found.
  size_key_caches(channel_count);
}

float skeleton_instance::advance_weights(float dt) {
  float remembered_fade_in = 1.0f;
  for (anim_channel& c : channels) {
    if (c.target_weight < c.weight) {
      // A weight moves linearly toward its target, and a fade time is the seconds a change of one
      // takes; a fade time of 0 jumps straight to the target. Weight 0, target 1, fade-in 0.5 and
      // dt 0.1 give 0.2.
      c.weight = c.fade_out_time > 0.0f ? std::max(c.weight - dt / c.fade_out_time, c.target_weight) : c.target_weight;
    } else if (c.target_weight > c.weight) {
      c.weight = c.fade_in_time > 0.0f ? std::min(c.weight + dt / c.fade_in_time, c.target_weight) : c.target_weight;
    }
    // The fade-in of the last channel whose target is above 0.5 sets the catch-up rate 1 /
    // (fade_in + 0.5), raised to at least 1. A fade-in of 0.25 gives 1.33; with no such channel, 1
    // / 1.5 becomes 1.
    if (c.target_weight > 0.5f) remembered_fade_in = c.fade_in_time;
  }
  const float k = 1.0f / (remembered_fade_in + 0.5f);
  return k >= 1.0f ? k : 1.0f;
}

void skeleton_instance::update(float dt, const hm::frame& entity_frame) {
  // A frozen skeleton keeps its pose and also skips its bones' particle systems.
  if (frozen) return;
  time_since_pose += dt;
  pose_valid = 0;
  if (rest_pose_only) {
    compute_rest_pose();
  } else {
    // The bones catch up with their channels in the posing pass itself, each
    // just before it is posed: one walk over the bones instead of two.
    const float rate = advance_weights(dt);
    compute_animated_pose(true, rate, dt);
  }
  // Most skeletons never carry an emitter on a bone; looking into every
  // attached mesh to find that out costs a trip to memory per mesh.
  if (!bone_particles_) return;
  for (std::size_t i = 0; i < attachments_.size(); ++i) {
    for (auto& m : attachments_[i].meshes) {
      if (m && !m->particle_systems.empty()) {
        // Each emitter moves with its bone's pose frame placed in the entity's frame.
        m->update_particle_systems(dt, entity_frame.transform_frame_to_global(pose_frame(static_cast<int>(i))));
      }
    }
  }
}

namespace {

template <class T>
void prefetch_block(const std::vector<T>& v) {
  // Asks for the vector's whole storage: its size times the element size, in bytes.
  prefetch_bytes(v.data(), v.size() * sizeof(T));
}

}  // namespace

void skeleton_instance::prefetch_pose_state() const {
  prefetch_block(channels);
  prefetch_block(bones);
  prefetch_block(key_cache_animations_);
  // The second source's caches only while the last pose sampled one: a pose
  // that starts to sample one reads them all the same, only later.
  const std::size_t per_source = key_caches_.size() / 2;
  prefetch_bytes(key_caches_.data(), (second_source_sampled_ ? 2 * per_source : per_source) * sizeof(key_cache));
  // The next pose builds the frames of the bones read since this one and
  // their ancestors: those built since are most of them.
  if (frames_read_ == 0) return;
  if (frames_.size() > 64 || !frames_stale_) {
    prefetch_block(frames_);
    return;
  }
  // One bit per bone in frames_built_. Each set bit's record is touched at its first and its last
  // byte, which covers a record that spans two cache lines.
  for (std::uint64_t left = frames_built_; left != 0; left &= left - 1) {
    const char* f = reinterpret_cast<const char*>(&frames_[static_cast<std::size_t>(__builtin_ctzll(left))]);
    __builtin_prefetch(f);
    __builtin_prefetch(f + sizeof(bone_frames) - 1);
  }
}

void skeleton_instance::compute_rest_pose() {
  // The rest pose builds on the local frames the last animated pose left.
  if (frames_stale_) build_frames();
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    bone_frames& f = frames_[i];
    const int parent = bones[i].parent;
    // Parents come first, so a parent's pose is ready when its child is composed.
    f.pose = parent < 0 ? f.local : frames_[static_cast<std::size_t>(parent)].pose.transform_frame_to_global(f.local);
  }
  time_since_pose = 0.0f;
  pose_valid = 1;
}

float skeleton_instance::source_frame(const anim_channel& channel, int s) {
  // A frame range of 10 to 50 at shaped progress 0.25 gives frame 20; source 1 adds its offset to
  // that.
  float frame_number = static_cast<float>(channel.frame_range[1] - channel.frame_range[0]) * channel.shaped_progress +
                       static_cast<float>(channel.frame_range[0]);
  if (s == 1) frame_number += static_cast<float>(channel.source_frame_offset);
  return frame_number;
}

// A scalar form of sample_key for callers that want a quaternion rather than lanes. It goes
// through the same key caches as posing does, so it can move them.
quaternion skeleton_instance::key_rotation(int c, int s, int b) {
  quaternion q;
  store(q, sample_key(c, s, b, source_frame(channels[static_cast<std::size_t>(c)], s)));
  return q;
}

[[gnu::always_inline]] inline __m128 skeleton_instance::sample_bone(const skeleton_anim* anim, int tracks, int c,
                                                                    int s, int b, float frame_number) {
  const skeleton_bone& bone = bones[static_cast<std::size_t>(b)];
  if (!anim) return signs(0.0f, 0.0f, 1.0f, 0.0f);
  // An animation made for a smaller skeleton, or a track without keys, has
  // nothing to say about this bone: it holds its rotation.
  if (b >= tracks) return load(bone.local_rotation);
  const rotation_track& track = anim->channels[static_cast<std::size_t>(b)];
  // The key count is the smallest of the declared count and the two array sizes, so neither array
  // is read past its end.
  const int count = std::min({track.key_count, static_cast<std::int32_t>(track.keys.size()),
                              static_cast<std::int32_t>(track.times.size())});
  if (count <= 0) return load(bone.local_rotation);
  if (count == 1) {
    const __m128 k = load(track.keys[0]);
    // A single key is flipped into the hemisphere of the current rotation. q and -q are the same
    // turn, and taking the nearer one keeps blends from going the long way round.
    return dot4(k, load(bone.local_rotation)) < 0.0f ? negated4(k) : k;
  }
  key_cache& cache = key_caches_[key_cache_at(b, c, s)];
  const skeleton_anim*& cached_anim = key_cache_animations_[static_cast<std::size_t>(b * key_cache_channels_ + c)];
  std::int32_t index = cache.index;
  float fraction = 0.0f;
  find_key_interval(track.times.data(), count, index, frame_number, fraction);
  // The keys are loaded and signed again only when the interval or the animation changes.
  // Otherwise the signed keys kept from before decide the result, which is why size_key_caches
  // keeps them.
  if (index != cache.index || anim != cached_anim) {
    cache.index = index;
    cached_anim = anim;
    const __m128 rest = load(bone.local_rotation);
    __m128 from = load(track.keys[static_cast<std::size_t>(index)]);
    __m128 to = load(track.keys[static_cast<std::size_t>(index + 1)]);
    if (dot4(from, rest) < 0.0f) from = negated4(from);
    if (dot4(to, rest) < 0.0f) to = negated4(to);
    store(cache.from, from);
    store(cache.to, to);
    // opposed records that from and to are still in opposite hemispheres after being signed toward
    // the rest rotation. The fraction then enters negated, which amounts to negating to.
    cache.opposed = dot4(from, to) < 0.0f;
  }
  const float f2 = cache.opposed ? -fraction : fraction;
  // The blend (1 - t) from + t to is left unnormalised, and compute_animated_pose normalises it
  // after weighting. A fraction of 0.25 takes 0.75 of from and 0.25 of to.
  return _mm_add_ps(scaled4(load(cache.from), 1.0f - fraction), scaled4(load(cache.to), f2));
}

__m128 skeleton_instance::sample_key(int c, int s, int b, float frame_number) {
  const skeleton_anim* anim = channels[static_cast<std::size_t>(c)].animation;
  return sample_bone(anim, anim ? static_cast<int>(anim->channels.size()) : 0, c, s, b, frame_number);
}

__m128 skeleton_instance::turn_of_last_step(int b) const {
  // conjugate(previous) x current is the turn d with previous x d = current. A bone at 64 or above
  // has no bit and reports no turn.
  if (b >= 64 || ((turn_is_identity_ >> b) & 1u)) return load(quaternion{});
  const skeleton_bone& bone = bones[static_cast<std::size_t>(b)];
  return multiply4(conjugate4(load(bone.previous_rotation)), load(bone.local_rotation));
}

vec3 skeleton_instance::angular_velocity(int b) const {
  // Outside a velocity step, the speed kept by keep_velocities is returned.
  if (!(velocity_step_ > 0.0f)) return angular_velocities_[static_cast<std::size_t>(b)];
  const quaternion d = rotation_delta(b);
  vec3 axis(d.x, d.y, d.z);
  // A turn with w = cos(a / 2) and |v| = sin(a / 2) gives back a. A 0.2 rad turn over a 0.1 s step
  // gives 2 rad/s.
  const float angle = 2.0f * std::atan2(axis.length(), d.w);
  // A turn without an axis, such as the identity, takes the y axis as its direction.
  if (!(axis.length() >= 1e-10f)) {
    axis = vec3(0.0f, 1.0f, 0.0f);
  } else {
    axis.normalize();
  }
  return axis * (angle / velocity_step_);
}

void skeleton_instance::keep_velocities() {
  // Each speed is read while velocity_step_ still holds the last step's time. velocity_step_ is
  // then cleared, so later calls return these kept values.
  for (std::size_t i = 0; i < angular_velocities_.size(); ++i) angular_velocities_[i] = angular_velocity(static_cast<int>(i));
  velocity_step_ = 0.0f;
}

quaternion skeleton_instance::rotation_delta(int b) const {
  quaternion q;
  store(q, turn_of_last_step(b));
  return q;
}

quaternion skeleton_instance::model_rotation(int b) const {
  const skeleton_bone& bone = bones[static_cast<std::size_t>(b)];
  // The recursion climbs the parent chain, multiplying the parent's model rotation by the local
  // one. Because parents come first, its depth is at most the bone count.
  return bone.parent < 0 ? bone.local_rotation : quaternion_multiply(model_rotation(bone.parent), bone.local_rotation);
}

quaternion skeleton_instance::channel_model_rotation(int c, int b) {
  // The same chain built from each bone's source-0 key in channel c rather than its posed
  // rotation. Every call samples through the key caches.
  quaternion q = key_rotation(c, 0, b);
  const int parent = bones[static_cast<std::size_t>(b)].parent;
  if (parent >= 0) q = quaternion_multiply(channel_model_rotation(c, parent), q);
  return q;
}

vec3 skeleton_instance::channel_displacement(anim_channel& channel) {
  switch (channel.displacement_mode) {
    case anim_displacement_lerp:
      return channel.displacement_from + (channel.displacement_to - channel.displacement_from) * channel.shaped_progress;
    case anim_displacement_track: {
      if (!channel.animation) return vec3();
      const translation_track& track = channel.animation->root_track;
      const int count = std::min({track.key_count, static_cast<std::int32_t>(track.keys.size()),
                                  static_cast<std::int32_t>(track.times.size())});
      if (count <= 0) return vec3();
      if (count == 1) return track.keys[0];
      const float frame_number =
          static_cast<float>(channel.frame_range[1] - channel.frame_range[0]) * channel.shaped_progress +
          static_cast<float>(channel.frame_range[0]);
      float fraction = 0.0f;
      // root_key_cache_index belongs to the instance, not the channel, so a change of channel
      // falls back on the neighbour checks or the binary search.
      interpolate_anim_keys(track.times.data(), count, root_key_cache_index, frame_number, fraction);
      const vec3& a = track.keys[static_cast<std::size_t>(root_key_cache_index)];
      const vec3& b = track.keys[static_cast<std::size_t>(root_key_cache_index + 1)];
      return a + (b - a) * fraction;
    }
    case anim_displacement_from:
      return channel.displacement_from;
    default:
      // Any other mode holds displacement_to.
      return channel.displacement_to;
  }
}

// Poses without the catch-up: the weights and each bone's blend progress stay as they are.
void skeleton_instance::compute_animated_pose() { compute_animated_pose(false, 0.0f, 0.0f); }

void skeleton_instance::compute_animated_pose(bool catch_up, float rate, float dt) {
  const vec3 remembered = root_displacement;
  // A step that gives no new speeds keeps those of the last one, whose turns
  // it is about to overwrite.
  const bool tracks_step = track_velocities && time_since_pose > 0.001f;
  if (!tracks_step && velocity_step_ > 0.0f) keep_velocities();
  // Progress is computed once per channel per pose, and elapsed_time can stop a play-once-and-stop
  // channel while it does so.
  for (anim_channel& c : channels) c.shaped_progress = c.shape_progress(c.elapsed_time());
  // The root bone's rest origin, to which build_one_frame adds the root displacement for bone 0.
  const vec3 root_origin = (skeleton && !skeleton->bones.empty()) ? skeleton->bones[0].local_frame.origin : vec3();

  // The channel each bone follows: the last one with weight whose mask
  // holds it (bones past the masks' 64 follow none).
  std::int32_t chosen_of[64];
  const int masked = std::min(bone_count, 64);
  std::fill(chosen_of, chosen_of + masked, -1);
  // A mask of bones 0 to masked - 1. Shifting by 64 is undefined, which is why 64 is a case of its
  // own; masked = 3 gives 0b111.
  std::uint64_t unclaimed = masked == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << masked) - 1;
  // Channels are walked from last to first, and each takes the still unclaimed bones of its mask,
  // so later channels win. If channel 2 has mask 0b011, channel 0 has mask 0b110 and both have
  // weight, bones 0 and 1 follow channel 2 and bone 2 follows channel 0. The walk stops once every
  // bone is claimed.
  for (int c = channel_count - 1; c >= 0 && unclaimed != 0; --c) {
    const anim_channel& ch = channels[static_cast<std::size_t>(c)];
    if (!(ch.weight > 0.0f)) continue;
    std::uint64_t claimed = ch.bone_mask & unclaimed;
    unclaimed &= ~claimed;
    for (; claimed != 0; claimed &= claimed - 1) chosen_of[__builtin_ctzll(claimed)] = c;
  }
  // Where in its animation each channel's sources are, its animation and
  // how many bones that has tracks for: the same for every bone.
  float frames_of_sources[2] = {0.0f, 0.0f};
  int frames_for = -1;
  const skeleton_anim* anim = nullptr;
  int tracks = 0;
  bool second_source = false;

  for (int b = 0; b < bone_count; ++b) {
    skeleton_bone& bone = bones[static_cast<std::size_t>(b)];
    if (catch_up) {
      // blend_progress moves toward 1 by a share blend_rate * rate * dt of the gap left. Progress
      // 0.5 with blend_rate 2, rate 1 and dt 0.1 becomes 0.5 + 0.5 * 0.2 = 0.6.
      bone.blend_progress =
          std::clamp(bone.blend_progress + (1.0f - bone.blend_progress) * bone.blend_rate * rate * dt, 0.0f, 1.0f);
    }
    const int chosen = b < 64 ? chosen_of[b] : -1;
    if (chosen < 0) {
      // A bone that no channel claims keeps its rotation and is marked as not turning, so its
      // speed reads zero.
      if (b < 64) turn_is_identity_ |= std::uint64_t{1} << b;
      continue;
    }
    const __m128 old = load(bone.local_rotation);
    anim_channel& ch = channels[static_cast<std::size_t>(chosen)];
    // The channel's frames and animation are looked up again only when the chosen channel differs
    // from the previous bone's.
    if (frames_for != chosen) {
      frames_for = chosen;
      frames_of_sources[0] = source_frame(ch, 0);
      frames_of_sources[1] = source_frame(ch, 1);
      anim = ch.animation;
      tracks = anim ? static_cast<int>(anim->channels.size()) : 0;
    }
    vec3 displacement;
    if (b == 0) displacement = channel_displacement(ch);
    __m128 weighted = _mm_setzero_ps();
    for (int s = 0; s < 2; ++s) {
      // A source whose weight is at or below 0.001 is not sampled, so it cannot move its key
      // caches either.
      if (!(ch.source_weight[s] > 0.001f)) continue;
      second_source |= s == 1;
      // sample_key's answer, with the channel's part looked up above.
      const __m128 key = sample_bone(anim, tracks, chosen, s, b, frames_of_sources[s]);
      weighted = _mm_add_ps(weighted, scaled4(key, ch.source_weight[s]));
    }
    __m128 target = weighted;
    // For the channel's anchor bone, if it has a parent: the sample is carried into model space
    // through the animation's parent chain, then back into local space through the posed parent
    // chain, so that the bone keeps the model orientation the animation gives it whatever its
    // parents do. anchor_blend mixes that with the plain sample.
    if (b == ch.anchor_bone && bone.parent >= 0) {
      const __m128 g = load(channel_model_rotation(chosen, bone.parent));
      const __m128 n = multiply4(g, normalized4(weighted));
      const __m128 u = multiply4(conjugate4(load(model_rotation(bone.parent))), n);
      target = _mm_add_ps(scaled4(weighted, 1.0f - ch.anchor_blend), scaled4(u, ch.anchor_blend));
    }
    target = normalized4(target);
    // Override bit b multiplies the bone's entry in the channel's third value list ahead of the
    // target, keeping the result in the target's hemisphere. On bone 0 it also adds root_offset to
    // the displacement.
    if ((ch.override_mask >> b) & 1u) {
      const std::vector<quaternion>& overrides = ch.bone_values[2];
      if (static_cast<std::size_t>(b) < overrides.size()) {
        const __m128 turned = multiply4(load(overrides[static_cast<std::size_t>(b)]), target);
        target = dot4(turned, target) < 0.0f ? negated4(turned) : turned;
      }
      if (b == 0) displacement += ch.root_offset;
    }
    const float w = ch.weight * bone.blend_progress;
    __m128 posed;
    // Near full weight, the target is taken outright and the root displacement snaps to the
    // channel's.
    if (w > 0.99f) {
      posed = target;
      if (b == 0) root_displacement = displacement;
    } else {
      // Otherwise the bone moves toward the target by w * 30 per second since the last pose,
      // capped at 1. w = 0.5 after 1/60 s gives a blend of 0.25, and the root displacement is
      // mixed by the same amount.
      const float blend = std::clamp(w * time_since_pose * 30.0f, 0.0f, 1.0f);
      // The turn of the last step, carried on: its w moved one away from 0.
      __m128 h = turn_of_last_step(b);
      const float hw = _mm_cvtss_f32(h);
      // Adding one to |w| before normalising keeps the turn's axis but shrinks its angle, so the
      // carried motion dies away instead of going on at full speed.
      h = normalized4(_mm_move_ss(h, _mm_set_ss(hw + (hw > 0.0f ? 1.0f : -1.0f))));
      __m128 p = multiply4(old, h);
      // Kept in the target's hemisphere, so the blend takes the short way.
      if (dot4(p, target) < 0.0f) p = negated4(p);
      posed = normalized4(_mm_add_ps(scaled4(p, 1.0f - blend), scaled4(target, blend)));
      if (b == 0) root_displacement = remembered * (1.0f - blend) + displacement * blend;
    }
    store(bone.local_rotation, posed);
    // previous_rotation takes the rotation from before this pose, which the next turn_of_last_step
    // reads.
    store(bone.previous_rotation, old);
    turn_is_identity_ &= ~(std::uint64_t{1} << b);
  }
  // The frames wait until someone reads them: they follow from the
  // rotations and the root displacement alone, which nothing but the next
  // pose changes (and that builds them first where it needs them). The
  // bones read since the last pose (a man's hand, every step) will most
  // likely be read again: their frames are built now, while the rotations
  // just written are in cache, rather than later from a cold skeleton.
  const std::size_t count = frames_.size();
  const std::uint64_t all = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  std::uint64_t read_last = 0;
  const std::uint64_t read_before = frames_read_ & all;
  if (count <= 64) {
    // Each bone read since the last pose is added along with its ancestors, stopping at one
    // already in the set. With bone 1 a child of bone 0 and bone 2 a child of bone 1, a read of
    // bone 2 gives 0b111.
    for (std::uint64_t left = read_before; left != 0; left &= left - 1) {
      for (int b = __builtin_ctzll(left); b >= 0 && !((read_last >> b) & 1u); b = bones[static_cast<std::size_t>(b)].parent)
        read_last |= std::uint64_t{1} << b;
    }
  }
  frames_read_ = 0;
  frames_stale_ = bone_count > 0;
  frames_built_ = 0;
  frames_root_displacement_ = root_displacement;
  frames_root_origin_ = root_origin;
  if (read_last != 0) {
    // The set holds each bone's ancestors, and parents come before their
    // children: building in bone order is root first.
    frames_built_ = read_last;
    for (std::uint64_t left = read_last; left != 0; left &= left - 1)
      build_one_frame(static_cast<std::size_t>(__builtin_ctzll(left)));
    // With every frame built, reads no longer pass through build_frame and
    // go unrecorded: the bones read this time are kept as read, so the next
    // pose builds them ahead again instead of every other pose.
    if (frames_built_ == all) {
      frames_stale_ = false;
      frames_read_ = read_before;
    }
  }

  if (tracks_step) {
    // The bones' speeds are their turns in this step over its time, read
    // from the turns when asked for.
    velocity_step_ = time_since_pose;
    // The root's velocity is the change of the root displacement over the step: 0.1 forward in
    // 0.05 s gives 2 per second.
    root_velocity = (root_displacement - remembered) * (1.0f / time_since_pose);
  }
  second_source_sampled_ = second_source;
  time_since_pose = 0.0f;
  pose_valid = 1;
}

// The bone's local rotation comes from its quaternion and its pose from the parent's pose, which
// must already be current. Bone 0's local origin is the root rest origin plus the displacement
// captured at the last pose.
void skeleton_instance::build_one_frame(std::size_t b) const {
  bone_frames& f = frames_[b];
  const skeleton_bone& bone = bones[b];
  f.local.rot = rotation_from_quaternion(bone.local_rotation);
  if (b == 0) f.local.origin = frames_root_displacement_ + frames_root_origin_;
  if (bone.parent < 0) {
    f.pose = f.local;
  } else {
    compose_frames(frames_[static_cast<std::size_t>(bone.parent)].pose, f.local, f.pose);
  }
}

// In bone order, one pass is enough, since each parent is built before its children.
void skeleton_instance::build_frames() const {
  // Bones built already come out the same; building them again is cheaper
  // than asking.
  frames_stale_ = false;
  for (std::size_t b = 0; b < frames_.size(); ++b) build_one_frame(b);
}

// Records the bone as read, for the next pose's build ahead of time, then builds the bone and any
// unbuilt ancestors. With more than 64 bones there are no bits, so every frame is built.
void skeleton_instance::build_frame(int bone) const {
  if (frames_.size() > 64) {
    build_frames();
    return;
  }
  frames_read_ |= std::uint64_t{1} << bone;
  if ((frames_built_ >> bone) & 1u) return;
  // The bone and its unbuilt ancestors, root first (parents come before
  // their children).
  std::uint64_t chain = 0;
  for (int b = bone; b >= 0 && !(((frames_built_ | chain) >> b) & 1u); b = bones[static_cast<std::size_t>(b)].parent)
    chain |= std::uint64_t{1} << b;
  frames_built_ |= chain;
  while (chain != 0) {
    build_one_frame(static_cast<std::size_t>(__builtin_ctzll(chain)));
    chain &= chain - 1;
  }
  // Once every bit is set, the frames are current and the stale flag clears, so later reads no
  // longer come through here.
  if (frames_built_ == (frames_.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << frames_.size()) - 1))
    frames_stale_ = false;
}

// Fills the mesh's palette with mesh_max_bones row-major 4 x 4 matrices. Bones that the mesh or
// the skeleton lacks get the identity.
void skeleton_instance::build_palette(mesh& m) const {
  if (m.bone_palette.size() < static_cast<std::size_t>(mesh_max_bones * 16)) {
    m.bone_palette.assign(static_cast<std::size_t>(mesh_max_bones * 16), 0.0f);
  }
  const int posed = std::min({m.bone_count, bone_count, mesh_max_bones});
  for (int i = 0; i < mesh_max_bones; ++i) {
    float* out = m.bone_palette.data() + i * 16;
    if (i >= posed) {
      // k % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal of a row-major 4 x 4 matrix.
      for (int k = 0; k < 16; ++k) out[k] = (k % 5 == 0) ? 1.0f : 0.0f;
      continue;
    }
    const hm::frame& pose = pose_frame(i);
    const hm::frame& rest = rest_frame(i);
    const float p[3][3] = {{pose.rot.s.x, pose.rot.f.x, pose.rot.u.x},
                           {pose.rot.s.y, pose.rot.f.y, pose.rot.u.y},
                           {pose.rot.s.z, pose.rot.f.z, pose.rot.u.z}};
    const float r[3][3] = {{rest.rot.s.x, rest.rot.f.x, rest.rot.u.x},
                           {rest.rot.s.y, rest.rot.f.y, rest.rot.u.y},
                           {rest.rot.s.z, rest.rot.f.z, rest.rot.u.z}};
    const float t[3] = {pose.origin.x, pose.origin.y, pose.origin.z};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        // The rotation block is pose x transpose(rest), which turns an offset from the rest
        // orientation into the pose orientation, and the translation is the pose origin. skin_mesh
        // subtracts the rest origin first, so at rest the block is the identity and a point comes
        // back unchanged.
        out[row * 4 + col] = p[row][0] * r[col][0] + p[row][1] * r[col][1] + p[row][2] * r[col][2];
      }
      out[row * 4 + 3] = t[row];
    }
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
  }
  if (skeleton) {
    // The mesh keeps a pointer into the skeleton resource's position data.
    m.skeleton_bone_positions = skeleton->bone_positions.data();
    m.skeleton_bone_position_count = skeleton->bone_position_count;
  }
}

// Builds the palette; then, unless the material's shader skins, blends up to four bones per vertex
// into the mesh's own drawn positions and normals.
void skeleton_instance::skin_mesh(mesh& m, bool bake) const {
  m.ensure_vertex_skinning();
  build_palette(m);
  const shader* sh = m.mat ? m.mat->shader_ptr : nullptr;
  if (sh && (sh->flags & shader::flag_skinned)) return;  // the vertex shader skins it

  m.make_geometry_own();
  const int posed = std::min({m.bone_count, bone_count, mesh_max_bones});
  const float* palette = m.bone_palette.data();
  const std::size_t point_count = m.points.size();
  // The pose is drawn; the rest geometry stays as stored.
  std::vector<vec3>& drawn_positions = m.own_drawn_positions();
  std::vector<vec3>& drawn_normals = m.own_drawn_normals();
  for (std::size_t v = 0; v < m.vertices.size() && v < m.skinning.size(); ++v) {
    const mesh_vertex& vertex = m.vertices[v];
    const vertex_skinning& sk = m.skinning[v];
    // A vertex whose point index is out of range is skipped, and its drawn values stay as they
    // were.
    if (vertex.point < 0 || static_cast<std::size_t>(vertex.point) >= point_count) continue;
    const mesh_point& point = m.points[static_cast<std::size_t>(vertex.point)];
    vec3 position;
    vec3 normal;
    for (int k = 0; k < 4; ++k) {
      const float w = sk.weight[k];
      // Zero weights are skipped, and the others are summed as given, without renormalising.
      if (w == 0.0f) continue;
      const int bone = sk.bone[k];
      // A bone this skeleton lacks stands still at the origin of the mesh.
      vec3 rest_origin;
      if (bone >= 0 && bone < posed) rest_origin = rest_frame(bone).origin;
      const float* mx = (bone >= 0 && bone < mesh_max_bones) ? palette + bone * 16 : nullptr;
      const vec3 d = point.position - rest_origin;
      if (mx) {
        position += w * vec3(mx[0] * d.x + mx[1] * d.y + mx[2] * d.z + mx[3], mx[4] * d.x + mx[5] * d.y + mx[6] * d.z + mx[7],
                             mx[8] * d.x + mx[9] * d.y + mx[10] * d.z + mx[11]);
        const vec3& n = vertex.normal;
        normal += w * vec3(mx[0] * n.x + mx[1] * n.y + mx[2] * n.z, mx[4] * n.x + mx[5] * n.y + mx[6] * n.z,
                           mx[8] * n.x + mx[9] * n.y + mx[10] * n.z);
      } else {
        position += w * point.position;
        normal += w * vertex.normal;
      }
    }
    drawn_positions[static_cast<std::size_t>(vertex.point)] = position;
    drawn_normals[v] = normal;
  }
  if (m.mat) m.mat->flags |= 0x800u;
  m.mark_vertices_changed();
  // The first buffer's second_word is 0 for a pose baked by freezing and 1 for skinning repeated
  // each frame.
  m.buffers[0].second_word = bake ? 0 : 1;
}

void skeleton_instance::skin_lod_slot(lod_mesh_group& group) const {
  // Only the selected level is skinned; a group with no valid selection is left as it is.
  if (group.current_lod < 0 || group.current_lod >= lod_mesh_group::max_lods) return;
  for (mesh* m : group.lods[static_cast<std::size_t>(group.current_lod)]) {
    if (m) skin_mesh(*m, false);
  }
}

// Every level is skinned, so the frozen pose shows whichever level is chosen later.
void skeleton_instance::skin_all_lod_slots(lod_mesh_group& group, bool bake) const {
  for (int l = 0; l < group.lod_count && l < lod_mesh_group::max_lods; ++l) {
    for (mesh* m : group.lods[static_cast<std::size_t>(l)]) {
      if (m) skin_mesh(*m, bake);
    }
  }
}

// Poses only when there is no valid pose yet. The animated path here does not advance blend
// progress.
void skeleton_instance::ensure_pose() {
  if (pose_valid) return;
  if (rest_pose_only) {
    compute_rest_pose();
  } else {
    compute_animated_pose();
  }
}

void skeleton_instance::set_frozen(bool freeze) {
  // If the skeleton is already frozen, only the flag changes and nothing is skinned again;
  // unfreezing resumes skinning at each render.
  if (frozen) {
    frozen = freeze ? 1 : 0;
    return;
  }
  if (freeze) {
    // Freezing bakes the current pose into every skinned mesh and into every level of each skinned
    // LOD group, since render stops skinning them while frozen.
    ensure_pose();
    for (auto& m : skinned_meshes) {
      if (m) skin_mesh(*m, true);
    }
    for (lod_mesh_group* g : skinned_lod_groups) {
      if (g) skin_all_lod_slots(*g, true);
    }
  }
  frozen = freeze ? 1 : 0;
}

void skeleton_instance::render(mesh_render_view& view, const hm::frame& f, float lod_factor) {
  // Without a skeleton there are no bones, and nothing is drawn.
  if (bone_count == 0) return;
  for (std::size_t i = 0; i < attachments_.size(); ++i) {
    bone_attachment& b = attachments_[i];
    if (b.meshes.empty() && b.lod_groups.empty()) continue;
    // A bone's world frame is the entity frame times the bone's pose frame.
    const hm::frame world = f.transform_frame_to_global(pose_frame(static_cast<int>(i)));
    for (auto& m : b.meshes) {
      if (m) m->render(view, world);
    }
    for (auto& g : b.lod_groups) {
      if (!g) continue;
      g->select_lod(lod_factor);
      g->render(view, world);
    }
  }
  for (auto& m : skinned_meshes) {
    if (!m) continue;
    if (!frozen) skin_mesh(*m, false);
    m->render(view, f);
  }
  for (lod_mesh_group* g : skinned_lod_groups) {
    if (!g) continue;
    // The level is chosen before skinning, so only the level about to be drawn is skinned.
    g->select_lod(lod_factor);
    if (!frozen) skin_lod_slot(*g);
    g->render(view, f);
  }
}

void skeleton_instance::attach_mesh_to_bone(int bone, std::unique_ptr<mesh> m, const hm::frame& f) {
  // An out-of-range bone or a null mesh is rejected. A mesh that brings particle systems turns on
  // the particle walk in update.
  if (bone < 0 || bone >= bone_count || !m) return;
  if (!m->particle_systems.empty()) bone_particles_ = true;
  m->local_frame = f;
  attachment(bone).meshes.push_back(std::move(m));
}

void skeleton_instance::attach_to_bone(int bone, std::unique_ptr<lod_mesh_group> group) {
  if (bone < 0 || bone >= bone_count || !group) return;
  bone_attachment& b = attachment(bone);
  b.lod_groups.push_back(std::move(group));
  // lod_group_count is raised alongside the vector, one per group attached.
  ++b.lod_group_count;
}

void skeleton_instance::clear_attachments() {
  // Counts as a change, so a kept mesh search is made again.
  ++attachment_changes_;
  attachments_.clear();
  skinned_meshes.clear();
}

}  // namespace hm
