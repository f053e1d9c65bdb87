// The slider, the scroll bar and the progress bar: a float value shown by a
// handle along one axis, set by pressing or dragging.
#include <algorithm>

#include "engine/resource/mesh.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget_kinds.h"

namespace hm {

namespace {

// How far beyond the handle a press still grabs it.
constexpr float grab_margin = 0.01f;

// Replaces only the alpha byte of the mesh's colour with c's alpha and keeps its red, green and
// blue; a null mesh is skipped.
void set_mesh_alpha(mesh* m, std::uint32_t c) {
  if (m) m->color = (m->color & 0x00FFFFFFu) | (c & 0xFF000000u);
}

}  // namespace

// --- shared handle behaviour -----------------------------------------------------------------

float handle_widget::value_ratio() const {
  // The value's place in the range as a fraction: min 0, max 10 and value 2.5 give 0.25. A
  // reversed range (min above max) gives the same fraction, and an empty range gives 0.
  const float range = float_max - float_min;
  return range != 0.0f ? (float_value - float_min) / range : 0.0f;
}

// The handle's centre runs from handle_size to length - handle_size, so the handle never overhangs
// either end: length 1, handle_size 0.1 and ratio 0.5 give 0.5 x 0.8 + 0.1 = 0.5.
float handle_widget::handle_point() const { return value_ratio() * (length() - 2.0f * handle_size) + handle_size; }

// Inverse of handle_point. The result is clamped into the range whichever way round min and max
// stand, and a bar too short for its handle yields float_min.
float handle_widget::value_at(float p) const {
  const float run = length() - 2.0f * handle_size;
  if (run <= 0.0f) return float_min;
  return std::clamp((p - handle_size) / run * (float_max - float_min) + float_min, std::min(float_min, float_max),
                    std::max(float_min, float_max));
}

// A press within handle_size plus grab_margin of the handle's centre grabs it.
void handle_widget::grab_zone(float& lo, float& hi) const {
  const float c = handle_point();
  lo = c - (handle_size + grab_margin);
  hi = c + (handle_size + grab_margin);
}

float handle_widget::mouse_along() const {
  return axis ? g_ui_manager.mouse_position.y : g_ui_manager.mouse_position.x;
}

void handle_widget::set_value_from_point(float p) { float_value = value_at(p); }

// While dragging, every event but the release moves the value so the handle keeps the offset it
// was grabbed at; the release ends the drag and lets the capture go. A press outside the grab zone
// jumps the value to the mouse instead. Only a press, or the release of a drag, counts as
// consumed.
bool handle_widget::handle_event(std::uint32_t bits) {
  bool consumed = false;
  const float m = mouse_along();
  const float start = start_along();
  if (dragging) {
    if (bits == ui_event::release) {
      dragging = 0;
      if (g_ui_manager.capturing_widget == this) g_ui_manager.capturing_widget = nullptr;
      consumed = true;
    } else {
      set_value_from_point(m - grab_offset - start);
    }
    raise_event(ui_event::clicked);
  } else if (bits == ui_event::press) {
    consumed = true;
    g_ui_manager.play_click();
    float lo = 0.0f, hi = 0.0f;
    grab_zone(lo, hi);
    // grab_offset is measured from the handle's absolute point, so the drag branch subtracts it
    // together with start to get back a point along the bar.
    const float reference = handle_point() + start;
    if (m > lo + start && m < hi + start) {
      dragging = 1;
      g_ui_manager.capturing_widget = this;
      grab_offset = m - reference;
    } else {
      grab_offset = 0.0f;
      set_value_from_point(m - start);
      raise_event(ui_event::clicked);
    }
  }
  // Ends as widget::handle_event does, so the bits reach pending_events and value stepping.
  raise_event(bits);
  apply_value_steps();
  return consumed;
}

// The handle mesh lives in slot_up; only its coordinate along the axis moves.
void handle_widget::place_handle_mesh() {
  mesh* h = get_mesh(slot_up);
  if (!h) return;
  const float p = handle_point();
  if (axis)
    h->local_frame.origin.y = p;
  else
    h->local_frame.origin.x = p;
}

// --- slider -------------------------------------------------------------------------------------

void handle_widget::rescale(const ui_vec2& scale) {
  // scale_ratio must see the old text_scale, so text_scale is stored afterwards; update_bounds
  // then takes the size from the scaled meshes.
  scale_meshes(scale_ratio(scale, text_scale));
  text_scale = scale;
  update_bounds();
  set_size(size);
}

// The colour and alpha channels each pass only their alpha byte to the background and handle
// meshes.
bool handle_widget::advance_alpha_channels() {
  bool changed = false;
  std::uint32_t c = 0;
  for (int k : {channel_colour, channel_alpha}) {
    if (!colour_channel_value(k, colour, c)) continue;
    colour = c;
    set_mesh_alpha(get_mesh(slot_background), c);
    set_mesh_alpha(get_mesh(slot_up), c);
    changed = true;
  }
  return changed;
}

void slider::update(float) {
  ui_vec2 scale;
  if (text_scale_channel_value(scale)) rescale(scale);
  advance_alpha_channels();
  advance_position_channel();
}

void slider::render(mesh_render_view& context, float& depth, const ui_vec2& clip_min, const ui_vec2& clip_max) {
  mesh_enabled[slot_background] = 1;
  mesh_enabled[slot_up] = 1;
  place_handle_mesh();
  widget::render(context, depth, clip_min, clip_max);
}

// --- scroll bar ---------------------------------------------------------------------------------

float scrollbar::handle_point() const { return value_ratio() * (length() - handle_size); }

float scrollbar::value_at(float p) const {
  const float run = length() - handle_size;
  if (run <= 0.0f) return float_min;
  return std::clamp(p / run * (float_max - float_min) + float_min, std::min(float_min, float_max),
                    std::max(float_min, float_max));
}

void scrollbar::grab_zone(float& lo, float& hi) const {
  const float s = handle_point();
  lo = s - grab_margin;
  hi = s + handle_size + grab_margin;
}

void scrollbar::render(mesh_render_view& context, float& depth, const ui_vec2& clip_min, const ui_vec2& clip_max) {
  mesh_enabled[slot_background] = 1;
  mesh_enabled[slot_up] = 1;
  place_handle_mesh();
  widget::render(context, depth, clip_min, clip_max);
}

// ratio is the share of the length the handle covers. The mesh is scaled by the new size over the
// old one: length 1, handle_size 0.1 and ratio 0.25 give a factor of 2.5 and a handle_size of
// 0.25. With handle_size 0 the mesh is left unscaled.
void scrollbar::set_handle_ratio(float ratio) {
  const float l = length();
  if (mesh* h = get_mesh(slot_up); h && handle_size > 0.0f) {
    const float f = l / handle_size * ratio;
    if (axis)
      h->scale(1.0f, f, 1.0f);
    else
      h->scale(f, 1.0f, 1.0f);
  }
  handle_size = ratio * l;
}

// --- progress bar -------------------------------------------------------------------------------

void progress_bar::rebuild_fill() {
  // The fill is made again only when it is missing or the value has changed. Along the axis it is
  // scaled by k + r(1 - 2k): with k 0.1 it covers 0.1 at r 0, 0.5 at r 0.5 and 0.9 at r 1.
  if (get_mesh(slot_down) && value_last_drawn == float_value) return;
  set_mesh_slot(slot_down, nullptr);
  if (fill_source && size.x > 0.0f) {
    std::unique_ptr<mesh> fill = fill_source->create_copy();
    const float k = handle_size / size.x;
    const float r = value_ratio();
    float scale[3] = {fill_scale[0], fill_scale[1], fill_scale[2]};
    scale[axis ? 1 : 0] *= k + r * (1.0f - 2.0f * k);
    fill->scale(scale[0], scale[1], scale[2]);
    fill->color = (fill->color & 0x00FFFFFFu) | (fill_alpha & 0xFF000000u);
    handle_size = fill_scale[0] * 0.020544f;
    set_mesh_slot(slot_down, std::move(fill));
  }
  value_last_drawn = float_value;
}

void progress_bar::update(float) {
  ui_vec2 scale;
  if (text_scale_channel_value(scale)) {
    fill_scale[0] = scale.x * 0.38940808f;
    fill_scale[1] = scale.y;
    fill_scale[2] = 1.0f;
    // Forces the fill to be made again at the next draw.
    value_last_drawn = -23234124.0f;
    rescale(scale);
  }
  // The meshes' alpha changes at once, but the fill takes fill_alpha only when rebuild_fill makes
  // it again.
  if (advance_alpha_channels()) fill_alpha = colour & 0xFF000000u;
  advance_position_channel();
}

void progress_bar::render(mesh_render_view& context, float& depth, const ui_vec2& clip_min, const ui_vec2& clip_max) {
  mesh_enabled[slot_background] = 1;
  mesh_enabled[slot_down] = 1;
  mesh_enabled[slot_up] = 1;
  rebuild_fill();
  place_handle_mesh();
  widget::render(context, depth, clip_min, clip_max);
}

// Converts the value to the handle's leading-edge point and moves it by wheel / length x handle x
// 0.0005: wheel 120, length 1 and handle 0.2 move it 0.012 along. Raising clicked lets the owner
// see the change.
void scroll_by_wheel(scrollbar& bar, float wheel) {
  const float length = bar.length();
  if (length <= 0.0f) return;
  const float range = bar.float_max - bar.float_min;
  const float fraction = range != 0.0f ? (bar.float_value - bar.float_min) / range : 0.0f;
  const float handle = bar.handle_size;
  bar.set_value_from_point(fraction * (length - handle) + (wheel / length) * handle * 0.0005f);
  bar.raise_event(ui_event::clicked);
}

}  // namespace hm
