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

// A count of pixels to the nearest whole one, an exact half going down.
std::uint32_t to_pixels(float fraction, std::uint32_t size) {
  const float p = std::clamp(fraction, 0.0f, 1.0f) * static_cast<float>(size);
  return static_cast<std::uint32_t>(std::ceil(p - 0.5f));
}

}  // namespace

view_rectangle interface_area_pixels(float x, float y, float width, float height, std::uint32_t buffer_width,
                                     std::uint32_t buffer_height) {
  // Interface y grows upwards from the bottom; pixel rows grow downwards.
  // The corner and the size are each rounded on their own, so a widget of
  // a given size covers as many pixels wherever it stands.
  view_rectangle r;
  r.x = to_pixels(x / interface_width, buffer_width);
  r.y = to_pixels((interface_height - (y + height)) / interface_height, buffer_height);
  r.width = to_pixels(width / interface_width, buffer_width);
  r.height = to_pixels(height / interface_height, buffer_height);
  // What reaches past the buffer's edges is cut at them.
  const float above = (y + height) - interface_height;
  if (above > 0.0f) r.height -= std::min(r.height, to_pixels(above / interface_height, buffer_height));
  if (x < 0.0f) r.width -= std::min(r.width, to_pixels(-x / interface_width, buffer_width));
  r.width = std::min(r.width, buffer_width - std::min(r.x, buffer_width));
  r.height = std::min(r.height, buffer_height - std::min(r.y, buffer_height));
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
