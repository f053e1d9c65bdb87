/*
 * Holds a scene, a camera and a view of its own. create builds the scene and sets the camera's
 * projection, and add_light fills the scene. Each call to queue aims the view at the widget's
 * pixel area, fits the camera to that area and submits the scene's lights and meshes. create must
 * come first, since the other calls do nothing without a scene; create and the destructor both run
 * release before anything else.
 */
#include "widgets/preview/scene_preview.h"

#include <cmath>

#include "engine/resource/mesh.h"
#include "render/scene/light.h"
#include "render/scene/scene_lighting.h"
#include "render/scene/scene_world.h"
#include "render/view/interface_view.h"
#include "widgets/widget/widget.h"

namespace hm {

scene_preview::scene_preview() = default;

scene_preview::~scene_preview() { release(); }

void scene_preview::create(float lo, float hi, int cells, float field_of_view, float height_to_width,
                           float near_distance, float far_distance) {
  release();
  // The grid shift is the largest whose power of two does not exceed cells, capped at
  // max_grid_shift: 20 cells give 4, and 1 or fewer give 0.
  int shift = 0;
  while ((1 << (shift + 1)) <= cells && shift < scene_world::max_grid_shift) ++shift;
  scene = std::make_unique<scene_world>(vec3(lo, lo, 0.0f), vec3(hi, hi, 0.0f), shift, shift, 0);
  eye.construct();
  eye.set_perspective(field_of_view, height_to_width, near_distance, far_distance);
}

void scene_preview::add_light(const vec3& colour, const vec3& position, float range, const vec3& direction) {
  if (!scene) return;
  light& l = scene->create_light();
  l.type = light_type_directional;
  l.colour = {colour.x, colour.y, colour.z, 1.0f};
  l.position = position;
  l.strength = range;
  l.direction = get_normalized(direction);
}

bool scene_preview::queue(const widget& area, std::uint32_t width, std::uint32_t height, bool after_queued) {
  if (!scene || area.is_hidden()) return false;
  const view_rectangle pixels = interface_area_pixels(area.absolute_position.x, area.absolute_position.y, area.size.x,
                                                      area.size.y, width, height);
  if (pixels.width == 0 || pixels.height == 0) return false;
  view.clear_meshes();
  view.viewport = pixels;
  view.flags = view_flag_clear_colour | view_flag_clear_depth | (after_queued ? view_flag_queue_last : 0u);
  view.fog = nullptr;
  view.clear_colour = clear_colour;
  view.lights_enabled = 1;
  view.camera = eye;
  // Example: near 0.1 and a half-angle of 0.5 give a half height of about 0.055, and on a 400 by
  // 300 area the half width is about 0.073.
  if (vertical_half_angle > 0.0f) {
    camera& c = view.camera;
    const float half_height = c.near * std::tan(vertical_half_angle);
    const float half_width = half_height * static_cast<float>(pixels.width) / static_cast<float>(pixels.height);
    c.view_left = -half_width;
    c.view_right = half_width;
    c.view_bottom = -half_height;
    c.view_top = half_height;
    c.update_frustum_planes();
  } else {
    fit_view_window(view.camera, pixels);
  }
  put_scene_lights_in_view(*scene, view, lights_, false);
  scene->submit_to_view(view, false);
  return true;
}

void scene_preview::release() {
  // The view's lights are emptied and the view destroyed before the owned lights and the scene are
  // freed.
  view.lights.clear();
  view.destroy();
  lights_.clear();
  scene.reset();
}

}  // namespace hm
