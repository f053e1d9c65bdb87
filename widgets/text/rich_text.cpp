/*
 * Finds link tags in a text and lays the text out line by line into a glyph mesh, keeping one
 * rectangle for each line a link runs over. layout_rich_text decodes the text to code points,
 * takes the glyph scale and each line's end from the font helpers, and walks the codes with tag
 * and link state that carries from one line to the next. The widget rebuilds its mesh through it
 * and keeps the rectangles in links. handle_event matches the pointer against those rectangles and
 * rebuilds the mesh when the hovered link number changes, and get_clicked_link reads the rectangle
 * kept from the last release.
 */
#include "widgets/text/rich_text.h"

#include <algorithm>
#include <cmath>

#include "engine/resource/mesh.h"
#include "engine/text/font_details.h"
#include "render/view/text_mesh.h"
#include "widgets/widget/ui_manager.h"

namespace hm {
namespace {

// A link id is a plain decimal number; nine digits keep it inside an int32.
constexpr std::size_t max_id_digits = 9;

// s is shortened only on a match; on a mismatch it is left as it was.
bool take_prefix(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

}  // namespace

// kind is written before the digits are checked, so on a false return kind may already hold a link
// kind while id keeps its old value. Example: "fac=12" gives faction and 12; "fac=" and "fac=1x"
// return false.
bool parse_link_tag(std::string_view tag, std::int32_t& kind, std::int32_t& id) {
  if (take_prefix(tag, "trp="))
    kind = link_kind::troop;
  else if (take_prefix(tag, "fac="))
    kind = link_kind::faction;
  else if (take_prefix(tag, "p="))
    kind = link_kind::party;
  else if (take_prefix(tag, "qst="))
    kind = link_kind::quest;
  else
    return false;
  // With at most nine digits the largest value is 999999999, so the loop below cannot overflow an
  // int32.
  if (tag.empty() || tag.size() > max_id_digits) return false;
  std::int32_t value = 0;
  for (char c : tag) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  id = value;
  return true;
}

rich_text_layout layout_rich_text(const font_details& font, std::string_view text, const rich_text_style& style,
                                  mesh* out) {
  rich_text_layout result;
  const std::vector<std::int32_t> codes = decode_utf8(text);
  const int n = static_cast<int>(codes.size());
  const float available = style.box_right - style.box_left;
  float sx = 0.0f;
  float sy = 0.0f;
  text_glyph_scale(font, codes, style.glyph_size.x, style.glyph_size.y, available, style.flags, sx, sy);

  // The pen moves down this far for each line, and a link rectangle spans from 0.3 of it below the
  // baseline to 0.7 of it above.
  const float line_step = font.font_scale * style.glyph_size.y * font.line_spacing * 0.9f;
  ui_vec2 pen = style.pen;
  if (style.flags & text_flag_start_at_rect) pen.x = style.box_left;
  const float start_y = pen.y;
  // Starting at box_left keeps the width of the extent from going below its small margin.
  float largest_x = style.box_left;

  // The link state runs across lines: a link opened on one line goes on
  // drawing on the next.
  std::int32_t link_kind_now = link_kind::none;
  std::int32_t link_id_now = 0;
  // Starts at -1 so that the first opening tag gives link number 0, which is what hovered_link is
  // compared with.
  std::int32_t link_number = -1;
  bool in_tag = false;
  std::string tag;

  int line_start = 0;
  while (line_start < n) {
    // end is the index just past this line; the width of codes [line_start, end), scaled by sx, is
    // used only for alignment.
    const int end = text_line_end(font, codes, line_start, available, sx);
    const float line_width = measure_text_width(font, codes.data(), n, line_start, end) * sx;
    // With no alignment flag the pen keeps its x: the style's pen on the first line and box_left
    // on the lines after it.
    if (style.flags & text_flag_align_left)
      pen.x = style.box_left;
    else if (style.flags & text_flag_center)
      pen.x = (style.box_left + style.box_right) * 0.5f - line_width * 0.5f;
    else if (style.flags & text_flag_align_right)
      pen.x = style.box_right - line_width;

    // The rectangle of the running link on this line, once it drew a glyph.
    int line_rect = -1;
    const float start = sx > 0.0f ? pen.x / sx : 0.0f;
    for (int i = line_start; i < end; ++i) {
      const std::int32_t c = codes[static_cast<std::size_t>(i)];
      // Tag text is collected up to '>' and never drawn; in_tag and tag carry over the line break,
      // so one tag can span two lines.
      if (in_tag) {
        if (c == '>') {
          in_tag = false;
          std::int32_t kind = 0;
          std::int32_t id = 0;
          // Every tag resets the line rectangle, so a link opened later on the same line gets a
          // rectangle of its own.
          line_rect = -1;
          if (parse_link_tag(tag, kind, id)) {
            link_kind_now = kind;
            link_id_now = id;
            ++link_number;
          } else {
            // Any other tag closes the link; link_number is kept, so the next link still gets a
            // new number.
            link_kind_now = link_kind::none;
          }
        } else if (c > 0 && c < 0x80) {
          tag.push_back(static_cast<char>(c));
        } else {
          // A non-ASCII character becomes '?', which fails the digit check, so such a tag closes
          // the link.
          tag.push_back('?');
        }
        continue;
      }
      if (c == '<') {
        in_tag = true;
        tag.clear();
        continue;
      }
      // Line breaks are chosen by text_line_end, so the newline itself only has to be skipped.
      if (c == '\n') continue;
      if (c == '\t') {
        pen.x = next_tab_stop(pen.x, sx, start);
        continue;
      }
      const float glyph_left = pen.x;
      const font_glyph& g = font.get_glyph(c);
      pen.x += sx * g.pre_shift;
      std::uint32_t colour = style.text_colour;
      if (link_kind_now != link_kind::none)
        colour = link_number == style.hovered_link ? style.hover_colour : style.link_colour;
      // With out null no glyphs are added, but the rectangles and the extent are still computed.
      if (out) text_mesh::add_glyph(font, c, vec3(pen.x, pen.y, 0.0f), sx, sy, *out, colour);
      pen.x += sx * g.post_shift;
      // Blanks inside a link are drawn but do not stretch its rectangle, so a
      // link ending a line does not reach over the blank after it.
      if (link_kind_now == link_kind::none || c == ' ') continue;
      // A link's first non-blank glyph on a line opens its rectangle at glyph_left, before the
      // pre-shift; each later glyph moves only the right edge.
      if (line_rect < 0) {
        link_rect r;
        r.lower = {glyph_left, pen.y - line_step * 0.3f};
        r.upper = {pen.x, pen.y + line_step * 0.7f};
        r.kind = link_kind_now;
        r.id = link_id_now;
        r.number = link_number;
        result.links.push_back(r);
        line_rect = static_cast<int>(result.links.size()) - 1;
      } else {
        result.links[static_cast<std::size_t>(line_rect)].upper.x = pen.x;
      }
    }
    largest_x = std::max(largest_x, pen.x);
    pen.y -= line_step;
    pen.x = style.box_left;
    line_start = end;
  }
  if (out) out->compute_normals();
  // Height runs from the first line's pen y to the pen after the last line. Example: three lines
  // with a step of 0.02 give 0.06 + 0.001 = 0.061.
  result.extent = {largest_x - style.box_left + 0.0001f, start_y - pen.y + 0.001f};
  return result;
}

// --- the widget ------------------------------------------------------------------------------

void rich_text_widget::rebuild_text_mesh(ui_vec2& out_extent) {
  // The mesh, the links and the extent are reset first, so a missing font leaves an empty text
  // with a zero extent.
  mesh& m = text_mesh();
  m.clear_geometry();
  out_extent = {};
  links.clear();
  const font_details* f = font ? font : g_ui_manager.default_font;
  if (!f) return;
  rich_text_style style;
  style.pen = text_position;
  style.glyph_size = text_size;
  style.box_left = extent_min.x;
  style.box_right = size.x;
  style.flags = text_flags;
  // The hovered link number is passed into the layout, so a rebuild is what recolours it.
  style.hovered_link = hovered_link;
  style.text_colour = colour;
  rich_text_layout layout = layout_rich_text(*f, text.view(), style, &m);
  links = std::move(layout.links);
  out_extent = layout.extent;
}

std::uint32_t rich_text_widget::text_mesh_colour() const {
  // Plain white leaves the glyphs' own colours; a disabled text is faded through a partly
  // transparent white.
  return (state & widget_disabled) ? 0x77FFFFFFu : 0xFFFFFFFFu;
}

int rich_text_widget::link_at(const ui_vec2& p) const {
  // The point is moved into the text's own coordinates; the tests are strict, so a point on an
  // edge misses, and the first match wins.
  const float x = p.x - absolute_position.x;
  const float y = p.y - absolute_position.y;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const link_rect& r = links[i];
    if (x > r.lower.x && x < r.upper.x && y > r.lower.y && y < r.upper.y) return static_cast<int>(i);
  }
  return -1;
}

bool rich_text_widget::handle_event(std::uint32_t bits) {
  const int under = link_at(g_ui_manager.mouse_position);
  if (bits & (ui_event::hover | ui_event::enter | ui_event::leave)) {
    std::int32_t hovered = -1;
    // The hovered value is a link number rather than a rectangle index, and a leave always clears
    // it to -1.
    if (!(bits & ui_event::leave) && under >= 0) hovered = links[static_cast<std::size_t>(under)].number;
    if (hovered != hovered_link) {
      hovered_link = hovered;
      // The mesh is rebuilt only when the hovered number changes, not on every hover event.
      rebuild_text_mesh();
    }
  } else if ((bits & ui_event::release) && under >= 0) {
    // A rectangle index is stored, and clicked is raised before the event's own bits.
    clicked_rect = under;
    raise_event(ui_event::clicked);
  }
  raise_event(bits);
  apply_value_steps();
  // Always returning false means a container's press and release routing keeps passing the event
  // to the children below.
  return false;
}

bool rich_text_widget::get_clicked_link(std::int32_t& kind, std::int32_t& id, std::int32_t& index) const {
  // The range check covers links rebuilt since the click with fewer rectangles.
  if (clicked_rect < 0 || clicked_rect >= static_cast<int>(links.size())) return false;
  const link_rect& r = links[static_cast<std::size_t>(clicked_rect)];
  kind = r.kind;
  id = r.id;
  index = clicked_rect;
  return true;
}

}  // namespace hm
