/*
 * Runs script-driven screens. Each presentation has a root container placed over a host and a list
 * of widgets whose index is the id scripts use; every add_widget also appends a remembered size
 * and an empty hover text. g_current_presentation marks the one presentation whose makers and most
 * setters act; the others return -1 or do nothing. create_in_container builds the root and calls
 * activate, which makes this presentation current and runs the record's load triggers. run_frame
 * then passes elapsed time, mesh animation, wheel scrolling, hover text and widget events to the
 * record's triggers through g_script_state, stopping as soon as a trigger ends the presentation.
 */
#include "widgets/presentation/presentation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/timer.h"
#include "engine/resource/mesh.h"
#include "module/records/module_mesh.h"
#include "module/records/presentation_table.h"
#include "script/state/script_state.h"
#include "script/hooks/triggers.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget_kinds.h"

namespace hm {

// The presentation that widget calls act on; null when none is running.
presentation* g_current_presentation = nullptr;

namespace {

// The starting distance of the nearest-container search.
constexpr float no_container_distance = 100000.0f;
// The fill's last drawn value that forces the progress bar to rebuild it.
constexpr float fill_rebuild_marker = -12343243.0f;

// The distance from v to [lo, hi] along one axis, 0 inside.
float axis_distance(float v, float lo, float hi) {
  // For v = 5 and [1, 3] this gives min(4, 2) = 2, the distance to the nearer end.
  if (v >= lo && v <= hi) return 0.0f;
  return std::min(std::fabs(v - lo), std::fabs(v - hi));
}

void scale_meshes(widget& w, std::initializer_list<int> slots, float sx, float sy) {
  for (int s : slots)
    if (mesh* m = w.get_mesh(s)) m->scale(sx, sy, 1.0f);
}

// A colour word with its low 24 bits, or its alpha byte, taken from v.
std::uint32_t with_part(std::uint32_t c, std::uint32_t v, bool alpha) {
  // For c = 0x11223344 and v = 0x80 the alpha form gives 0x80223344; with v = 0xAABBCC the colour
  // form gives 0x11AABBCC.
  return alpha ? (c & 0x00FFFFFFu) | ((v & 0xFFu) << 24) : (c & 0xFF000000u) | (v & 0x00FFFFFFu);
}

void put_resource_mesh(widget& w, int slot, const char* name, float sx = 1.0f, float sy = 1.0f) {
  if (auto m = g_ui_manager.resource_mesh_copy(name)) {
    // A scale of 1 on both axes skips the mesh change.
    if (sx != 1.0f || sy != 1.0f) m->scale(sx, sy, 1.0f);
    w.set_mesh_slot(slot, std::move(m));
  }
}

}  // namespace

presentation::presentation() : start(clock_ticks(0)) {}

// Clearing here stops g_current_presentation from pointing at a destroyed object.
presentation::~presentation() { clear_presentation_state(*this); }

void clear_presentation_state(presentation& p) {
  // Only a pointer at this presentation is cleared; another running presentation stays current.
  if (g_current_presentation == &p) g_current_presentation = nullptr;
  p.widgets.clear();
  p.widgets.shrink_to_fit();
  p.remembered_sizes.clear();
  p.second_texts.clear();
  // −1 means no hover text is shown.
  p.shown_second_text = -1;
}

void end_running_presentation() {
  if (presentation* p = g_current_presentation) clear_presentation_state(*p);
}

presentation_record* presentation::record() const {
  // Gives null for −1 and for any number past the table, which makes activate and run_frame do
  // nothing.
  if (number < 0 || number >= g_presentation_table.count()) return nullptr;
  return &g_presentation_table.presentations[static_cast<std::size_t>(number)];
}

void presentation::create_in_container(container& host, std::int32_t presentation_number) {
  if (presentation_number < 0) {
    // A host shown again without a presentation runs nothing of the one it
    // showed before: that one's widgets went with the host's old root.
    clear_presentation_state(*this);
    // −1 makes record() null, so run_frame returns at once.
    number = -1;
    root = nullptr;
    return;
  }
  auto box = std::make_unique<container>();
  // The root takes the host's size and local position.
  box->set_size(host.size);
  box->set_position(host.local_position);
  root = host.add(std::move(box));
  number = presentation_number;
  widgets.clear();
  remembered_sizes.clear();
  // Only a background mesh number above 0 is used.
  if (const presentation_record* r = record(); r && r->background_mesh > 0) {
    if (auto m = instantiate_module_mesh(g_module_meshes, r->background_mesh)) root->set_mesh(slot_background, std::move(m));
  }
  // Activate comes last because the load triggers may create widgets, and add_widget needs the
  // root set and this presentation current.
  activate();
}

void presentation::activate() {
  // Made current before the triggers run, so their create and set calls pass the current check.
  g_current_presentation = this;
  presentation_record* r = record();
  if (!r) {
    flags = 0;
    return;
  }
  flags = r->flags;
  // Elapsed time, passed to the run triggers, counts from here.
  start = clock_ticks(clock);
  run_simple_triggers(r->triggers, presentation_event::load);
}

// Only widgets reporting the scrollable_container type are considered, and any mouse position
// inside one gives distance 0. On equal distances the earlier widget wins, and a widget 100000 or
// more away is never chosen.
widget* nearest_scrollable(const std::vector<widget*>& list, const ui_vec2& mouse) {
  widget* best = nullptr;
  float best_distance = no_container_distance;
  for (widget* w : list) {
    if (!w || w->get_type() != widget_type::scrollable_container) continue;
    // A widget spans from its place plus its lower corner to its place plus its size.
    const float dx = axis_distance(mouse.x, w->absolute_position.x + w->extent_min.x, w->absolute_position.x + w->size.x);
    const float dy = axis_distance(mouse.y, w->absolute_position.y + w->extent_min.y, w->absolute_position.y + w->size.y);
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < best_distance) {
      best_distance = d;
      best = w;
    }
  }
  return best;
}

void presentation::run_frame(float /*seconds*/) {
  presentation_record* r = record();
  if (number < 0 || !r) return;
  // A block may end the presentation (a window change); stop touching it then.
  auto still_running = [this] { return g_current_presentation == this && number >= 0; };

  // Ticks times 1e-5 are seconds, so the parameter is elapsed milliseconds: 250000 ticks give 2.5
  // s and 2500.
  g_script_state.trigger_param_1 =
      static_cast<std::int64_t>(static_cast<double>(clock_ticks(clock) - start) * 1e-5 * 1000.0);
  run_simple_triggers(r->triggers, presentation_event::run);
  // The run triggers may end the presentation; nothing below may touch its widgets then.
  if (!still_running()) return;

  // Animated widget meshes loop over key-frame times 100 to 140 once a second.
  const double t = std::fmod(static_cast<double>(clock_ticks(0)) * 1e-5, 1.0);
  // t lies in [0, 1), so anim lies in [100, 140); t = 0.25 gives 110.
  const auto anim = static_cast<float>(t * 40.0 + 100.0);
  for (widget* w : widgets)
    for (int s = 0; s < widget_mesh_slots; ++s)
      if (mesh* m = w->get_mesh(s)) m->set_vertex_anim_time(anim);

  if (g_ui_manager.wheel != 0) {
    // The cast relies on nearest_scrollable returning only widgets whose type is
    // scrollable_container.
    if (auto* sc = static_cast<scrollable_container*>(nearest_scrollable(widgets, g_ui_manager.mouse_position))) {
      // Bar 1 is the vertical one (set_container_scroll pairs index 1 with y); a zero length would
      // divide by zero below.
      if (scrollbar* bar = sc->scroll_bars[1]; bar && bar->length() > 0.0f) {
        // The step grows with the handle's share of the bar: wheel 120, handle 0.1 and length 0.4
        // give 120 × 0.0005 × 0.25 = 0.015.
        const float move = static_cast<float>(g_ui_manager.wheel) * 0.0005f * (bar->handle_size / bar->length());
        bar->set_value_from_point(bar->handle_point() + move);
        bar->raise_event(ui_event::clicked);
      }
    }
  }

  // Hover text is updated before events, so triggers run with the hover state of this frame.
  show_second_text();
  // Checked on each widget, since a state_changed trigger may end the presentation partway through
  // the list.
  for (std::size_t i = 0; i < widgets.size() && still_running(); ++i) {
    widget* w = widgets[i];
    // A click takes precedence; enter and leave are looked at only when the widget reported no
    // click.
    if (w->take_event(ui_event::clicked)) {
      g_script_state.trigger_param_1 = static_cast<std::int64_t>(i);
      switch (w->get_type()) {
        case widget_type::slider:
        case widget_type::progress_bar:
          // The float value is truncated to an integer for the trigger.
          g_script_state.trigger_param_2 = static_cast<std::int64_t>(w->get_float_value());
          break;
        case widget_type::combobox: g_script_state.trigger_param_2 = w->get_value(); break;
        case widget_type::game_button: g_script_state.string_registers[0] = w->text; break;
        case widget_type::image_button: {
          const auto* b = static_cast<const button_widget*>(w);
          // param_2 is set only for toggle buttons: 1 when the button shows its down look, 0
          // otherwise.
          if (b->button_flags & button_widget::flag_toggle) g_script_state.trigger_param_2 = b->shows_down_look() ? 1 : 0;
          break;
        }
        default: break;
      }
      run_simple_triggers(r->triggers, presentation_event::state_changed);
    } else if (w->take_event(ui_event::enter)) {
      g_script_state.trigger_param_1 = static_cast<std::int64_t>(i);
      // param_2 is 0 for an enter and 1 for a leave; both run the same trigger.
      g_script_state.trigger_param_2 = 0;
      run_simple_triggers(r->triggers, presentation_event::mouse_enter_leave);
    } else if (w->take_event(ui_event::leave)) {
      g_script_state.trigger_param_1 = static_cast<std::int64_t>(i);
      g_script_state.trigger_param_2 = 1;
      run_simple_triggers(r->triggers, presentation_event::mouse_enter_leave);
    }
  }
}

// --- widget makers ----------------------------------------------------------------------------

std::int32_t presentation::add_widget(std::unique_ptr<widget> w, const ui_vec2& remembered_size) {
  // Returns −1 and makes nothing when this is not the current presentation, there is no root, or
  // the widget is null.
  if (g_current_presentation != this || !root || !w) return -1;
  // Every widget starts at the root's origin; scripts place it afterwards through the position
  // property.
  w->set_position({0.0f, 0.0f});
  widgets.push_back(root->add_child(std::move(w)));
  remembered_sizes.push_back(remembered_size);
  second_texts.emplace_back();
  // The returned id is the widget's index, which find and the setters use.
  return static_cast<std::int32_t>(widgets.size()) - 1;
}

widget* presentation::find(std::int64_t id) const {
  if (id < 0 || id >= static_cast<std::int64_t>(widgets.size())) return nullptr;
  return widgets[static_cast<std::size_t>(id)];
}

std::int32_t presentation::create_text_overlay(const ruv_string& text, std::uint32_t text_flags) {
  if (g_current_presentation != this) return -1;
  // Only the caller's bits in 0x381c are kept, and 0x700 is always added.
  const std::uint32_t f = (text_flags & 0x381cu) | 0x700u;
  auto label = std::make_unique<text_widget>();
  label->set_text_flags(f);
  label->set_text_size({0.9f * text_scale_unit, 0.75f * text_scale_unit});
  // With 0x2000 set the label goes inside a scrollable container, and that container gets the id
  // and any later size.
  if (text_flags & 0x2000u) {
    auto box = std::make_unique<scrollable_container>();
    box->content->add_child(std::move(label));
    box->set_content_text(text);
    // The remembered size matches the 0.9 and 0.75 text-size factors, so set_widget_size's first
    // ratios are taken against them.
    return add_widget(std::move(box), {0.9f, 0.75f});
  }
  label->set_text(text);
  return add_widget(std::move(label), {0.9f, 0.75f});
}

std::int32_t presentation::create_mesh_overlay(std::int32_t module_mesh) {
  if (g_current_presentation != this) return -1;
  auto w = std::make_unique<text_widget>();
  w->set_text_flags(0x700u);
  // A mesh number that gives no mesh still adds a widget, one with an empty background.
  if (auto m = instantiate_module_mesh(g_module_meshes, module_mesh)) w->set_mesh_slot(slot_background, std::move(m));
  return add_widget(std::move(w), {1.0f, 1.0f});
}

std::int32_t presentation::create_text_button(const ruv_string& text, std::uint32_t text_flags) {
  if (g_current_presentation != this) return -1;
  auto b = std::make_unique<text_button>();
  // Only the caller's bits in 0x181c are kept, and 0x200 is always added.
  b->set_text_flags((text_flags & 0x181cu) | 0x200u);
  b->set_highlight_colour(0xFF55FF50u);
  b->set_text_size({1.0f * text_scale_unit, 0.75f * text_scale_unit});
  b->set_text(text);
  return add_widget(std::move(b), {1.0f, 0.75f});
}

std::int32_t presentation::create_image_button(std::int32_t normal_mesh, std::int32_t pressed_mesh, bool toggle) {
  if (g_current_presentation != this) return -1;
  auto b = std::make_unique<image_button>();
  b->set_text_flags(0x700u);
  if (auto m = instantiate_module_mesh(g_module_meshes, normal_mesh)) b->set_mesh_slot(slot_up, std::move(m));
  if (auto m = instantiate_module_mesh(g_module_meshes, pressed_mesh)) b->set_mesh_slot(slot_down, std::move(m));
  if (toggle) b->button_flags |= button_widget::flag_toggle;
  // The looks give the button the box a click must fall in: without it the
  // button could be seen but never clicked.
  b->update_bounds();
  return add_widget(std::move(b), {1.0f, 1.0f});
}

std::int32_t presentation::create_slider(std::int32_t lo, std::int32_t hi) {
  if (g_current_presentation != this) return -1;
  auto s = std::make_unique<slider>();
  put_resource_mesh(*s, slot_background, "slider_hor");
  put_resource_mesh(*s, slot_up, "handle_hor");
  // The width is fixed at 0.25 and the height kept; set_widget_size scales it as 0.25 × s.x.
  s->set_size({0.25f, s->size.y});
  s->float_min = static_cast<float>(lo);
  s->float_max = static_cast<float>(hi);
  s->set_float_value(static_cast<float>(lo));
  return add_widget(std::move(s), {1.0f, 1.0f});
}

std::int32_t presentation::create_progress_bar(std::int32_t lo, std::int32_t hi) {
  if (g_current_presentation != this) return -1;
  auto p = std::make_unique<progress_bar>();
  // The background is narrowed to 0.3894 of its width.
  put_resource_mesh(*p, slot_background, "progressbar", 0.3894f, 1.0f);
  put_resource_mesh(*p, slot_up, "handle_hor");
  // The fill is drawn from this mesh, and set_widget_size scales fill_scale for it.
  p->fill_source = g_ui_manager.resource_mesh("progressbar_handle");
  p->set_size({0.25f, p->size.y});
  p->float_min = static_cast<float>(lo);
  p->float_max = static_cast<float>(hi);
  p->set_float_value(static_cast<float>(lo));
  return add_widget(std::move(p), {1.0f, 1.0f});
}

std::int32_t presentation::create_combobox() {
  if (g_current_presentation != this) return -1;
  auto c = std::make_unique<combobox>();
  put_resource_mesh(*c, slot_up, "button_drop", 1.0f, 0.5f);
  put_resource_mesh(*c, slot_down, "button_drop_clicked", 1.0f, 0.5f);
  put_resource_mesh(*c, slot_hover, "button_drop_hl", 1.0f, 0.5f);
  // The three meshes used for the items of the open list.
  c->list_meshes = {g_ui_manager.resource_mesh("button_drop_child"),
                    g_ui_manager.resource_mesh("button_drop_child_clicked"),
                    g_ui_manager.resource_mesh("button_drop_child_hl")};
  c->set_text_size({0.02f, 0.02f});
  c->set_text_position({0.02f, 0.013f});
  c->set_text(ruv_string());
  // The looks give the box the press that opens its list must fall in:
  // without it the box is drawn but can never be opened.
  c->update_bounds();
  return add_widget(std::move(c), {1.0f, 1.0f});
}

std::int32_t presentation::create_text_box() {
  if (g_current_presentation != this) return -1;
  auto t = std::make_unique<text_box>();
  put_resource_mesh(*t, slot_up, "party_button", 0.5f, 0.5f);
  put_resource_mesh(*t, slot_down, "party_button_down", 0.5f, 0.5f);
  t->set_text_position({0.0f, 0.009f});
  t->set_text_size({0.02f, 0.02f});
  t->set_text(ruv_string());
  t->update_bounds();
  return add_widget(std::move(t), {1.0f, 1.0f});
}

std::int32_t presentation::create_medium_button(const ruv_string& text) {
  if (g_current_presentation != this) return -1;
  // These equal the medium button look at height 0.04: 0.04 × 3.7 = 0.148 wide, with meshes scaled
  // by 0.04 / 0.072 ≈ 0.5556.
  constexpr ui_vec2 button_size{0.148f, 0.04f};
  auto b = std::make_unique<medium_button>();
  put_resource_mesh(*b, slot_up, "medium_button", 0.5556f, 0.5556f);
  put_resource_mesh(*b, slot_down, "medium_button_down", 0.5556f, 0.5556f);
  b->set_highlight_colour(0xFF007700u);
  b->set_size(button_size);
  b->set_text_flags(0x10u);
  b->set_text(text);
  // The remembered size is the real size, so the first size change scales the meshes by new size
  // over 0.148 and 0.04.
  return add_widget(std::move(b), button_size);
}

std::int32_t presentation::create_tableau_widget(bool button, std::int32_t module_mesh, std::int32_t tableau,
                                                 std::int64_t object) {
  if (g_current_presentation != this) return -1;
  // Each look gets its own mesh showing the same instance.
  auto look = [&]() -> std::unique_ptr<mesh> {
    if (module_mesh == -1) return g_tableau_manager.make_quad_mesh(tableau, object);
    std::unique_ptr<mesh> m = instantiate_module_mesh(g_module_meshes, module_mesh);
    if (m && !g_tableau_manager.attach_to_mesh(tableau, object, *m)) return nullptr;
    return m;
  };
  std::unique_ptr<mesh> first = look();
  // No first look means no widget and −1.
  if (!first) return -1;
  if (!button) {
    auto w = std::make_unique<text_widget>();
    w->set_text_flags(0x700u);
    w->set_mesh_slot(slot_background, std::move(first));
    return add_widget(std::move(w), {1.0f, 1.0f});
  }
  auto b = std::make_unique<image_button>();
  b->set_text_flags(0x700u);
  b->set_mesh_slot(slot_up, std::move(first));
  // The pressed look is made separately and may be null.
  b->set_mesh_slot(slot_down, look());
  b->update_bounds();
  return add_widget(std::move(b), {1.0f, 1.0f});
}

void presentation::show_second_text() {
  std::int32_t hovered = -1;
  // The last hovered widget in list order wins; hidden widgets and ones with no hover text are
  // skipped.
  for (std::size_t i = 0; i < widgets.size() && i < second_texts.size(); ++i)
    if (!second_texts[i].empty() && !widgets[i]->is_hidden() && widgets[i]->contains(g_ui_manager.mouse_position))
      hovered = static_cast<std::int32_t>(i);
  // The overlay is rebuilt only when the hovered widget changes.
  if (hovered == shown_second_text) return;
  shown_second_text = hovered;
  g_ui_manager.reset_overlay_texts(std::move(g_ui_manager.overlay_mesh), true);
  if (hovered >= 0) {
    g_ui_manager.add_overlay_text_line(second_texts[static_cast<std::size_t>(hovered)], 1.0f, 0xFFFFFFFFu, false);
    // The text is placed at the mouse where the hover began and is not moved afterwards.
    g_ui_manager.set_overlay_position(g_ui_manager.mouse_position);
  }
  g_ui_manager.rebuild_overlay();
}

void presentation::set_range(std::int64_t id, std::int64_t lo, std::int64_t hi) {
  if (g_current_presentation != this) return;
  widget* w = find(id);
  if (!w || (w->get_type() != widget_type::slider && w->get_type() != widget_type::progress_bar)) return;
  w->float_min = static_cast<float>(lo);
  w->float_max = static_cast<float>(hi);
  // Range ends may come in either order; min and max give std::clamp the lower bound first, so lo
  // = 10, hi = 0 clamps to [0, 10].
  const float a = std::min(w->float_min, w->float_max);
  const float b = std::max(w->float_min, w->float_max);
  w->set_float_value(std::clamp(w->get_float_value(), a, b));
}

void presentation::set_widget_frame(std::int64_t id, const frame& f) {
  if (g_current_presentation != this) return;
  widget* w = find(id);
  if (!w) return;
  // A text widget's frame goes to every slot; other types leave their text slot alone.
  const int text = w->get_type() == widget_type::text_widget ? -1 : slot_text;
  for (int k = 0; k < widget_mesh_slots; ++k)
    if (mesh* m = w->get_mesh(k); m && k != text) m->local_frame = f;
}

// Scale ratios are taken against the last size set, so setting 2 then 1 scales meshes by 2 and
// then by 0.5, back to where they started.
void presentation::set_widget_size(std::int64_t id, const ui_vec2& s) {
  widget* w = find(id);
  if (!w) return;
  ui_vec2& old = remembered_sizes[static_cast<std::size_t>(id)];
  const float rx = old.x != 0.0f ? s.x / old.x : 1.0f;
  // A remembered size of 0 on an axis gives a ratio of 1 there.
  const float ry = old.y != 0.0f ? s.y / old.y : 1.0f;
  switch (w->get_type()) {
    case widget_type::container:
    // These types take their text size from the new size itself, not from a ratio.
    case widget_type::text_button: w->set_text_size({s.x * text_scale_unit, s.y * text_scale_unit}); break;
    case widget_type::text_widget: scale_meshes(*w, {slot_background}, rx, ry); break;
    case widget_type::image_button:
      scale_meshes(*w, {slot_up, slot_down}, rx, ry);
      // Clicks follow the looks, as they do when the size is animated.
      w->update_bounds();
      break;
    case widget_type::medium_button:
      scale_meshes(*w, {slot_up, slot_down}, rx, ry);
      // The medium button's own size is set, and its text set again after the resize.
      w->set_size(s);
      w->set_text(ruv_string(w->text));
      break;
    case widget_type::slider:
    case widget_type::progress_bar: {
      scale_meshes(*w, {slot_background, slot_down, slot_up}, rx, ry);
      w->update_bounds();
      // Keeps the width at 0.25 of the asked x size, as create_slider and create_progress_bar made
      // it.
      w->set_size({s.x * 0.25f, w->size.y});
      if (w->get_type() == widget_type::progress_bar) {
        auto* p = static_cast<progress_bar*>(w);
        p->fill_scale[0] *= rx;
        p->fill_scale[1] *= ry;
        // The marker can never equal the bar's last drawn value, so the fill is rebuilt at its new
        // scale.
        p->value_last_drawn = fill_rebuild_marker;
      }
      break;
    }
    case widget_type::combobox:
      scale_meshes(*w, {slot_up, slot_down, slot_hover}, rx, ry);
      w->update_bounds();
      // At s = (1, 1) these equal the 0.02 and 0.013 create_combobox set.
      w->set_text_size({s.x * 0.02f, s.y * 0.02f});
      w->set_text_position({s.x * 0.02f, s.y * 0.013f});
      break;
    case widget_type::game_button:
      scale_meshes(*w, {slot_up, slot_down}, rx, ry);
      w->update_bounds();
      w->set_text_size({s.x * 0.02f, s.y * 0.02f});
      w->set_text_position({w->text_position.x, s.y * 0.009f});
      break;
    // A scrolling text's size is the part of it shown: nothing else gives it
    // one, and without it the text had no room to be seen in or scrolled.
    case widget_type::scrollable_container: static_cast<scrollable_container*>(w)->set_view_size(s); break;
    default: break;
  }
  // Stored as the base for the next ratio; the animated size path does not change it.
  old = s;
}

void presentation::set_container_scroll(std::int64_t id, const ui_vec2& p) {
  widget* w = find(id);
  if (!w || w->get_type() != widget_type::scrollable_container) return;
  auto* sc = static_cast<scrollable_container*>(w);
  for (int a = 0; a < 2; ++a) {
    scrollbar* bar = sc->scroll_bars[a];
    const float room = a ? sc->content->size.y - sc->content->extent_min.y - sc->size.y
                         : sc->content->size.x - sc->content->extent_min.x - sc->size.x;
    // Content that fits in the view has nothing to scroll, and its bar is left alone.
    if (!bar || room <= 0.0f) continue;
    // The bar takes a fraction: content 2 high from 0 in a view 0.5 high gives room 1.5, and p.y =
    // 0.75 sets 0.5.
    bar->set_float_value(((a ? p.y : p.x) - (a ? sc->content->extent_min.y : sc->content->extent_min.x)) / room);
  }
}

std::int32_t presentation::create_widget(presentation_widget_kind kind, const ruv_string& text, std::int64_t a,
                                         std::int64_t b) {
  // Truncates each script value to 32 bits.
  const auto i = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
  switch (kind) {
    case presentation_widget_kind::text: return create_text_overlay(text, static_cast<std::uint32_t>(a));
    case presentation_widget_kind::mesh: return create_mesh_overlay(i(a));
    case presentation_widget_kind::text_button: return create_text_button(text, static_cast<std::uint32_t>(a));
    case presentation_widget_kind::image_button: return create_image_button(i(a), i(b), false);
    // A check box is an image button made with the toggle flag.
    case presentation_widget_kind::check_box: return create_image_button(i(a), i(b), true);
    case presentation_widget_kind::slider: return create_slider(i(a), i(b));
    case presentation_widget_kind::progress_bar: return create_progress_bar(i(a), i(b));
    case presentation_widget_kind::combobox: return create_combobox();
    case presentation_widget_kind::text_box: return create_text_box();
    case presentation_widget_kind::medium_button: return create_medium_button(text);
  }
  // A kind matched by no case above makes nothing and returns −1.
  return -1;
}

void presentation::set_property(presentation_property p, std::int64_t id, const ruv_string& text, std::int64_t value,
                                const ui_vec2& xy, float seconds) {
  if (g_current_presentation != this) return;
  widget* w = find(id);
  if (!w) return;
  const auto v = static_cast<std::uint32_t>(value);
  // Zero or negative seconds set the value at once.
  const bool animate = seconds > 0.0f;
  switch (p) {
    case presentation_property::text:
      // A combo box shows only its items' texts: each text given to it is
      // one more item to choose from.
      if (w->get_type() == widget_type::combobox)
        static_cast<combobox*>(w)->add_item(text);
      else
        w->set_text(text);
      break;
    case presentation_property::colour: {
      // The colour form replaces the low 24 bits and keeps the widget's alpha.
      const std::uint32_t c = with_part(w->colour, v, false);
      if (animate)
        w->animate_colour(seconds, c);
      else
        w->set_colour(c);
      break;
    }
    case presentation_property::alpha: {
      // Only the low byte of value becomes the alpha.
      const std::uint32_t c = with_part(w->colour, v, true);
      if (animate)
        w->animate_alpha(seconds, c);
      else
        w->set_colour(c);
      break;
    }
    case presentation_property::highlight_colour: {
      const std::uint32_t c = with_part(w->highlight_colour, v, false);
      animate ? w->animate_highlight_colour(seconds, c) : w->set_highlight_colour(c);
      break;
    }
    case presentation_property::highlight_alpha: {
      const std::uint32_t c = with_part(w->highlight_colour, v, true);
      animate ? w->animate_highlight_alpha(seconds, c) : w->set_highlight_colour(c);
      break;
    }
    case presentation_property::size:
      // An animated size goes to the text scale; an immediate one goes through set_widget_size and
      // updates the remembered size.
      if (animate)
        w->animate_text_scale(seconds, xy);
      else
        set_widget_size(id, xy);
      break;
    case presentation_property::position:
      if (animate)
        w->animate_position(seconds, xy);
      else
        w->set_position(xy);
      break;
    case presentation_property::value:
      // Sliders and progress bars take the value as a float; every other type takes it as a
      // truncated 32-bit integer.
      if (w->get_type() == widget_type::slider || w->get_type() == widget_type::progress_bar)
        w->set_float_value(static_cast<float>(value));
      else
        w->set_value(static_cast<std::int32_t>(value));
      break;
    case presentation_property::scroll: set_container_scroll(id, xy); break;
    // Range takes two values and so is set through set_range.
    case presentation_property::range: break;  // two values: set_range
    case presentation_property::second_text:
      // Hover text is stored only for text widgets; other types ignore it.
      if (w->get_type() == widget_type::text_widget) second_texts[static_cast<std::size_t>(id)] = text;
      break;
  }
}

}  // namespace hm
