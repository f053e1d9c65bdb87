#include "render/view/interface_view.h"

#include <algorithm>
#include <cmath>

#include "render/entity/camera.h"

namespace hm {

void set_up_interface_view(render_view& view, std::uint32_t width, std::uint32_t height) {
  view.viewport = {0, 0, width, height, 0.0f, 1.0f};
  camera& c = view.camera;
  c.perspective = 0;
  // A window the interface's size centred on the eye, which stands with
  // unturned axes over the middle of the interface's space.
  c.frame = frame::identity();
  c.frame.origin = vec3(interface_width * 0.5f, interface_height * 0.5f, 0.0f);
  c.view_left = -interface_width * 0.5f;
  c.view_right = interface_width * 0.5f;
  c.view_bottom = -interface_height * 0.5f;
  c.view_top = interface_height * 0.5f;
  // Whoever draws into the view widens the depth range to what it stacks.
  c.near = -10.0f;
  c.far = 10.0f;
  c.update_frustum_planes();
  view.flags = view_flag_no_sort | view_flag_clear_depth | view_flag_queue_last;
  view.lights_enabled = 0;
  view.scene_colour = {1.0f, 1.0f, 1.0f, 1.0f};
}

namespace {

std::uint32_t to_pixels(float fraction, std::uint32_t size) {
  const float p = std::clamp(fraction, 0.0f, 1.0f) * static_cast<float>(size);
  return static_cast<std::uint32_t>(std::lround(p));
}

}  // namespace

view_rectangle interface_area_pixels(float x, float y, float width, float height, std::uint32_t buffer_width,
                                     std::uint32_t buffer_height) {
  // Interface y grows upwards from the bottom; pixel rows grow downwards.
  const std::uint32_t left = to_pixels(x / interface_width, buffer_width);
  const std::uint32_t right = to_pixels((x + width) / interface_width, buffer_width);
  const std::uint32_t top = to_pixels(1.0f - (y + height) / interface_height, buffer_height);
  const std::uint32_t bottom = to_pixels(1.0f - y / interface_height, buffer_height);
  view_rectangle r;
  r.x = left;
  r.y = top;
  r.width = right > left ? right - left : 0;
  r.height = bottom > top ? bottom - top : 0;
  return r;
}

void fit_view_window(camera& eye, const view_rectangle& area) {
  if (area.width == 0 || area.height == 0) return;
  const float half_width = 0.5f * (eye.view_right - eye.view_left);
  const float half_height = half_width * static_cast<float>(area.height) / static_cast<float>(area.width);
  const float middle = 0.5f * (eye.view_top + eye.view_bottom);
  eye.view_top = middle + half_height;
  eye.view_bottom = middle - half_height;
  eye.update_frustum_planes();
}

}  // namespace hm
