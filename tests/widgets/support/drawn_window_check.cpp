#include "widgets/support/drawn_window_check.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "engine/resource/mesh.h"
#include "widgets/widget/container.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget.h"
#include "widgets/widget/widget_kinds.h"

namespace hm::test {
namespace {

// UI space: x 0..1, y 0..0.75.
constexpr float screen_w = 1.0f;
constexpr float screen_h = 0.75f;
// Below this a side counts as none.
constexpr float no_size = 1e-4f;

struct box {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool empty() const { return !(x1 > x0 && y1 > y0); }
  float w() const { return x1 - x0; }
  float h() const { return y1 - y0; }
};

// No scroll area above: nothing cut.
constexpr box unbounded{-1e9f, -1e9f, 1e9f, 1e9f};

box intersect(const box& a, const box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The mesh's points as drawn by a widget at `at`.
bool drawn_box(const mesh& m, const ui_vec2& at, box& out) {
  if (m.get_points().empty() || m.get_faces().empty()) return false;
  out = {1e9f, 1e9f, -1e9f, -1e9f};
  for (std::size_t i = 0; i < m.get_points().size(); ++i) {
    const vec3 p = m.local_frame.transform_point_to_global(m.drawn().position(i));
    out.x0 = std::min(out.x0, at.x + p.x);
    out.y0 = std::min(out.y0, at.y + p.y);
    out.x1 = std::max(out.x1, at.x + p.x);
    out.y1 = std::max(out.y1, at.y + p.y);
  }
  return true;
}

bool is_text_mesh(const mesh& m) { return m.material_name.view() == std::string_view("ui_font"); }

const char* kind_name(const widget& w) {
  switch (w.get_type()) {
    case widget_type::text_button: return "text button";
    case widget_type::slider: return "slider";
    case widget_type::progress_bar: return "progress bar";
    case widget_type::text_widget: return "text";
    case widget_type::combobox: return "list";
    case widget_type::game_button: return "text box";
    case widget_type::scrollable_container: return "scroll area";
    case widget_type::image_button: return "arrow";
    case widget_type::medium_button: return "button";
    default: return "box";
  }
}

std::string describe(const box& b) {
  char where[96];
  std::snprintf(where, sizeof where, " at (%.3f, %.3f) size (%.3f, %.3f)", static_cast<double>(b.x0),
                static_cast<double>(b.y0), static_cast<double>(b.w()), static_cast<double>(b.h()));
  return where;
}

std::string describe(const widget& w) {
  std::string text(w.text.view().substr(0, 32));
  const ui_vec2 at = w.absolute_position;
  const box drawn{at.x, at.y, at.x + w.size.x - w.extent_min.x, at.y + w.size.y - w.extent_min.y};
  return std::string(kind_name(w)) + (text.empty() ? "" : " \"" + text + "\"") + describe(drawn);
}

struct drawn_text {
  const widget* owner;
  box glyphs;
};

// Glyph quads carry a little room above and below the letters; two lines
// that merely touch are not drawn over each other.
box shrink(const box& b) { return {b.x0, b.y0 + 0.2f * b.h(), b.x1, b.y1 - 0.2f * b.h()}; }

bool is_control(const widget& w) {
  switch (w.get_type()) {
    case widget_type::text_button:
    case widget_type::slider:
    case widget_type::combobox:
    case widget_type::game_button:
    case widget_type::image_button:
    case widget_type::medium_button: return true;
    default: return false;
  }
}

class walker {
 public:
  std::vector<std::string> findings;
  std::vector<drawn_text> texts;
  // What a player clicks, as much of it as is drawn.
  std::vector<drawn_text> controls;
  int drawing_widgets = 0;

  // `clip` is what the screen and the scroll areas above `w` let be seen;
  // `cut` is what the scroll areas alone let be drawn, so that a text a
  // scroll area cuts off is not taken for a text drawn off the screen.
  void walk(const widget& w, const box& clip, const box& cut = unbounded) {
    if (w.is_hidden()) return;
    const box own{w.absolute_position.x + w.extent_min.x, w.absolute_position.y + w.extent_min.y,
                  w.absolute_position.x + w.size.x, w.absolute_position.y + w.size.y};
    // Wholly outside the scroll area that shows it: not drawn.
    if (clip.empty() || (own.w() > no_size && own.h() > no_size && intersect(own, clip).empty())) return;
    look_at(w, own, clip, cut);
    const auto* c = dynamic_cast<const container*>(&w);
    if (!c) return;
    const auto* scroll = dynamic_cast<const scrollable_container*>(&w);
    for (const auto& child : c->children) {
      box inner = clip;
      box inner_cut = cut;
      if (scroll && child.get() == scroll->content) {
        inner = intersect(clip, own);
        inner_cut = intersect(cut, own);
      }
      walk(*child, inner, inner_cut);
    }
  }

  void overlaps() {
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        const box a = shrink(texts[i].glyphs), b = shrink(texts[j].glyphs);
        const box both = intersect(a, b);
        if (both.w() > 0.002f && both.h() > 0.002f)
          findings.push_back("texts drawn over each other: " + describe(*texts[i].owner) + " and " +
                             describe(*texts[j].owner));
      }
  }

 private:
  void look_at(const widget& w, const box& own, const box& clip, const box& cut) {
    if (is_control(w) && !intersect(own, clip).empty()) controls.push_back({&w, intersect(own, clip)});
    bool draws = false;
    for (int k = 0; k < widget_mesh_slots; ++k) {
      const mesh* m = w.get_mesh(k);
      if (!m || !w.mesh_enabled[static_cast<std::size_t>(k)] || m->get_faces().empty()) continue;
      if (w.meshes_awaiting_size & (1u << k)) continue;  // not drawn until the widget has a size
      draws = true;
      if (!is_text_mesh(*m)) continue;
      box glyphs;
      if (!drawn_box(*m, w.absolute_position, glyphs)) continue;
      const box seen = intersect(glyphs, clip);
      if (seen.empty()) continue;
      texts.push_back({&w, seen});
      const box drawn = intersect(glyphs, cut);
      if (drawn.x0 < -0.002f || drawn.x1 > screen_w + 0.002f || drawn.y0 < -0.002f || drawn.y1 > screen_h + 0.002f)
        findings.push_back("text off the screen: " + describe(w));
      else if (own.w() > no_size && own.h() > no_size) {
        const float slack_y = 0.4f * w.text_size.y + 0.004f;
        const float slack_x = 0.01f;
        if (glyphs.x0 < own.x0 - slack_x || glyphs.x1 > own.x1 + slack_x || glyphs.y0 < own.y0 - slack_y ||
            glyphs.y1 > own.y1 + slack_y)
          findings.push_back("text outside its box: " + describe(w));
      }
    }
    if (draws) ++drawing_widgets;
    if (draws && (own.w() <= no_size || own.h() <= no_size)) findings.push_back("drawn at no size: " + describe(w));
    spans(w, own);
  }

  // A slider's bar, a scroll bar's track, an arrow's look and a list's look
  // cover the control.
  void spans(const widget& w, const box& own) {
    int slot = -1;
    float tolerance_y = 0.15f;
    if (dynamic_cast<const scrollbar*>(&w)) {
      slot = slot_background;
    } else {
      switch (w.get_type()) {
        case widget_type::slider:
          slot = slot_background;
          tolerance_y = 1.0f;  // the bar may be thinner than the row it stands in
          break;
        case widget_type::image_button:
        case widget_type::combobox: slot = slot_up; break;
        default: return;
      }
    }
    const mesh* m = w.get_mesh(slot);
    if (!m || own.w() <= no_size || own.h() <= no_size) return;
    box look;
    if (!drawn_box(*m, w.absolute_position, look)) {
      findings.push_back("look without a shape: " + describe(w));
      return;
    }
    const float dw = std::abs(look.w() - own.w()) / own.w();
    const float dh = std::abs(look.h() - own.h()) / own.h();
    if (dw > 0.15f || (tolerance_y < 1.0f && dh > tolerance_y) || look.h() <= no_size)
      findings.push_back("look does not span the control: " + describe(w));
  }
};

}  // namespace

namespace {

// What one root shows wrong, and whether anything under it is drawn at all;
// its texts and controls as drawn join `drawn` when asked.
struct drawn_parts {
  std::vector<drawn_text> texts;
  std::vector<drawn_text> controls;
  // For each part, the first of the grounds below that lies over it: the
  // grounds before it belong to its own root and the roots beneath.
  std::vector<std::size_t> text_roots, control_roots;
  // The ground of each root laid over the screen, bottom to top.
  std::vector<box> grounds;
};

// Whether `part` of what root `root` draws is hidden under a root laid over it.
bool covered(const drawn_parts& d, std::size_t root, const box& part) {
  for (std::size_t j = root; j < d.grounds.size(); ++j) {
    const box g = d.grounds[j];
    if (part.x0 >= g.x0 && part.x1 <= g.x1 && part.y0 >= g.y0 && part.y1 <= g.y1) return true;
  }
  return false;
}

std::vector<std::string> look_at_root(const widget& root, bool laid_over, bool& draws, drawn_parts* drawn = nullptr) {
  walker w;
  w.walk(root, {0.0f, 0.0f, screen_w, screen_h});
  w.overlaps();
  if (laid_over && !root.is_hidden()) {
    const mesh* ground = root.get_mesh(slot_background);
    box g;
    if (!ground || ground->get_faces().empty() || !root.mesh_enabled[slot_background])
      w.findings.push_back("box laid over the screen without a background: " + describe(root));
    else if (drawn && drawn_box(*ground, root.absolute_position, g))
      drawn->grounds.push_back(g);
  }
  if (drawn) {
    // The root's own ground lies under its widgets, not over them.
    const std::size_t covering = drawn->grounds.size();
    drawn->texts.insert(drawn->texts.end(), w.texts.begin(), w.texts.end());
    drawn->controls.insert(drawn->controls.end(), w.controls.begin(), w.controls.end());
    drawn->text_roots.resize(drawn->texts.size(), covering);
    drawn->control_roots.resize(drawn->controls.size(), covering);
  }
  draws = w.drawing_widgets > 0;
  return w.findings;
}

}  // namespace

std::vector<std::string> check_drawn_root(const widget& root, bool laid_over) {
  bool draws = false;
  return look_at_root(root, laid_over, draws);
}

std::vector<std::string> check_drawn_screen() {
  std::vector<std::string> all;
  bool draws = false;
  drawn_parts drawn;
  for (std::size_t i = 0; i < g_ui_manager.roots.size(); ++i) {
    bool root_draws = false;
    const std::vector<std::string> found = look_at_root(*g_ui_manager.roots[i], i > 0, root_draws, &drawn);
    all.insert(all.end(), found.begin(), found.end());
    draws = draws || root_draws;
  }
  // The message log's lines are drawn over the screen's widgets: a line
  // running over a text or a control hides it, or is hidden by it.
  for (const ui_manager::drawn_log_line& line : g_ui_manager.message_log_lines()) {
    const box glyphs{line.x0, line.y0, line.x1, line.y1};
    if (glyphs.empty()) continue;
    // What a box laid over the screen hides of the roots below it is not
    // drawn where the log's line runs; and a log drawn beneath the boxes
    // (all but the debrief's) is itself hidden under every box's ground,
    // the box's own controls standing over that ground.
    const bool log_under_boxes = !g_ui_manager.message_log_on_top;
    const auto over = [&](const drawn_text& d, std::size_t root, const box& part) {
      const box both = intersect(shrink(glyphs), part);
      if (both.w() > 0.002f && both.h() > 0.002f && !covered(drawn, root, both) &&
          !(log_under_boxes && covered(drawn, 0, both)))
        all.push_back("message log line" + describe(glyphs) + " over " + describe(*d.owner));
    };
    for (std::size_t i = 0; i < drawn.texts.size(); ++i)
      over(drawn.texts[i], drawn.text_roots[i], shrink(drawn.texts[i].glyphs));
    for (std::size_t i = 0; i < drawn.controls.size(); ++i)
      over(drawn.controls[i], drawn.control_roots[i], drawn.controls[i].glyphs);
  }
  // A window that shows the player nothing at all has nothing wrong in it to
  // find, and is wrong as a whole.
  if (!draws) all.push_back("the screen draws nothing");
  return all;
}

}  // namespace hm::test
