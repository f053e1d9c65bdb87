/*
 * The base widget holds meshes in numbered slots, a position and size, a text mesh and six timed
 * animation channels. Each channel records a start, a target and a clock start, and update() steps
 * them and pushes the interpolated value into the colours, the text size or the position. render()
 * draws the enabled slots in order, giving each one the next depth. Events gather in pending bits
 * until take_event() reads them, and apply_value_steps() turns this frame's matching events into
 * value steps. A mesh given before the widget has an extent waits undrawn until set_size or
 * set_extent_min fits it.
 */
#include "widgets/widget/widget.h"

#include <algorithm>
#include <cmath>

#include "engine/core/timer.h"
#include "engine/resource/mesh.h"
#include "render/view/text_mesh.h"
#include "widgets/widget/widget_layer.h"

namespace hm {

namespace {

// Starting value for the lowest corner in update_bounds, above any real coordinate.
constexpr float no_minimum = 999999.0f;

std::uint32_t byte_of(std::uint32_t c, int shift) { return (c >> shift) & 0xFFu; }

}  // namespace

// Each byte selected by mask moves from start towards target by t/d, rounded and clamped: start
// 0x00, target 0xFF, t 1 and d 4 give 63.75, so 64. Bytes outside the mask come from keep.
std::uint32_t interpolate_colour(std::uint32_t start, std::uint32_t target, std::uint32_t keep, std::uint32_t mask,
                                 float t, float d) {
  std::uint32_t out = keep & ~mask;
  for (int shift = 0; shift < 32; shift += 8) {
    if (((mask >> shift) & 0xFFu) == 0) continue;
    const float v = (static_cast<float>(byte_of(target, shift)) * t + static_cast<float>(byte_of(start, shift)) * (d - t)) / d;
    const auto b = static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
    out |= b << shift;
  }
  return out;
}

// Every channel's timer runs on the real-time clock from the moment the widget is made.
widget::widget() {
  for (widget_timer& t : timers) {
    t.clock_id = clock_real_time;
    t.start_ticks = clock_ticks(clock_real_time);
  }
}

widget::~widget() {
  // A widget that goes away while it holds the mouse lets it go first.
  if (g_widget_layer.capturing_widget == this) g_widget_layer.capturing_widget = nullptr;
}

// Half-open box: size is the far corner's offset from the position, not a width measured from
// extent_min.
bool widget::contains(const ui_vec2& p) const {
  return absolute_position.x + extent_min.x <= p.x && p.x < absolute_position.x + size.x &&
         absolute_position.y + extent_min.y <= p.y && p.y < absolute_position.y + size.y;
}

// --- animation ---------------------------------------------------------------------------------

void widget::start_channel(int k, float duration) {
  const auto i = static_cast<std::size_t>(k);
  durations[i] = duration;
  timers[i].start_ticks = clock_ticks(timers[i].clock_id);
  channel_active[i] = 1;
}

// t is the elapsed ticks times 1e-5. The step is active while t < d. The first step at or past d
// reports finished once and clears the flag, and later steps are inactive. A duration of 0
// therefore finishes at its first step.
channel_step widget::step_channel(int k) {
  const auto i = static_cast<std::size_t>(k);
  channel_step s;
  s.t = static_cast<float>(clock_ticks(timers[i].clock_id) - timers[i].start_ticks) * 1e-5f;
  s.d = durations[i];
  if (s.t < s.d) {
    s.active = true;
    return s;
  }
  if (channel_active[i]) {
    s.active = true;
    s.finished = true;
    channel_active[i] = 0;
  }
  return s;
}

float widget::interpolate(float start, float target, const channel_step& s) {
  // A finished step lands exactly on the target, leaving no rounding behind.
  if (s.finished) return target;
  return (target * s.t + start * (s.d - s.t)) / s.d;
}

void widget::animate_colour(float duration, std::uint32_t c) {
  colour_target = c;
  colour_start = colour;
  start_channel(channel_colour, duration);
}

// The starts are whole colours; the alpha channel's mask picks only the alpha byte when it blends.
void widget::animate_alpha(float duration, std::uint32_t c) {
  alpha_target = c;
  alpha_start = colour;
  start_channel(channel_alpha, duration);
}

void widget::animate_highlight_colour(float duration, std::uint32_t c) {
  highlight_colour_target = c;
  highlight_colour_start = highlight_colour;
  start_channel(channel_highlight_colour, duration);
}

void widget::animate_highlight_alpha(float duration, std::uint32_t c) {
  highlight_alpha_target = c;
  highlight_alpha_start = highlight_colour;
  start_channel(channel_highlight_alpha, duration);
}

void widget::animate_text_scale(float duration, const ui_vec2& scale) {
  text_scale_target = scale;
  text_scale_start = text_scale;
  start_channel(channel_text_scale, duration);
}

void widget::animate_position(float duration, const ui_vec2& p) {
  position_target = p;
  position_start = absolute_position;
  start_channel(channel_position, duration);
}

// Any channel number other than colour, alpha or highlight colour falls to the highlight alpha
// channel.
bool widget::colour_channel_value(int k, std::uint32_t current, std::uint32_t& out) {
  const channel_step s = step_channel(k);
  if (!s.active) return false;
  static constexpr std::uint32_t rgb = 0x00FFFFFFu;
  static constexpr std::uint32_t alpha = 0xFF000000u;
  std::uint32_t start = 0;
  std::uint32_t target = 0;
  std::uint32_t mask = rgb;
  switch (k) {
    case channel_colour: start = colour_start; target = colour_target; break;
    case channel_alpha: start = alpha_start; target = alpha_target; mask = alpha; break;
    case channel_highlight_colour: start = highlight_colour_start; target = highlight_colour_target; break;
    default: start = highlight_alpha_start; target = highlight_alpha_target; mask = alpha; break;
  }
  if (s.finished)
    out = (current & ~mask) | (target & mask);
  else
    out = interpolate_colour(start, target, current, mask, s.t, s.d);
  return true;
}

bool widget::text_scale_channel_value(ui_vec2& out) {
  const channel_step s = step_channel(channel_text_scale);
  if (!s.active) return false;
  out = {interpolate(text_scale_start.x, text_scale_target.x, s), interpolate(text_scale_start.y, text_scale_target.y, s)};
  return true;
}

void widget::advance_position_channel() {
  const channel_step s = step_channel(channel_position);
  if (!s.active) return;
  // With a centring flag the target counts as the widget's middle: size.x 0.4 and target x 0.5 end
  // at 0.3.
  const ui_vec2 offset{(text_flags & ui_text_flag::centre) ? size.x * 0.5f : 0.0f,
                       (text_flags & ui_text_flag::centre_vertically) ? size.y * 0.5f : 0.0f};
  const ui_vec2 end{position_target.x - offset.x, position_target.y - offset.y};
  set_position({interpolate(position_start.x, end.x, s), interpolate(position_start.y, end.y, s)});
}

void widget::update(float /*frame_time*/) {
  bool changed = false;
  ui_vec2 scale;
  if (text_scale_channel_value(scale)) {
    text_scale = scale;
    // The channel animates a scale; the text size is that scale times text_scale_unit.
    set_text_size({text_scale_unit * scale.x, text_scale_unit * scale.y});
    changed = true;
  }
  std::uint32_t c = 0;
  if (colour_channel_value(channel_colour, colour, c)) {
    set_colour(c);
    changed = true;
  }
  if (colour_channel_value(channel_alpha, colour, c)) {
    set_colour(c);
    changed = true;
  }
  if (colour_channel_value(channel_highlight_colour, highlight_colour, c)) {
    set_highlight_colour(c);
    changed = true;
  }
  if (colour_channel_value(channel_highlight_alpha, highlight_colour, c)) {
    set_highlight_colour(c);
    changed = true;
  }
  advance_position_channel();
  // The text mesh is rebuilt once, whichever channels changed.
  if (changed) rebuild_text_mesh();
}

// --- drawing -----------------------------------------------------------------------------------

std::uint32_t widget::text_draw_colour() const {
  // The alpha byte is ANDed with 0x77, so a full alpha of 0xFF draws as 0x77.
  if (state & widget_disabled) return colour & 0x77FFFFFFu;
  if (hovered && is_clickable()) return highlight_colour;
  return colour;
}

void widget::render(mesh_render_view& context, float& depth, const ui_vec2&, const ui_vec2&) {
  if (state & widget_hidden) return;
  if (mesh* t = get_mesh(text_slot())) t->color = text_mesh_colour();
  frame f = frame::identity();
  f.origin = vec3(absolute_position.x, absolute_position.y, depth);
  const bool hover_look = hovered && is_clickable();
  // Meshes still waiting for a size are skipped. The hover slot shows while the widget looks
  // hovered and no pressed mesh shows, or while it is enabled. The up slot yields to a hover mesh
  // while the widget looks hovered.
  for (int k = 0; k < widget_mesh_slots; ++k) {
    mesh* m = get_mesh(k);
    if (!m || (meshes_awaiting_size & (1u << k))) continue;
    const bool enabled = mesh_enabled[static_cast<std::size_t>(k)] != 0;
    bool draw = enabled;
    if (k == slot_hover) {
      const bool down_shown = get_mesh(slot_down) && mesh_enabled[slot_down];
      draw = (hover_look && !down_shown) || enabled;
    } else if (k == slot_up) {
      draw = !(hover_look && get_mesh(slot_hover)) && enabled;
    }
    if (!draw) continue;
    // Each drawn mesh gets the next depth, so later slots stand over earlier ones.
    depth += 1.0f;
    f.origin.z = depth;
    m->render(context, f);
  }
}

// --- events ------------------------------------------------------------------------------------

bool widget::take_event(std::uint32_t mask) {
  // Reports whether any bit of mask was pending and clears those bits.
  const bool any = (pending_events & mask) != 0;
  pending_events &= ~mask;
  return any;
}

void widget::raise_event(std::uint32_t bits) {
  pending_events |= bits;
  // events_this_frame feeds apply_value_steps, which clears it each call.
  events_this_frame |= bits;
}

bool widget::handle_event(std::uint32_t bits) {
  raise_event(bits);
  apply_value_steps();
  return false;
}

void widget::apply_value_steps() {
  if (events_this_frame & event_mask) {
    if (step_flags & step_up)
      ++value;
    else if (step_flags & step_down)
      --value;
    // Stepping up wins over stepping down. Value 3 with max 3 and step_up becomes 4 and is clamped
    // back to 3; a max below the min clamps to the min.
    value = std::clamp(value, value_min, std::max(value_min, value_max));
    // A stepping widget asks the layer to close the top root.
    if (step_flags & (step_up | step_down)) g_widget_layer.close_top_root = 1;
  }
  events_this_frame = 0;
}

// --- placement ---------------------------------------------------------------------------------

void widget::set_position(const ui_vec2& p) {
  local_position = p;
  // A child's absolute position comes from its parent's place_child.
  if (parent)
    parent->place_child(*this);
  else
    absolute_position = p;
}

void widget::set_size(const ui_vec2& s) {
  size = s;
  // Waiting meshes are fitted before the parent places the widget.
  fit_waiting_meshes();
  if (parent) parent->place_child(*this);
}

void widget::set_extent_min(const ui_vec2& m) {
  extent_min = m;
  fit_waiting_meshes();
  if (parent) parent->place_child(*this);
}

void widget::update_bounds() {
  ui_vec2 hi{0.0f, 0.0f};
  ui_vec2 lo{no_minimum, no_minimum};
  bool any = false;
  // Only the four look slots count; the text mesh never sets the bounds.
  for (int k : {slot_background, slot_up, slot_down, slot_hover}) {
    mesh* m = get_mesh(k);
    if (!m || (meshes_awaiting_size & (1u << k))) continue;
    m->compute_bounding_box();
    any = true;
    hi.x = std::max(hi.x, m->bbox.max.x);
    hi.y = std::max(hi.y, m->bbox.max.y);
    lo.x = std::min(lo.x, m->bbox.min.x);
    lo.y = std::min(lo.y, m->bbox.min.y);
  }
  if (!any) return;
  lo.x = std::min(lo.x, no_minimum);
  lo.y = std::min(lo.y, no_minimum);
  // hi never drops below 0, so a mesh set reaching no further than the origin leaves the size and
  // extent_min untouched.
  if (std::sqrt(hi.x * hi.x + hi.y * hi.y) > 0.0f) {
    set_size(hi);
    extent_min = lo;
  }
}

// --- meshes ------------------------------------------------------------------------------------

namespace {

// Whether fitting would scale the mesh: it reaches above and right of its origin.
bool has_shape(const mesh& m) {
  float max_x = 0.0f, max_y = 0.0f;
  for (const mesh_point& p : m.get_points()) {
    max_x = std::max(max_x, p.position.x);
    max_y = std::max(max_y, p.position.y);
  }
  // A flat mesh, or one lying left of or below its origin, would not be scaled by fit_mesh, so it
  // needs no wait.
  return max_x > 0.0f && max_y > 0.0f;
}

}  // namespace

bool widget::has_extent() const { return size.x - extent_min.x > 0.0f && size.y - extent_min.y > 0.0f; }

void widget::set_mesh(int index, std::unique_ptr<mesh> m) {
  // A look given before the widget's size would be flattened to nothing for
  // good: it waits, undrawn, and is fitted once the size is set.
  const bool wait = m && !has_extent() && has_shape(*m);
  if (m && !wait) fit_mesh(*m);
  set_mesh_slot(index, std::move(m));
  // set_mesh_slot ignores an index outside the slots, so no waiting bit is set for one either.
  if (wait && index >= 0 && index < widget_mesh_slots) meshes_awaiting_size |= 1u << index;
}

void widget::set_mesh_slot(int index, std::unique_ptr<mesh> m) {
  if (index < 0 || index >= widget_mesh_slots) return;
  // Replacing a slot drops its waiting bit, and on_mesh_set sees the new mesh or null.
  meshes_awaiting_size &= ~(1u << index);
  std::unique_ptr<mesh>& slot = meshes[static_cast<std::size_t>(index)];
  slot = std::move(m);
  on_mesh_set(slot.get());
}

void widget::fit_waiting_meshes() {
  if (!meshes_awaiting_size || !has_extent()) return;
  for (int k = 0; k < widget_mesh_slots; ++k)
    if (meshes_awaiting_size & (1u << k))
      if (mesh* m = get_mesh(k)) fit_mesh(*m);
  meshes_awaiting_size = 0;
}

void widget::fit_mesh(mesh& m) {
  m.make_geometry_own();
  float max_x = 0.0f, max_y = 0.0f, min_x = 0.0f, min_y = 0.0f;
  // min and max start at 0, so the fitted box always spans the origin: points with x from 0 to 2,
  // size.x 0.5 and extent_min 0 give sx 0.25.
  for (const mesh_point& p : m.get_points()) {
    max_x = std::max(max_x, p.position.x);
    max_y = std::max(max_y, p.position.y);
    min_x = std::min(min_x, p.position.x);
    min_y = std::min(min_y, p.position.y);
  }
  // Fitting is skipped when the mesh reaches no further than the origin on either axis.
  if (max_x <= 0.0f || max_y <= 0.0f) return;
  const float sx = (size.x - extent_min.x) / (max_x - min_x);
  const float sy = (size.y - extent_min.y) / (max_y - min_y);
  // mesh::scale scales both coordinate copies of every point.
  m.scale(sx, sy, (sx + sy) * 0.5f);
}

void widget::scale_meshes(const ui_vec2& ratio) {
  for (int k = 0; k < widget_mesh_slots; ++k)
    if (k != text_slot())
      if (mesh* m = get_mesh(k)) m->scale(ratio.x, ratio.y, 1.0f);
}

// --- text --------------------------------------------------------------------------------------

mesh& widget::text_mesh() {
  const int k = text_slot();
  if (!get_mesh(k)) {
    // A new mesh has no points, so set_mesh never marks it waiting.
    auto m = std::make_unique<mesh>();
    m->material_name = "ui_font";
    m->set_material(g_widget_layer.ui_material("ui_font"));
    set_mesh(k, std::move(m));
  }
  return *get_mesh(k);
}

void widget::rebuild_text_mesh(ui_vec2& out_extent) {
  mesh& m = text_mesh();
  // A marked text stands in the scene (labels over heads): it turns to face
  // the camera, which reverses its winding.
  if (text_mesh_marked) m.billboard_mode = m.flip_winding = 1;
  m.clear_geometry();
  out_extent = {};
  const font_details* f = font ? font : g_widget_layer.default_font;
  // With neither a font nor a layer default the mesh stays empty and the extent 0. Colour comes
  // later, in render, through text_mesh_colour.
  if (!f) return;
  vec3 extent;
  build_text_mesh(*f, extent, text.view(), vec3(text_position.x, text_position.y, 0.0f), 0xFFFFFFFFu,
                  vec3(text_size.x, text_size.y, 0.0f), m, vec3(extent_min.x, extent_min.y, 0.0f),
                  vec3(size.x, size.y, 0.0f), text_flags);
  out_extent = {extent.x, extent.y};
}

ui_vec2 widget::size_to_text(bool cap_width) {
  const float old_width = size.x;
  // Unless keep_width is set, the text is laid out in a fixed 1 x 0.75 box to measure it;
  // cap_width then keeps the width no larger than before.
  if (!(text_flags & ui_text_flag::keep_width)) set_size({1.0f, 0.75f});
  ui_vec2 e;
  rebuild_text_mesh(e);
  float w = e.x;
  if (text_flags & ui_text_flag::keep_width)
    w = old_width;
  else if (cap_width)
    w = std::min(e.x, old_width);
  set_size({w, e.y});
  // The baseline is placed from the new height, and the text is laid out again in the final size.
  text_position.y = e.y - text_size.y * 0.63f;
  ui_vec2 again;
  rebuild_text_mesh(again);
  return e;
}

void widget::set_text(ui_vec2& out_extent, const ruv_string& t) {
  // The text takes 95% of the widget's height.
  if (text_flags & ui_text_flag::size_from_height) text_size = {size.y * 0.95f, size.y * 0.95f};
  text = t;
  if (text_flags & ui_text_flag::auto_position) text_position = {0.005f, size.y * 0.9f - text_size.y * 0.6f};
  ui_vec2 e;
  if (text_flags & ui_text_flag::size_to_text)
    e = size_to_text(false);
  else
    rebuild_text_mesh(e);
  mesh_enabled[static_cast<std::size_t>(text_slot())] = 1;
  out_extent = e;
}

void widget::set_text_size(const ui_vec2& s) {
  // Setting a size by hand drops size_from_height so later set_text calls keep it. The mesh is
  // rebuilt only under size_to_text; update() rebuilds it otherwise.
  text_flags &= ~ui_text_flag::size_from_height;
  text_size = s;
  if (text_flags & ui_text_flag::size_to_text) size_to_text(true);
}

void widget::set_text_position(const ui_vec2& p) {
  // Setting a position by hand drops auto_position; the mesh is not rebuilt here.
  text_flags &= ~ui_text_flag::auto_position;
  text_position = p;
}

void widget::set_text_flags(std::uint32_t flags) {
  text_flags = flags;
  rebuild_text_mesh();
}

void widget::add_text_flags(std::uint32_t flags) {
  text_flags |= flags;
  rebuild_text_mesh();
}

void widget::set_font(const font_details* f) {
  font = f;
  rebuild_text_mesh();
}

ui_vec2 widget::measure_text() {
  ui_vec2 e;
  // Measuring rebuilds the text mesh as it goes.
  rebuild_text_mesh(e);
  return e;
}

}  // namespace hm
