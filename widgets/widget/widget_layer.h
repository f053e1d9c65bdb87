#pragma once
// What the widgets themselves read and change of the widget layer: the widget
// that holds the mouse, the request to close the top root, the font text is
// laid out with when a widget has none, and the resource manager materials
// come from. The ui_manager is the layer (it derives from this); the widgets
// reach it through g_widget_layer without knowing the manager above them.
#include <cstdint>
#include <memory>

namespace hm {

class font_details;
class material;
class mesh;
class resource_manager;
class widget;

struct widget_layer {
  widget* capturing_widget = nullptr;
  // Set when a widget asks for the top root to go (a value stepped, a press
  // a pop-up swallows); the input step pops it.
  std::uint8_t close_top_root = 0;
  // The font text is laid out with when a widget has none, and the resource
  // manager materials come from (null: the global one).
  const font_details* default_font = nullptr;
  resource_manager* resources = nullptr;

  // The material of that name from the resource manager (its "default" for a
  // missing one).
  material* ui_material(const char* name) const;
  // The resource mesh of that name, or null; a copy of it, or null.
  const mesh* resource_mesh(const char* name) const;
  std::unique_ptr<mesh> resource_mesh_copy(const char* name) const;
};

// The running program's layer: g_ui_manager, bound in ui_manager.cpp.
extern widget_layer& g_widget_layer;

}  // namespace hm
