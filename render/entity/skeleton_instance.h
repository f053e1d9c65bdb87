#pragma once
// The run-time pose of one skeleton resource for one entity: per bone its local
// and model-space frames and rotations, the meshes and LOD groups attached to it,
// and the animation channels that drive it. Every step the channel weights fade,
// each channel's animation is sampled at its progress, the channels are blended
// per bone and the bone frames are rebuilt; skinned meshes and bone attachments
// then follow the pose.
//
// Quaternions are (w, x, y, z) and compose like the frames they stand for: the
// product a * b turns by b first, then by a.
#include <cmath>
#include <cstdint>
#include <immintrin.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/resource/lod_mesh_group.h"
#include "engine/resource/mesh.h"
#include "engine/resource/skeleton.h"

namespace hm {

class mesh_render_view;
class particle_system_instance;

// The small quaternion helpers are inline: posing calls them several times
// per bone per frame, and a call each costs more than the arithmetic.
inline quaternion quaternion_multiply(const quaternion& a, const quaternion& b) {
  return quaternion{a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                    a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}
// Unit length; a length below 1e-7 gives (0, 1, 0, 0).
inline quaternion quaternion_normalized(const quaternion& q) {
  const float length = std::sqrt(dot_product(q, q));
  if (!(length >= 1e-7f)) return quaternion{0.0f, 1.0f, 0.0f, 0.0f};
  const float k = 1.0f / length;
  return quaternion{q.w * k, q.x * k, q.y * k, q.z * k};
}
// The quaternion of a proper rotation (trace method).
quaternion quaternion_from_rotation(const rotation& r);
inline rotation rotation_from_quaternion(const quaternion& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return rotation{vec3(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy)),
                  vec3(2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx)),
                  vec3(2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy))};
}

// Finds the key interval of a frame in a list of key times (count at least 2):
// the frame is clamped to the first and last keys; the cached index is kept,
// moved one forward or one back when that interval holds the frame, else a
// binary search finds it. Writes the index and the fraction within it.
void interpolate_anim_keys(const std::int32_t* times, int count, std::int32_t& cached_index, float frame_number,
                           float& fraction);

// Play modes and progress curves of a channel.
constexpr std::int32_t anim_play_loop = 20;
constexpr std::int32_t anim_play_once = 21;
constexpr std::int32_t anim_play_once_and_stop = 22;
constexpr std::int32_t anim_curve_linear = 1;
constexpr std::int32_t anim_curve_sine = 2;
constexpr std::int32_t anim_curve_square = 4;
constexpr std::int32_t anim_curve_square_root = 5;
// Root displacement modes.
constexpr std::int32_t anim_displacement_from = 11;
constexpr std::int32_t anim_displacement_track = 13;
constexpr std::int32_t anim_displacement_lerp = 14;

// One animation layer.
struct anim_channel {
  // The normalised progress by play mode (a duration of 0 or less counts as
  // finished); a play-once-and-stop channel clears `playing` at its end.
  float elapsed_time();
  // The progress through progress_curve.
  float shape_progress(float progress) const;

  float weight = 0.0f;
  std::uint64_t bone_mask = ~std::uint64_t{0};
  std::uint64_t override_mask = 0;
  float shaped_progress = 0.0f;
  std::int32_t clock = 0;
  std::int64_t start_tick = 0;
  float target_weight = 0.0f;
  float fade_out_time = 1.0f;
  float fade_in_time = 1.0f;
  std::int32_t anchor_bone = -1;
  float anchor_blend = 0.0f;
  std::int32_t frame_range[2] = {0, 0};
  const skeleton_anim* animation = nullptr;
  // Three per-bone arrays; the third holds the override rotations.
  std::vector<quaternion> bone_values[3];
  vec3 root_offset;
  vec3 displacement_from;
  vec3 displacement_to;
  std::int32_t displacement_mode = 0;
  float duration = 1.0f;
  std::int32_t play_mode = anim_play_loop;
  std::int32_t playing = 1;
  std::int32_t progress_curve = anim_curve_linear;
  float source_weight[2] = {1.0f, 0.0f};
  std::int32_t source_frame_offset = 0;
};

// The state of one bone that posing reads and writes every step and that
// carries from one step to the next, and nothing else: a battle poses
// thousands of skeletons a frame, and what else a bone has (its frames, its
// rest frame, what hangs on it) lives in arrays of its own so that the
// posing walk does not drag it through the cache. Its rotation in skeleton
// space is not kept: only an anchored channel needs one, from the local
// rotations of its ancestors. Nor is the turn of the last step: only a bone
// blended in part carries it on, and it follows from the rotation before
// the step and the one after.
struct skeleton_bone {
  std::int32_t parent = -1;
  float blend_progress = 1.0f;
  float blend_rate = 1.0f;
  quaternion local_rotation;
  quaternion previous_rotation;
};

// What hangs on one bone: meshes and LOD groups, owned by it.
class bone_attachment {
 public:
  bone_attachment() = default;
  bone_attachment(bone_attachment&&) = default;
  bone_attachment& operator=(bone_attachment&&) = default;
  virtual ~bone_attachment();
  // With an attached mesh, the first mesh takes the instance (else it is freed).
  // Hand emitters over through skeleton_instance::add_particle_system_to_bone:
  // the instance steps its bones' emitters only once it has been told of one.
  virtual void add_particle_system(std::unique_ptr<particle_system_instance> instance);
  // With an attached mesh, the first mesh's light becomes this one (else it is freed).
  virtual void set_mesh_light(std::unique_ptr<mesh_light> light);
  // Index in the first mesh's particle systems of the last one with that id; -1.
  virtual int find_particle_system(int id) const;

  std::vector<std::unique_ptr<mesh>> meshes;
  std::int32_t lod_group_count = 0;
  std::vector<std::unique_ptr<lod_mesh_group>> lod_groups;
};

class skeleton_instance {
 public:
  explicit skeleton_instance(int clock);
  ~skeleton_instance();
  skeleton_instance(const skeleton_instance&) = delete;
  skeleton_instance& operator=(const skeleton_instance&) = delete;

  // Binds the instance to a skeleton: bones with their rest frames, parents,
  // children and rotations; existing channels get their per-bone arrays.
  void set_skeleton(const skeleton& resource);
  // Adds channels on the instance's clock, with their per-bone arrays, and
  // widens every bone's key caches to match.
  void add_channels(int count);
  // The three per-bone arrays of one channel (empty for a count of 0).
  static void allocate_channels(anim_channel& channel, int count);

  // One step: weights, then the rest or the animated pose, then the particle
  // systems of the bones' meshes. Nothing while frozen.
  void update(float dt, const hm::frame& entity_frame);
  void compute_rest_pose();
  void compute_animated_pose();
  // Poses the bones now unless a pose has been made since they last had to
  // be posed again (a skeleton no step has reached yet, one a ragdoll let
  // go): the rest pose when it plays no animation, else its channels' pose.
  // For readers that cannot wait for the next step.
  void ensure_pose();
  // Asks for the blocks the next step reads (the channels, the bones, their
  // key caches, and the frames when some were read), without waiting.
  void prefetch_pose_state() const;
  // The key rotation of a channel's source for a bone (not normalised). A bone
  // the animation has no keys for holds its local rotation; a one-key track
  // holds that key.
  quaternion key_rotation(int channel, int source, int bone);

  // The bone palette of a skinned mesh: for each bone the skinning matrix
  // (pose rotation times the transpose of the rest rotation, pose origin as the
  // translation) as 16 row-major floats with the translation in the fourth
  // column; bones the mesh names beyond this skeleton get the identity.
  void build_palette(mesh& m) const;
  // Deforms a skinned mesh by the current pose; `bake` puts the result in the
  // static pool instead of the dynamic one.
  void skin_mesh(mesh& m, bool bake) const;
  void skin_lod_slot(lod_mesh_group& group) const;
  void skin_all_lod_slots(lod_mesh_group& group, bool bake) const;
  void set_frozen(bool freeze);
  // Draws the bones' attachments, then the skinned meshes and LOD groups.
  void render(mesh_render_view& view, const hm::frame& f, float lod_factor);

  // The mesh's own frame becomes f; the bone owns the mesh from now on.
  void attach_mesh_to_bone(int bone, std::unique_ptr<mesh> m, const hm::frame& f);
  void attach_to_bone(int bone, std::unique_ptr<lod_mesh_group> group);
  // Destroys every bone attachment and the skinned meshes.
  void clear_attachments();
  // Hands a particle system, or a light, to the first mesh attached to bone
  // i, which then owns it (a light replaces the mesh's light, which is
  // deleted). A bone with nothing attached, or one the skeleton does not
  // have, deletes what it was given.
  void add_particle_system_to_bone(int bone, std::unique_ptr<particle_system_instance> instance);
  void set_light_of_bone(int bone, std::unique_ptr<mesh_light> light);

  std::int32_t bone_count = 0;
  std::vector<skeleton_bone> bones;
  // What hangs on the bones: empty while nothing does, else one per bone.
  const std::vector<bone_attachment>& attachments() const { return attachments_; }
  // The same, to change what hangs where: every call counts as a change
  // (a search by name looks again afterwards).
  std::vector<bone_attachment>& attachments_to_change();
  // The meshes hung on the bones whose name is `name`, bone by bone and in
  // each bone's order. The answer is kept until what hangs on the bones
  // changes (every way to change it passes through this instance), so that
  // a frame's search for a held weapon's meshes reads neither the bones nor
  // the meshes' names again; it holds until the next search.
  const std::vector<mesh*>& attached_meshes_named(std::string_view name) const;
  // Bone i's attachments; the first call gives every bone its own (and
  // counts as a change of what hangs where).
  bone_attachment& attachment(int bone);
  // A skeleton with nothing attached reads as empty attachments.
  const bone_attachment& attachment(int bone) const;

  // The frames of bone i (0 <= i < bone_count): relative to its parent, in
  // skeleton space, and at rest in skeleton space. A step poses the bones'
  // rotations only; the frames follow from them and are built when first
  // asked for after the step, the same as had the step built them itself,
  // and only as far as asked: a bone's frames need its ancestors' alone. A
  // headless battle reads a hand's frame for every man (where his weapon
  // is) and the rest of a skeleton only where a blow or a shot looks at it.
  const hm::frame& local_frame(int bone) const {
    if (frames_stale_) build_frame(bone);
    return frames_[static_cast<std::size_t>(bone)].local;
  }
  const hm::frame& pose_frame(int bone) const {
    if (frames_stale_) build_frame(bone);
    return frames_[static_cast<std::size_t>(bone)].pose;
  }
  const hm::frame& rest_frame(int bone) const { return rest_frames_[static_cast<std::size_t>(bone)]; }
  // The next rest pose builds on a local frame set here.
  void set_local_frame(int bone, const hm::frame& f);
  // The turn of bone i in the last step, from its rotation before the step
  // to its local_rotation (conjugate of the one times the other); the
  // identity for a bone no channel drove, and before the first step.
  quaternion rotation_delta(int bone) const;
  // Of the last step, when track_velocities is set (else zero).
  vec3 angular_velocity(int bone) const;
  const hm::skeleton* skeleton = nullptr;
  // The radius a blow's test gives the capsules of a bone of this instance
  // in place of its body's own (a horse's neck and head are struck thicker
  // than its ragdoll holds them); 0, or a bone past the end, keeps the own.
  std::vector<float> bone_hit_radii;
  void set_bone_hit_radius(int bone, float radius) {
    if (bone < 0) return;
    if (bone_hit_radii.size() <= static_cast<std::size_t>(bone)) bone_hit_radii.resize(static_cast<std::size_t>(bone) + 1, 0.0f);
    bone_hit_radii[static_cast<std::size_t>(bone)] = radius;
  }
  float bone_hit_radius(int bone, float own) const {
    const auto b = static_cast<std::size_t>(bone);
    return bone >= 0 && b < bone_hit_radii.size() && bone_hit_radii[b] > 0.0f ? bone_hit_radii[b] : own;
  }
  vec3 root_displacement;
  std::int32_t root_key_cache_index = 0;
  std::vector<std::unique_ptr<mesh>> skinned_meshes;
  // Not owned: the owner that dresses the skeleton keeps them (in
  // `owner_lod_groups` below or elsewhere); clearing the attachments leaves
  // them alone.
  std::vector<lod_mesh_group*> skinned_lod_groups;
  // Where an owner may keep the groups it put in `skinned_lod_groups`, so
  // that they live as long as the pose that draws them. The instance never
  // touches them; they go with it.
  std::vector<std::unique_ptr<lod_mesh_group>> owner_lod_groups;
  std::vector<anim_channel> channels;
  std::int32_t channel_count = 0;
  std::uint8_t pose_valid = 0;
  float time_since_pose = 100.0f;
  std::uint8_t frozen = 0;
  std::int32_t clock_id = 0;
  std::int32_t rest_pose_only = 0;
  std::int32_t track_velocities = 0;
  vec3 root_velocity;

 private:
  // The tests' own way in: they pose bones by hand and read the key caches
  // (tests/support/skeleton_access.h).
  friend struct skeleton_instance_access;

  // The key pair a channel's source last used for a bone, signed to the
  // bone's rotation of then.
  struct key_cache {
    std::int32_t index = -1000;
    quaternion from;
    quaternion to;
    // Whether the two keys lie on opposite sides (their dot product is negative).
    bool opposed = false;
  };
  // One block of caches per source and channel, bone after bone within it
  // (source x channels + channel, then the bone): a bone follows one
  // channel and mostly its first source alone, so that a pose reads a
  // quarter of the caches of two channels, and the blocks of the second
  // source are asked for ahead only while a channel plays one.
  void size_key_caches(int channels);
  std::size_t key_cache_at(int bone, int channel, int source) const {
    return (static_cast<std::size_t>(source) * static_cast<std::size_t>(key_cache_channels_) +
            static_cast<std::size_t>(channel)) *
               static_cast<std::size_t>(key_cache_bones_) +
           static_cast<std::size_t>(bone);
  }

  // Fades the channels' weights; returns the rate at which the bones catch
  // up with them this step.
  float advance_weights(float dt);
  // The animated pose, with each bone first catching up with its channels
  // by rate x dt when asked.
  void compute_animated_pose(bool catch_up, float rate, float dt);
  vec3 channel_displacement(anim_channel& channel);
  quaternion channel_model_rotation(int channel, int bone);
  // rotation_delta's, in vector lanes.
  __m128 turn_of_last_step(int bone) const;
  // The frame of a channel's animation a source plays, and the source's
  // key rotation for a bone there (key_rotation's, in vector lanes).
  static float source_frame(const anim_channel& channel, int source);
  __m128 sample_key(int channel, int source, int bone, float frame_number);
  // sample_key's work with the channel's animation and its track count
  // given: the posing walk looks them up once per channel, not once per bone.
  __m128 sample_bone(const skeleton_anim* anim, int tracks, int channel, int source, int bone, float frame_number);
  // A bone's rotation in skeleton space, from its and its ancestors' local
  // rotations (only an anchored channel needs one).
  quaternion model_rotation(int bone) const;

  struct bone_frames {
    hm::frame local = hm::frame::identity();
    hm::frame pose = hm::frame::identity();
  };
  // The frames of the last pose, from its rotations and root displacement:
  // of every bone, or of one bone and its ancestors.
  void build_frames() const;
  void build_frame(int bone) const;
  void build_one_frame(std::size_t bone) const;

  mutable std::vector<bone_frames> frames_;
  // The bones whose last step's turn is the identity (bit i for bone i;
  // bones past 64 are never driven, so theirs always is).
  std::uint64_t turn_is_identity_ = ~std::uint64_t{0};
  // Whether some bone's frames are not yet those of the last pose; which
  // bones' are (bit i for bone i) while the skeleton has at most 64 bones.
  mutable bool frames_stale_ = false;
  mutable std::uint64_t frames_built_ = 0;
  // The bones whose frames were asked for since the last pose (bit i for
  // bone i): the next pose builds theirs and their ancestors' at once.
  mutable std::uint64_t frames_read_ = 0;
  // Bone 0's origin in the pose the frames are to be built for.
  vec3 frames_root_displacement_;
  vec3 frames_root_origin_;
  std::vector<hm::frame> rest_frames_;
  std::vector<vec3> angular_velocities_;
  // The time of the last tracked pose step while the bones' speeds are still
  // read from their turns in that step; 0 once they are kept in
  // angular_velocities_. Few skeletons are ever asked for their speeds (a
  // body that falls), so a pose leaves them to be worked out when asked.
  float velocity_step_ = 0.0f;
  void keep_velocities();

  std::vector<bone_attachment> attachments_;
  // Counts the chances to change what hangs on the bones.
  std::uint64_t attachment_changes_ = 0;
  // The last search by name and what it found, while attachment_changes_
  // reads as it did then.
  struct mesh_search {
    bool searched = false;
    std::uint64_t changes = 0;
    std::string name;
    std::vector<mesh*> found;
  };
  mutable mesh_search last_mesh_search_;

  // Whether a bone's mesh may hold a particle system: set when one is handed
  // to a bone or a mesh holding one is attached (the only ways a bone's
  // mesh comes by one), and kept from then on.
  bool bone_particles_ = false;

  std::vector<key_cache> key_caches_;
  // The animation each channel's caches were filled from, per bone.
  std::vector<const skeleton_anim*> key_cache_animations_;
  int key_cache_channels_ = 0;
  int key_cache_bones_ = 0;
  // Whether the last pose sampled a second source anywhere.
  bool second_source_sampled_ = false;
};

}  // namespace hm
