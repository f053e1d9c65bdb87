/*
 * Runs the terrain generator screen. Its panel edits one terrain_fields, and a 3D preview of the
 * generated terrain sits beside it. build makes the widgets, draws three random seeds and writes
 * the code. frame then handles, in order, the seed buttons and boxes, at most one other control,
 * the Generate button, the camera and Close. Every edit goes through fields: write_code pushes
 * them into the global generator's code, and read_code pulls them back and refreshes the controls.
 * The generator's scene pointer may point into the preview's scene, so the destructor, leave and
 * generate_preview detach it before that scene is cleared or released.
 */
#include "screens/terrain/terrain_gen_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/input_state.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/resource/resource_manager.h"
#include "platform/window/window.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "render/terrain/terrain_generator.h"
#include "widgets/layout/layout_variables.h"
#include "screens/options/option_makers.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/container.h"
#include "widgets/widget/mesh_builders.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/windows/window_manager.h"
#include "platform/input/key_codes.h"

namespace hm {

namespace key = platform::key;

namespace {


// Vertical gap between panel rows; rows run downward from 0.66.
constexpr float row_step = 0.04f;
// Camera limits: pitch in radians above the ground plane, distance in world units from the target.
constexpr float pitch_min = 0.1f;
constexpr float pitch_max = 1.5f;
constexpr float distance_min = 1.5f;
constexpr float distance_max = 400.5f;
// The target is kept within 0..250 on both axes, whatever size the terrain has.
constexpr float target_max = 250.0f;
// Pan speed is in world units per second of key hold; the zoom speeds are fractions of the
// distance per second.
constexpr float pan_speed = 50.0f;
constexpr float key_pitch_speed = 1.1f;
constexpr float key_zoom_speed = 2.1f;
constexpr float mouse_turn_speed = 0.7f;
constexpr float mouse_zoom_speed = 0.5f;

ruv_string text(const char* t) { return ruv_string(t); }

// A mesh the resources lack leaves the slot as it was.
void put_mesh(widget& w, int slot, const char* name) {
  if (auto m = g_ui_manager.resource_mesh_copy(name)) w.set_mesh(slot, std::move(m));
}

widget* add_label(container& parent, const char* t, float x, float y) {
  widget* w = make_label(parent, text(t), x, y, 0.12f, 0.03f);
  w->set_text_size({0.018f, 0.018f});
  w->set_colour(0xFFFFFFFFu);
  w->rebuild_text_mesh();
  return w;
}

// The caption sits at x 0.01 and the toggle button at 0.16, matching the slider and list rows.
widget* add_check_box(container& parent, const char* caption, float y) {
  add_label(parent, caption, 0.01f, y);
  // A button with the medium look that stays down while its field is on.
  widget* w = make_button(parent, text("Disabled"), 0.16f, y, 0.03f, medium_button_look);
  // The toggle flag is set only when the made widget really is a button_widget.
  if (auto* b = dynamic_cast<button_widget*>(w)) b->button_flags |= button_widget::flag_toggle;
  w->set_highlight_colour(0xFF55FF50u);
  return w;
}

// The option screens' makers: their meshes keep the sizes they were made in,
// rather than being fitted to a widget whose size is not yet set.
slider* add_slider_row(container& parent, const char* caption, float y) {
  add_label(parent, caption, 0.01f, y);
  return make_slider(parent, 0.16f, y, 1.0f);
}

combobox* add_list(container& parent, const char* caption, float y) {
  add_label(parent, caption, 0.01f, y);
  return make_combobox(parent, ruv_string(), 0.16f, y);
}

// Value, pressed state and caption are all set from the field, so the box shows "Enabled" exactly
// when the field is non-zero. A null box is ignored.
void set_check(widget* box, std::int32_t on) {
  if (!box) return;
  box->set_value(on ? 1 : 0);
  if (auto* b = dynamic_cast<button_widget*>(box)) b->pressed = on ? 1 : 0;
  box->set_text(text(on ? "Enabled" : "Disabled"));
}

bool take(widget* w) { return w && w->take_event(ui_event::clicked); }

// The random value is cut to 31 bits and then taken modulo terrain_seed_range, so each drawn seed
// is non-negative and below that range.
std::int32_t draw_seed() { return static_cast<std::int32_t>(terrain_seed_bits(random_next()) % terrain_seed_range); }

}  // namespace

terrain_gen_window::terrain_gen_window() = default;

// The generator is reset only if its scene is this preview's, so a generator working on another
// scene is left alone.
terrain_gen_window::~terrain_gen_window() {
  if (g_terrain_generator.scene && preview.scene && g_terrain_generator.scene == preview.scene.get()) {
    g_terrain_generator.reset_terrain_generator();
    g_terrain_generator.scene = nullptr;
  }
}

// Index 0 is the terrain seed, 1 the river seed, and any other index the flora seed.
std::int32_t& terrain_gen_window::seed(int i) {
  return i == 0 ? fields.terrain_seed : (i == 1 ? fields.river_seed : fields.flora_seed);
}

// The UI manager owns the widgets, so these raw pointers must be cleared whenever the widgets may
// be destroyed. Otherwise update_controls or frame would reach freed widgets.
void terrain_gen_window::forget_widgets() {
  panel = nullptr;
  seed_buttons.fill(nullptr);
  seed_boxes.fill(nullptr);
  shade_occluded_box = place_river_box = disable_grass_box = deep_water_box = nullptr;
  size_x_slider = size_y_slider = hill_slider = valley_slider = ruggedness_slider = vegetation_slider = nullptr;
  region_list = detail_list = nullptr;
  generate = close = code_text = copy = paste = nullptr;
  view = nullptr;
  root = nullptr;
}

// Widgets are forgotten first, then the generator is detached, and only then is the preview
// released, so nothing keeps pointers into the freed scene.
void terrain_gen_window::leave() {
  forget_widgets();
  // The generator keeps pointers into the preview's scene: they go with it.
  if (preview.scene && g_terrain_generator.scene == preview.scene.get()) {
    g_terrain_generator.reset_terrain_generator();
    g_terrain_generator.scene = nullptr;
  }
  preview.release();
  generated = false;
  top_level_window::leave();
}

// Pointers are dropped before g_ui_manager.clear destroys the old widgets. pixel_shaders is read
// here because read_code uses it later.
void terrain_gen_window::build() {
  forget_widgets();
  pixel_shaders = g_resource_manager.pixel_shaders_in_use();
  g_terrain_generator.reset_terrain_generator();
  // Defaults first, then three fresh seeds, so each build starts from random seeds.
  fields = terrain_fields{};
  for (int i = 0; i < 3; ++i) seed(i) = draw_seed();

  g_ui_manager.clear();
  auto r = std::make_unique<window_container>();
  r->set_position({0.0f, 0.0f});
  r->set_size({1.0f, 0.75f});
  // A raw pointer is kept because ownership of r moves to the UI manager at push_root_widget.
  root = r.get();
  auto p = std::make_unique<container>();
  p->set_position({0.5f, 0.0f});
  p->set_size({0.5f, 0.75f});
  put_mesh(*p, slot_background, "facegen_board");
  panel = r->add(std::move(p));
  container& pn = *panel;

  const char* seed_names[3] = {"Terrain seed:", "River seed:", "Flora seed:"};
  for (int i = 0; i < 3; ++i) {
    // Seed rows at y 0.66, 0.62 and 0.58.
    const float y = 0.66f - static_cast<float>(i) * row_step;
    add_label(pn, seed_names[i], 0.01f, y);
    seed_buttons[static_cast<std::size_t>(i)] = make_button(pn, text("randomize"), 0.16f, y, 0.03f, medium_button_look);
    auto box = std::make_unique<text_box>();
    box->set_position({0.30f, y});
    // The size comes first: the looks are fitted to it.
    box->set_size({0.15f, 0.03f});
    put_mesh(*box, slot_up, "party_button");
    put_mesh(*box, slot_down, "party_button_down");
    box->set_text_position({0.0f, 0.009f});
    box->set_text_size({0.018f, 0.018f});
    // Twelve characters, the same number of digits parse_seed_text still adds up.
    box->max_length = 12;
    seed_boxes[static_cast<std::size_t>(i)] = pn.add(std::move(box));
  }
  // Rows from here: check boxes at 0.54, 0.50, 0.46 and 0.42; sliders from 0.38 down to 0.18; the
  // region list at 0.14; the detail list at 0.10. This leaves 0.06 for Copy and Paste and 0.015
  // for Generate and Close.
  float y = 0.66f - 3.0f * row_step;
  shade_occluded_box = add_check_box(pn, "Shade occluded:", y);
  place_river_box = add_check_box(pn, "Place river:", y -= row_step);
  disable_grass_box = add_check_box(pn, "Disable grass:", y -= row_step);
  deep_water_box = add_check_box(pn, "Deep water:", y -= row_step);
  size_x_slider = add_slider_row(pn, "Size x", y -= row_step);
  size_y_slider = add_slider_row(pn, "Size y", y -= row_step);
  hill_slider = add_slider_row(pn, "Hill height", y -= row_step);
  valley_slider = add_slider_row(pn, "Valley", y -= row_step);
  ruggedness_slider = add_slider_row(pn, "Ruggedness", y -= row_step);
  vegetation_slider = add_slider_row(pn, "Vegetation", y -= row_step);
  region_list = add_list(pn, "Terrain:", y -= row_step);
  // Items go in terrain_list_regions order, so a list index maps back to a region through that
  // same array.
  for (std::uint32_t region : terrain_list_regions) region_list->add_item(text(terrain_list_region_name(region)));
  detail_list = add_list(pn, "Polygon Size:", y -= row_step);
  for (const char* name : terrain_detail_names) detail_list->add_item(text(name));

  copy = make_button(pn, text("Copy"), 0.01f, 0.06f, 0.03f, short_button_look);
  paste = make_button(pn, text("Paste"), 0.12f, 0.06f, 0.03f, short_button_look);
  generate = make_button(pn, text("Generate Terrain"), 0.01f, 0.015f, 0.035f, medium_button_look);
  close = make_button(pn, text("Close"), 0.25f, 0.015f, 0.035f, medium_button_look);
  // The code's text sits at 0.705, above the first seed row.
  code_text = make_label(pn, text("key"), 0.01f, 0.705f, 0.48f, 0.03f);
  code_text->set_text_size({0.02f, 0.02f});
  code_text->set_colour(0xFFFFFFFFu);

  auto v = std::make_unique<mesh_view_widget>();
  v->set_position({0.0f, 0.0f});
  v->set_size({0.5f, 0.75f});
  view = r->add(std::move(v));
  // The preview fills the left half of the interface, 0.5 wide and 0.75
  // high: its picture is half again as high as it is wide.
  preview.create(-200.0f, 200.0f, 6, 0.6981317f, 1.5f, 2.0f, 1000.0f);
  preview.clear_colour = 0xFF111133u;
  // A marker at the scene's origin until a terrain is generated (which
  // clears the scene); a resource set without the drop mesh shows none.
  if (auto drop = g_ui_manager.resource_mesh_copy("prtcl_drop"); drop && preview.scene)
    if (entity* marker = preview.scene->create_entity(mesh_entity_type)) marker->add_mesh(std::move(drop));
  // The camera starts over the origin, looking down at pitch 1 from 250 units away.
  target_x = target_y = 0.0f;
  yaw = 0.0f;
  pitch = 1.0f;
  distance = 250.0f;

  g_ui_manager.redraw = 1;
  g_ui_manager.push_root_widget(std::move(r));
  // The code is written before the controls are set, so the shown text matches the fresh fields
  // and seeds.
  write_code();
  update_controls();
}

void terrain_gen_window::write_code() {
  write_terrain_fields(fields, g_terrain_generator.code);
  // The label is updated only if it exists; the code itself is always written.
  if (code_text) code_text->set_text(ruv_string(g_terrain_generator.code.to_string()));
}

void terrain_gen_window::read_code() {
  read_terrain_fields(g_terrain_generator.code, pixel_shaders, fields);
  update_controls();
}

void terrain_gen_window::update_controls() {
  set_check(shade_occluded_box, fields.shade_occluded);
  set_check(place_river_box, fields.place_river);
  set_check(disable_grass_box, fields.disable_grass);
  set_check(deep_water_box, fields.deep_water);
  // A region missing from the list gives index -1.
  if (region_list) region_list->set_value(terrain_list_index(fields.region_type));
  if (detail_list) detail_list->set_value(fields.region_detail);
  // Sizes, hill and ruggedness go through the inverse conversions; valley and vegetation are
  // stored as slider fractions and set directly.
  if (size_x_slider) size_x_slider->set_float_value(slider_from_size(fields.size_x));
  if (size_y_slider) size_y_slider->set_float_value(slider_from_size(fields.size_y));
  if (hill_slider) hill_slider->set_float_value(slider_from_hill(fields.hill_height));
  if (valley_slider) valley_slider->set_float_value(fields.valley);
  if (ruggedness_slider) ruggedness_slider->set_float_value(slider_from_ruggedness(fields.ruggedness));
  if (vegetation_slider) vegetation_slider->set_float_value(fields.vegetation);
  for (int i = 0; i < 3; ++i)
    if (widget* box = seed_boxes[static_cast<std::size_t>(i)]) box->set_text(ruv_string(std::to_string(seed(i))));
}

// Copies whatever the label shows. After a paste that is the pasted text as typed, not the code's
// own rewrite of it.
void terrain_gen_window::copy_code() {
  if (!code_text) return;
  ruv_string shown;
  code_text->get_text(shown);
  // A clipboard the host cannot open leaves things as they were.
  if (!platform::set_clipboard_text(shown.view())) log_line("Unable to copy the terrain code.\n");
}

void terrain_gen_window::paste_code() {
  std::string pasted;
  // If the clipboard cannot be read, the code, fields and controls stay as they were.
  if (!platform::get_clipboard_text(pasted)) return;
  // The parse result is not checked: the fields are read from whatever state the code is left in.
  g_terrain_generator.code.parse(pasted);
  if (code_text) code_text->set_text(ruv_string(pasted));
  read_code();
}

void terrain_gen_window::generate_preview() {
  // Without a preview scene there is nothing to build into.
  if (!preview.scene) return;
  scene_world& scene = *preview.scene;
  // The generator is detached before the clear, so it holds no pointers into the emptied scene.
  if (g_terrain_generator.scene == &scene) g_terrain_generator.scene = nullptr;
  scene.clear();
  scene.ambient_colour = color{0.2f, 0.2f, 0.3f, 1.0f};
  preview.add_light(vec3(0.9f, 0.9f, 0.9f), vec3(-1000.0f, -1000.0f, 1000.0f), 20.0f, vec3(1.0f, 1.0f, -1.0f));
  // The code is rewritten from the current fields first, so the terrain matches what the controls
  // show.
  write_code();
  g_terrain_generator.take_drawing_settings();
  g_terrain_generator.generate_terrain(&scene);
  g_terrain_generator.add_features();
  g_terrain_generator.update_shadow_passes();
  generated = true;
  // The camera target moves to the terrain's middle: size 150 by 150 gives target (75, 75).
  target_x = std::trunc(fields.size_x / 2.0f);
  target_y = std::trunc(fields.size_y / 2.0f);
  // The developer sees in the log which code made the terrain in view.
  log_line("Terrain generated: " + g_terrain_generator.code.to_string() + ", " +
           std::to_string(g_terrain_generator.cells_x) + " x " + std::to_string(g_terrain_generator.cells_y) +
           " cells.\n");
}

// Controls are tested in a fixed order, and the first one with a clicked event decides the frame.
bool terrain_gen_window::handle_one_control() {
  auto check = [&](widget* box, std::int32_t& field) {
    if (!take(box)) return false;
    // A click turns the box over; the field, not the button's own value, is
    // what a seed read back in the same frame leaves standing.
    field = field ? 0 : 1;
    set_check(box, field);
    write_code();
    return true;
  };
  // A slider reports its change as a clicked event; its float value is the 0..1 position passed to
  // apply.
  auto slide = [&](slider* s, auto apply) {
    if (!s || !s->take_event(ui_event::clicked)) return false;
    apply(s->get_float_value());
    write_code();
    return true;
  };
  if (check(place_river_box, fields.place_river)) return true;
  if (check(deep_water_box, fields.deep_water)) return true;
  if (check(shade_occluded_box, fields.shade_occluded)) return true;
  if (check(disable_grass_box, fields.disable_grass)) return true;
  if (slide(size_x_slider, [&](float v) { fields.size_x = size_from_slider(v); })) return true;
  if (slide(size_y_slider, [&](float v) { fields.size_y = size_from_slider(v); })) return true;
  if (slide(hill_slider, [&](float v) { fields.hill_height = hill_from_slider(v); })) return true;
  if (slide(valley_slider, [&](float v) { fields.valley = v; })) return true;
  if (slide(ruggedness_slider, [&](float v) { fields.ruggedness = ruggedness_from_slider(v); })) return true;
  if (slide(vegetation_slider, [&](float v) { fields.vegetation = v; })) return true;
  // An index outside the list leaves region_type unchanged but still rewrites the code.
  if (take(region_list)) {
    const int i = region_list->get_value();
    if (i >= 0 && i < static_cast<int>(terrain_list_regions.size()))
      fields.region_type = static_cast<std::int32_t>(terrain_list_regions[static_cast<std::size_t>(i)]);
    write_code();
    return true;
  }
  if (take(detail_list)) {
    // The detail is clamped to 0..3, one per name in terrain_detail_names.
    fields.region_detail = std::clamp(detail_list->get_value(), 0, static_cast<int>(terrain_detail_names.size()) - 1);
    write_code();
    return true;
  }
  if (take(copy)) {
    copy_code();
    return true;
  }
  if (take(paste)) {
    paste_code();
    return true;
  }
  return false;
}

void terrain_gen_window::move_camera(float seconds) {
  const input_state& in = g_input_state;
  // Keypad 5 lowers the camera towards the horizon and keypad 2 raises it. Plus multiplies the
  // distance: at 0.1 s a frame it grows by 1.21 each frame.
  if (in.is_key_down(key::keypad_5)) pitch -= key_pitch_speed * seconds;
  if (in.is_key_down(key::keypad_2)) pitch += key_pitch_speed * seconds;
  if (in.is_key_down(key::keypad_plus)) distance *= 1.0f + key_zoom_speed * seconds;
  if (in.is_key_down(key::keypad_minus)) distance *= 1.0f - key_zoom_speed * seconds;
  // The letters pan only while no text box takes the typing.
  if (!g_ui_manager.capturing_widget) {
    // At yaw 0, side is (1, 0) and ahead is (0, 1), so D moves the target along +x and W along +y.
    const float side_x = std::cos(yaw), side_y = -std::sin(yaw);
    const float ahead_x = std::sin(yaw), ahead_y = std::cos(yaw);
    const float step = pan_speed * seconds;
    if (in.is_key_down(key::d)) target_x += side_x * step, target_y += side_y * step;
    if (in.is_key_down(key::a)) target_x -= side_x * step, target_y -= side_y * step;
    if (in.is_key_down(key::w)) target_x += ahead_x * step, target_y += ahead_y * step;
    if (in.is_key_down(key::s)) target_x -= ahead_x * step, target_y -= ahead_y * step;
  }
  // The target is clamped after panning, so holding a key at the edge just stops.
  target_x = std::clamp(target_x, 0.0f, target_max);
  target_y = std::clamp(target_y, 0.0f, target_max);
  // The mouse turns and zooms only over the left half, where the preview is.
  if (g_ui_manager.mouse_position.x < 0.5f) {
    // Mouse counts are turned per second of the frame, as the face
    // generator's preview turns, so a turn does not depend on the frame rate.
    if (in.is_key_down(key::mouse_right)) {
      // Right drag turns: at 0.02 s a frame, a 100-count move turns the yaw by 1.4 radians.
      yaw += in.mouse_dx * seconds * mouse_turn_speed;
      pitch -= in.mouse_dy * seconds * mouse_turn_speed;
    }
    // Left drag zooms with the vertical mouse move, scaled by frame time like the keys.
    if (in.is_key_down(key::mouse_left)) distance *= 1.0f + in.mouse_dy * seconds * mouse_zoom_speed;
  }
  // Pitch and distance are clamped after every source has changed them, so key and mouse input
  // share one limit.
  pitch = std::clamp(pitch, pitch_min, pitch_max);
  distance = std::clamp(distance, distance_min, distance_max);

  if (!preview.scene) return;
  preview.scene->update_entities(seconds);
  // Looking down by pitch towards the target, turned by yaw; the camera's
  // axes are right, up and backwards.
  const vec3 ahead(std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch), -std::sin(pitch));
  const vec3 backwards = vec3(0.0f, 0.0f, 0.0f) - ahead;
  const vec3 right(std::cos(yaw), -std::sin(yaw), 0.0f);
  camera& eye = preview.eye;
  eye.frame.rot.s = right;
  eye.frame.rot.u = backwards;
  // The forward axis is backwards × right, which completes the frame from the other two.
  eye.frame.rot.f = cross_product(backwards, right);
  // Example: distance 250 at yaw 0 and pitch 1 puts the camera at (target_x, target_y - 135.1,
  // 210.4).
  eye.frame.origin = vec3(target_x, target_y, 0.0f) + backwards * distance;
  eye.update_frustum_planes();
  // The view widget gets a copy of the camera each frame.
  if (view) view->view_camera = eye;
  // The preview's grass is built and shown around where the camera looks.
  if (generated && g_terrain_generator.scene == preview.scene.get()) g_terrain_generator.update_flora_visibility(eye.frame);
}

void terrain_gen_window::frame(float seconds) {
  for (int i = 0; i < 3; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // The button draws a new seed, shows it in its box and rewrites the code at once.
    if (take(seed_buttons[k])) {
      seed(i) = draw_seed();
      if (seed_boxes[k]) seed_boxes[k]->set_text(ruv_string(std::to_string(seed(i))));
      write_code();
    }
    if (take(seed_boxes[k])) {
      // The code is first written from all current fields, so only the typed seed's bits change.
      // read_code then brings the fields and every control back from the code. Typing "-1" shows
      // 2147483647.
      write_code();
      ruv_string typed;
      seed_boxes[k]->get_text(typed);
      std::int64_t value = 0;
      if (parse_seed_text(typed.view(), value)) {
        // Cut to the seed's 31 bits: a negative number must not reach its
        // neighbours' bits.
        const std::uint32_t bits = terrain_seed_bits(value);
        if (i == 0) g_terrain_generator.code.set_terrain_seed(bits);
        if (i == 1) g_terrain_generator.code.set_river_seed(bits);
        if (i == 2) g_terrain_generator.code.set_flora_seed(bits);
      }
      read_code();
      // read_code does not refresh the code's label, so the label is refreshed here with the new
      // seed.
      if (code_text) code_text->set_text(ruv_string(g_terrain_generator.code.to_string()));
    }
  }
  // The seed controls are handled outside this call, so a seed event and one other control can
  // both act in the same frame.
  handle_one_control();
  if (take(generate)) generate_preview();
  move_camera(seconds);
  // Close or Tab goes back to the window set by open_terrain_generator.
  if (take(close) || g_input_state.is_key_clicked(key::tab)) g_window_manager.set_window(return_window);
}

void terrain_gen_window::queue_scene(std::uint32_t width, std::uint32_t height) {
  // Drawn from the first frame: before a terrain is generated the view shows
  // its own dark blue with the marker at the origin.
  if (view) preview.queue(*view, width, height);
}

// Returns false when the terrain generator's slot holds no window of this class. The return window
// is set before the switch, so Close goes back there.
bool open_terrain_generator(std::int32_t return_id) {
  game_window* w = g_window_manager.window(window_id::terrain_generator);
  if (!dynamic_cast<terrain_gen_window*>(w)) return false;
  w->return_window = return_id;
  return g_window_manager.set_window(window_id::terrain_generator);
}

}  // namespace hm
