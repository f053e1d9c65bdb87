/*
 * Turns a character picture of the world map into map data in two steps: parse_map_picture reads
 * the source text line by line into a map_picture, checking each line as it goes, and
 * map_text_of_picture writes that picture out as vertex and face text. The picture's terrain and
 * height lines must come before its map line, because every square of the picture is checked
 * against the terrain symbols already read. The writer expects a picture that passed the parser,
 * where every non-blank square has a terrain kind.
 */
#include "campaign/map/map_picture.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/text/whole_number.h"

namespace hm {

bool parse_map_picture(std::string_view text, map_picture& out, map_file_error& error) {
  // The output is reset first, so a failed parse never leaves rows or symbols from an earlier
  // picture.
  out = map_picture{};
  int line_number = 0;
  bool in_map = false;
  bool ended = false;
  auto fail = [&](const std::string& what) {
    error.line = line_number;
    error.message = what;
    return false;
  };
  std::size_t pos = 0;
  // The text after the last line break is a line only when it holds something.
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    ++line_number;
    // Lines ending in "\r\n" read the same as lines ending in "\n".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (in_map) {
      if (line == "end") {
        in_map = false;
        ended = true;
        continue;
      }
      // Every row is measured against the first, so a picture with a first row of 3 squares and a
      // second row "ab" fails with "a row of 2 squares in a picture 3 wide".
      if (!out.rows.empty() && line.size() != out.rows[0].size())
        return fail("a row of " + std::to_string(line.size()) + " squares in a picture " +
                    std::to_string(out.rows[0].size()) + " wide");
      if (line.empty()) return fail("an empty row in the picture");
      for (const char c : line)
        if (c != ' ' && out.kinds.find(c) == out.kinds.end())
          return fail(std::string("square '") + c + "' has no terrain line");
      out.rows.push_back(line);
      continue;
    }
    std::istringstream in(line);
    std::string word;
    // Blank lines and lines whose first word starts with '#' are skipped, both before the picture
    // and after its end line.
    if (!(in >> word) || word[0] == '#') continue;
    if (ended) return fail("text after the picture's end");
    // Each number is a whole word: "-3O" is no height, rather than -3 and a
    // stray "O".
    std::string why;
    if (word == "cell") {
      if (!next_whole_number(in, out.cell, "a square's size", why)) return fail("cell: " + why);
      if (out.cell <= 0.0f) return fail("cell needs a positive size");
    } else if (word == "origin") {
      if (!next_whole_number(in, out.origin[0], "the origin's x", why) ||
          !next_whole_number(in, out.origin[1], "the origin's y", why))
        return fail("origin: " + why);
    } else if (word == "terrain" || word == "height") {
      std::string symbol;
      // A symbol declared twice keeps its last kind or height.
      if (!(in >> symbol) || symbol.size() != 1) return fail(word + " needs one character");
      if (word == "terrain") {
        int kind = 0;
        if (!next_whole_number(in, kind, "a terrain kind", why)) return fail("terrain: " + why);
        out.kinds[symbol[0]] = kind;
      } else {
        float h = 0.0f;
        if (!next_whole_number(in, h, "a height", why)) return fail("height: " + why);
        out.heights[symbol[0]] = h;
      }
    } else if (word == "map") {
      in_map = true;
    } else {
      return fail("unknown line \"" + word + "\"");
    }
    std::string extra;
    // A line may end in a comment, but any other word after its values is a fault.
    if (in >> extra && extra[0] != '#') return fail("more than the line takes: \"" + extra + "\"");
  }
  // What is missing at the end is missing on the line after the last.
  ++line_number;
  if (in_map) return fail("the picture has no end line");
  if (out.rows.empty()) return fail("no picture");
  return true;
}

std::string map_text_of_picture(const map_picture& p) {
  const int w = p.width();
  const int h = p.height();
  std::string out;
  char buffer[96];
  // All (w + 1) x (h + 1) corners are written, even those that touch only blanks; such a corner
  // gets height 0.
  out += std::to_string((w + 1) * (h + 1)) + "\n";
  // Vertex (i, j): column i from the left, j from the bottom.
  for (int j = 0; j <= h; ++j) {
    for (int i = 0; i <= w; ++i) {
      float sum = 0.0f;
      int n = 0;
      // The four squares around vertex (i, j) are columns i - 1 and i and rows j - 1 and j counted
      // from the bottom, turned into picture rows counted from the top. For w = 2, h = 1 and
      // vertex (1, 0), row j - 1 gives r = 1, past the picture, so only the two squares of row 0
      // are averaged.
      for (int di = -1; di <= 0; ++di) {
        for (int dj = -1; dj <= 0; ++dj) {
          const int c = i + di;
          const int r = h - 1 - (j + dj);
          if (c < 0 || c >= w || r < 0 || r >= h) continue;
          const char ch = p.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
          // A blank square adds neither a height nor a count; a symbol with no height line counts
          // as height 0.
          if (ch == ' ') continue;
          const auto it = p.heights.find(ch);
          sum += it == p.heights.end() ? 0.0f : it->second;
          ++n;
        }
      }
      const float z = n > 0 ? sum / static_cast<float>(n) : 0.0f;
      std::snprintf(buffer, sizeof buffer, "%.4f %.4f %.4f\n", static_cast<double>(p.origin[0] + static_cast<float>(i) * p.cell),
                    static_cast<double>(p.origin[1] + static_cast<float>(j) * p.cell), static_cast<double>(z));
      out += buffer;
    }
  }
  int faces = 0;
  for (const std::string& row : p.rows)
    for (const char c : row) faces += c != ' ';
  out += std::to_string(faces) + "\n";
  for (int r = 0; r < h; ++r) {
    const int j = h - 1 - r;
    for (int i = 0; i < w; ++i) {
      const char ch = p.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)];
      if (ch == ' ') continue;
      // Vertex indices follow the vertex loop above (j outer, i inner), so a square's corners are
      // (i, j), (i + 1, j), (i + 1, j + 1) and (i, j + 1): counter-clockwise seen from above.
      const int v0 = j * (w + 1) + i;
      // kinds.at throws for a symbol without a terrain line, which the parser never lets into the
      // rows.
      std::snprintf(buffer, sizeof buffer, "%d 0 4 %d %d %d %d\n", p.kinds.at(ch), v0, v0 + 1, v0 + w + 2, v0 + w + 1);
      out += buffer;
    }
  }
  return out;
}

}  // namespace hm
