// The scrollable container: a box onto a larger content container, shifted by
// the scroll bars' values and drawn through a view of its own whose viewport
// is the box, so that the content outside it is cut off.
#include <algorithm>
#include <cmath>

#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "render/view/interface_view.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"

namespace hm {

namespace {

// The height of the "scrollbar" meshes in their own units, and the share of
// the track the handle mesh covers.
constexpr float bar_mesh_scale = 1.5576323f;
constexpr float bar_handle_share = 0.31f;
// The content's camera stands this far in front of the UI plane.
constexpr float content_camera_z = 400.0f;
constexpr float content_camera_far = 500.0f;
// UI y runs to 0.75; the viewport's rows are 4/3 of it.
constexpr float ui_rows_per_y = 1.3333334f;

std::uint32_t to_pixels(float v, std::uint32_t limit) {
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(static_cast<float>(limit), std::floor(v)));
}

}  // namespace

// Every box starts with an empty content container that grows to fit what is added, plus a
// vertical bar of its own. make_scrollable_container can swap out the content, and use_scrollbar
// the bar.
scrollable_container::scrollable_container() {
  auto inner = std::make_unique<container>();
  inner->state |= widget_grow_to_fit;
  content = add(std::move(inner));
  auto bar = std::make_unique<scrollbar>();
  bar->axis = 1;
  set_scrollbar(1, std::move(bar));
}

scrollable_container::~scrollable_container() = default;

scrollbar* scrollable_container::set_scrollbar(int axis, std::unique_ptr<scrollbar> bar) {
  // Any nonzero axis counts as vertical, so the slot index is always 0 or 1.
  const auto a = static_cast<std::size_t>(axis != 0);
  // The old bar is erased from children, which destroys it when this box owned it. A bar handed in
  // by use_scrollbar is not among the children, so it is only forgotten.
  if (scrollbar* old = scroll_bars[a]) {
    std::erase_if(children, [old](const std::unique_ptr<widget>& c) { return c.get() == static_cast<widget*>(old); });
    scroll_bars[a] = nullptr;
  }
  // A null bar leaves the axis without one; use_scrollbar relies on this to clear the slot.
  if (!bar) return nullptr;
  bar->axis = static_cast<std::uint32_t>(a);
  scrollbar* raw = add(std::move(bar));
  scroll_bars[a] = raw;
  return raw;
}

void scrollable_container::use_scrollbar(int axis, scrollbar* bar) {
  const auto a = static_cast<std::size_t>(axis != 0);
  // The box's own bar for the axis is destroyed first. The pointer stored afterwards is not owned,
  // and render leaves drawing it to its own parent.
  set_scrollbar(static_cast<int>(a), nullptr);
  if (bar) bar->axis = static_cast<std::uint32_t>(a);
  scroll_bars[a] = bar;
}

widget* scrollable_container::first_content_child() const {
  return content && !content->children.empty() ? content->children.front().get() : nullptr;
}

bool scrollable_container::contains(const ui_vec2& p) const {
  if (widget::contains(p)) return true;
  for (scrollbar* bar : scroll_bars)
    if (bar && !bar->is_hidden() && bar->contains(p)) return true;
  return false;
}

bool scrollable_container::child_under_mouse(const widget& child, const ui_vec2& m) const {
  // Content scrolled out of the box is out of reach.
  if (&child == content) return widget::contains(m) && child.contains(m);
  return child.contains(m);
}

void scrollable_container::place_child(widget& child) {
  if (&child != content) {
    container::place_child(child);
    return;
  }
  // Only the content is shifted back by scroll_offset. An offset of 0.6 on y puts its absolute y
  // 0.6 below what its local position alone would give. place_children then carries the shift down
  // to the content's children.
  child.absolute_position = {child.local_position.x + absolute_position.x - scroll_offset.x,
                             child.local_position.y + absolute_position.y - scroll_offset.y};
  child.place_children();
}

void scrollable_container::update(float frame_time) {
  if (state & widget_hidden) return;
  // Runs before the channels and before container::update, so the content stands where the bars'
  // values put it this frame before any child updates.
  follow_scroll_bars();

  ui_vec2 scale;
  if (text_scale_channel_value(scale)) {
    text_scale = scale;
    if (widget* first = first_content_child()) first->set_text_size({text_scale_unit * scale.x, text_scale_unit * scale.y});
    update_layout();
  }
  std::uint32_t c = 0;
  if (colour_channel_value(channel_colour, colour, c)) {
    colour = c;
    set_colour_rgb(c);
  }
  if (colour_channel_value(channel_alpha, colour, c)) {
    colour = c;
    set_alpha(c >> 24);
  }
  const ui_vec2 before = absolute_position;
  advance_position_channel();
  // Only a move triggers a relayout: a bar held by another container is placed from this box's
  // absolute position.
  if (!(absolute_position == before)) update_layout();

  container::update(frame_time);
}

void scrollable_container::render(mesh_render_view& context, float& depth, const ui_vec2& clip_min,
                                  const ui_vec2& clip_max) {
  if (state & widget_hidden) return;
  widget::render(context, depth, clip_min, clip_max);

  // The content through the box's own view.
  const float w = static_cast<float>(g_ui_manager.screen_width);
  const float h = static_cast<float>(g_ui_manager.screen_height);
  view.clear_meshes();
  // The viewport is in pixels, with y counting rows up from the screen's bottom. That is why the
  // box's upper edge is subtracted from interface_height before scaling by the row factor.
  view.viewport.x = to_pixels(w * absolute_position.x, g_ui_manager.screen_width);
  view.viewport.y = to_pixels((interface_height - (absolute_position.y + size.y)) * h * ui_rows_per_y,
                              g_ui_manager.screen_height);
  // Width and height are capped so the viewport ends at the screen edge. x and y are already
  // capped to the screen size, so the subtraction cannot wrap.
  view.viewport.width = std::min(to_pixels(w * size.x, g_ui_manager.screen_width),
                                 g_ui_manager.screen_width - view.viewport.x);
  view.viewport.height = std::min(to_pixels(h * size.y * ui_rows_per_y, g_ui_manager.screen_height),
                                  g_ui_manager.screen_height - view.viewport.y);
  view.viewport.min_depth = 0.0f;
  view.viewport.max_depth = 1.0f;
  camera& cam = view.camera;
  // An orthographic camera of the box's size, centred on the box, maps UI coordinates one to one
  // onto the viewport, so content outside the box falls outside the view.
  cam.perspective = 0;
  cam.view_left = -size.x * 0.5f;
  cam.view_right = size.x * 0.5f;
  cam.view_bottom = -size.y * 0.5f;
  cam.view_top = size.y * 0.5f;
  cam.near = 0.0f;
  cam.far = content_camera_far;
  cam.frame = frame::identity();
  cam.frame.origin = vec3(absolute_position.x + size.x * 0.5f, absolute_position.y + size.y * 0.5f, content_camera_z);
  cam.update_frustum_planes();
  // Drawn after the interface's view, in order, over a depth buffer of its own.
  view.flags = view_flag_queue_last | view_flag_no_sort | view_flag_clear_depth;
  view.lights_enabled = 0;
  view.scene_colour = {1.0f, 1.0f, 1.0f, 1.0f};

  // The content is drawn one depth step above the box's own meshes. Content and bars each start
  // from a copy of that depth, and depth leaves as the furthest either reached.
  depth += 1.0f;
  // The content's clip is the caller's clip cut down to the box, with its lower corner moved by
  // the box's extent_min.
  const ui_vec2 lo{std::max(clip_min.x, absolute_position.x + extent_min.x),
                   std::max(clip_min.y, absolute_position.y + extent_min.y)};
  const ui_vec2 hi{std::min(clip_max.x, absolute_position.x + size.x), std::min(clip_max.y, absolute_position.y + size.y)};
  float reached = depth;
  // An empty viewport, such as a zero-sized box or one at the screen's far edge, skips the content
  // entirely.
  if (content && view.viewport.width > 0 && view.viewport.height > 0) {
    float d = depth;
    content->render(view, d, lo, hi);
    reached = std::max(reached, d);
  }
  // The rows are drawn after the caller's view: what the caller draws from
  // here on goes to a view drawn after them.
  g_ui_manager.continue_after_queued_views(context);
  // The bars stand beside the box: they are drawn with the caller's view
  // (one another container holds is drawn there).
  for (scrollbar* bar : scroll_bars) {
    // A bar handed in by use_scrollbar belongs to another container, which draws it.
    if (!bar || bar->parent != this) continue;
    float d = depth;
    bar->render(context, d, clip_min, clip_max);
    reached = std::max(reached, d);
  }
  depth = reached;
}

void scrollable_container::set_content_text(const ruv_string& t) {
  widget* first = first_content_child();
  if (!first) return;
  first->set_text(t);
  // With no view size the child keeps its size. With one, the child is sized to the view and its
  // text mesh is built once to measure the text's extent. It is then resized to that extent, its
  // text placed from the top of it, and rebuilt.
  if (!(view_size == ui_vec2{})) {
    first->set_size(view_size);
    ui_vec2 e;
    first->rebuild_text_mesh(e);
    first->set_size(e);
    first->text_position.y = e.y - text_size.y * 0.63f - 0.001f;
    first->rebuild_text_mesh();
  }
  update_layout();
}

void scrollable_container::set_text(ui_vec2& out_extent, const ruv_string& t) {
  // The extent given back is the box's size, not the text's.
  set_content_text(t);
  out_extent = size;
}

void scrollable_container::set_colour(std::uint32_t c) {
  // Example: 0x80FF0000 gives the content's text the RGB FF0000, and both the text and the bars
  // the alpha 0x80.
  colour = c;
  set_colour_rgb(c);
  set_alpha(c >> 24);
}

void scrollable_container::set_content_text_scale(const ui_vec2& scale) {
  if (widget* first = first_content_child()) first->set_text_size({text_scale_unit * scale.x, text_scale_unit * scale.y});
  text_scale = scale;
  update_layout();
}

void scrollable_container::set_colour_rgb(std::uint32_t c) {
  widget* first = first_content_child();
  if (!first) return;
  // The child's alpha byte is kept and only the RGB replaced; the text mesh is then rebuilt to
  // take the new colour.
  first->colour = (first->colour & 0xFF000000u) | (c & 0x00FFFFFFu);
  first->rebuild_text_mesh();
}

void scrollable_container::set_alpha(std::uint32_t alpha_byte) {
  // Only the low byte of alpha_byte is used, moved into the top byte; the bars keep their RGB.
  const std::uint32_t a = (alpha_byte & 0xFFu) << 24;
  if (widget* first = first_content_child()) first->colour = (first->colour & 0x00FFFFFFu) | a;
  for (scrollbar* bar : scroll_bars)
    if (bar) bar->colour = (bar->colour & 0x00FFFFFFu) | a;
}

void scrollable_container::set_view_size(const ui_vec2& s) {
  if (widget* first = first_content_child()) {
    first->set_size(s);
    first->set_text_size(first->text_size);
  }
  view_size = s;
  if (auto* bar = scroll_bars[1]) {
    // The bar is a fixed 0.01 wide and as tall as the view. With s.y of 0.5, the handle is 0.5 ×
    // 1.5576323 × 0.31 ≈ 0.241.
    bar->set_size({0.01f, s.y});
    bar->handle_size = s.y * bar_mesh_scale * bar_handle_share;
    resource_manager& r = g_ui_manager.resources ? *g_ui_manager.resources : g_resource_manager;
    const char* names[2] = {"scrollbar", "scrollbar_handle"};
    const int slots[2] = {slot_background, slot_up};
    for (int k = 0; k < 2; ++k) {
      mesh* source = r.find_mesh(ruv_string(names[k]));
      // A mesh the resource manager lacks is skipped, and that slot keeps whatever mesh it had.
      if (!source) continue;
      std::unique_ptr<mesh> copy = source->create_copy();
      copy->scale(0.5f, s.y * bar_mesh_scale, 1.0f);
      bar->set_mesh_slot(slots[k], std::move(copy));
    }
  }
  update_layout();
}

void scrollable_container::update_layout() {
  if (!content) return;
  widget* first = first_content_child();
  if (first) {
    first->set_size(first->size);
    first->set_position({first->local_position.x, 0.0f});
  }
  // The content is as large as what it holds now: growing to fit alone would
  // keep the size of an earlier, larger text and scroll the new one away.
  ui_vec2 hi{0.0f, 0.0f};
  ui_vec2 lo{0.0f, 0.0f};
  for (const auto& c : content->children) {
    // The content's bounds start from 0 and are taken over its children, so its size is never
    // below zero and extent_min never above it.
    hi = {std::max(hi.x, c->local_position.x + c->size.x), std::max(hi.y, c->local_position.y + c->size.y)};
    lo = {std::min(lo.x, c->local_position.x + c->extent_min.x), std::min(lo.y, c->local_position.y + c->extent_min.y)};
  }
  content->size = hi;
  content->extent_min = lo;
  // Without a view size, the box takes the content's width and keeps its own height.
  if (view_size == ui_vec2{})
    set_size({content->size.x, size.y});
  else
    set_size(view_size);
  // The content's height is its first child's (the content itself only grows).
  const float content_height = first ? first->size.y - first->extent_min.y : content->size.y - content->extent_min.y;
  if (first) {
    // Shorter content is lifted so its upper edge reaches the box's height: a 0.5 box with a 0.3
    // child puts the child at y 0.2. The content is also made at least as tall as the box.
    if (content_height < size.y) {
      first->set_position({first->local_position.x, size.y - content_height});
      content->size.y = std::max(content->size.y, size.y);
    } else {
      first->set_position({0.0f, 0.0f});
    }
  }
  if (scrollbar* bar = scroll_bars[1]) {
    // When vertical_bar_x is negative, the bar stands 0.01 right of the box's width.
    const ui_vec2 at{vertical_bar_x >= 0.0f ? vertical_bar_x : size.x + 0.01f, 0.0f};
    // A bar held elsewhere is placed in its own parent, at the same spot.
    const ui_vec2 origin = bar->parent && bar->parent != this
                               ? ui_vec2{absolute_position.x - bar->parent->absolute_position.x,
                                         absolute_position.y - bar->parent->absolute_position.y}
                               : ui_vec2{};
    bar->set_position({origin.x + at.x, origin.y + at.y});
  }
  update_scrollbars();
}

void scrollable_container::update_scrollbars() {
  if (!content) return;
  const float extent[2] = {content->size.x - content->extent_min.x, content->size.y - content->extent_min.y};
  const float own[2] = {size.x, size.y};
  for (int a = 0; a < 2; ++a) {
    // Each bar is hidden first and shown again only when the content's extent on that axis exceeds
    // the box's. Content 2.0 tall in a 0.5 box gets a handle ratio of 0.25.
    scroll_bar_enabled[a] = 0;
    auto* bar = scroll_bars[a];
    if (bar) bar->hide();
    if (extent[a] > own[a]) {
      scroll_bar_enabled[a] = 1;
      if (bar) {
        bar->show();
        bar->set_handle_ratio(own[a] / extent[a]);
      }
    }
  }
  // The content is reset to local (0, 0) so that only scroll_offset moves it.
  content->set_position({0.0f, 0.0f});
  // The content stands where the bars say from the start: a list longer than
  // its view is not drawn at its foot for the frame before the next update.
  follow_scroll_bars();
}

void scrollable_container::follow_scroll_bars() {
  if (!content) return;
  const float content_size[2] = {content->size.x, content->size.y};
  const float content_min[2] = {content->extent_min.x, content->extent_min.y};
  const float own[2] = {size.x, size.y};
  // An axis without an enabled bar uses extent_min as its offset, which puts the content's lowest
  // point at the box's edge.
  float offset[2] = {content_min[0], content_min[1]};
  for (int a = 0; a < 2; ++a) {
    scrollbar* bar = scroll_bars[a];
    if (!bar || !scroll_bar_enabled[a]) continue;
    // The scrollable range is the content's extent minus the box's size. A size of 2.0, extent_min
    // 0, a box of 0.5 and a bar value of 0.4 give an offset of 0.6.
    offset[a] = (content_size[a] - content_min[a] - own[a]) * bar->get_float_value() + content_min[a];
  }
  scroll_offset = {offset[0], offset[1]};
  place_child(*content);
}

scrollbar* make_scrollbar(container& parent, float x, float y, float width, float height) {
  auto bar = std::make_unique<scrollbar>();
  bar->axis = 1;
  bar->set_size({width, height});
  bar->set_position({x, y});
  resource_manager& r = g_ui_manager.resources ? *g_ui_manager.resources : g_resource_manager;
  // The track mesh is scaled from its bounding box to exactly width by height. If the mesh is
  // missing or its box is flat, the scale stays 1.
  const mesh* track = r.find_mesh(ruv_string("scrollbar"));
  ui_vec2 scale{1.0f, 1.0f};
  if (track) {
    std::unique_ptr<mesh> copy = track->create_copy();
    copy->compute_bounding_box();
    const vec3 span = copy->bbox.max - copy->bbox.min;
    if (span.x > 0.0f && span.y > 0.0f) scale = {width / span.x, height / span.y};
    copy->scale(scale.x, scale.y, 1.0f);
    bar->set_mesh_slot(slot_background, std::move(copy));
  }
  if (const mesh* handle = r.find_mesh(ruv_string("scrollbar_handle"))) {
    std::unique_ptr<mesh> copy = handle->create_copy();
    // The handle takes the track's scale factors, and handle_size is the handle's height after
    // that scaling.
    copy->scale(scale.x, scale.y, 1.0f);
    copy->compute_bounding_box();
    bar->handle_size = copy->bbox.max.y - copy->bbox.min.y;
    bar->set_mesh_slot(slot_up, std::move(copy));
  }
  return parent.add(std::move(bar));
}

std::unique_ptr<scrollable_container> make_scrollable_container(std::unique_ptr<container> inner,
                                                                const ui_vec2& position, const ui_vec2& size,
                                                                scrollbar* bar) {
  auto box = std::make_unique<scrollable_container>();
  // The default content is erased from children, which destroys it, and inner is added in its
  // place so content never points at it.
  if (inner) {
    std::erase_if(box->children,
                  [&](const std::unique_ptr<widget>& c) { return c.get() == static_cast<widget*>(box->content); });
    box->content = box->add(std::move(inner));
  }
  // With a bar given, the box's own vertical bar is destroyed. Only update_scrollbars runs after
  // this, not update_layout, so the given bar stays where its owner put it; it is only shown or
  // hidden, and the content placed.
  if (bar) box->use_scrollbar(1, bar);
  box->set_position(position);
  box->set_size(size);
  box->update_scrollbars();
  return box;
}

}  // namespace hm
