/*
 * Places the mission camera once per frame. update_mission_camera chooses one placement: the
 * edit-mode flying camera, the scripted camera, third person behind the player with walls pulling
 * it in, first person at the head, or the last view position when no player lives. Easing values
 * in st.cam (height, smoothed distance, smoothed head point) carry over between frames. While no
 * scripted camera runs, each frame's result is stored as the scripted camera's start, so a later
 * scripted move starts from the player's view. The frame then goes to the global camera frame and
 * the optional render camera.
 */
#include "screens/mission/mission_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/face.h"
#include "engine/settings/ruv_config.h"
#include "mission/anim/agent_actions.h"
#include "mission/control/guard_and_ammunition.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/scene/scene_queries.h"
#include "module/records/action_table.h"
#include "screens/mission/screen_controls.h"
#include "render/entity/camera.h"
#include "render/scene/scene_world.h"

namespace hm {

namespace {

constexpr float pi = 3.14159265f;
// Start value for the nearest facing wall; hits at 1000 or farther never count.
constexpr float no_wall = 1000.0f;
// The smallest back distance a wall can pull the camera in to.
constexpr float closest_pull_in = 0.25f;
constexpr float far_plane = 800.0f;

// Moves by a share `rate` of the gap: value 0, target 2, rate 0.25 gives 0.5. Rate 1 lands on the
// target.
float approach(float value, float target, float rate) { return value + (target - value) * rate; }

vec3 lerp(const vec3& a, const vec3& b, float u) { return a * (1.0f - u) + b * u; }

// Where the segment crosses the face's plane inside its outline, as a
// fraction of the segment; false when it does not.
bool segment_crosses_face(const face& f, const vec3& from, const vec3& to, float& fraction) {
  // Fewer than three vertices give no plane to cross.
  if (f.vertex_count < 3) return false;
  const vec3 d = to - from;
  const float denom = dot_product(f.normal, d);
  // A segment parallel to the plane never crosses it.
  if (std::fabs(denom) < 1e-8f) return false;
  // s is the crossing's parameter along the segment: 0 at from, 1 at to.
  const float s = dot_product(f.normal, f.vertices[0] - from) / denom;
  if (s < 0.0f || s > 1.0f) return false;
  const vec3 p = from + d * s;
  for (int i = 0; i < f.vertex_count; ++i) {
    const vec3& a = f.vertices[i];
    const vec3& b = f.vertices[(i + 1) % f.vertex_count];
    // The crossing must lie on the inner side of every edge for the winding the normal implies;
    // the small tolerance keeps points on an edge inside.
    if (dot_product(cross_product(b - a, p - a), f.normal) < -1e-5f) return false;
  }
  fraction = s;
  return true;
}

void place_player_camera(mission& m, mission_screen_state& st, const screen_input& in, const agent& player,
                         float t) {
  mission_camera_state& cam = st.cam;
  const bool mounted = player.mount >= 0 || player.is_horse();
  if (in.held(control::view_outfit)) {
    // The outfit view eases three times faster towards a lower, closer pivot.
    cam.height = approach(cam.height, mounted ? 1.1f : 0.8f, 3.0f * t);
    cam.low_offset = approach(cam.low_offset, mounted ? 1.0f : 0.5f, 3.0f * t);
  } else {
    cam.height = approach(cam.height, mounted ? 2.4f : 1.65f, t);
    cam.low_offset = approach(cam.low_offset, mounted ? 0.1f : 0.0f, t);
  }
  const vec3 pivot = player.position() + vec3(0.0f, 0.0f, cam.height) + player.visual_offset;
  cam.camera.rot = camera_rotation(cam.yaw, cam.pitch, cam.roll);
  const float back = cam.distance + cam.low_offset;
  // The camera sits `back` along the third axis (scene towards camera) from a point raised 0.37 x
  // back along the vertical axis: with back 3, raised is 1.11 above the pivot and wanted 3 behind
  // it.
  const vec3 wanted = pivot + cam.camera.rot.u * back + cam.camera.rot.f * (0.37f * back);
  const vec3 raised = pivot + cam.camera.rot.f * (0.37f * back);
  float allowed = back;
  if (st.game.edit_mode == 0 && m.scene) {
    vec3 towards_player = raised - wanted;
    towards_player.normalize();
    std::vector<camera_wall_hit> hits;
    // The test segment runs 0.4 past the wanted place, so a wall just behind the camera still
    // pulls it in.
    collect_camera_wall_hits(*m.scene, raised, wanted - towards_player * 0.4f, hits);
    allowed = allowed_camera_distance(back, cam.near_plane, towards_player, hits);
  }
  // At 60 frames a second the share is 11/60, about 0.18 of the gap per frame; frames of 1/11 s or
  // longer jump straight to the allowed distance.
  cam.smoothed_distance = approach(cam.smoothed_distance, allowed, std::min(1.0f, 11.0f * t));
  cam.camera.origin = raised + cam.camera.rot.u * cam.smoothed_distance;
}

void place_first_person_camera(mission& m, mission_screen_state& st, const agent& player, float t) {
  mission_camera_state& cam = st.cam;
  // A rider's eyes turn with his horse.
  if (const agent* horse = m.get_live_agent(player.mount)) cam.yaw += t * horse->turn_rate;
  frame head = frame::identity();
  // Without a head frame the eye point is 1.6 above the agent's position.
  if (!m.services().agent_head_frame(m, player, head)) head.origin = player.position() + vec3(0.0f, 0.0f, 1.6f);
  // An action that moves the head on its own (a fall, a look round) takes
  // the eye along with the head bone, facing out of the face.
  const action_record* body_action = agent_action(player, player.channels[0].action);
  if (body_action != nullptr && (body_action->flags & action_flag_camera_on_head) != 0) {
    cam.camera.rot = rotation{-head.rot.s, head.rot.f, -head.rot.u};
    cam.camera.origin = head.origin + cam.camera.rot.f * 0.15f;
    return;
  }
  // The eased share grows with the gap: at 60 frames a second an offset of 0.05 closes by 200/60 x
  // 0.05, about 0.17 of it, while from 0.3 up the share reaches 1 and the point snaps.
  const vec3 offset = head.origin - cam.smoothed_head;
  const float d = offset.length();
  // The eased step below already covers an offset over 100 whole on any
  // frame longer than 1/20000 s. The jump covers the frames that pass no
  // time (a paused mission, switched to first person there): the head point
  // starts far outside the scene, and the eye would stay out there.
  cam.smoothed_head = d > 100.0f ? head.origin : cam.smoothed_head + offset * std::min(1.0f, 200.0f * t * d);
  cam.camera.rot = camera_rotation(cam.yaw, cam.pitch, 0.0f);
  // Per camera_rotation's axes, the eye is 0.15 up along the vertical and 0.11 back from the
  // smoothed head point.
  cam.camera.origin = cam.smoothed_head + cam.camera.rot.f * 0.15f + cam.camera.rot.u * 0.11f;
}

// The scripted camera's target, carried along by the agent it follows.
frame followed_target(const mission& m) {
  const mission_scripted_camera& sc = m.scripted_camera;
  frame target = sc.to_frame;
  if (const agent* followed = m.get_live_agent(sc.followed_agent)) {
    // followed_word 0 only moves the target with the agent's position; any other value carries its
    // whole frame in the agent's body frame.
    if (sc.followed_word == 0) target.origin = target.origin + followed->position();
    else target = followed->body_frame.transform_frame_to_global(target);
  }
  return target;
}

// Each axis and the origin (1 - u) of `a` and u of `b`.
frame blend_frames(const frame& a, const frame& b, float u) {
  frame out = a;
  // Lerped axes are in general neither unit nor square; both callers orthonormalize the result.
  out.rot = rotation{lerp(a.rot.s, b.rot.s, u), lerp(a.rot.f, b.rot.f, u), lerp(a.rot.u, b.rot.u, u)};
  out.origin = lerp(a.origin, b.origin, u);
  return out;
}

// Back from a scripted camera: while its move runs, the player's camera
// comes out of where the scripted one stood, by the eased share of the move.
void blend_from_scripted_camera(mission& m, frame& camera, float& fov) {
  mission_scripted_camera& sc = m.scripted_camera;
  // Duration 0 means no transition is running.
  if (sc.duration <= 0.0f) return;
  const float u = eased_transition(sc.transition_timer.elapsed() / sc.duration, sc.easing);
  // Cleared once complete, so later frames skip the blend.
  if (u >= 1.0f) {
    sc.duration = 0.0f;
    return;
  }
  // u 0 gives the scripted target, u 1 the player's own camera.
  camera = blend_frames(followed_target(m), camera, u);
  camera.orthonormalize();
  fov = (1.0f - u) * sc.to_fov + u * fov;
}

// The scripted camera's frame and field of view at this moment.
void scripted_camera_at(mission& m, frame& out, float& fov) {
  mission_scripted_camera& sc = m.scripted_camera;
  const frame target = followed_target(m);
  // from_frame is the start of the move; while no scripted camera runs, update_mission_camera
  // writes the player's view there every frame.
  out = sc.from_frame;
  fov = sc.from_fov;
  if (sc.duration > 0.0f) {
    const float u = eased_transition(sc.transition_timer.elapsed() / sc.duration, sc.easing);
    if (u >= 1.0f) {
      // The finished move becomes the start of the next one, and the frame stays on the target.
      sc.from_frame = sc.to_frame;
      sc.from_fov = sc.to_fov;
      sc.duration = 0.0f;
      out = target;
      fov = sc.to_fov;
    } else {
      out = blend_frames(out, target, u);
      fov = (1.0f - u) * fov + u * sc.to_fov;
    }
  }
  out.orthonormalize();
}

// Bring an angle into 0 .. 2 pi.
float full_turn(float a) {
  a = std::fmod(a, 2.0f * pi);
  // fmod keeps the sign: -1 becomes 2 pi - 1, about 5.28.
  return a < 0.0f ? a + 2.0f * pi : a;
}

}  // namespace

void place_edit_camera(mission_screen_state& st, const screen_input& in, float t) {
  namespace k = platform::key;
  mission_camera_state& cam = st.cam;
  edit_camera_words& e = st.game.edit_camera;
  if (e.glide_timer.elapsed() < e.glide_seconds) {
    const vec3 offset = e.glide_target - e.position;
    // Each frame covers the share t of the remaining gap to the glide target.
    e.position = e.glide_target - offset * (1.0f - t);
    if (offset.x != 0.0f || offset.y != 0.0f) {
      // The yaw facing the glide direction, and the turn towards it wrapped to -pi..pi so the
      // camera takes the shorter way round.
      const float wanted = full_turn(std::atan2(-offset.x, offset.y));
      float turn = wanted - full_turn(cam.yaw);
      if (turn > pi) turn -= 2.0f * pi;
      if (turn < -pi) turn += 2.0f * pi;
      cam.yaw += t * turn;
    }
  }
  cam.camera.rot = camera_rotation(cam.yaw, cam.pitch, cam.roll);
  // Speed decays by the share 2t and is capped at 20 before this frame's keys raise it again.
  e.fly_speed = std::clamp(e.fly_speed * (1.0f - 2.0f * t), 0.0f, 20.0f);
  if (in.key_clicked(k::w)) {
    const std::int64_t now = clock_ticks(clock_real_time);
    // A second press of w within 35000 clock ticks doubles the forward multiplier, 1, 2, 4 up to
    // 32; a slower press resets it to 1. Only forward flight uses it.
    e.speed_multiplier = now - e.last_forward_press <= 35000 ? std::min(32.0f, e.speed_multiplier * 2.0f) : 1.0f;
    e.last_forward_press = now;
  }
  // The camera's view direction is its second axis turned towards the scene.
  const vec3 ahead = -cam.camera.rot.u;
  const vec3 side = cam.camera.rot.s;
  if (in.key_down(k::w)) {
    e.position = e.position + ahead * (e.speed_multiplier * e.fly_speed * t);
    e.fly_speed += 25.0f * t;
  }
  if (in.key_down(k::s)) {
    e.position = e.position - ahead * (e.fly_speed * t);
    e.fly_speed += 25.0f * t;
  }
  if (in.key_down(k::d)) {
    e.position = e.position + side * (e.fly_speed * t);
    e.fly_speed += 17.5f * t;
  }
  if (in.key_down(k::a)) {
    e.position = e.position - side * (e.fly_speed * t);
    e.fly_speed += 17.5f * t;
  }
  // f rises and c sinks at half speed; c with ctrl held does not move the camera.
  if (in.key_down(k::f)) {
    e.position.z += e.fly_speed * t * 0.5f;
    e.fly_speed += 17.5f * t;
  }
  if (in.key_down(k::c) && !in.ctrl()) {
    e.position.z -= e.fly_speed * t * 0.5f;
    e.fly_speed += 17.5f * t;
  }
  cam.camera.origin = e.position;
}

float allowed_camera_distance(float wanted, float near_plane, const vec3& towards_player,
                              const std::vector<camera_wall_hit>& hits) {
  float best = no_wall;
  float allowed = wanted;
  for (const camera_wall_hit& h : hits) {
    const float facing = dot_product(h.normal, towards_player);
    // Faces turned away from the player, and any farther than the nearest facing one so far, are
    // skipped, so the nearest facing face decides.
    if (facing <= 0.0f || h.distance >= best) continue;
    best = h.distance;
    // The floor of 0.1 bounds the margin for grazing faces. With near 0.03 and a hit at 2: facing
    // 1 gives 2 - 0.675 = 1.325; facing 0.05 counts as 0.1 and gives 2 - 1.35 = 0.65.
    const float c = std::max(facing, 0.1f);
    allowed = std::max(closest_pull_in, h.distance - (near_plane * 2.5f / c + 0.6f));
  }
  return allowed;
}

void collect_camera_wall_hits(const scene_world& scene, const vec3& from, const vec3& to,
                              std::vector<camera_wall_hit>& out) {
  out.clear();
  std::vector<body_part*> faces;
  query_collision_faces(scene, from, to, 0, faces);
  const float length = (to - from).length();
  for (const body_part* b : faces) {
    if (!b || b->get_type_id() != face_type_id) continue;
    const face& f = static_cast<const face&>(*b);
    float s = 0.0f;
    // The crossing's fraction turned into a distance along the segment.
    if (segment_crosses_face(f, from, to, s)) out.push_back({s * length, f.normal});
  }
}

float eased_transition(float u, int easing) {
  // Easing 0 or less leaves the progress linear.
  if (easing <= 0) return u;
  const float e = static_cast<float>(easing);
  // u 0 gives 0, u 0.5 gives 0.5 and u 1 gives 1 for every e; a larger e makes the curve between
  // them steeper.
  return std::atan((u - 0.5f) * e * pi) / (2.0f * std::atan(e * pi * 0.5f)) + 0.5f;
}

float perspective_view_angle(float field_of_view, float aspect) {
  // Aspect 0.75 widens by sqrt(4/3), about 1.155: a field of view of 75 gives 75 x 0.86 x 1.155,
  // about 74.5 degrees. An aspect of 0 or less uses 1.17.
  const float widen = aspect > 0.0f ? std::min(1.17f, std::sqrt(1.0f / aspect)) : 1.17f;
  return std::min(102.0f, widen * field_of_view * 0.86f);
}

float mission_near_plane(const ruv_config& config) { return config.near_plane_switch != 0 ? 0.01f : 0.03f; }

rotation camera_rotation(float yaw, float pitch, float roll) {
  frame f = frame::identity();
  f.rotate_x(pi * 0.5f);
  f.rotate_y(yaw);
  f.rotate_x(pitch);
  f.rotate_y(roll);
  return f.rot;
}

vec3 look_direction(float yaw, float pitch) {
  frame f = frame::identity();
  f.rotate_z(yaw);
  f.rotate_x(pitch);
  return f.rot.f;
}

void update_mission_camera(mission& m, mission_screen_state& st, const screen_input& in, float t, float aspect,
                           camera* view) {
  mission_camera_state& cam = st.cam;
  // Reset each frame, so no placement inherits the previous frame's axes.
  cam.camera = frame::identity();
  cam.near_plane = mission_near_plane(g_ruv_config);
  const agent* player = m.get_live_agent(m.player_agent);
  float fov = cam.field_of_view;
  if (st.game.edit_mode != 0) {
    place_edit_camera(st, in, t);
  } else if (m.scripted_camera.mode != 0) {
    scripted_camera_at(m, cam.camera, fov);
  } else if (player && (!g_first_person_view || player->is_horse())) {
    place_player_camera(m, st, in, *player, t);
  } else if (player) {
    place_first_person_camera(m, st, *player, t);
  } else {
    // No live player: the camera stays at the last view position, turned by the stored angles.
    cam.camera.rot = camera_rotation(cam.yaw, cam.pitch, cam.roll);
    cam.camera.origin = m.view_camera_position;
  }
  if (m.scripted_camera.mode == 0) {
    blend_from_scripted_camera(m, cam.camera, fov);
    // Scripts read the camera and a later scripted camera starts from it.
    m.scripted_camera.from_frame = cam.camera;
    m.scripted_camera.from_fov = fov;
  }
  // Degrees to radians for the render camera.
  cam.view_angle = perspective_view_angle(fov, aspect) * pi / 180.0f;
  cam.aspect = aspect;
  // Kept for the next frame's fallback when no player lives.
  m.view_camera_position = cam.camera.origin;
  // The player's automatic attack and block directions read where the faced
  // enemy stands in this view.
  g_mission_camera_frame = cam.camera;
  if (view) {
    view->frame = cam.camera;
    // The far plane is fixed at 800.
    view->set_perspective(cam.view_angle, aspect, cam.near_plane, far_plane);
  }
}

}  // namespace hm
