#include "widgets/support/drawn_window_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "render/view/interface_view.h"
#include "widgets/support/application_frame.h"

#include "engine/resource/mesh.h"
#include "engine/text/font_details.h"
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
// Two boxes cross when they share more than this on both axes.
constexpr float crossing = 0.002f;
// Text keeps this much room from the screen's edges: 2 pixels of a screen
// 800 pixels high (and the same share of its width), so that no letter
// touches the edge.
constexpr float edge_room_y = 2.0f / 800.0f * screen_h;
constexpr float edge_room_x = 2.0f / 1280.0f * screen_w;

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

bool cross(const box& a, const box& b) {
  const box both = intersect(a, b);
  return both.w() > crossing && both.h() > crossing;
}

// Where a point of the mesh is drawn when the mesh is drawn through `place`.
vec3 drawn_point(const mesh& m, std::size_t point, const frame& place) {
  return place.transform_point_to_global(m.local_frame.transform_point_to_global(m.drawn().position(point)));
}

frame placed_at(const ui_vec2& at) {
  frame f = frame::identity();
  f.origin = vec3(at.x, at.y, 0.0f);
  return f;
}

// The box the mesh's points cover as drawn through `place`.
bool drawn_box(const mesh& m, const frame& place, box& out) {
  if (m.get_points().empty() || m.get_faces().empty()) return false;
  out = {1e9f, 1e9f, -1e9f, -1e9f};
  for (std::size_t i = 0; i < m.get_points().size(); ++i) {
    const vec3 p = drawn_point(m, i, place);
    out.x0 = std::min(out.x0, p.x);
    out.y0 = std::min(out.y0, p.y);
    out.x1 = std::max(out.x1, p.x);
    out.y1 = std::max(out.y1, p.y);
  }
  return true;
}

bool drawn_box(const mesh& m, const ui_vec2& at, box& out) { return drawn_box(m, placed_at(at), out); }

bool is_text_mesh(const mesh& m) { return m.material_name.view() == std::string_view("ui_font"); }

// How far a line of the font's letters reaches, from the top of the tallest
// ink to the foot of the deepest, in the font texture's height: the height a
// player sees a line of text take.
float letter_span(const font_details& font) {
  float ascent = 0.0f, descent = 0.0f;
  for (std::int32_t c = 33; c < 127; ++c) {
    if (font.ink_height(c) <= 0.0f) continue;
    ascent = std::max(ascent, font.ink_ascent(c));
    descent = std::max(descent, font.ink_height(c) - font.ink_ascent(c));
  }
  return ascent + descent;
}

// The height of a line of letters of a text mesh as drawn through `place`:
// the glyph quads' height in the interface for a unit of the texture's
// height, taken from the quads themselves (so that a text shrunk to fit its
// room is measured as drawn), times the font's letter span. 0 when it has no
// quads.
float letter_height(const mesh& m, const frame& place, const font_details& font) {
  const auto& faces = m.get_faces();
  const auto& vertices = m.get_vertices();
  std::vector<float> scales;
  for (const mesh_face& f : faces) {
    const auto a = static_cast<std::size_t>(f.vertex[0]);
    const auto b = static_cast<std::size_t>(f.vertex[2]);
    if (a >= vertices.size() || b >= vertices.size()) continue;
    const float dv = std::abs(vertices[b].uv[1] - vertices[a].uv[1]);
    if (dv < 1e-6f) continue;
    const vec3 pa = drawn_point(m, static_cast<std::size_t>(vertices[a].point), place);
    const vec3 pb = drawn_point(m, static_cast<std::size_t>(vertices[b].point), place);
    scales.push_back(std::abs(pb.y - pa.y) / dv);
  }
  if (scales.empty()) return 0.0f;
  std::nth_element(scales.begin(), scales.begin() + static_cast<std::ptrdiff_t>(scales.size() / 2), scales.end());
  return scales[scales.size() / 2] * letter_span(font);
}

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

// A letter height in pixels of a screen 800 pixels high.
std::string pixels_at_800(float height) {
  char text[64];
  std::snprintf(text, sizeof text, " (letters %.1f pixels tall at 1280x800)",
                static_cast<double>(height / screen_h * 800.0f));
  return text;
}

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

// Whether `a` is `b` or holds it.
bool holds(const widget& a, const widget& b) {
  for (const widget* w = &b; w; w = w->parent)
    if (w == &a) return true;
  return false;
}

// A text laid wholly on a button, both in a panel of their own inside the
// screen (a save slot's name and date on its slot): the text is the
// button's own, written on it.
bool on_its_card(const widget& text, const box& glyphs, const widget& button, const box& look) {
  const widget* panel = text.parent;
  if (!panel || panel != button.parent || !panel->parent || is_control(text)) return false;
  return glyphs.x0 >= look.x0 && glyphs.x1 <= look.x1 && glyphs.y0 >= look.y0 && glyphs.y1 <= look.y1;
}

// When something is drawn: scroll areas draw their content through views
// of their own after the interface's (and after the message log, which is
// drawn at its end); within one view, in the order the tree is walked.
struct draw_order {
  bool later_view = false;
  int step = 0;
  bool before(const draw_order& o) const { return later_view != o.later_view ? !later_view : step < o.step; }
};

struct drawn_text {
  const widget* owner;
  box glyphs;
  draw_order order;
};

// What a widget draws that is not text: a control's look, the ground of a
// label (a box that draws a text and a ground of its own), a picture.
struct drawn_look {
  const widget* owner;
  box area;
  draw_order order;
  bool control;
  bool label;
  // Every corner of its mesh was given black: a ground the window asks to
  // be black, not a picture that failed to draw.
  bool asked_black = false;
};

bool every_vertex_black(const mesh& m) {
  const std::vector<mesh_vertex>& vertices = m.get_vertices();
  if (vertices.empty()) return false;
  for (const mesh_vertex& v : vertices)
    if ((v.color & 0x00FFFFFFu) != 0) return false;
  return true;
}

class walker {
 public:
  std::vector<std::string> findings;
  std::vector<drawn_text> texts;
  // What a player clicks, as much of it as is drawn.
  std::vector<drawn_text> controls;
  // Everything drawn that is not text: the looks of controls, the grounds
  // of labels, the pictures and slots (which the message log may lie under).
  std::vector<drawn_look> looks;
  int drawing_widgets = 0;
  // The push buttons' labels with the height of their letters.
  struct button_label {
    const widget* owner;
    float letters;
  };
  std::vector<button_label> button_labels;

  // `clip` is what the screen and the scroll areas above `w` let be seen;
  // `cut` is what the scroll areas alone let be drawn, so that a text a
  // scroll area cuts off is not taken for a text drawn off the screen.
  void walk(const widget& w, const box& clip, const box& cut = unbounded, bool later_view = false) {
    if (w.is_hidden()) return;
    const box own{w.absolute_position.x + w.extent_min.x, w.absolute_position.y + w.extent_min.y,
                  w.absolute_position.x + w.size.x, w.absolute_position.y + w.size.y};
    // Wholly outside the scroll area that shows it: not drawn.
    if (clip.empty() || (own.w() > no_size && own.h() > no_size && intersect(own, clip).empty())) return;
    look_at(w, own, clip, cut, {later_view, step_++});
    const auto* c = dynamic_cast<const container*>(&w);
    if (!c) return;
    const auto* scroll = dynamic_cast<const scrollable_container*>(&w);
    for (const auto& child : c->children) {
      box inner = clip;
      box inner_cut = cut;
      bool inner_later = later_view;
      if (scroll && child.get() == scroll->content) {
        inner = intersect(clip, own);
        inner_cut = intersect(cut, own);
        inner_later = true;
      }
      walk(*child, inner, inner_cut, inner_later);
    }
  }

  // A row of push buttons of one height (three or more, their bottoms level)
  // whose labels differ so much that one reads as far smaller than the rest.
  void rows() {
    for (const button_label& b : button_labels) {
      float largest = 0.0f;
      int in_row = 0;
      for (const button_label& o : button_labels) {
        if (std::abs(o.owner->absolute_position.y - b.owner->absolute_position.y) > 0.003f ||
            std::abs(o.owner->size.y - b.owner->size.y) > 0.002f)
          continue;
        ++in_row;
        largest = std::max(largest, o.letters);
      }
      if (in_row >= 3 && b.letters < least_share_of_row * largest)
        findings.push_back(std::string(finding::smaller_than_row) + ": " + describe(*b.owner) + pixels_at_800(b.letters) +
                           " beside" + pixels_at_800(largest));
    }
  }

  // The labels of one row of buttons (side by side at one height, or one
  // above another at one width) read as one set when drawn at one size: a
  // label drawn smaller than another of its row although its button has
  // room for it at that size stands out.
  void uneven_rows() {
    const auto glyphs_of = [&](const widget* owner, box& out) {
      for (const drawn_text& t : texts)
        if (t.owner == owner) {
          out = t.glyphs;
          return true;
        }
      return false;
    };
    for (const button_label& b : button_labels) {
      box own;
      // A label broken into lines is sized by its button's height.
      if (!glyphs_of(b.owner, own) || b.owner->text.view().find('\n') != std::string_view::npos) continue;
      const float width = b.owner->size.x - b.owner->extent_min.x;
      for (const button_label& o : button_labels) {
        const bool side_by_side = std::abs(o.owner->absolute_position.y - b.owner->absolute_position.y) <= 0.003f &&
                                  std::abs(o.owner->size.y - b.owner->size.y) <= 0.002f;
        const bool one_above_another = std::abs(o.owner->absolute_position.x - b.owner->absolute_position.x) <= 0.003f &&
                                       std::abs(o.owner->size.x - b.owner->size.x) <= 0.002f &&
                                       std::abs(o.owner->size.y - b.owner->size.y) <= 0.002f;
        if (o.owner == b.owner || (!side_by_side && !one_above_another)) continue;
        // A tenth smaller is seen beside the other; the label at the other's
        // size keeps a twentieth of its button free.
        if (b.letters >= 0.9f * o.letters) continue;
        if (own.w() * (o.letters / b.letters) > 0.95f * width) continue;
        findings.push_back(std::string(finding::uneven_row) + ": " + describe(*b.owner) + pixels_at_800(b.letters) +
                           " beside " + describe(*o.owner) + pixels_at_800(o.letters));
        break;
      }
    }
  }

  // A button's label stands in the middle of the look drawn for it: one at
  // the look's top or bottom edge reads as belonging to what lies beyond.
  void labels() {
    for (const drawn_text& t : texts) {
      if (t.owner->get_type() != widget_type::text_button && t.owner->get_type() != widget_type::medium_button)
        continue;
      for (const drawn_look& l : looks) {
        if (l.owner != t.owner || !l.control || l.area.h() <= no_size) continue;
        const float off = std::abs(0.5f * (t.glyphs.y0 + t.glyphs.y1) - 0.5f * (l.area.y0 + l.area.y1));
        if (off > 0.2f * l.area.h())
          findings.push_back(std::string(finding::label_off_middle) + ": " + describe(*t.owner));
        break;
      }
    }
  }

  void overlaps() {
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        if (cross(shrink(texts[i].glyphs), shrink(texts[j].glyphs)))
          findings.push_back(std::string(finding::texts_overlap) + ": " + describe(*texts[i].owner) + " and " +
                             describe(*texts[j].owner));
      }
    // A text across a control that is not its own, or across another
    // label's ground: one of them hides the other.
    for (const drawn_text& t : texts)
      for (const drawn_look& l : looks) {
        if (!l.control && !l.label) continue;
        if (holds(*l.owner, *t.owner) || holds(*t.owner, *l.owner)) continue;
        if (!cross(shrink(t.glyphs), l.area)) continue;
        const bool under = t.order.before(l.order);
        if (!under && on_its_card(*t.owner, t.glyphs, *l.owner, l.area)) continue;
        std::string what;
        if (l.label && !is_control(*t.owner))
          what = finding::label_over_label;
        else
          what = std::string(under ? finding::text_under : finding::text_over) + " " + kind_name(*l.owner);
        findings.push_back(what + ": " + describe(*t.owner) + " and " + describe(*l.owner));
      }
  }

 private:
  int step_ = 0;

  static bool draws_mesh(const widget& w, int k) {
    const mesh* m = w.get_mesh(k);
    if (!m || !w.mesh_enabled[static_cast<std::size_t>(k)] || m->get_faces().empty()) return false;
    return !(w.meshes_awaiting_size & (1u << k));  // not drawn until the widget has a size
  }

  // A box that is no control and draws a text and a ground of its own.
  static bool is_label(const widget& w) {
    if (is_control(w)) return false;
    bool text = false, ground = false;
    for (int k = 0; k < widget_mesh_slots; ++k) {
      if (!draws_mesh(w, k)) continue;
      (is_text_mesh(*w.get_mesh(k)) ? text : ground) = true;
    }
    return text && ground;
  }

  void look_at(const widget& w, const box& own, const box& clip, const box& cut, const draw_order& order) {
    if (is_control(w) && !intersect(own, clip).empty()) controls.push_back({&w, intersect(own, clip), order});
    bool draws = false;
    const bool label = is_label(w);
    for (int k = 0; k < widget_mesh_slots; ++k) {
      if (!draws_mesh(w, k)) continue;
      draws = true;
      const mesh* m = w.get_mesh(k);
      if (!is_text_mesh(*m)) {
        box area;
        if (drawn_box(*m, w.absolute_position, area) && !intersect(area, clip).empty())
          looks.push_back({&w, intersect(area, clip), order, is_control(w), label, every_vertex_black(*m)});
        continue;
      }
      box glyphs;
      if (!drawn_box(*m, w.absolute_position, glyphs)) continue;
      const box seen = intersect(glyphs, clip);
      if (seen.empty()) continue;
      texts.push_back({&w, seen, order});
      const font_details* font = w.font ? w.font : g_ui_manager.default_font;
      const float letters = font ? letter_height(*m, placed_at(w.absolute_position), *font) : 0.0f;
      if (letters > 0.0f && letters < least_letter_height)
        findings.push_back(std::string(finding::too_small) + ": " + describe(w) + pixels_at_800(letters));
      if (letters > 0.0f && (w.get_type() == widget_type::text_button || w.get_type() == widget_type::medium_button))
        button_labels.push_back({&w, letters});
      const box drawn = intersect(glyphs, cut);
      if (drawn.x0 < -0.002f || drawn.x1 > screen_w + 0.002f || drawn.y0 < -0.002f || drawn.y1 > screen_h + 0.002f)
        findings.push_back(std::string(finding::off_screen) + ": " + describe(w));
      else if (!drawn.empty() && (drawn.x0 < edge_room_x || drawn.x1 > screen_w - edge_room_x ||
                                  drawn.y0 < edge_room_y || drawn.y1 > screen_h - edge_room_y))
        findings.push_back(std::string(finding::against_edge) + ": " + describe(w));
      else if (own.w() > no_size && own.h() > no_size) {
        const float slack_y = 0.4f * w.text_size.y + 0.004f;
        const float slack_x = 0.01f;
        if (glyphs.x0 < own.x0 - slack_x || glyphs.x1 > own.x1 + slack_x || glyphs.y0 < own.y0 - slack_y ||
            glyphs.y1 > own.y1 + slack_y)
          findings.push_back(std::string(finding::outside_box) + ": " + describe(w));
      }
    }
    if (draws) ++drawing_widgets;
    if (draws && (own.w() <= no_size || own.h() <= no_size))
      findings.push_back(std::string(finding::no_size) + ": " + describe(w));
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
      findings.push_back(std::string(finding::look_shapeless) + ": " + describe(w));
      return;
    }
    const float dw = std::abs(look.w() - own.w()) / own.w();
    const float dh = std::abs(look.h() - own.h()) / own.h();
    if (dw > 0.15f || (tolerance_y < 1.0f && dh > tolerance_y) || look.h() <= no_size)
      findings.push_back(std::string(finding::look_misses) + ": " + describe(w));
  }
};

}  // namespace

namespace {

// What one root shows wrong, and whether anything under it is drawn at all;
// its texts and controls as drawn join `drawn` when asked.
struct drawn_parts {
  std::vector<drawn_text> texts;
  std::vector<drawn_text> controls;
  // What the bottom root's scroll areas show, drawn after the message log.
  std::vector<drawn_look> drawn_after_log;
  // For each part, the first of the grounds below that lies over it: the
  // grounds before it belong to its own root and the roots beneath.
  std::vector<std::size_t> text_roots, control_roots;
  // The ground of each root laid over the screen, bottom to top.
  std::vector<box> grounds;
  // Everything else drawn, and for each the first ground that lies over it.
  std::vector<drawn_look> looks;
  std::vector<std::size_t> look_roots;
};

// Whether the controls' looks drawn for `root` cover its whole box (they lie
// side by side, as a list's entries do); `area` is then that box.
bool covered_by_looks(const widget& root, const std::vector<drawn_look>& looks, box& area) {
  area = {root.absolute_position.x, root.absolute_position.y, root.absolute_position.x + root.size.x,
          root.absolute_position.y + root.size.y};
  if (area.empty()) return false;
  float covered_area = 0.0f;
  for (const drawn_look& l : looks) {
    if (!l.control) continue;
    const box c{std::max(l.area.x0, area.x0), std::max(l.area.y0, area.y0), std::min(l.area.x1, area.x1),
                std::min(l.area.y1, area.y1)};
    if (!c.empty()) covered_area += c.w() * c.h();
  }
  return covered_area >= 0.99f * area.w() * area.h();
}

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
  w.rows();
  w.uneven_rows();
  w.labels();
  if (laid_over && !root.is_hidden()) {
    const mesh* ground = root.get_mesh(slot_background);
    box g;
    if (!ground || ground->get_faces().empty() || !root.mesh_enabled[slot_background]) {
      // A box made of its controls' looks alone (a drop-down list of
      // entries) has the ground they lay.
      if (covered_by_looks(root, w.looks, g)) {
        if (drawn) drawn->grounds.push_back(g);
      } else {
        w.findings.push_back(std::string(finding::no_background) + ": " + describe(root));
      }
    } else if (drawn && drawn_box(*ground, root.absolute_position, g)) {
      drawn->grounds.push_back(g);
    }
  }
  if (drawn) {
    // The root's own ground lies under its widgets, not over them.
    const std::size_t covering = drawn->grounds.size();
    drawn->texts.insert(drawn->texts.end(), w.texts.begin(), w.texts.end());
    drawn->controls.insert(drawn->controls.end(), w.controls.begin(), w.controls.end());
    drawn->text_roots.resize(drawn->texts.size(), covering);
    drawn->control_roots.resize(drawn->controls.size(), covering);
    drawn->looks.insert(drawn->looks.end(), w.looks.begin(), w.looks.end());
    drawn->look_roots.resize(drawn->looks.size(), covering);
    // Boxes laid over the screen hide the log where they stand; what the
    // bottom root's scroll areas show is the screen's own and hides it.
    if (!laid_over)
      for (const drawn_look& l : w.looks)
        if (l.order.later_view) drawn->drawn_after_log.push_back(l);
    for (const drawn_text& t : w.texts)
      if (!laid_over && t.order.later_view) drawn->drawn_after_log.push_back({t.owner, t.glyphs, t.order, false, false});
  }
  draws = w.drawing_widgets > 0;
  return w.findings;
}

// The message log's lines against the screen's widgets.
void look_at_log(const drawn_parts& drawn, std::vector<std::string>& all) {
  const font_details* font = g_ui_manager.messages.font ? g_ui_manager.messages.font : g_ui_manager.default_font;
  for (const ui_manager::drawn_log_line& line : g_ui_manager.message_log_lines()) {
    const box glyphs{line.x0, line.y0, line.x1, line.y1};
    if (glyphs.empty()) continue;
    // A line shrunk to fit the log's room is read at the size it is drawn.
    const mesh& text = g_ui_manager.messages.log_text_meshes[static_cast<std::size_t>(line.slot)];
    const float letters = font ? letter_height(text, line.placement, *font) : 0.0f;
    if (letters > 0.0f && letters < least_letter_height)
      all.push_back(std::string(finding::too_small) + ": message log line" + describe(glyphs) + pixels_at_800(letters));
    // What a box laid over the screen hides of the roots below it is not
    // drawn where the log's line runs; and a log drawn beneath the boxes
    // (all but the debrief's) is itself hidden under every box's ground,
    // the box's own controls standing over that ground.
    const bool log_under_boxes = !g_ui_manager.message_log_on_top;
    const auto over = [&](const drawn_text& d, std::size_t root, const box& part) {
      const box both = intersect(shrink(glyphs), part);
      if (both.w() > crossing && both.h() > crossing && !covered(drawn, root, both) &&
          !(log_under_boxes && covered(drawn, 0, both)))
        all.push_back(std::string(finding::log_over) + describe(glyphs) + " " + describe(*d.owner));
    };
    for (std::size_t i = 0; i < drawn.texts.size(); ++i)
      over(drawn.texts[i], drawn.text_roots[i], shrink(drawn.texts[i].glyphs));
    for (std::size_t i = 0; i < drawn.controls.size(); ++i)
      over(drawn.controls[i], drawn.control_roots[i], drawn.controls[i].glyphs);
    // The log drawn in the interface's view lies under what the screen's
    // scroll areas draw after it: a slot, a picture, a list's row.
    if (log_under_boxes)
      for (const drawn_look& l : drawn.drawn_after_log) {
        const box both = intersect(shrink(glyphs), l.area);
        if (both.w() > crossing && both.h() > crossing && !covered(drawn, 0, both))
          all.push_back(std::string(finding::log_under) + " " + kind_name(*l.owner) + describe(glyphs) + ": " +
                        describe(*l.owner));
      }
  }
}

// The message log's lines whose letters something covers in part: the band
// another line stands on (drawn in the same view, in whatever order the
// view sorts them), or the ground of a box laid over the screen that the log
// is drawn beneath. A line wholly under a box is hidden, not cut.
void look_at_covered_log_lines(const drawn_parts& drawn, std::vector<std::string>& all) {
  // A pixel of a screen 800 rows high: less than that is antialiasing.
  constexpr float pixel = screen_h / 800.0f;
  const auto cuts = [&](const box& letters, const box& over) {
    const box both = intersect(letters, over);
    return both.w() > crossing && both.h() > pixel;
  };
  const std::vector<ui_manager::drawn_log_line> lines = g_ui_manager.message_log_lines();
  const vec3 room = message_log_band_room;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const box letters{lines[i].x0, lines[i].y0, lines[i].x1, lines[i].y1};
    if (letters.empty()) continue;
    const std::string text(
        g_ui_manager.messages.log_line_text[static_cast<std::size_t>(lines[i].slot)].view().substr(0, 32));
    const std::string what = "message log line \"" + text + "\"" + describe(letters);
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (j == i || lines[j].x1 <= lines[j].x0) continue;
      const box band{lines[j].x0 - room.x, lines[j].y0 - room.y, lines[j].x1 + room.x, lines[j].y1 + room.y};
      if (cuts(letters, band)) {
        all.push_back(std::string(finding::glyphs_covered) + ": " + what + " under the band of the line" +
                      describe(band));
        break;
      }
    }
    if (g_ui_manager.message_log_on_top) continue;
    for (const box& ground : drawn.grounds)
      if (cuts(letters, ground) && !covered(drawn, 0, letters)) {
        all.push_back(std::string(finding::glyphs_covered) + ": " + what + " under a box laid over the screen" +
                      describe(ground));
        break;
      }
  }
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
  look_at_log(drawn, all);
  look_at_covered_log_lines(drawn, all);
  // A window that shows the player nothing at all has nothing wrong in it to
  // find, and is wrong as a whole.
  if (!draws) all.push_back(finding::draws_nothing);
  return all;
}

// --- the eyes on the drawn pixels -----------------------------------------------------------------

std::vector<drawn_item> drawn_items() {
  drawn_parts drawn;
  for (std::size_t i = 0; i < g_ui_manager.roots.size(); ++i) {
    bool draws = false;
    (void)look_at_root(*g_ui_manager.roots[i], i > 0, draws, &drawn);
  }
  std::vector<drawn_item> items;
  const auto add = [&](drawn_item::kind_t kind, std::string what, const box& b, std::uint32_t colour = 0) {
    if (!b.empty()) items.push_back({kind, std::move(what), b.x0, b.y0, b.x1, b.y1, colour});
  };

  // Partly under a box laid over it, a text's box holds the box's pixels
  // too: only what is seen whole is read. A control shown disabled is
  // dimmed on purpose and not read either.
  const auto under_a_box = [&](std::size_t root, const box& part) {
    for (std::size_t j = root; j < drawn.grounds.size(); ++j)
      if (cross(part, drawn.grounds[j])) return true;
    return false;
  };
  for (std::size_t i = 0; i < drawn.texts.size(); ++i) {
    const drawn_text& t = drawn.texts[i];
    if (under_a_box(drawn.text_roots[i], t.glyphs) || (t.owner->state & widget_disabled)) continue;
    add(is_control(*t.owner) ? drawn_item::control_label : drawn_item::text, describe(*t.owner), t.glyphs);
  }
  for (std::size_t i = 0; i < drawn.looks.size(); ++i) {
    const drawn_look& l = drawn.looks[i];
    if (covered(drawn, drawn.look_roots[i], l.area) || l.area.empty()) continue;
    add(drawn_item::look, describe(*l.owner), l.area);
    items.back().asked_black = l.asked_black;
  }
  const bool log_under_boxes = !g_ui_manager.message_log_on_top;
  for (const ui_manager::drawn_log_line& line : g_ui_manager.message_log_lines()) {
    const box glyphs{line.x0, line.y0, line.x1, line.y1};
    if (glyphs.empty() || (log_under_boxes && covered(drawn, 0, glyphs))) continue;
    // A line fading out is meant to go: it is read while it stands at more
    // than half its strength (its first five seconds).
    if (g_ui_manager.messages.log_line_age[static_cast<std::size_t>(line.slot)] > 0.5f * message_log_seconds) continue;
    const std::string text(g_ui_manager.messages.log_line_text[static_cast<std::size_t>(line.slot)].view().substr(0, 32));
    add(drawn_item::log_line, "message log line \"" + text + "\"" + describe(glyphs), glyphs,
        g_ui_manager.messages.log_line_color[static_cast<std::size_t>(line.slot)]);
    items.back().log_slot = line.slot;
  }
  return items;
}

namespace {

// Whether the log line of `item` stood in its slot with its text at `then`.
bool stood_at(const drawn_item& item, const log_lines_then& then) {
  const message_log& log = g_ui_manager.messages;
  const auto s = static_cast<std::size_t>(item.log_slot);
  return item.kind == drawn_item::log_line && s < then.text.size() && then.text[s] == log.log_line_text[s].view() &&
         then.age[s] < message_unused_age;
}

}  // namespace

std::vector<drawn_item> said_between(const std::vector<drawn_item>& items, const log_lines_then& then,
                                     const log_lines_then& until) {
  std::vector<drawn_item> kept;
  for (const drawn_item& item : items)
    if (item.kind != drawn_item::log_line || (!stood_at(item, then) && stood_at(item, until))) kept.push_back(item);
  return kept;
}

log_lines_then log_lines_now() {
  log_lines_then now;
  const message_log& log = g_ui_manager.messages;
  for (std::size_t s = 0; s < log.log_line_text.size(); ++s) {
    now.text.emplace_back(log.log_line_text[s].view());
    now.age.push_back(log.log_line_age[s]);
  }
  return now;
}

std::vector<drawn_item> said_since(const std::vector<drawn_item>& items, const log_lines_then& then) {
  // A screen may show again the lines it found (the debrief shows what the
  // mission's last seconds said, their ages begun anew): a line is told by
  // its slot and its text, not its age.
  std::vector<drawn_item> kept;
  for (const drawn_item& item : items)
    if (!stood_at(item, then)) kept.push_back(item);
  return kept;
}

namespace {

float relative_luminance(std::uint32_t c) {
  const auto linear = [](std::uint32_t v) {
    const double s = static_cast<double>(v & 0xFFu) / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return static_cast<float>(0.2126 * linear(c >> 16) + 0.7152 * linear(c >> 8) + 0.0722 * linear(c));
}

std::uint32_t mean_colour(const std::vector<std::uint32_t>& colours) {
  if (colours.empty()) return 0;
  std::uint64_t sum[3] = {0, 0, 0};
  for (std::uint32_t c : colours)
    for (int k = 0; k < 3; ++k) sum[k] += (c >> (8 * k)) & 0xFFu;
  std::uint32_t out = 0xFF000000u;
  for (int k = 0; k < 3; ++k) out |= static_cast<std::uint32_t>(sum[k] / colours.size()) << (8 * k);
  return out;
}

// The pixels of the back buffer an item covers: its rectangle, kept inside.
view_rectangle pixels_of(const drawn_item& item, std::uint32_t width, std::uint32_t height) {
  return interface_area_pixels(item.x0, item.y0, item.x1 - item.x0, item.y1 - item.y0, width, height);
}

// What the letters of a text are drawn in, and the ground round them. The
// ground is the text-free frame's middle colour by luminance over the
// glyphs' box; the letters are the pixels that the text changed most (at
// least a twentieth of the box's range of a channel), the twentieth of
// them farthest in luminance from the ground: the strokes' cores, not their
// antialiased edges, and not a shadow drawn on the ground's own side.
struct text_colours {
  std::uint32_t letters = 0, ground = 0;
  bool seen = false;
};

text_colours colours_of(const drawn_item& item, const std::vector<std::uint32_t>& shown,
                        const std::vector<std::uint32_t>& bare, std::uint32_t width, std::uint32_t height) {
  text_colours out;
  const view_rectangle r = pixels_of(item, width, height);
  std::vector<std::pair<float, std::uint32_t>> ground;
  std::vector<std::uint32_t> changed;
  for (std::uint32_t y = r.y; y < std::min(r.y + r.height, height); ++y)
    for (std::uint32_t x = r.x; x < std::min(r.x + r.width, width); ++x) {
      const std::size_t i = std::size_t{y} * width + x;
      ground.emplace_back(relative_luminance(bare[i]), bare[i]);
      if (channel_distance(shown[i], bare[i]) >= 13) changed.push_back(shown[i]);
    }
  if (ground.empty()) return out;
  std::nth_element(ground.begin(), ground.begin() + static_cast<std::ptrdiff_t>(ground.size() / 2), ground.end());
  out.ground = ground[ground.size() / 2].second;
  out.seen = !changed.empty();
  if (!out.seen) {
    out.letters = out.ground;
    return out;
  }
  const float g = relative_luminance(out.ground);
  // The letters stand on the side of the ground their own colour stands
  // on (a white line's dark shadow is not its letters); a text of unknown
  // colour, on the side most of the changed pixels stand on.
  std::size_t lighter = 0;
  for (std::uint32_t c : changed) lighter += relative_luminance(c) > g ? 1 : 0;
  const bool light_letters =
      item.colour != 0 ? relative_luminance(item.colour) > g : lighter * 2 >= changed.size();
  std::vector<std::pair<float, std::uint32_t>> side;
  for (std::uint32_t c : changed) {
    const float l = relative_luminance(c);
    if ((l > g) == light_letters) side.emplace_back(std::abs(l - g), c);
  }
  if (side.empty()) side.emplace_back(0.0f, changed.front());
  std::sort(side.begin(), side.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::uint32_t> cores;
  const std::size_t most = std::max<std::size_t>(1, side.size() / 20);
  for (std::size_t i = 0; i < most; ++i) cores.push_back(side[i].second);
  out.letters = mean_colour(cores);
  return out;
}

std::string hex_colour(std::uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", c & 0xFFFFFFu);
  return text;
}

}  // namespace

float contrast_ratio(std::uint32_t a, std::uint32_t b) {
  const float la = relative_luminance(a), lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

std::vector<std::string> check_drawn_pixels(const std::vector<drawn_item>& items,
                                            const std::vector<std::uint32_t>& shown,
                                            const std::vector<std::uint32_t>& bare, std::uint32_t width,
                                            std::uint32_t height, bool has_text) {
  std::vector<std::string> found;
  const std::size_t pixels = std::size_t{width} * height;
  if (shown.size() < pixels || bare.size() < pixels) return {"the frame was not read back"};
  bool reads = false;
  for (const drawn_item& item : items) {
    if (item.kind == drawn_item::look) continue;
    const text_colours c = colours_of(item, shown, bare, width, height);
    if (item.kind != drawn_item::control_label && c.seen) reads = true;
    const float ratio = contrast_ratio(c.letters, c.ground);
    if (ratio < least_text_contrast) {
      char at[48];
      std::snprintf(at, sizeof at, " (%.2f:1, ", static_cast<double>(ratio));
      found.push_back(std::string(finding::low_contrast) + ": " + item.what + at +
                      (c.seen ? "letters " + hex_colour(c.letters) : std::string("no letters seen")) + " on " +
                      hex_colour(c.ground) + ")");
    }
  }
  if (has_text && !reads) found.push_back(finding::only_buttons);
  // A look over at least a hundredth of the screen whose pixels are black
  // for the most part: a picture's empty ground, a panel that hides what it
  // holds.
  const float least_area = 0.01f * 0.75f;
  for (const drawn_item& item : items) {
    if (item.kind != drawn_item::look || item.asked_black || (item.x1 - item.x0) * (item.y1 - item.y0) < least_area)
      continue;
    const view_rectangle r = pixels_of(item, width, height);
    std::size_t black = 0, all = 0;
    for (std::uint32_t y = r.y; y < std::min(r.y + r.height, height); ++y)
      for (std::uint32_t x = r.x; x < std::min(r.x + r.width, width); ++x) {
        const std::uint32_t c = bare[std::size_t{y} * width + x];
        ++all;
        black += std::max({c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu}) <= 8u ? 1 : 0;
      }
    if (all > 0 && static_cast<float>(black) >= black_share * static_cast<float>(all)) {
      char share[48];
      std::snprintf(share, sizeof share, " (%.0f%% of it black)", 100.0 * static_cast<double>(black) / static_cast<double>(all));
      found.push_back(std::string(finding::black_box) + ": " + item.what + share);
    }
  }
  return found;
}

struct texts_hidden::kept {
  widget* owner = nullptr;
  int slot = 0;
  mesh* log_mesh = nullptr;
  material* log_material = nullptr;
};

namespace {

template <typename Keep>
void hide_texts_of(widget& w, Keep&& keep) {
  for (int k = 0; k < widget_mesh_slots; ++k) {
    const mesh* m = w.get_mesh(k);
    auto& enabled = w.mesh_enabled[static_cast<std::size_t>(k)];
    if (!m || !enabled || !is_text_mesh(*m)) continue;
    enabled = 0;
    keep(&w, k);
  }
  if (auto* c = dynamic_cast<container*>(&w))
    for (auto& child : c->children) hide_texts_of(*child, keep);
}

}  // namespace

texts_hidden::texts_hidden() : kept_(new std::vector<kept>) {
  for (auto& root : g_ui_manager.roots)
    hide_texts_of(*root, [&](widget* w, int slot) { kept_->push_back({w, slot, nullptr, nullptr}); });
  message_log& log = g_ui_manager.messages;
  for (std::size_t s = 0; s < log.log_text_meshes.size(); ++s)
    for (mesh* m : {&log.log_text_meshes[s], &log.log_background_meshes[s]}) {
      if (!m->mat) continue;
      kept_->push_back({nullptr, 0, m, m->mat});
      m->set_material(nullptr);
    }
}

texts_hidden::~texts_hidden() {
  for (const kept& k : *kept_) {
    if (k.owner) k.owner->mesh_enabled[static_cast<std::size_t>(k.slot)] = 1;
    if (k.log_mesh) k.log_mesh->set_material(k.log_material);
  }
  delete kept_;
}

bool is_known(const std::vector<known_fault>& known, const std::string& screen, const std::string& found) {
  for (const known_fault& k : known)
    if (screen == k.screen && found.rfind(k.finding, 0) == 0) return true;
  return false;
}

std::vector<std::string> known_faults_gone(const std::vector<known_fault>& known,
                                           const std::vector<std::string>& seen) {
  std::vector<std::string> gone;
  for (const known_fault& k : known) {
    const std::string key = std::string(k.screen) + ": " + k.finding;
    const bool shows = std::any_of(seen.begin(), seen.end(), [&](const std::string& f) { return f.rfind(key, 0) == 0; });
    if (!shows)
      gone.push_back("\"" + std::string(k.finding) + "\" on " + k.screen +
                     " is no longer found: take it off the known faults");
  }
  return gone;
}

}  // namespace hm::test
