/*
 * Loads the module one step per frame behind a full-screen picture, the logo, a progress bar and a
 * status text. build makes the widget tree and resets the step words. frame runs load_module_step,
 * shows its text and the progress for the new step, and once loading is done tells the menu host
 * and opens the main menu. The progress bar clamps every value and remakes its fill mesh only when
 * the value has changed since the last fill.
 */
#include "screens/menus/load_window.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/resource/mesh.h"
#include "module/loading/module_loading.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/menu_window_host.h"
#include "widgets/widget/container.h"
#include "widgets/windows/window_manager.h"

namespace hm {

namespace {

constexpr int random_span = 15817;
// The handle stands this share of the bar's height in from each edge.
constexpr float handle_inset = 0.2f;

// Scales and moves the mesh so that its bounding box covers the rectangle
// (x, y, width, height) of its widget; a mesh without extent is left alone.
void fit_mesh_to_rect(mesh& m, float x, float y, float width, float height) {
  m.compute_bounding_box();
  const vec3 lo = m.bbox.min;
  const vec3 hi = m.bbox.max;
  // The negated comparisons also reject flat, inverted or NaN boxes, so the scale below never
  // divides by a zero extent.
  if (!(hi.x > lo.x) || !(hi.y > lo.y)) return;
  // Order matters: the box's lower corner moves to the origin, the scale makes the extent width by
  // height, then the mesh moves to (x, y); a box from 2 to 6 across with width 0.4 shifts by -2,
  // scales by 0.1 and spans 0 to 0.4.
  m.translate(vec3(-lo.x, -lo.y, 0.0f));
  m.scale(width / (hi.x - lo.x), height / (hi.y - lo.y), 1.0f);
  m.translate(vec3(x, y, 0.0f));
  m.compute_bounding_box();
}

}  // namespace

// Values below 0.01 show as 0.01 and values above 1 show as 1: 0 shows 0.01 and 1.5 shows 1.
void loading_progress_bar::set_float_value(float v) { progress_bar::set_float_value(std::clamp(v, 0.01f, 1.0f)); }

void loading_progress_bar::rebuild_fill() {
  // An existing fill at the same value is kept; without a fill, the fill is attempted again.
  if (get_mesh(slot_down) && value_last_drawn == float_value) return;
  set_mesh_slot(slot_down, nullptr);
  value_last_drawn = float_value;
  // Without a source mesh the down slot stays empty.
  if (!fill_source) return;
  std::unique_ptr<mesh> fill = fill_source->create_copy();
  // Only the width follows the value: a handle 0.788 wide at value 0.5 is filled to 0.394 from its
  // left edge.
  fit_mesh_to_rect(*fill, handle_rect[0], handle_rect[1], handle_rect[2] * float_value, handle_rect[3]);
  set_mesh_slot(slot_down, std::move(fill));
}

loading_progress_bar* make_loading_progress_bar(container& parent, float x, float y, float width, float height) {
  auto bar = std::make_unique<loading_progress_bar>();
  bar->set_position({x, y});
  bar->set_size({width, height});
  if (auto m = g_ui_manager.resource_mesh_copy("progressbar")) {
    fit_mesh_to_rect(*m, 0.0f, 0.0f, width, height);
    bar->set_mesh(slot_background, std::move(m));
  }
  // For the 0.8 by 0.03 bar the inset is 0.006, so the handle rectangle is (0.006, 0.006, 0.788,
  // 0.018).
  const float inset = height * handle_inset;
  bar->handle_rect[0] = inset;
  bar->handle_rect[1] = inset;
  bar->handle_rect[2] = width - 2.0f * inset;
  bar->handle_rect[3] = height - 2.0f * inset;
  // The source is kept uncopied; each fill is a copy made from it.
  bar->fill_source = g_ui_manager.resource_mesh("progressbar_handle");
  bar->set_float_value(0.01f);
  return parent.add(std::move(bar));
}

const char* loading_picture(int draw) {
  // The double modulo maps negative draws into range as well, so f lies in [0, 1).
  const float f = static_cast<float>(((draw % random_span) + random_span) % random_span) * (1.0f / random_span);
  if (f < 0.25f) return "ini_pic_hoofmarch_warrior_2";
  if (f < 0.5f) return "ini_pic_hoofmarch_warrior_3";
  if (f < 0.75f) return "ini_pic_hoofmarch_warrior_4";
  return "ini_pic_hoofmarch_warrior_1";
}

void load_window::build() {
  g_ui_manager.clear();
  step_words[1] = 10;
  step_words[2] = 0;
  auto r = std::make_unique<window_container>();
  r->set_position({-0.001f, -0.001f});
  r->set_size({1.002f, 0.752f});
  if (auto m = g_ui_manager.resource_mesh_copy("load_window")) r->set_mesh(slot_background, std::move(m));
  r->set_colour(0xFF442323u);
  // The window's own draw function is used when set, otherwise random_next.
  if (auto m = g_ui_manager.resource_mesh_copy(loading_picture(random ? random() : random_next())))
    r->set_mesh_slot(slot_up, std::move(m));
  root = r.get();

  auto l = std::make_unique<widget>();
  l->set_position({0.05f, 0.6f});
  l->set_size({0.4f, 0.1f});
  if (auto m = g_ui_manager.resource_mesh_copy("skarvald_logo")) l->set_mesh(slot_background, std::move(m));
  logo = root->add_child(std::move(l));
  progress = make_loading_progress_bar(*root, 0.1f, 0.07f, 0.8f, 0.03f);
  status_text = make_label(*root, ruv_string(), 0.13f, 0.12f, 0.3f, 0.04f);
  g_ui_manager.push_root_widget(std::move(r));
  g_ui_manager.redraw = 1;
  step = 0;
  step_words[0] = 0;
}

void load_window::frame(float /*seconds*/) {
  ruv_string text;
  // The step is saved first because load_module_step moves it on.
  const int this_step = step;
  const bool done = load_module_step(step, text);
  // The module.ini step has brought in the module's resources: the frames
  // the interface draws are made from them.
  if (this_step == 2) g_ui_manager.build_frame_meshes();
  if (status_text) status_text->set_text(text);
  // The bar shows the progress of the step just reached.
  if (progress) progress->set_float_value(module_load_progress(step));
  if (!done) return;
  log_line("Finished All...\n");
  // The host hears that loading is done before the window switches to the main menu.
  current_menu_host().module_loaded();
  g_window_manager.set_window(window_id::main_menu);
}

}  // namespace hm
