#pragma once
// A small scene of a screen's own (the face generator's head, the terrain
// generator's ground) drawn through its own camera into the part of the
// screen a widget covers. Queued before the interface, the widgets are drawn
// over it; queued while the interface is drawn, after its view, it stands
// over the window's ground.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/entity/camera.h"
#include "render/entity/render_view.h"

namespace hm {

class scene_world;
class widget;
struct mesh_light;

class scene_preview {
 public:
  scene_preview();
  ~scene_preview();
  scene_preview(const scene_preview&) = delete;
  scene_preview& operator=(const scene_preview&) = delete;

  // A new scene between (lo, lo) and (hi, hi) with `cells` cells a side, and
  // the camera's projection: horizontal field of view (radians), the view's
  // height over its width, near and far.
  void create(float lo, float hi, int cells, float field_of_view, float height_to_width, float near_distance,
              float far_distance);
  // Adds a directional light to the scene.
  void add_light(const vec3& colour, const vec3& position, float range, const vec3& direction);
  // Queues the scene seen by `eye` into the area the widget covers on a back
  // buffer of that size, first of the frame's views or (after_queued) after
  // those queued so far. False (nothing queued) without a scene or area.
  bool queue(const widget& area, std::uint32_t width, std::uint32_t height, bool after_queued = false);
  // Lets the view's meshes and the scene go.
  void release();

  std::unique_ptr<scene_world> scene;
  camera eye;
  render_view view;
  std::uint32_t clear_colour = 0xFF000000u;
  // Above 0: the camera keeps this vertical half-angle (radians) and takes
  // its width from the area's shape; at 0 the field given to create is the
  // width and the height follows the area.
  float vertical_half_angle = 0.0f;

 private:
  std::vector<std::unique_ptr<mesh_light>> lights_;
};

}  // namespace hm
