#pragma once
// Meshes made for widgets from module data, and the pick ray of a 3D view
// widget: a module mesh record placed as a copy of its resource mesh, a quad
// that shows a tableau material, every vertex's alpha set at once.
#include <functional>
#include <memory>

#include "render/entity/camera.h"
#include "widgets/widget/widget.h"

namespace hm {

class material;
class mesh;
struct module_mesh_table;
struct tableau_material;

// The render order a module mesh with flag bit 0 is raised by.
inline constexpr std::int32_t module_mesh_order_raise = 8192;

// A new copy (sharing the geometry) of record index's resource mesh, with the
// record's rotation (degrees about x, then y, then z), scale and translation
// applied. Null for an index outside the table or a resource mesh that does
// not exist.
std::unique_ptr<mesh> instantiate_module_mesh(const module_mesh_table& table, int index);

// A new mesh with one quad at the tableau record's corner and size, texture
// coordinates 0..1, white, showing the instance material (null: none).
std::unique_ptr<mesh> make_tableau_quad_mesh(const tableau_material& record, material* instance);

// The mesh's bounding rectangle (x and y) scaled and moved onto (0, 0) ..
// size, so the mesh covers that box and nothing beside it; a flat or empty
// mesh is left as it is. A tableau's quad comes in the module's own units and
// corner, which say nothing of the box a window shows it in.
void fit_mesh_to_box(mesh& m, const ui_vec2& size);

// A new mesh with the material "background": one rectangle from the origin
// of the given size in the given colour, its texture repeating twice per unit
// (coordinates to (2 x width, -2 x height)). A list or a box draws it under
// its rows so that they stand on a ground of their own.
std::unique_ptr<mesh> make_background_mesh(const ui_vec2& size, std::uint32_t colour);

// Every vertex's alpha becomes alpha (0..1); the geometry is made the mesh's own.
void set_vertex_alpha(mesh& m, float alpha);

// A widget that shows a 3D view through a camera and picks in it.
class mesh_view_widget : public widget {
 public:
  // The ray under the mouse: a point on the near plane and one on the far
  // plane (orthographic: the far point lies straight ahead of the near one).
  void get_mouse_ray(vec3& near_point, vec3& far_point) const;
  // Drawn in the interface's order: after what lies under the widget (a
  // window's ground), before what is laid over the screen above it. The
  // scene goes first, the widget's own meshes and text over it.
  void render(mesh_render_view& context, float& depth, const ui_vec2& clip_min, const ui_vec2& clip_max) override;

  hm::camera view_camera;
  // Queues the view's scene while the interface is drawn, at the widget's
  // turn, and says whether it queued one; a window whose ground covers the
  // widget's area hands it over.
  std::function<bool(const mesh_view_widget&)> draw_scene;
};

}  // namespace hm
