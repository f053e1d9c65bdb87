#pragma once
// A scene's ".sco" file made from a readable list of what stands in it, for
// modules whose scenes are generated from a terrain code. The list has one
// entry a line ('#' starts a comment):
//   terrain <code>              the terrain the objects stand on
//   floor <size x> <size y> <height>
//                               the flat floor of an interior (a scene
//                               without terrain), <size x> by <size y>
//                               metres at <height>, from (12, 12) on: the
//                               margin a navigation grid keeps on any ground
//   navigation_grid <step>      a grid navigation graph over that terrain,
//                               one face every <step> terrain samples
//   navigation_grid at_play     no graph in the file: the game lays its grid
//                               over the ground it generates (a random
//                               scene's land changes with every battle, so
//                               a graph made here would not fit it); no
//                               objects can then be placed
//   prop <spr_id> <x> <y> <heading> [<lift>]
//   entry <number> <x> <y> <heading>
//   plant <flora kind> <x> <y> <heading> [<variation> [<scale>]]
//                               a plant of Data/flora_kinds.txt (its variant
//                               is the variation modulo its variant count)
//   passage <menu item> <x> <y> <heading>
//                               a way out: the action key there runs that
//                               item (counted from 0 in the file's order)
//                               of the menu the mission came from; it has
//                               the "bo_mesh_passage" body and no mesh
//   paint <ground kind> <weight> <x0> <y0> <x1> <y1>
//                               ground paint over the terrain: every vertex
//                               of its grid from (x0, y0) to (x1, y1) takes
//                               <weight> (0 to 1) of that kind of
//                               Data/ground_specs.txt (kept as the number;
//                               the ground shows it as alpha weight x 255)
// Positions are in scene metres; every object is set onto the generated
// ground (a prop <lift> above it); the heading is in degrees, 0 facing north
// (+y), 90 facing east.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/stream.h"
#include "engine/core/text/whole_number.h"
#include "render/scene/ground_paint.h"
#include "render/scene/scene_objects.h"
#include "render/scene/ai_mesh.h"
#include "render/scene/height_field.h"
#include "render/terrain/terrain_generator.h"
#include "terrain_kinds_file.h"

namespace hm::tools {

namespace scene_list_detail {

inline constexpr float degrees_to_radians = 3.14159265f / 180.0f;

struct list_fault {
  int line = 0;
  std::string text;
};

// The terrain's height at (x, y), blended from the four samples around it;
// false off the sampled ground.
inline bool field_height(const height_field& field, float x, float y, float& out) {
  if (field.cell_size <= 0.0f) return false;
  const float fx = x / field.cell_size;
  const float fy = y / field.cell_size;
  const int ix = static_cast<int>(std::floor(fx));
  const int iy = static_cast<int>(std::floor(fy));
  if (ix < 0 || iy < 0 || ix + 1 >= field.sample_count_x || iy + 1 >= field.sample_count_y) return false;
  const float tx = fx - static_cast<float>(ix);
  const float ty = fy - static_cast<float>(iy);
  const float low = field.sample(ix, iy).height * (1.0f - tx) + field.sample(ix + 1, iy).height * tx;
  const float high = field.sample(ix, iy + 1).height * (1.0f - tx) + field.sample(ix + 1, iy + 1).height * tx;
  out = low * (1.0f - ty) + high * ty;
  return true;
}

// An upright frame at (x, y) on the terrain, `lift` above it, facing the
// heading; on_ground false when (x, y) lies outside the navigation graph.
inline frame placed_frame(const ai_mesh& graph, const height_field& field, float x, float y, float heading_degrees,
                          float lift, bool& on_ground) {
  frame f = frame::identity();
  const float a = heading_degrees * degrees_to_radians;
  f.rot.f = vec3(std::sin(a), std::cos(a), 0.0f);
  f.rot.s = vec3(std::cos(a), -std::sin(a), 0.0f);
  f.rot.u = vec3(0.0f, 0.0f, 1.0f);
  float height = 0.0f;
  on_ground = graph.find_face(vec3(x, y, 1000.0f)) >= 0 && field_height(field, x, y, height);
  f.origin = vec3(x, y, height + lift);
  return f;
}

// "x a .. b, y c .. d": the ground the graph covers.
inline std::string extent_text(const ai_mesh& graph) {
  vec3 low(1e30f, 1e30f, 0.0f), high(-1e30f, -1e30f, 0.0f);
  for (const ai_mesh_vertex& v : graph.vertices) {
    low.x = std::min(low.x, v.position.x);
    low.y = std::min(low.y, v.position.y);
    high.x = std::max(high.x, v.position.x);
    high.y = std::max(high.y, v.position.y);
  }
  char text[128];
  std::snprintf(text, sizeof text, "the ground covers x %.1f .. %.1f, y %.1f .. %.1f", low.x, high.x, low.y, high.y);
  return text;
}

// One line of the list as read, before anything is made of it.
struct list_line {
  std::string word;  // terrain, floor, navigation_grid, paint, prop, entry, plant or passage
  std::string code;  // terrain: its code
  float size_x = 0.0f, size_y = 0.0f, height = 0.0f;  // floor
  bool grid_at_play = false;                          // navigation_grid
  std::int32_t step = 0;
  std::int32_t ground_kind = -1;  // paint: a record of Data/ground_specs.txt
  float weight = 0.0f, x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  // An object: its name as written; entry, passage and plant have their
  // number (the entry, the menu item, the flora kind) read from it.
  std::string name;
  std::int32_t number = 0;
  float x = 0.0f, y = 0.0f, heading = 0.0f, lift = 0.0f, scale = 1.0f;
  std::int32_t variation = 0;
};

// Reads one line of the list (a '#' and what follows it are cut) with the
// checks that need nothing but the line and the kinds: its words, numbers,
// ranges and names. False for a line with nothing on it, or with the fault in
// `fault`; what the line asks of the list before it (a terrain to paint, a
// navigation grid to stand on) is the making's to check.
inline bool read_list_line(std::string line, const terrain_module_data& kinds,
                           const std::vector<std::string>& flora_names, list_line& out, std::string& fault) {
  out = list_line{};
  fault.clear();
  if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
  std::istringstream words(line);
  std::string& word = out.word;
  if (!(words >> word)) return false;
  if (word == "terrain") {
    if (!(words >> out.code)) fault = "terrain needs a code";
  } else if (word == "floor") {
    if (!next_whole_number(words, out.size_x, "the floor's size x in metres", fault) ||
        !next_whole_number(words, out.size_y, "the floor's size y in metres", fault) ||
        !next_whole_number(words, out.height, "the floor's height", fault)) {
      return false;
    }
    if (out.size_x < 1.0f || out.size_y < 1.0f || out.size_x > 1000.0f || out.size_y > 1000.0f)
      fault = "floor needs a size x and a size y of 1 to 1000 metres and a height";
  } else if (word == "navigation_grid") {
    std::string step_text;
    if (words >> step_text && step_text == "at_play") {
      out.grid_at_play = true;
    } else if (!read_whole_int(step_text, out.step)) {
      fault = expected_found("a grid step or at_play", step_text, !step_text.empty());
    } else if (out.step <= 0) {
      fault = "navigation_grid needs a positive step after the terrain or the floor";
    }
  } else if (word == "paint") {
    std::string kind_name;
    words >> kind_name;
    for (std::size_t k = 0; k < kinds.ground_kinds.size(); ++k)
      if (kinds.ground_kinds[k].name.equals_cstr(kind_name.c_str())) out.ground_kind = static_cast<std::int32_t>(k);
    if (out.ground_kind < 0) {
      fault = "no ground kind \"" + kind_name + "\" in Data/ground_specs.txt";
    } else if (!next_whole_number(words, out.weight, "a weight from 0 to 1", fault) ||
               !next_whole_number(words, out.x0, "x0 in metres", fault) ||
               !next_whole_number(words, out.y0, "y0 in metres", fault) ||
               !next_whole_number(words, out.x1, "x1 in metres", fault) ||
               !next_whole_number(words, out.y1, "y1 in metres", fault)) {
      return false;
    } else if (!(out.weight >= 0.0f && out.weight <= 1.0f)) {
      fault = "a paint's weight is from 0 to 1";
    }
  } else if (word == "prop" || word == "entry" || word == "plant" || word == "passage") {
    const char* what_name = word == "prop"    ? "a scene prop's id"
                            : word == "plant" ? "a flora kind"
                            : word == "entry" ? "an entry number"
                                              : "a menu item number";
    std::string extra;
    if (!(words >> out.name)) {
      fault = expected_found(what_name, "", false);
    } else if (!next_whole_number(words, out.x, "x in metres", fault) ||
               !next_whole_number(words, out.y, "y in metres", fault) ||
               !next_whole_number(words, out.heading, "a heading in degrees", fault) ||
               (word == "prop" && !next_optional_number(words, out.lift, "a lift in metres", fault)) ||
               (word == "plant" && (!next_optional_number(words, out.variation, "a variation number", fault) ||
                                    !next_optional_number(words, out.scale, "a scale", fault)))) {
      return false;
    } else if (words >> extra) {
      fault = "more than " + word + " takes: \"" + extra + "\"";
    } else if (word == "plant" && out.scale <= 0.0f) {
      fault = "a plant's scale must be above 0";
    } else if (word == "plant") {
      const auto found = std::find(flora_names.begin(), flora_names.end(), out.name);
      if (found == flora_names.end()) {
        fault = "no flora kind \"" + out.name + "\" in Data/flora_kinds.txt";
      } else {
        out.number = static_cast<std::int32_t>(found - flora_names.begin());
      }
    } else if ((word == "entry" || word == "passage") && !read_whole_int(out.name, out.number)) {
      fault = expected_found(what_name, out.name, true);
    }
  } else {
    fault = "unknown entry \"" + word + "\"";
  }
  return fault.empty();
}

}  // namespace scene_list_detail

// Makes <out_path> from the list at <list_path>, the flora and ground kinds
// read from <data_folder>/Data/. "" on success (with what was made in
// `summary`), else the reason, naming the list's line.
inline std::string make_scene_object_file(const std::string& list_path, const std::string& out_path,
                                          const std::string& data_folder, std::string& summary) {
  using namespace scene_list_detail;
  std::ifstream in(list_path);
  if (!in) return "cannot read " + list_path;
  terrain_generator& gen = g_terrain_generator;
  gen.module_data = terrain_module_data{};
  std::vector<std::string> flora_names;
  if (!read_kinds(data_folder, gen.module_data, &flora_names)) return "no flora and ground kinds in " + data_folder + "/Data";
  scene_objects objects;
  ground_paint paint;
  int painted_vertices = 0;
  ai_mesh graph;
  // The ground the objects stand on: the generated terrain's, or a floor's.
  height_field floor;
  const height_field* ground = nullptr;
  bool have_graph = false;
  bool graph_at_play = false;
  list_fault fault;
  std::string text;
  int number = 0;
  list_line line;
  while (fault.text.empty() && std::getline(in, text)) {
    ++number;
    if (!read_list_line(text, gen.module_data, flora_names, line, fault.text)) {
      if (!fault.text.empty()) fault.line = number;
      continue;
    }
    const std::string& word = line.word;
    if (word == "terrain") {
      gen.code.parse(line.code.c_str());
      gen.generate_terrain();
      ground = &gen.heights;
    } else if (word == "floor") {
      // One sample a metre, the floor's own and the margin of 12 on every side.
      floor.cell_size = 1.0f;
      floor.resize(static_cast<std::int32_t>(line.size_x) + 25, static_cast<std::int32_t>(line.size_y) + 25);
      for (height_sample& h : floor.samples) h.height = line.height;
      ground = &floor;
    } else if (word == "navigation_grid") {
      if (line.grid_at_play) {
        graph_at_play = true;
        continue;
      }
      if (ground == nullptr || ground->sample_count_x <= 1) {
        fault = {number, "navigation_grid needs a positive step after the terrain or the floor"};
        break;
      }
      build_grid_ai_mesh(graph, *ground, line.step);

      graph.link_edges_to_faces();
      graph.update_faces();
      have_graph = !graph.faces.empty();
      if (!have_graph) fault = {number, "the terrain is too small for a navigation grid"};
    } else if (word == "paint") {
      if (ground != &gen.heights) {
        fault = {number, "paint comes after the terrain it paints"};
        break;
      }
      if (paint.layer_count == 0) gen.store_ground_paint(paint);
      ground_paint_layer& layer = paint.layers[static_cast<std::size_t>(line.ground_kind)];
      if (layer.values.empty()) layer.values.assign(static_cast<std::size_t>(ground_paint_stride) * ground_paint_stride, 0u);
      int painted = 0;
      for (std::int32_t x = 0; x <= gen.cells_x; ++x) {
        for (std::int32_t y = 0; y <= gen.cells_y; ++y) {
          const vec3& at = gen.vertex(x, y).position;
          if (at.x < line.x0 || at.x > line.x1 || at.y < line.y0 || at.y > line.y1) continue;
          layer.values[static_cast<std::size_t>(x) * ground_paint_stride + static_cast<std::size_t>(y)] =
              std::bit_cast<std::uint32_t>(line.weight);
          ++painted;
        }
      }
      if (painted == 0) {
        fault = {number, "paint covers no vertex of the terrain"};
        break;
      }
      painted_vertices += painted;
    } else {
      if (!have_graph) {
        fault = {number, "objects come after the navigation grid, which gives them their ground"};
        break;
      }
      stored_scene_object p;
      bool on_ground = false;
      p.placement = placed_frame(graph, *ground, line.x, line.y, line.heading, line.lift, on_ground);
      p.initial_frame = p.placement;
      if (!on_ground) {
        fault = {number, word + " at " + std::to_string(line.x) + ", " + std::to_string(line.y) +
                             " is off the terrain (" + extent_text(graph) + ")"};
        break;
      }
      if (word == "prop") {
        p.object_class = 0;
        p.kind_id = 0;
        p.name = ruv_string(line.name.c_str());
      } else if (word == "plant") {
        p.object_class = 4;
        p.kind_id = line.number;
        // Named as the scene editor names the plants it saves.
        p.name = ruv_string(line.name.c_str());
        p.variation_id = line.variation;
        p.scale = vec3(line.scale, line.scale, line.scale);
      } else if (word == "passage") {
        p.object_class = 5;
        p.name = ruv_string("");
        // A passage's first number is the entry it leads to (here the
        // first), its second the menu item, as the scene editor keeps them.
        p.variation_id = 0;
        p.variation_id_2 = line.number;
      } else {
        p.object_class = 1;
        p.name = ruv_string("");
        p.variation_id = line.number;
      }
      objects.prop_instances.push_back(p);
    }
  }
  if (!fault.text.empty()) return list_path + ":" + std::to_string(fault.line) + ": " + fault.text;
  if (!have_graph && !graph_at_play) return list_path + ": no navigation_grid";
  if (have_graph) {
    binary_writer graph_bytes;
    graph.write(graph_bytes);
    objects.ai_mesh_data = std::string(graph_bytes.contents());
  }
  if (paint.layer_count > 0) {
    binary_writer paint_bytes;
    write_ground_paint(paint_bytes, paint);
    objects.ground_paint_data = std::string(paint_bytes.contents());
  }
  binary_writer out;
  if (out.open(out_path) != 0) return "cannot write " + out_path;
  write_scene_objects(out, objects, 0);
  if (out.close() != 0) {
    // A cut file would be read as the scene's next time; without it the
    // build makes it again.
    std::remove(out_path.c_str());
    return "cannot write " + out_path;
  }
  summary = std::to_string(objects.prop_instances.size()) + " objects, " +
            (have_graph ? "navigation graph of " + std::to_string(graph.faces.size()) + " faces"
                        : std::string("navigation grid laid at play"));
  if (painted_vertices > 0) summary += ", " + std::to_string(painted_vertices) + " vertices painted";
  return "";
}

}  // namespace hm::tools
