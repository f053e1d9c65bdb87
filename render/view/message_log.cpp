#include "render/view/message_log.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font_details.h"
#include "engine/resource/material.h"
#include "engine/resource/resource_manager.h"
#include "render/view/text_mesh.h"

namespace hm {
namespace {

// Where a line's text starts, its glyph size and the width it wraps and
// shrinks in.
const vec3 line_start(0.02f, -0.03f, 0.0f);
const vec3 line_glyph_size(0.021f, 0.021f, 0.0f);
const vec3 line_rect_min(0.0f, 0.0f, 0.0f);
const vec3 line_rect_max(0.8f, 0.0f, 0.0f);

void trim_history(message_log& log) {
  const auto limit = static_cast<std::size_t>(message_history_limit);
  if (log.log_history.size() > limit) {
    log.log_history.erase(log.log_history.begin(),
                          log.log_history.begin() + static_cast<std::ptrdiff_t>(log.log_history.size() - limit));
  }
}

void set_material(mesh& m, resource_manager& resources, const char* name) {
  m.material_name = name;
  m.set_material(resources.get_material(ruv_string(name)));
}

// The slot of the line added just before (older) and just after (newer)
// the slot's: the ring runs backwards.
std::size_t older_slot(std::size_t slot) { return (slot + 1) % message_log_slots; }
std::size_t newer_slot(std::size_t slot) { return (slot + message_log_slots - 1) % message_log_slots; }

bool live(const message_log& log, std::size_t slot) { return log.log_line_age[slot] < message_unused_age; }

// What the slot shows in a window's column: its line with the rest of it
// joined on, or nothing for a rest whose first part is still shown.
ruv_string column_text(const message_log& log, std::size_t slot) {
  if (log.log_line_continues[slot] && live(log, older_slot(slot))) return {};
  std::string text(log.log_line_text[slot].view());
  std::size_t next = newer_slot(slot);
  for (int n = 1; n < message_log_slots && next != slot && log.log_line_continues[next] && live(log, next); ++n) {
    text += ' ';
    text += log.log_line_text[next].view();
    next = newer_slot(next);
  }
  return ruv_string(text);
}

// Lays the slot's text out into its text mesh and the background copy, and
// gives the slot its height (taken off the log's total height first, so that
// laying a slot out again keeps the total the sum of the slots' heights).
void lay_out_slot(message_log& log, std::size_t slot) {
  mesh& text_mesh = log.log_text_meshes[slot];
  mesh& background = log.log_background_meshes[slot];
  text_mesh.clear_geometry();
  background.clear_geometry();

  if (log.font) {
    // In a window's column the line keeps the log's size and breaks at its
    // spaces: every row starts 0.02 in, as the first does, and ends by the
    // column's edge.
    const bool column = log.layout_width > 0.0f;
    const ruv_string shown = column ? column_text(log, slot) : log.log_line_text[slot];
    const vec3 rect_min = column ? vec3(line_start.x, 0.0f, 0.0f) : line_rect_min;
    const vec3 rect_max = column ? vec3(std::max(log.layout_width, line_start.x), 0.0f, 0.0f) : line_rect_max;
    vec3 size;
    build_text_mesh(*log.font, size, shown.view(), line_start, 0xFFFFFFFFu, line_glyph_size,
                    text_mesh, rect_min, rect_max, column ? text_flag_no_shrink : 0);
    background.append_mesh(text_mesh, frame::identity(), -1, 0xFFFFFFFFu);
  }

  // The block reaches from its highest glyph (or the start line, when the
  // glyphs hang below it) down to its lowest; an empty line has no height.
  // Measured from the start line alone, a font whose glyphs stand on the pen
  // would give its lines only their descenders' height and the drawn lines
  // would fall on one another.
  float lowest = line_start.y;
  float highest = line_start.y;
  for (const mesh_point& p : text_mesh.get_points()) {
    lowest = std::min(lowest, p.position.y);
    highest = std::max(highest, p.position.y);
  }
  const float height = highest - lowest;
  log.log_line_height[slot] = height;
}

// Builds one line (already short enough) into the next slot and records it.
void add_single_line(message_log& log, const ruv_string& text, const ruv_string& plain, std::uint32_t colour,
                     bool continues) {
  log.log_slot = (log.log_slot + message_log_slots - 1) % message_log_slots;
  const auto slot = static_cast<std::size_t>(log.log_slot);
  log.log_line_text[slot] = plain;
  log.log_line_continues[slot] = continues ? 1 : 0;
  // The oldest line, next to be overwritten, has lost the line it continued.
  const std::size_t oldest = newer_slot(slot);
  if (log.log_line_continues[oldest]) {
    log.log_line_continues[oldest] = 0;
    if (live(log, oldest)) lay_out_slot(log, oldest);
  }
  // The slot's old line no longer counts towards the total.
  log.log_line_height[slot] = 0.0f;
  lay_out_slot(log, slot);
  log.log_line_color[slot] = colour;
  log.log_line_age[slot] = 0.0f;

  resource_manager& resources = log.resources ? *log.resources : g_resource_manager;
  set_material(log.log_text_meshes[slot], resources, "ui_font");
  set_material(log.log_background_meshes[slot], resources, "ui_font_background");
  log.log_history.push_back(text);
  // In a column the first part of the line takes this rest in.
  if (continues && log.layout_width > 0.0f) {
    std::size_t first = older_slot(slot);
    for (int n = 1; n < message_log_slots && log.log_line_continues[first]; ++n) first = older_slot(first);
    lay_out_slot(log, first);
  }
}

}  // namespace

message_log::message_log() { log_line_age.fill(message_unused_age); }

void add_message_line(message_log& log, const ruv_string& text, std::uint32_t colour) {
  // A long text is split at its last space before position 80: the part before
  // goes in as a line of its own, and the rest is added in the same way.
  ruv_string rest = text;
  bool continues = false;
  for (;;) {
    const ruv_string plain = rest.strip_tags();
    trim_history(log);
    if (!log.log_visible) return;
    if (plain.length() > message_split_length) {
      int split = -1;
      for (int p = rest.find_char(' ', 0); p >= 0 && p < message_split_length; p = rest.find_char(' ', p + 1)) {
        split = p;
      }
      if (split > 0) {
        const ruv_string head = rest.substr(0, split);
        trim_history(log);
        add_single_line(log, head, head.strip_tags(), colour, continues);
        rest = rest.substr(split + 1, rest.length());
        continues = true;
        continue;
      }
    }
    add_single_line(log, rest, plain, colour, continues);
    return;
  }
}

void add_message_line_default(message_log& log, const ruv_string& text) {
  add_message_line(log, text, message_default_colour);
}

void clear_message_log(message_log& log) {
  for (int i = 0; i < message_log_slots; ++i) {
    const auto s = static_cast<std::size_t>(i);
    for (mesh* m : {&log.log_text_meshes[s], &log.log_background_meshes[s]}) {
      m->clear_geometry();
      m->set_material(nullptr);
    }
    log.log_line_age[s] = message_unused_age;
    log.log_line_height[s] = 0.0f;
    log.log_line_text[s].clear();
    log.log_line_continues[s] = 0;
  }
}

void set_message_log_width(message_log& log, float width) {
  if (width < 0.0f) width = 0.0f;
  if (width == log.layout_width) return;
  log.layout_width = width;
  for (int i = 0; i < message_log_slots; ++i) {
    const auto s = static_cast<std::size_t>(i);
    if (log.log_line_age[s] < message_unused_age) lay_out_slot(log, s);
  }
}

void age_message_log(message_log& log, float seconds) {
  for (float& age : log.log_line_age) {
    if (age < message_unused_age) age = std::min(age + seconds, message_unused_age);
  }
}

void refresh_message_log(message_log& log, float shown_for) {
  for (float& age : log.log_line_age)
    if (age < shown_for) age = 0.0f;
}

}  // namespace hm
