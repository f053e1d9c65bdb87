#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "campaign/map/map_file.h"
#include "campaign/map/map_navigation.h"
#include "campaign/map/map_picture.h"
#include "campaign/map/world_map.h"
#include "campaign/support/map_fixture.h"
#include "engine/core/log.h"

namespace hm {
namespace {

using test::build_picture_map;

int face_at(const world_map& m, float x, float y) { return m.find_face_at(x, y); }

// Land on both sides of a river, joined by one bridge square.
constexpr const char* river_with_bridge =
    "..r..\n"
    "..r..\n"
    "..=..\n"
    "..r..\n";

TEST(world_map_regions, land_split_by_a_river_is_joined_only_by_the_bridge) {
  world_map m;
  build_picture_map(river_with_bridge, m);
  const int west = face_at(m, 0.5f, 0.5f);
  const int east = face_at(m, 4.5f, 3.5f);
  const int river = face_at(m, 2.5f, 0.5f);
  const int bridge = face_at(m, 2.5f, 1.5f);
  const map_face& w = m.faces[static_cast<std::size_t>(west)];
  const map_face& e = m.faces[static_cast<std::size_t>(east)];
  const map_face& b = m.faces[static_cast<std::size_t>(bridge)];
  EXPECT_NE(w.region, e.region);
  EXPECT_EQ(b.region, bridge_region);
  // The bridge joins the two land regions, not the river beneath it.
  const std::set<int> joined{b.bridge_regions[0], b.bridge_regions[1]};
  EXPECT_EQ(joined, (std::set<int>{w.region, e.region}));
  EXPECT_TRUE(m.faces_are_linked(west, bridge));
  EXPECT_TRUE(m.faces_are_linked(bridge, east));
  EXPECT_FALSE(m.faces_are_linked(west, east));
  EXPECT_FALSE(m.faces_are_linked(west, river));
  // Regions are numbered densely from 0: the two land regions and the river
  // north and south of the bridge.
  std::set<int> regions;
  for (const map_face& f : m.faces)
    if (f.region != bridge_region) regions.insert(f.region);
  EXPECT_EQ(regions, (std::set<int>{0, 1, 2, 3}));
}

TEST(world_map_regions, edge_costs_close_coasts_and_mountains) {
  world_map m;
  build_picture_map("..r\n^^.\n", m);
  const map_face& land = m.faces[static_cast<std::size_t>(face_at(m, 1.5f, 1.5f))];
  // Land beside land 2.0, land beside river closed.
  for (int i = 0; i < land.vertex_count; ++i) {
    const int n = land.neighbours[i];
    if (n < 0) continue;
    const int kind = m.faces[static_cast<std::size_t>(n)].terrain;
    EXPECT_FLOAT_EQ(land.edge_costs[i], kind == 3 ? 2.0f : closed_edge_cost) << "towards kind " << kind;
  }
  // A mountain is closed on every edge, towards another mountain too: each
  // mountain square is a region of its own.
  const map_face& m1 = m.faces[static_cast<std::size_t>(face_at(m, 0.5f, 0.5f))];
  const map_face& m2 = m.faces[static_cast<std::size_t>(face_at(m, 1.5f, 0.5f))];
  for (int i = 0; i < m1.vertex_count; ++i)
    if (m1.neighbours[i] >= 0) {
      EXPECT_FLOAT_EQ(m1.edge_costs[i], closed_edge_cost);
    }
  EXPECT_NE(m1.region, m2.region);
}

TEST(world_map_regions, a_second_init_changes_nothing) {
  world_map m;
  build_picture_map(river_with_bridge, m);
  std::vector<int> before;
  for (const map_face& f : m.faces) before.push_back(f.region);
  m.faces[0].region = 42;  // were Init_map to label again, this would be undone
  init_map(m);
  EXPECT_EQ(m.faces[0].region, 42);
}

TEST(world_map_faces, the_face_under_a_point_and_its_height) {
  world_map m;
  build_picture_map("..\n..\n", m);
  EXPECT_EQ(face_at(m, 0.5f, 1.5f), 0);  // the top row comes first in the file
  EXPECT_EQ(face_at(m, -0.5f, 0.5f), -1);
  EXPECT_EQ(face_at(m, 2.5f, 0.5f), -1);
  EXPECT_FLOAT_EQ(m.height_at(0, 0.3f, 1.2f), 0.0f);
}

// Land around a lake: the way from the west shore to the east shore goes
// round it, over land only.
constexpr const char* lake =
    ".........\n"
    "..~~~~~..\n"
    "..~~~~~..\n"
    "..~~~~~..\n"
    ".........\n";

TEST(world_map_paths, a_path_goes_around_a_lake) {
  world_map m;
  build_picture_map(lake, m);
  const int start = face_at(m, 1.5f, 2.5f);
  const int goal = face_at(m, 7.5f, 2.5f);
  map_path_result path;
  ASSERT_TRUE(search_map_path(m, start, goal, 7.5f, 2.5f, 10000.0f, path));
  EXPECT_EQ(path.faces.back(), goal);
  int previous = start;
  for (const int f : path.faces) {
    EXPECT_TRUE(is_land_terrain(m.faces[static_cast<std::size_t>(f)].terrain));
    // Every step crosses an edge the two faces share.
    float x = 0.0f;
    float y = 0.0f;
    EXPECT_TRUE(test::map_shared_edge_point(m, previous, f, x, y));
    previous = f;
  }
  // Around the lake: at least its width plus the two steps up and down.
  EXPECT_GE(path.faces.size(), 8u);
  EXPECT_FLOAT_EQ(path.points[path.points.size() - 2], 7.5f);
  // The straight walk across the lake is refused, along the shore allowed.
  EXPECT_FALSE(walk_straight(m, start, 1.5f, 2.5f, goal, 7.5f, 2.5f, 0xFFFFFFFFu, 50));
  EXPECT_TRUE(walk_straight(m, face_at(m, 0.5f, 0.5f), 0.5f, 0.5f, face_at(m, 8.5f, 0.5f), 8.5f, 0.5f, 0xFFFFFFFFu, 50));
  EXPECT_FALSE(walk_straight(m, face_at(m, 0.5f, 0.5f), 0.5f, 0.5f, face_at(m, 8.5f, 0.5f), 8.5f, 0.5f, 0xFFFFFFFFu, 5));
}

TEST(world_map_paths, no_path_across_the_sea) {
  world_map m;
  build_picture_map("..~~..\n..~~..\n", m);
  map_path_result path;
  EXPECT_FALSE(search_map_path(m, face_at(m, 1.5f, 0.5f), face_at(m, 4.5f, 0.5f), 4.5f, 0.5f, 10000.0f, path));
  // Not even to the sea square next to the shore: the coast is closed.
  EXPECT_FALSE(search_map_path(m, face_at(m, 1.5f, 0.5f), face_at(m, 2.5f, 0.5f), 2.5f, 0.5f, 10000.0f, path));
  // A ship's way over the water is open.
  EXPECT_TRUE(search_map_path(m, face_at(m, 2.5f, 0.5f), face_at(m, 3.5f, 1.5f), 3.5f, 1.5f, 10000.0f, path));
}

TEST(world_map_paths, a_path_keeps_at_most_1024_faces) {
  world_map m;
  build_picture_map(std::string(1100, '.') + "\n", m);
  map_path_result path;
  ASSERT_TRUE(search_map_path(m, 0, 1099, 1099.5f, 0.5f, 1000000.0f, path));
  EXPECT_EQ(path.faces.size(), 1024u);
  EXPECT_EQ(path.faces.front(), 1);
}

// Code that changes faces tells the map so (faces_changed), and the next
// search or straight walk goes by them as they are then: dearer edges
// around the middle square turn the way around it and stop a walk across
// it, closed ones leave no way at all.
TEST(world_map_paths, a_search_goes_by_the_faces_as_they_are_now) {
  world_map m;
  build_picture_map("...\n...\n...\n", m);
  const int start = face_at(m, 0.5f, 1.5f);
  const int middle = face_at(m, 1.5f, 1.5f);
  const int goal = face_at(m, 2.5f, 1.5f);
  const auto set_costs_into = [&m](int face, float cost) {
    for (map_face& f : m.faces)
      for (int i = 0; i < f.vertex_count; ++i)
        if (f.neighbours[i] == face || (f.id == face && f.neighbours[i] >= 0)) f.edge_costs[i] = cost;
    m.faces_changed();
  };
  map_path_result path;
  ASSERT_TRUE(search_map_path(m, start, goal, 2.5f, 1.5f, 10000.0f, path));
  EXPECT_EQ(path.faces, (std::vector<std::int32_t>{middle, goal}));
  // The crossings are the middles of the shared edges, the last the goal.
  EXPECT_EQ(path.points, (std::vector<float>{1.0f, 1.5f, 2.5f, 1.5f}));
  EXPECT_TRUE(walk_straight(m, start, 0.5f, 1.5f, goal, 2.5f, 1.5f, 0xFFFFFFFFu, 5));

  // An edge of cost 100 or more is no way for a straight walk.
  set_costs_into(middle, 100.0f);
  EXPECT_FALSE(walk_straight(m, start, 0.5f, 1.5f, goal, 2.5f, 1.5f, 0xFFFFFFFFu, 5));
  ASSERT_TRUE(search_map_path(m, start, goal, 2.5f, 1.5f, 10000.0f, path));
  // Up or down a row, two squares across and back: four steps at 2 each
  // against two at 100.
  EXPECT_EQ(path.faces.size(), 4u);
  EXPECT_EQ(std::count(path.faces.begin(), path.faces.end(), middle), 0);
  EXPECT_EQ(path.faces.back(), goal);

  set_costs_into(goal, closed_edge_cost);
  EXPECT_FALSE(search_map_path(m, start, goal, 2.5f, 1.5f, 10000.0f, path));
}

// --- map.txt -----------------------------------------------------------------------------

constexpr const char* good_map =
    "4\n"
    "0 0 0\n1 0 0\n1 1 0\n0 1 0\n"
    "2\n"
    "3 0 3 0 1 2\n"
    "0 7 3 0 2 3\n";

TEST(map_file, a_good_file_reads_with_its_neighbours) {
  world_map m;
  map_file_error error;
  ASSERT_TRUE(parse_map_text(good_map, m, error)) << error.message;
  m.link_records();
  ASSERT_EQ(m.faces.size(), 2u);
  EXPECT_EQ(m.faces[1].second_value, 7);
  EXPECT_EQ(m.faces[0].neighbours[2], 1);  // edge 2 -> 0 is the diagonal
  EXPECT_EQ(m.faces[1].neighbours[0], 0);
  EXPECT_EQ(m.faces[0].neighbours[0], -1);
  EXPECT_FLOAT_EQ(m.vertices[2].light, -1.0f);
}

TEST(map_file, broken_files_are_refused_with_their_line) {
  struct broken_case {
    const char* text;
    int line;
    const char* says;
  };
  const broken_case cases[] = {
      {"4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n1\n3 0 3 0 1 4\n", 7, "vertex index 4 is outside the 4 vertices"},
      {"4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n1\n3 0 3 0 -1 2\n", 7, "vertex index -1"},
      {"4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n1\n3 0 2 0 1\n", 7, "a face has 2 vertices"},
      {"4\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n1\n3 0 5 0 1 2 3 0\n", 7, "a face has 5 vertices"},
      {"4\n0 0 0\n1 0 0\n1 x 0\n0 1 0\n1\n3 0 3 0 1 2\n", 4, "is not a number"},
      {"4\n0 0 0\n1 0 0\n1 nan 0\n0 1 0\n1\n3 0 3 0 1 2\n", 4, "is not a number"},
      {"3\n0 0 0\n1 0 0\n1 1 0\n1\n3 0 4 0 1 2", 6, "the file ends inside a face"},
      {"999999999\n0 0 0\n", 1, "more vertices than the file can hold"},
      {"3\n0 0 0\n1 0 0\n1 1 0\n2000000000\n", 5, "more faces than the file can hold"},
      {"3\n0 0 0\n1 0 0\n1 1 0\n1\n3 0 3 0 1 2\n9\n", 7, "text after the last face"},
      {"-1\n", 1, "the vertex count"},
  };
  for (const broken_case& c : cases) {
    world_map m;
    map_file_error error;
    EXPECT_FALSE(parse_map_text(c.text, m, error)) << c.says;
    EXPECT_EQ(error.line, c.line) << c.says << ": " << error.message;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
    EXPECT_TRUE(m.faces.empty());
  }
}

TEST(map_file, loading_a_broken_file_is_fatal_with_the_file_and_line) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "map_file_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "map.txt").string();
  {
    std::ofstream out(path);
    out << "3\n0 0 0\n1 0 0\n1 1 0\n1\n3 0 3 0 1 3\n";
  }
  scoped_fatal_throw fatal;
  world_map m;
  try {
    load_map_file(path, m);
    FAIL() << "a broken map was taken";
  } catch (const fatal_error& e) {
    EXPECT_NE(std::string(e.what()).find(path + ":6: map.txt format broken: vertex index 3"), std::string::npos)
        << e.what();
  }
  try {
    load_map_file((dir / "missing.txt").string(), m);
    FAIL() << "a missing map was taken";
  } catch (const fatal_error& e) {
    EXPECT_NE(std::string(e.what()).find("Unable to open"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A large map gets finer cells (a cell holds a face or two), and a point
// still finds the first of the map's faces that holds it, as a walk over
// every face finds it: on edges and corners shared by faces too.
TEST(WorldMapGrid, ALargeMapsFinerCellsFindTheFirstFaceHoldingAPoint) {
  std::string rows;
  for (int r = 0; r < 80; ++r) rows += std::string(80, r % 9 == 4 ? '~' : '.') + "\n";
  world_map map;
  test::build_picture_map(rows, map);
  EXPECT_GT(map.grid_cells[0], 32);
  EXPECT_EQ(map.grid_cells[0], map.grid_cells[1]);
  auto first_holding = [&map](float x, float y) {
    for (int f = 0; f < static_cast<int>(map.faces.size()); ++f)
      if (map.faces[static_cast<std::size_t>(f)].id >= 0 && test::map_face_contains(map, f, x, y)) return f;
    return -1;
  };
  std::vector<std::pair<float, float>> points;
  for (int i = 0; i <= 160; ++i) points.emplace_back(0.5f * static_cast<float>(i), 0.25f * static_cast<float>(i));
  for (int i = 0; i < 400; ++i)
    points.emplace_back(0.37f * static_cast<float>(i % 217), 0.61f * static_cast<float>((i * 7) % 131));
  for (const auto& [x, y] : points) EXPECT_EQ(map.find_face_at(x, y), first_holding(x, y)) << x << ", " << y;
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

world_map read_plain(int side) {
  std::string source = "terrain . 3\nmap\n";
  for (int r = 0; r < side; ++r) source += std::string(static_cast<std::size_t>(side), '.') + "\n";
  source += "end\n";
  map_picture picture;
  map_file_error error;
  world_map m;
  EXPECT_TRUE(parse_map_picture(source, picture, error)) << error.message;
  EXPECT_TRUE(parse_map_text(map_text_of_picture(picture), m, error)) << error.message;
  return m;
}

// The grid keeps each face's id beside its outline: a grid built before the
// faces are linked finds none of them (no face is part of the map yet) and
// finds them once they are; and after the map is read anew under an old
// grid, no lookup names a face the map no longer has.
TEST(WorldMapGrid, TheGridFollowsTheLinkingAndNamesNoFaceBeyondTheMap) {
  world_map m = read_plain(4);
  m.build_face_grid(5, 5);
  EXPECT_EQ(m.find_face_at(1.5f, 1.5f), -1);
  m.link_records();
  // Square (1, 1) from the lower left is the second of the third row from
  // the top.
  EXPECT_EQ(m.find_face_at(1.5f, 1.5f), 2 * 4 + 1);
  EXPECT_EQ(m.find_face_at(3.5f, 0.5f), 3 * 4 + 3);

  const world_map small = read_plain(1);
  m.vertices = small.vertices;
  m.faces = small.faces;
  m.link_records();
  for (const float x : {0.5f, 1.5f, 3.5f})
    for (const float y : {0.5f, 2.5f, 3.5f}) EXPECT_LT(m.find_face_at(x, y), 1) << x << ", " << y;
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// A seeded 16 x 16 map of jittered corners, each square a quad or two
// triangles, under one large triangle that comes first in the map's order
// and lies over the squares from (2.5, 2.5) to the line x + y = 10.
world_map jittered_map_under_a_triangle() {
  std::mt19937 rng(20261213);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  constexpr int n = 16;
  std::string text = std::to_string((n + 1) * (n + 1) + 3) + "\n";
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const bool edge = i == 0 || j == 0 || i == n || j == n;
      const float x = static_cast<float>(i) + (edge ? 0.0f : jitter(rng));
      const float y = static_cast<float>(j) + (edge ? 0.0f : jitter(rng));
      text += std::to_string(x) + " " + std::to_string(y) + " 0\n";
    }
  const int t = (n + 1) * (n + 1);
  text += "2.5 2.5 0\n7.5 2.5 0\n2.5 7.5 0\n";
  std::vector<std::string> faces = {"3 0 3 " + std::to_string(t) + " " + std::to_string(t + 1) + " " + std::to_string(t + 2)};
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int v = j * (n + 1) + i;
      const std::string a = std::to_string(v), b = std::to_string(v + 1), c = std::to_string(v + n + 2),
                        d = std::to_string(v + n + 1);
      if ((i + 3 * j) % 4 == 0) {
        faces.push_back("3 0 3 " + a + " " + b + " " + c);
        faces.push_back("3 0 3 " + a + " " + c + " " + d);
      } else {
        faces.push_back("3 0 4 " + a + " " + b + " " + c + " " + d);
      }
    }
  text += std::to_string(faces.size()) + "\n";
  for (const std::string& f : faces) text += f + "\n";
  world_map m;
  map_file_error error;
  EXPECT_TRUE(parse_map_text(text, m, error)) << error.message;
  m.link_records();
  init_map(m);
  return m;
}

// A party looks its face up from the face it stood on: the answer is the
// grid's for every point, whichever face it starts from — on shared edges and
// corners, a hair off them, beyond the map, and where a face lies over
// others.
TEST(WorldMapGrid, TheFaceNearTheOneStoodOnIsTheGridsFace) {
  const world_map m = jittered_map_under_a_triangle();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> anywhere(-0.5f, 16.5f);
  std::uniform_int_distribution<int> any_face(0, m.face_count() - 1);
  int boxed = 0;
  for (int round = 0; round < 4000; ++round) {
    const int hint = any_face(rng);
    const map_face& f = m.faces[static_cast<std::size_t>(hint)];
    std::vector<std::pair<float, float>> points = {{anywhere(rng), anywhere(rng)}, {f.centre.x, f.centre.y}};
    for (int i = 0; i < f.vertex_count; ++i) {
      const map_vertex& a = m.vertices[static_cast<std::size_t>(f.vertices[i])];
      const map_vertex& b = m.vertices[static_cast<std::size_t>(f.vertices[(i + 1) % f.vertex_count])];
      const float mx = 0.5f * (a.x + b.x);
      const float my = 0.5f * (a.y + b.y);
      points.insert(points.end(), {{a.x, a.y}, {mx, my}, {std::nextafter(mx, f.centre.x), my},
                                   {mx, std::nextafter(my, f.centre.y)}, {std::nextafter(mx, -100.0f), my}});
    }
    for (const auto& [x, y] : points) {
      ASSERT_EQ(m.find_face_near(hint, x, y), m.find_face_at(x, y)) << "from face " << hint << " at " << x << ", " << y;
      const face_box& b = f.grid_box;
      if (x >= b.lo[0] && x <= b.hi[0] && y >= b.lo[1] && y <= b.hi[1]) ++boxed;
    }
  }
  // The look-ups above were answered from the boxes often, not only by the
  // grid.
  EXPECT_GT(boxed, 3000);
  // The square about (3.5, 3.5) lies under the triangle, which the grid
  // names there: it has no box. The quad about (13.5, 12.5), far from it,
  // has one holding its middle.
  EXPECT_EQ(m.find_face_at(3.5f, 3.5f), 0);
  for (int g = 1; g < m.face_count(); ++g) {
    const map_face& f = m.faces[static_cast<std::size_t>(g)];
    if (test::map_face_contains(m, g, 3.5f, 3.5f)) {
      EXPECT_GT(f.grid_box.lo[0], f.grid_box.hi[0]) << g;
      EXPECT_EQ(m.find_face_near(g, 3.5f, 3.5f), 0);
    }
  }
  const int far = m.find_face_at(13.5f, 12.5f);
  ASSERT_GE(far, 0);
  EXPECT_EQ(m.faces[static_cast<std::size_t>(far)].vertex_count, 4);
  const face_box& b = m.faces[static_cast<std::size_t>(far)].grid_box;
  EXPECT_TRUE(b.lo[0] < 13.5f && b.hi[0] > 13.5f && b.lo[1] < 12.5f && b.hi[1] > 12.5f);
}

// A grid built before the faces are linked proves no box (no face is part
// of the map yet); linking proves them.
TEST(WorldMapGrid, BoxesComeWithTheLinking) {
  world_map m = read_plain(4);
  m.build_face_grid(5, 5);
  for (const map_face& f : m.faces) EXPECT_GT(f.grid_box.lo[0], f.grid_box.hi[0]);
  EXPECT_EQ(m.find_face_near(2 * 4 + 1, 1.5f, 1.5f), -1);
  m.link_records();
  EXPECT_EQ(m.find_face_near(2 * 4 + 1, 1.5f, 1.5f), 2 * 4 + 1);
  const face_box& b = m.faces[2 * 4 + 1].grid_box;
  EXPECT_TRUE(b.lo[0] <= 1.5f && b.hi[0] >= 1.5f && b.lo[1] <= 1.5f && b.hi[1] >= 1.5f);
}

}  // namespace
}  // namespace hm
