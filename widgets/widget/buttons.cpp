// The label and the three push buttons.
#include <algorithm>

#include "engine/resource/mesh.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget_kinds.h"

namespace hm {

// --- label ------------------------------------------------------------------------------------

void text_widget::update(float) {
  ui_vec2 scale;
  // The mesh is scaled by the ratio of the new scale to the old one, so text_scale has to be
  // replaced only after the ratio is taken.
  if (text_scale_channel_value(scale)) {
    const ui_vec2 r = scale_ratio(scale, text_scale);
    text_scale = scale;
    if (mesh* m = get_mesh(slot_background)) m->scale(r.x, r.y, 1.0f);
    update_bounds();
  }
  std::uint32_t c = 0;
  for (int k : {channel_colour, channel_alpha}) {
    // Each running channel, colour and then alpha, recolours the background mesh and the widget.
    if (!colour_channel_value(k, colour, c)) continue;
    if (mesh* m = get_mesh(slot_background)) m->color = c;
    set_colour(c);
  }
  advance_position_channel();
}

// --- push buttons -----------------------------------------------------------------------------

bool button_widget::handle_event(std::uint32_t bits) {
  bool consumed = false;
  if (button_flags & flag_toggle) {
    if (bits & ui_event::press) {
      consumed = true;
      // A button with flag_toggle_stays_on that is already on swallows the press without changing.
      if (!((button_flags & flag_toggle_stays_on) && value != 0)) {
        g_ui_manager.play_click();
        pressed = pressed ? 0 : 1;
        value = value ? 0 : 1;
        raise_event(ui_event::clicked);
      }
    }
  } else if (bits & ui_event::leave) {
    pressed = 0;
  } else if (bits & ui_event::press) {
    consumed = true;
    g_ui_manager.play_click();
    pressed = 1;
  } else if ((bits & ui_event::release) && pressed) {
    consumed = true;
    raise_event(ui_event::clicked);
    pressed = 0;
  }
  raise_event(bits);
  apply_value_steps();
  return consumed;
}

bool button_widget::shows_down_look() const {
  if (button_flags & flag_toggle) return value != 0;
  return pressed != 0;
}

void button_widget::render(mesh_render_view& context, float& depth, const ui_vec2& clip_min, const ui_vec2& clip_max) {
  const bool down = shows_down_look();
  // look is 0 for the down look and 1 for the up look.
  look = down ? 0 : 1;
  show_look(down);
  widget::render(context, depth, clip_min, clip_max);
}

void medium_button::set_text(ui_vec2& out_extent, const ruv_string& t) {
  const float h = size.y;
  // Example: with h = 0.1, a width of 0.5 and 20 characters, s = 0.065 and the estimate is 0.507
  // against room of 0.382, so s shrinks to about 0.049.
  float s = 0.65f * h;
  const auto n = static_cast<float>(count_utf8(t.view(), widget_decode_capacity));
  const float estimate = n * s * 0.39f;
  const float room = size.x - 1.1805556f * h;
  if (estimate > room && estimate > 0.0f) s = s * std::max(room, 0.0f) / estimate;
  set_text_size({s, s});
  // Moves the text's baseline so the line sits around the middle of the button's height.
  set_text_position({0.0f, h * 0.5f - s * 0.3f});
  widget::set_text(out_extent, t);
}

void image_button::update(float) {
  ui_vec2 scale;
  if (text_scale_channel_value(scale)) {
    scale_meshes(scale_ratio(scale, text_scale));
    text_scale = scale;
    update_bounds();
  }
  std::uint32_t c = 0;
  for (int k : {channel_colour, channel_alpha}) {
    if (!colour_channel_value(k, colour, c)) continue;
    // The widget's own colour follows what its looks show, so that a fade
    // or a colour change started later begins from the colour on screen
    // rather than snapping the looks back to the one they had before.
    colour = c;
    for (int slot : {slot_down, slot_up})
      if (mesh* m = get_mesh(slot)) m->color = c;
  }
  advance_position_channel();
}

}  // namespace hm
