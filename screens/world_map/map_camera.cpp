#include "screens/world_map/map_camera.h"

#include <algorithm>
#include <cmath>

namespace hm {

namespace {
constexpr float quarter_turn = 1.5707963f;
}

void set_map_view_window(camera& view, std::uint32_t width, std::uint32_t height) {
  view.perspective = 1;
  view.near = 0.2f;
  view.far = 300.0f;
  const float across = width > 0 && height > 0 ? std::sqrt(static_cast<float>(width) / static_cast<float>(height)) : 1.0f;
  view.view_left = -0.1f * across;
  view.view_right = 0.1f * across;
  view.view_top = 0.095f / across;
  view.view_bottom = -view.view_top;
  view.update_frustum_planes();
}

float map_camera_pitch(float distance) { return std::clamp(distance * 0.014f + 0.23f, 0.1f, quarter_turn); }

float map_icon_scale(float distance) { return (distance * 0.07f + 1.0f) * 0.8f; }

float map_fog_density(float cloud, float haze, float distance) {
  const float h = haze + 0.4f;
  float v = (cloud + 1.0f) * h * h * 0.08f / (distance + 10.0f);
  if (haze > 0.9f) {
    v *= 1.7f;
    if (haze > 0.94f) {
      v *= 1.6f;
      if (haze > 0.98f) v *= 1.5f;
    }
  }
  return v;
}

bool map_camera::update(float dt, const inputs& in) {
  target.x += dt * 10.0f * pan[0];
  target.y += dt * 10.0f * pan[1];
  heading += dt * 10.0f * heading_velocity;
  float limit = max_distance;
  if (in.free_zoom) {
    heading = 0.0f;
    heading_velocity = 0.0f;
    limit = free_max_distance;
  }
  bool zoomed = false;
  if (zoom_velocity < -0.00001f || zoom_velocity > 0.00001f) {
    distance = std::clamp(distance + dt * 10.0f * zoom_velocity, min_distance, limit);
    zoomed = true;
  }
  // A long frame stops the motion rather than turning it round.
  const float damping = std::max(0.0f, 1.0f - 9.8f * dt);
  pan[0] *= damping;
  pan[1] *= damping;
  heading_velocity *= damping;
  zoom_velocity *= damping;
  target.x = std::clamp(target.x, in.min_x, std::max(in.min_x, in.max_x));
  target.y = std::clamp(target.y, in.min_y, std::max(in.min_y, in.max_y));
  pitch = map_camera_pitch(distance);

  if (in.follow) {
    if (!in.party_active) {
      follow_velocity = vec3();
    } else {
      vec3 d(in.party_position.x - target.x, in.party_position.y - target.y, in.party_position.z + 1.0f - target.z);
      const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      if (length > distance * 0.05f) {
        d.x = std::clamp(d.x, -10.0f, 10.0f);
        d.y = std::clamp(d.y, -10.0f, 10.0f);
        follow_velocity = follow_velocity + d * (4.0f * dt);
      }
    }
  }
  target = target + follow_velocity * dt;
  follow_velocity = follow_velocity * (1.0f - 2.0f * dt);
  // Following must not carry the target off the map either.
  target.x = std::clamp(target.x, in.min_x, std::max(in.min_x, in.max_x));
  target.y = std::clamp(target.y, in.min_y, std::max(in.min_y, in.max_y));

  frame f = frame::identity();
  f.origin = target;
  f.rotate_x(quarter_turn);
  f.rotate_y(-heading);
  f.rotate_x(-pitch);
  f.origin = target + f.rot.u * distance;
  if (in.ground_height) {
    // The map's ground is a height field, so the ground under the eye and
    // under the point half an axis behind it is read directly rather than
    // found by a segment cast through the scene: the higher of the two keeps
    // the eye clear of the ground also where the stretch between them runs
    // above it (a cast would find nothing to hit there and leave the eye
    // closer than the clearance).
    const vec3 probe = f.origin + f.rot.u * 0.5f;
    const float ground = std::max(in.ground_height(in.ground_context, f.origin.x, f.origin.y),
                                  in.ground_height(in.ground_context, probe.x, probe.y));
    if (f.origin.z < ground + 0.5f) f.origin.z = ground + 0.5f;
  }
  view.frame = f;
  view.update_frustum_planes();
  return zoomed;
}

}  // namespace hm
