// Position registers and their maths, and the sound and music requests.
// Moves and turns take hundredths (centimetres) and degrees; coordinates read
// and written as integers use the script state's fixed-point multiplier.
#include <cmath>
#include <cstdint>

#include "script/interpreter/interpreter.h"
#include "script/ops/ops_registration.h"
#include "script/state/script_errors.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "script/hooks/shared_routines.h"

namespace hm {
namespace {

// Runs the script operations on the position registers held in g_script_state, each a frame with
// an origin and rotation axes s, f and u, plus the sound and music requests. Every register
// operand goes through valid_registers before pos indexes the array. Integer reads scale by
// fixed_point_multiplier and round with round_half_down, and integer writes divide by it. Sounds
// play at once through the engine, while the music operations only record a request in script
// state fields and raise their set flags. register_position_operations binds each handler to its
// opcode.
constexpr float degrees_to_radians = 0.0174533f;
// 90 degrees gives about 1.5708 radians; radians_to_degrees is the inverse, used by get_heading.
constexpr float radians_to_degrees = 57.2958f;

const script_host& host() { return current_script_host(); }
// No bounds check happens here, so every caller validates the index first.
frame& pos(std::int64_t index) { return g_script_state.position_registers[static_cast<std::size_t>(index)]; }
float multiplier() { return static_cast<float>(g_script_state.fixed_point_multiplier); }

// Validates every listed register operand; false at the first bad one.
template <class... Index>
bool valid_registers(Index... index) {
  // The fold short-circuits, so operands after the first bad one are not checked.
  return (validate_register_id(index) && ...);
}

// --- sound and music ---

bool is_event_with_object(std::int32_t context) {
  // Only these five contexts are asked for an event object position; any other context plays the
  // sound flat.
  return context == -40 || context == -42 || context == -43 || context == -50 || context == -51;
}

void play_sound(operation_call& c) {
  if (!validate_sound_id(c.value[0])) return;
  const auto sound = static_cast<std::int32_t>(c.value[0]);
  const auto flags = static_cast<std::uint32_t>(c.value[1]);
  vec3 position;
  // When the object position is found, the flat flag is cleared and the sound plays there;
  // otherwise, including a failed lookup, the flag is forced on with a zero position.
  if (is_event_with_object(c.context) && host().mission->event_object_position(c.context, position)) {
    host().engine->play_sound(sound, flags & ~sound_play_flat, position);
  } else {
    host().engine->play_sound(sound, flags | sound_play_flat, vec3());
  }
}

void play_track(operation_call& c) {
  if (!validate_track_id(c.value[0])) return;
  // Request kinds outside 0..2 are ignored and leave the earlier request in place.
  if (c.value[1] < 0 || c.value[1] > 2) return;
  g_script_state.music_requested_track = static_cast<std::int32_t>(c.value[0]);
  g_script_state.music_request_kind = static_cast<std::int32_t>(c.value[1]);
}

void queue_track(operation_call& c) {
  if (!validate_track_id(c.value[0])) return;
  g_script_state.music_requested_one_shot = static_cast<std::int32_t>(c.value[0]);
}

void set_music_mask(operation_call& c) {
  g_script_state.music_wanted_mask = static_cast<std::int32_t>(c.value[0]);
  // The set flag marks the mask as given, so a mask of 0 is told apart from no mask.
  g_script_state.music_wanted_mask_set = true;
}
void set_music_group(operation_call& c) {
  g_script_state.music_group_filter = static_cast<std::int32_t>(c.value[0]);
  g_script_state.music_group_filter_set = true;
}
void stop_sounds(operation_call&) { host().engine->stop_all_sounds(); }

// --- copying and combining ---

void copy_position(operation_call& c) {
  if (valid_registers(c.value[0], c.value[1])) pos(c.value[0]) = pos(c.value[1]);
}
void identity_position(operation_call& c) {
  if (valid_registers(c.value[0])) pos(c.value[0]) = frame::identity();
}
// Where the spawning operations place what they spawn: the reference frame.
void spawn_position(operation_call& c) {
  if (valid_registers(c.value[0])) pos(c.value[0]) = host().campaign->game_words().reference_frame;
}

void distance_between(operation_call& c) {
  if (!valid_registers(c.value[1], c.value[2])) {
    c.store(0);
    return;
  }
  // The world distance is scaled by 100 and truncated: origins (0,0,0) and (3,4,0) give 500. A bad
  // register stores 0.
  const float d = (pos(c.value[1]).origin - pos(c.value[2]).origin).length();
  c.store(truncate_to_int64(static_cast<double>(d * 100.0f)));
}

void is_behind(operation_call& c) {
  c.result = false;
  if (!valid_registers(c.value[0], c.value[1])) return;
  const frame& reference = pos(c.value[1]);
  // Behind means on the negative side of the reference's forward axis f; a point exactly level
  // with the reference gives false.
  c.result = dot_product(pos(c.value[0]).origin - reference.origin, reference.rot.f) < 0.0f;
}

void local_to_global(operation_call& c) {
  // The third register's frame is taken as local to the second one's, and the result is written to
  // the first register.
  if (valid_registers(c.value[0], c.value[1], c.value[2]))
    pos(c.value[0]) = pos(c.value[1]).transform_frame_to_global(pos(c.value[2]));
}
void global_to_local(operation_call& c) {
  if (valid_registers(c.value[0], c.value[1], c.value[2]))
    pos(c.value[0]) = pos(c.value[1]).transform_frame_to_local(pos(c.value[2]));
}
void copy_rotation(operation_call& c) {
  if (valid_registers(c.value[0], c.value[1])) pos(c.value[0]).rot = pos(c.value[1]).rot;
}
void copy_origin(operation_call& c) {
  if (valid_registers(c.value[0], c.value[1])) pos(c.value[0]).origin = pos(c.value[1]).origin;
}

// --- moves and turns ---

template <int axis>
void move_along(operation_call& c) {
  if (!valid_registers(c.value[0])) return;
  frame& f = pos(c.value[0]);
  // Distance is in hundredths: 250 moves 2.5 units.
  const float distance = static_cast<float>(c.value[1]) / 100.0f;
  vec3 direction;
  // A nonzero third operand moves along the world axis; zero moves along the frame's own s, f or u
  // axis.
  if (c.value[2] != 0) {
    direction = vec3(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
  } else {
    direction = axis == 0 ? f.rot.s : axis == 1 ? f.rot.f : f.rot.u;
  }
  f.origin = f.origin + direction * distance;
}

float angle_of(std::int64_t degrees) { return static_cast<float>(degrees) * degrees_to_radians; }

void rotate_about_s(operation_call& c) {
  // The angle operand is in whole degrees, converted to radians by angle_of.
  if (valid_registers(c.value[0])) pos(c.value[0]).rotate_x(angle_of(c.value[1]));
}
void rotate_about_f(operation_call& c) {
  if (valid_registers(c.value[0])) pos(c.value[0]).rotate_y(angle_of(c.value[1]));
}

// Turns v about the z axis and leaves z as it is; at 90 degrees (1,0) becomes (0,1).
void turn_in_plane(vec3& v, float cosine, float sine) {
  const float x = v.x * cosine - v.y * sine;
  const float y = v.x * sine + v.y * cosine;
  v.x = x;
  v.y = y;
}

void rotate_about_vertical(operation_call& c) {
  if (!valid_registers(c.value[0])) return;
  frame& f = pos(c.value[0]);
  const float angle = angle_of(c.value[1]);
  // A third operand of 0 uses the frame's rotate_z; any other value turns all three axes about the
  // world vertical through turn_in_plane, leaving the origin unchanged.
  if (c.value[2] == 0) {
    f.rotate_z(angle);
    return;
  }
  const float cosine = std::cos(angle);
  const float sine = std::sin(angle);
  turn_in_plane(f.rot.s, cosine, sine);
  turn_in_plane(f.rot.f, cosine, sine);
  turn_in_plane(f.rot.u, cosine, sine);
}

// --- coordinates as integers ---

float component(const vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

template <int axis>
void get_coordinate(operation_call& c) {
  // With multiplier 100, an x of 1.234 gives 123.4, which is stored as 123.
  if (valid_registers(c.value[1])) c.store(round_half_down(multiplier() * component(pos(c.value[1]).origin, axis)));
}

template <int axis>
void set_coordinate(operation_call& c) {
  if (!valid_registers(c.value[0])) return;
  const std::int32_t m = g_script_state.fixed_point_multiplier;
  // A multiplier of 0 writes 0 instead of dividing by zero; with 100, an operand of 250 writes
  // 2.5.
  const float value = m != 0 ? static_cast<float>(c.value[1]) / static_cast<float>(m) : 0.0f;
  vec3& origin = pos(c.value[0]).origin;
  (axis == 0 ? origin.x : axis == 1 ? origin.y : origin.z) = value;
}

// The diagonal of the rotation: s.x, f.y, u.z.
template <int axis>
void get_scale(operation_call& c) {
  if (!valid_registers(c.value[1])) return;
  const rotation& r = pos(c.value[1]).rot;
  const float value = axis == 0 ? r.s.x : axis == 1 ? r.f.y : r.u.z;
  // Scaled like coordinates: a diagonal entry of 1 with multiplier 100 stores 100.
  c.store(round_half_down(multiplier() * value));
}

void get_heading(operation_call& c) {
  if (!valid_registers(c.value[1])) return;
  const vec3& f = pos(c.value[1]).rot.f;
  // Forward along +y gives 0; forward along +x gives -90, which the wrap below turns into 270.
  const float degrees = std::atan2(-f.x, f.y) * radians_to_degrees;
  // Adding 360 before the modulo keeps negative angles in 0..359.
  c.store((round_half_down(degrees) + 360) % 360);
}

void get_origin_length(operation_call& c) {
  if (!valid_registers(c.value[1])) return;
  // Normalises the source register's origin as it measures it.
  const float length = pos(c.value[1]).origin.normalize();
  // With multiplier 100, origin (3,4,0) stores 500 and leaves the origin as (0.6,0.8,0).
  c.store(round_half_down(multiplier() * length));
}

void snap_to_ground(operation_call& c) {
  if (!valid_registers(c.value[0])) return;
  vec3& origin = pos(c.value[0]).origin;
  float height = 0.0f;
  // Where no ground height is found, the origin stays unchanged.
  if (host().mission->ground_height_in_scene(origin.x, origin.y, height)) origin.z = height;
}

}  // namespace

// Binds each handler, and each template instantiation, to its own opcode.
void register_position_operations() {
  register_operation(opcode::play_sound, play_sound);
  register_operation(opcode::play_track, play_track);
  register_operation(opcode::queue_track, queue_track);
  register_operation(opcode::set_music_mask, set_music_mask);
  register_operation(opcode::set_music_group, set_music_group);
  register_operation(opcode::stop_sounds, stop_sounds);
  register_operation(opcode::position_copy, copy_position);
  register_operation(opcode::position_set_identity, identity_position);
  register_operation(opcode::position_of_spawn_point, spawn_position);
  register_operation(opcode::position_distance, distance_between);
  register_operation(opcode::position_is_behind, is_behind);
  register_operation(opcode::position_local_to_global, local_to_global);
  register_operation(opcode::position_global_to_local, global_to_local);
  register_operation(opcode::position_copy_rotation, copy_rotation);
  register_operation(opcode::position_copy_origin, copy_origin);
  register_operation(opcode::position_move_along_x, move_along<0>);
  register_operation(opcode::position_move_along_y, move_along<1>);
  register_operation(opcode::position_move_along_z, move_along<2>);
  register_operation(opcode::position_rotate_about_s, rotate_about_s);
  register_operation(opcode::position_rotate_about_f, rotate_about_f);
  register_operation(opcode::position_rotate_about_vertical, rotate_about_vertical);
  register_operation(opcode::position_get_x, get_coordinate<0>);
  register_operation(opcode::position_get_y, get_coordinate<1>);
  register_operation(opcode::position_get_z, get_coordinate<2>);
  register_operation(opcode::position_set_x, set_coordinate<0>);
  register_operation(opcode::position_set_y, set_coordinate<1>);
  register_operation(opcode::position_set_z, set_coordinate<2>);
  register_operation(opcode::position_get_scale_x, get_scale<0>);
  register_operation(opcode::position_get_scale_y, get_scale<1>);
  register_operation(opcode::position_get_scale_z, get_scale<2>);
  register_operation(opcode::position_get_heading, get_heading);
  register_operation(opcode::position_get_origin_length, get_origin_length);
  register_operation(opcode::position_snap_to_ground, snap_to_ground);
}

}  // namespace hm
