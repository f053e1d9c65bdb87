/*
 * Reads layout values by name from an ini table (the module's game variables, or a table set
 * through set_layout_variable_table) and uses them to place widgets and build buttons. find_value
 * turns a name into its value text. The typed getters turn a missing or unreadable value into 0
 * and log each name once until reset_layout_variable_log clears the set. read_widget_layout joins
 * a widget name with fixed suffixes to find each property. make_button scales the look's meshes to
 * the asked height and shrinks the label until it fits between the margins.
 */
#include "widgets/layout/layout_variables.h"

#include <algorithm>
#include <string_view>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/resource/mesh.h"
#include "module/base/ini_table.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget_kinds.h"

namespace hm {

namespace {

// Null means the module's own table is read.
const ini_table* g_table_override = nullptr;
// Each name that has been logged, so that a screen rebuilt every frame adds one log line per name
// rather than one per read.
std::set<std::string> g_logged_names;

const ini_table& table() { return g_table_override ? *g_table_override : g_game_variables_table; }

const ruv_string* find_value(std::string_view name) {
  // find_ini_key takes a C string, and a string_view need not end in a terminator, so the name is
  // copied first.
  const std::string key(name);
  // A negative index means the key is not in the table.
  const std::int32_t i = find_ini_key(table(), key.c_str());
  return i < 0 ? nullptr : &table().pairs[static_cast<std::size_t>(i)].value;
}

void log_once(std::string_view name, const char* what) {
  std::string key(name);
  // insert reports false in second when the name was already present, so the message is skipped.
  if (!g_logged_names.insert(key).second) return;
  log_line("Layout variable " + key + " " + what + "; using 0.\n");
}

// "%x" of the text: leading blanks, an optional 0x, hex digits. False when no
// digit comes.
bool parse_hex(const ruv_string& text, std::uint32_t& out) {
  unsigned int v = 0;
  // sscanf returns 1 only when a hex number was converted; on failure out keeps its value.
  if (std::sscanf(text.c_str(), "%x", &v) != 1) return false;
  out = v;
  return true;
}

std::uint32_t hex_of(const ruv_string* v, std::string_view name) {
  std::uint32_t out = 0;
  // A null value gives 0 without a log line here, because the callers log a missing name
  // themselves; only present but unreadable text is logged.
  if (v && !parse_hex(*v, out)) log_once(name, "is not a hexadecimal number");
  return out;
}

// Reads the pair N+x_suffix, N+y_suffix; false when neither exists.
bool read_pair(const std::string& n, const char* x_suffix, const char* y_suffix, ui_vec2& out) {
  const ruv_string* x = find_value(n + x_suffix);
  const ruv_string* y = find_value(n + y_suffix);
  // Neither name existing leaves the widget alone; one existing sets that axis and the other
  // becomes 0.
  if (!x && !y) return false;
  out.x = x ? static_cast<float>(std::atof(x->c_str())) : 0.0f;
  out.y = y ? static_cast<float>(std::atof(y->c_str())) : 0.0f;
  return true;
}

}  // namespace

void set_layout_variable_table(const ini_table* t) { g_table_override = t; }
void reset_layout_variable_log() { g_logged_names.clear(); }

bool has_layout_variable(std::string_view name) { return find_value(name) != nullptr; }

std::uint32_t get_layout_variable_hex(std::string_view name) {
  const ruv_string* v = find_value(name);
  if (!v) log_once(name, "is missing from game_variables.txt");
  return hex_of(v, name);
}

float get_layout_variable_float(std::string_view name) {
  const ruv_string* v = find_value(name);
  if (!v) {
    log_once(name, "is missing from game_variables.txt");
    return 0.0f;
  }
  return static_cast<float>(std::atof(v->c_str()));
}

float get_layout_variable_float_by_index(std::int32_t index) {
  // Reads by table position; out-of-range indexes give 0 and are never logged.
  if (index < 0 || index >= table().count()) return 0.0f;
  return static_cast<float>(std::atof(table().pairs[static_cast<std::size_t>(index)].value.c_str()));
}

std::uint32_t get_layout_variable_hex_by_index(std::int32_t index) {
  if (index < 0 || index >= table().count()) return 0;
  std::uint32_t out = 0;
  // Unreadable text leaves out at 0 and is not logged.
  parse_hex(table().pairs[static_cast<std::size_t>(index)].value, out);
  return out;
}

void read_widget_layout(widget& w, std::string_view name) {
  const std::string n(name);
  // Each property is set only when its own names exist, so a table can override some of a widget's
  // properties and leave the rest as made.
  if (const ruv_string* v = find_value(n + "_text_color")) w.set_colour(hex_of(v, n + "_text_color"));
  if (const ruv_string* v = find_value(n + "_highlight_text_color"))
    w.set_highlight_colour(hex_of(v, n + "_highlight_text_color"));
  ui_vec2 p;
  if (read_pair(n, "_position_x", "_position_y", p)) w.set_position(p);
  if (read_pair(n, "_size_x", "_size_y", p)) w.set_size(p);
  if (read_pair(n, "_text_size_x", "_text_size_y", p)) w.set_text_size(p);
  if (read_pair(n, "_text_position_x", "_text_position_y", p)) w.set_text_position(p);
  if (const ruv_string* v = find_value(n + "_text_flags")) w.set_text_flags(hex_of(v, n + "_text_flags"));
}

widget* make_button(container& parent, const ruv_string& label, float x, float y, float h, const button_look& look) {
  // For the medium look at h = 0.04 the width is 0.04 × 3.7 = 0.148.
  const float w = h * look.aspect;
  auto b = std::make_unique<text_button>();
  b->set_position({x, y});
  b->set_size({w, h});
  // k makes a mesh of height mesh_height as tall as h, for example 0.04 / 0.072 ≈ 0.5556.
  const float k = h / look.mesh_height;
  if (auto m = g_ui_manager.resource_mesh_copy(look.normal_mesh)) {
    m->scale_uniform(k);
    b->set_mesh_slot(slot_up, std::move(m));
  }
  if (auto m = g_ui_manager.resource_mesh_copy(look.pressed_mesh)) {
    m->scale_uniform(k);
    b->set_mesh_slot(slot_down, std::move(m));
  }
  b->set_highlight_colour(0xFF007700u);
  float t = 0.65f * h;
  // The margin is scaled by the same factor as the mesh; at h = 0.04 the room is 0.148 − 0.04 ×
  // 0.085 / 0.072 ≈ 0.1008.
  const float room = w - h * look.mesh_margin / look.mesh_height;
  // The label width is estimated as character count × text height × 0.39; ten characters at t =
  // 0.026 give 0.1014, above 0.1008, so t shrinks by 0.1008 / 0.1014.
  const float width = static_cast<float>(count_utf8(label.view())) * t * 0.39f;
  if (width > room) t *= room / width;
  b->set_text_size({t, t});
  // Puts the label's middle, taken as 0.3 of its height above its position, on the button's
  // middle; even_button_labels reads the middle back with the same 0.3.
  b->set_text_position({0.0f, 0.5f * h - 0.3f * t});
  b->set_text(label);
  return parent.add_child(std::move(b));
}

void even_button_labels(std::initializer_list<widget*> row) {
  // Null widgets and labels with a line break are kept out of both passes.
  const auto one_line = [](const widget* w) { return w && w->text.view().find('\n') == std::string_view::npos; };
  // When no label qualifies, t stays at 1e9, so no label is larger and nothing changes.
  float t = 1e9f;
  for (const widget* w : row)
    if (one_line(w)) t = std::min(t, w->text_size.y);
  for (widget* w : row) {
    if (!one_line(w) || !(w->text_size.y > t)) continue;
    // Finds the middle make_button set, so the shrunk label stays centred on it.
    const float middle = w->text_position.y + 0.3f * w->text_size.y;
    w->set_text_size({t, t});
    w->set_text_position({w->text_position.x, middle - 0.3f * t});
    // Gives the widget its own text again, as a copy, after its size changed.
    w->set_text(ruv_string(w->text));
  }
}

widget* make_long_button(container& parent, const ruv_string& label, float x, float y, float h) {
  return make_button(parent, label, x, y, h, long_button_look);
}
widget* make_medium_button(container& parent, const ruv_string& label, float x, float y, float h) {
  return make_button(parent, label, x, y, h, medium_button_look);
}
widget* make_short_button(container& parent, const ruv_string& label, float x, float y, float h) {
  return make_button(parent, label, x, y, h, short_button_look);
}

widget* make_layout_button(container& parent, const ruv_string& label, const button_look& look, const char* name,
                           const char* height) {
  // A missing height variable gives 0 (logged once), which makes the button's size, mesh scale and
  // text size all 0 unless the layout sets them.
  widget* b = make_button(parent, label, 0.0f, 0.0f, get_layout_variable_float(height), look);
  // Applied after making, so every named variable overrides the position, size and text values
  // make_button chose.
  read_widget_layout(*b, name);
  return b;
}

}  // namespace hm
