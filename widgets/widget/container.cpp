/*
 * Keeps a tree of widgets in which each container owns its children, places them from its own
 * absolute position, clips their rendering and routes pointer events to them. add_child sets the
 * parent and places the child, and set_position goes through the parent's place_child and then
 * places its own children. Hover-type events go to every active child so that enter and leave can
 * be tracked. Other events go from the last child added back to the first, until one of them
 * consumes the event. window_container turns a press that no child consumed into a request to
 * close the top root.
 */
#include "widgets/widget/container.h"

#include <algorithm>

#include "engine/resource/mesh.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget_kinds.h"

namespace hm {

namespace {

constexpr std::uint32_t hover_bits = ui_event::hover | ui_event::enter | ui_event::leave;

}  // namespace

// --- container ----------------------------------------------------------------------------------

container::~container() = default;

widget* container::add_child(std::unique_ptr<widget> child) {
  widget* raw = child.get();
  // A null child is ignored and null is returned.
  if (!raw) return nullptr;
  raw->parent = this;
  children.push_back(std::move(child));
  place_child(*raw);
  return raw;
}

void container::delete_children() { children.clear(); }

void container::place_child(widget& child) {
  child.absolute_position = {child.local_position.x + absolute_position.x,
                             child.local_position.y + absolute_position.y};
  child.place_children();
  // Grow-to-fit only ever widens the box. Example: a child at (0.1, 0.2) with size (0.3, 0.1)
  // makes size at least (0.4, 0.3).
  if (state & widget_grow_to_fit) {
    size.x = std::max(size.x, child.local_position.x + child.size.x);
    size.y = std::max(size.y, child.local_position.y + child.size.y);
    extent_min.x = std::min(extent_min.x, child.local_position.x + child.extent_min.x);
    extent_min.y = std::min(extent_min.y, child.local_position.y + child.extent_min.y);
  }
}

void container::place_children() {
  for (const auto& c : children) place_child(*c);
}

void container::set_position(const ui_vec2& p) {
  local_position = p;
  if (parent)
    parent->place_child(*this);
  else
    absolute_position = p;
  place_children();
}

void container::clear_events() {
  for (const auto& c : children) c->clear_events();
}

void container::update(float frame_time) {
  if (state & widget_hidden) return;
  for (std::size_t i = 0; i < children.size(); ++i) children[i]->update(frame_time);
}

void container::render(mesh_render_view& context, float& depth, const ui_vec2& clip_min, const ui_vec2& clip_max) {
  if (state & widget_hidden) return;
  widget::render(context, depth, clip_min, clip_max);
  // Children are clipped to the overlap of the incoming clip area and this container's own box.
  const ui_vec2 lo{std::max(clip_min.x, absolute_position.x + extent_min.x),
                   std::max(clip_min.y, absolute_position.y + extent_min.y)};
  const ui_vec2 hi{std::min(clip_max.x, absolute_position.x + size.x), std::min(clip_max.y, absolute_position.y + size.y)};
  const float base = depth;
  float reached = depth;
  for (const auto& c : children) {
    const ui_vec2 cmin{c->absolute_position.x + c->extent_min.x, c->absolute_position.y + c->extent_min.y};
    const ui_vec2 cmax{c->absolute_position.x + c->size.x, c->absolute_position.y + c->size.y};
    // A child lying wholly outside the clip area is not rendered at all.
    if (cmin.x > hi.x || cmin.y > hi.y || cmax.x < lo.x || cmax.y < lo.y) continue;
    // Every child starts from the same base depth and the container takes the deepest one reached,
    // so siblings do not add their depths together.
    float d = base;
    c->render(context, d, lo, hi);
    reached = std::max(reached, d);
  }
  depth = reached;
}

bool container::handle_event(std::uint32_t bits) {
  if (!is_active()) return false;
  bool consumed = false;
  const ui_vec2 m = g_ui_manager.mouse_position;
  if (bits & hover_bits) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      widget& c = *children[i];
      if (!c.is_active()) continue;
      // A leave sent to the container is passed as a leave to each child that is still hovered.
      if (!(bits & ui_event::leave) && child_under_mouse(c, m)) {
        if (c.hovered) {
          c.handle_event(ui_event::hover);
        } else {
          c.handle_event(ui_event::enter);
          c.hovered = 1;
        }
      } else if (c.hovered) {
        c.handle_event(ui_event::leave);
        c.hovered = 0;
      }
    }
  } else {
    // The last child added gets the event first, and the first child to consume it stops the
    // search.
    for (std::size_t i = children.size(); i-- > 0;) {
      widget& c = *children[i];
      if (!c.is_active() || !child_under_mouse(c, m)) continue;
      if (c.handle_event(bits)) {
        consumed = true;
        break;
      }
    }
  }
  raise_event(bits);
  apply_value_steps();
  return consumed;
}

void container::apply_value_steps() {
  // When an event in the mask happened this frame, the linked widget is given the index of the
  // last child with a pending click. It is sent clicked even when no child was clicked, and its
  // value is then left as it was.
  if ((events_this_frame & event_mask) && (step_flags & step_report_child) && linked_widget) {
    int clicked = -1;
    for (std::size_t i = 0; i < children.size(); ++i)
      if (children[i]->pending_events & ui_event::clicked) clicked = static_cast<int>(i);
    widget* linked = linked_widget;
    if (clicked >= 0) linked->set_value(clicked);
    linked->handle_event(ui_event::clicked);
  }
  widget::apply_value_steps();
}

bool window_container::handle_event(std::uint32_t bits) {
  const bool consumed = container::handle_event(bits);
  // A press that falls through to no child closes the top root and counts as consumed.
  if (!consumed && swallow_presses && (bits & ui_event::press)) {
    g_ui_manager.close_top_root = 1;
    return true;
  }
  return consumed;
}

// --- makers -------------------------------------------------------------------------------------

widget* make_label(container& parent, const ruv_string& t, float x, float y, float width, float height) {
  widget* w = parent.add_child(std::make_unique<widget>());
  w->set_position({x, y});
  w->set_size({width, height});
  w->set_text(t);
  return w;
}

widget* add_text_line(container& parent, const ruv_string& t, float x, float y) {
  auto line = std::make_unique<text_widget>();
  line->text_flags = 0;
  line->text_size = parent.text_size;
  line->text_position = {0.0f, 0.0f};
  widget* w = parent.add_child(std::move(line));
  // The line reaches from x to the parent's right edge, with a width of at least zero, and is one
  // text line high.
  w->set_size({std::max(parent.size.x - x, 0.0f), parent.text_size.y});
  w->set_position({x, y});
  w->set_text(t);
  return w;
}

}  // namespace hm
