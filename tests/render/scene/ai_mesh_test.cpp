#include "render/scene/ai_mesh.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/stream.h"
#include "render/scene/height_field.h"

namespace hm {
namespace {

height_field flat_field(std::int32_t n, float height) {
  height_field field;
  field.cell_size = 2.0f;
  field.resize(n, n);
  for (height_sample& s : field.samples) s.height = height;
  return field;
}

TEST(AiMesh, NewEdgesHaveNoFaces) {
  ai_mesh mesh;
  add_ai_mesh_vertex(mesh, vec3(0, 0, 0));
  add_ai_mesh_vertex(mesh, vec3(1, 0, 0));
  EXPECT_EQ(add_ai_mesh_edge(mesh, 0, 1), 0);
  EXPECT_EQ(add_ai_mesh_edge(mesh, 1, 0), 1);
  EXPECT_EQ(mesh.edges[1].face_0, -10000);
  EXPECT_EQ(mesh.edges[1].face_1, -10000);
  EXPECT_EQ(mesh.edges[1].face_count, 0);
  mesh.resize_faces(2);
  EXPECT_EQ(mesh.faces[1].vertices[3], -100000);
  EXPECT_EQ(mesh.faces[1].vertex_count, 0);
}

TEST(AiMesh, GridOfThreeByThree) {
  ai_mesh mesh;
  build_grid_ai_mesh(mesh, flat_field(27, 5.0f), 1);
  ASSERT_EQ(mesh.vertices.size(), 9u);
  ASSERT_EQ(mesh.edges.size(), 12u);
  ASSERT_EQ(mesh.faces.size(), 4u);
  EXPECT_EQ(mesh.vertices[4].position.x, 26.0f);
  EXPECT_EQ(mesh.vertices[4].position.z, 5.4f);
  std::int32_t inner = 0;
  for (const ai_mesh_edge& e : mesh.edges) {
    const vec3& a = mesh.vertices[static_cast<std::size_t>(e.vertex_a)].position;
    const vec3& b = mesh.vertices[static_cast<std::size_t>(e.vertex_b)].position;
    const bool border = (a.x == b.x && (a.x == 24.0f || a.x == 28.0f)) || (a.y == b.y && (a.y == 24.0f || a.y == 28.0f));
    EXPECT_EQ(e.face_count, border ? 1 : 2);
    inner += border ? 0 : 1;
  }
  EXPECT_EQ(inner, 4);
  // Each face's sides join its corners in order.
  for (const ai_mesh_face& f : mesh.faces) {
    for (int k = 0; k < 4; ++k) {
      const ai_mesh_edge& e = mesh.edges[static_cast<std::size_t>(f.edges[k])];
      const std::int32_t a = f.vertices[k];
      const std::int32_t b = f.vertices[(k + 1) % 4];
      EXPECT_TRUE((e.vertex_a == a && e.vertex_b == b) || (e.vertex_a == b && e.vertex_b == a));
    }
  }
  mesh.update_faces();
  EXPECT_EQ(mesh.faces[0].normal.z, 1.0f);
  EXPECT_EQ(mesh.find_face(vec3(25.0f, 27.0f, 5.0f)), 1);
  EXPECT_EQ(mesh.find_face(vec3(10.0f, 10.0f, 5.0f)), -1);
  EXPECT_FLOAT_EQ(mesh.face_height(1, vec3(25.0f, 27.0f, 0.0f)), 5.4f);

  build_grid_ai_mesh(mesh, flat_field(24, 0.0f), 1);
  EXPECT_TRUE(mesh.vertices.empty());
  build_grid_ai_mesh(mesh, flat_field(40, 0.0f), 0);
  EXPECT_TRUE(mesh.faces.empty());
}

std::string blob_of(const ai_mesh& mesh) {
  binary_writer writer;
  mesh.write(writer);
  return std::string(writer.contents());
}

bool read_blob(ai_mesh& mesh, const std::string& bytes) {
  binary_reader reader;
  reader.open_memory("blob", bytes.data(), bytes.size());
  return mesh.read(reader, "test scene");
}

TEST(AiMesh, BlobRoundTrip) {
  ai_mesh mesh;
  build_grid_ai_mesh(mesh, flat_field(28, 1.0f), 2);
  const std::string bytes = blob_of(mesh);
  ai_mesh back;
  ASSERT_TRUE(read_blob(back, bytes));
  ASSERT_EQ(back.faces.size(), mesh.faces.size());
  EXPECT_EQ(blob_of(back), bytes);
  EXPECT_EQ(back.edges[0].face_0, mesh.edges[0].face_0);

  const std::string zero(12, '\0');
  EXPECT_TRUE(read_blob(back, zero));
  EXPECT_TRUE(back.vertices.empty() && back.edges.empty() && back.faces.empty());
}

// A triangle laid out by hand: each edge as face count, vertex a, vertex b,
// face 0, face 1; the face as its corner count, its corners, its edges and
// its region. What the blob does not carry keeps the defaults.
TEST(AiMesh, HandWrittenBlobReadsInFieldOrder) {
  binary_writer w;
  w.write_int(3);
  for (int k = 0; k < 9; ++k) w.write_float(static_cast<float>(k));
  w.write_int(3);
  const std::int32_t edges[3][5] = {{1, 0, 1, 0, -10000}, {1, 1, 2, 0, -10000}, {1, 2, 0, 0, -10000}};
  for (const auto& e : edges)
    for (std::int32_t v : e) w.write_int(v);
  w.write_int(1);
  for (std::int32_t v : {3, 0, 1, 2, 0, 1, 2, 7}) w.write_int(v);
  const std::string bytes(w.contents());
  ai_mesh mesh;
  ASSERT_TRUE(read_blob(mesh, bytes));
  EXPECT_EQ(mesh.vertices[2].position.z, 8.0f);
  EXPECT_EQ(mesh.edges[1].vertex_a, 1);
  EXPECT_EQ(mesh.edges[1].vertex_b, 2);
  EXPECT_EQ(mesh.edges[1].face_0, 0);
  EXPECT_EQ(mesh.edges[1].face_1, -10000);
  EXPECT_EQ(mesh.faces[0].vertex_count, 3);
  EXPECT_EQ(mesh.faces[0].edges[2], 2);
  EXPECT_EQ(mesh.faces[0].region, 7);
  EXPECT_EQ(mesh.faces[0].group, 0);
  EXPECT_EQ(mesh.faces[0].vertices[3], -100000);
  EXPECT_EQ(mesh.faces[0].edges[3], -100000);
  EXPECT_EQ(blob_of(mesh), bytes);
}

// Blobs that would overrun the records or index outside them leave an empty
// graph.
TEST(AiMesh, MalformedBlobsAreRejected) {
  ai_mesh mesh;
  build_grid_ai_mesh(mesh, flat_field(27, 1.0f), 1);
  struct bad_case {
    const char* what;
    std::function<void(ai_mesh&)> spoil;
  };
  const bad_case cases[] = {
      {"two corners", [](ai_mesh& m) { m.faces[0].vertex_count = 2; }},
      {"vertex index", [](ai_mesh& m) { m.faces[1].vertices[2] = 9; }},
      {"edge index", [](ai_mesh& m) { m.faces[3].edges[0] = -1; }},
      {"edge vertex", [](ai_mesh& m) { m.edges[2].vertex_b = 100; }},
      {"edge face", [](ai_mesh& m) { m.edges[2].face_1 = 4; }},
  };
  for (const bad_case& c : cases) {
    ai_mesh spoilt = mesh;
    c.spoil(spoilt);
    ai_mesh back;
    EXPECT_FALSE(read_blob(back, blob_of(spoilt))) << c.what;
    EXPECT_TRUE(back.vertices.empty() && back.faces.empty()) << c.what;
  }
  const std::string bytes = blob_of(mesh);
  // The first face's corner count: after 9 vertices and 12 edges.
  const std::size_t first_face = 4 + 9 * 12 + 4 + 12 * 20 + 4;
  ASSERT_EQ(bytes[first_face], 4);
  for (char corners : {5, 2, -1}) {
    std::string spoilt = bytes;
    spoilt[first_face] = corners;
    ai_mesh back;
    EXPECT_FALSE(read_blob(back, spoilt)) << static_cast<int>(corners);
  }
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    ai_mesh back;
    EXPECT_FALSE(read_blob(back, bytes.substr(0, cut))) << cut << " of " << bytes.size();
  }
  std::string huge = bytes;
  huge[3] = 0x7f;  // vertex count 0x7f000009
  ai_mesh back;
  EXPECT_FALSE(read_blob(back, huge));
  huge[3] = static_cast<char>(0xff);  // negative
  EXPECT_FALSE(read_blob(back, huge));
}

TEST(AiMesh, LinkingKeepsTwoFacesAnEdge) {
  ai_mesh mesh;
  for (int i = 0; i < 5; ++i) add_ai_mesh_vertex(mesh, vec3(static_cast<float>(i), static_cast<float>(i % 2), 0));
  const std::int32_t shared = add_ai_mesh_edge(mesh, 0, 1);
  for (int f = 0; f < 3; ++f) {
    const std::int32_t a = add_ai_mesh_edge(mesh, 1, 2 + f);
    const std::int32_t b = add_ai_mesh_edge(mesh, 2 + f, 0);
    add_ai_mesh_face(mesh, 3, {0, 1, 2 + f, -1}, {shared, a, b, -1});
  }
  EXPECT_FALSE(mesh.link_edges_to_faces());
  EXPECT_EQ(mesh.edges[0].face_count, 2);
  EXPECT_EQ(mesh.edges[0].face_0, 0);
  EXPECT_EQ(mesh.edges[0].face_1, 1);
  EXPECT_EQ(mesh.edges[5].face_0, 2);
}


// Two ground quads side by side (x 0..2 and 2..4, y 0..2), a triangle on the
// top side of the second, a deck 3 m up over all three, a copy of the second
// quad (an exact tie with it), corners in a line along y = x (they hold every
// point of that line, far outside their box), and a face naming a vertex that
// does not exist.
ai_mesh face_lookup_fixture() {
  ai_mesh mesh;
  const vec3 points[] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {0, 2, 0},   {2, 2, 0},    {4, 2, 0},   {3, 4, 0},
                         {1, 1, 3}, {3, 1, 3}, {3, 3, 3}, {1, 3, 3},   {10, 10, 0},  {11, 11, 0}, {12, 12, 0}};
  for (const vec3& p : points) add_ai_mesh_vertex(mesh, p);
  const std::int32_t none[4] = {ai_mesh_no_corner, ai_mesh_no_corner, ai_mesh_no_corner, ai_mesh_no_corner};
  const std::int32_t faces[][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}, {4, 5, 6, -1}, {7, 8, 9, 10},
                                   {1, 2, 5, 4}, {11, 12, 13, -1}, {0, 1, 99, -1}};
  for (const auto& f : faces) add_ai_mesh_face(mesh, f[3] < 0 ? 3 : 4, f, none);
  mesh.update_faces();
  return mesh;
}

TEST(AiMeshFaceLookup, GridAnswersAsTheFullScanWithTiesToTheFirstFace) {
  const ai_mesh mesh = face_lookup_fixture();
  ASSERT_EQ(mesh.face_grid.face_count, 7);
  const struct {
    vec3 point;
    std::int32_t face;
  } cases[] = {
      {{1, 1, 0}, 0},         // inside 0, a corner of the deck, on the line: 0 and the line tie
      {{1, 1, 2.9f}, 3},      // nearer the deck
      {{2, 1, 0}, 0},         // the side 0 and 1 (and its copy) share
      {{3, 1.5f, 0}, 1},      // inside 1 and its copy: the first
      {{2, 2, 0}, 0},         // the corner 0, 1, 2 and the copy share
      {{3, 2, 0}, 1},         // the side 1 and the triangle share
      {{3, 3, 0}, 2},         // inside the triangle, on the line: the triangle comes first
      {{3, 3, 2}, 3},         // nearer the deck
      {{4, 0, 0}, 1},         // the outer corner of 1 and its copy
      {{0, 2, 0}, 0},         // an outer corner
      {{3.9f, 3.9f, 0}, 5},   // only the line: past the triangle and the deck
      {{20, 20, 1}, 5},       // the line, beyond every box
      {{-5, -5, 0}, 5},       // the line, below every box
      {{5, 1, 0}, -1},        // beside everything
      {{0, -1e-4f, 0}, -1},   // just below the first quad
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mesh.find_face(c.point), c.face) << c.point.x << ", " << c.point.y << ", " << c.point.z;
    EXPECT_EQ(mesh.find_face_by_scan(c.point), c.face) << c.point.x << ", " << c.point.y << ", " << c.point.z;
  }
  // Every point of a lattice that lands on the sides and corners.
  for (float x = -1.0f; x <= 6.0f; x += 0.25f) {
    for (float y = -1.0f; y <= 6.0f; y += 0.25f) {
      for (float z : {0.0f, 1.5f, 3.0f}) {
        EXPECT_EQ(mesh.find_face(vec3(x, y, z)), mesh.find_face_by_scan(vec3(x, y, z))) << x << ", " << y << ", " << z;
      }
    }
  }
}

// A graph of many faces (the grid spans many cells), with hills, a face that
// covers most of it, and a face with a corner off the numbers: every point at
// and between the corners gets the full scan's answer.
TEST(AiMeshFaceLookup, ManyCellsAndFacesNoBoxCanHold) {
  height_field field = flat_field(44, 0.0f);
  for (std::size_t i = 0; i < field.samples.size(); ++i) field.samples[i].height = static_cast<float>(i % 7) * 0.5f;
  ai_mesh mesh;
  build_grid_ai_mesh(mesh, field, 1);
  ASSERT_EQ(mesh.faces.size(), 19u * 19u);
  EXPECT_EQ(mesh.find_face(vec3(25.0f, 25.0f, 100.0f)), 0);
  const std::int32_t none[4] = {ai_mesh_no_corner, ai_mesh_no_corner, ai_mesh_no_corner, ai_mesh_no_corner};
  const auto corner = [&](float x, float y, float z) {
    add_ai_mesh_vertex(mesh, vec3(x, y, z));
    return static_cast<std::int32_t>(mesh.vertices.size()) - 1;
  };
  const std::int32_t cover[4] = {corner(20, 20, 1.2f), corner(70, 22, 1.2f), corner(66, 70, 1.2f), corner(22, 66, 1.2f)};
  add_ai_mesh_face(mesh, 4, cover, none);
  const std::int32_t broken[4] = {corner(std::nanf(""), 30, 0), corner(40, 30, 0), corner(40, 40, 0), -1};
  add_ai_mesh_face(mesh, 3, broken, none);
  mesh.update_faces();
  ASSERT_EQ(mesh.face_grid.face_count, static_cast<std::int32_t>(mesh.faces.size()));
  EXPECT_GT(mesh.face_grid.cells_x * mesh.face_grid.cells_y, 16);
  for (float x = 18.0f; x <= 66.0f; x += 0.5f) {
    for (float y = 18.0f; y <= 66.0f; y += 0.5f) {
      for (float z : {0.0f, 1.2f, 2.6f}) {
        EXPECT_EQ(mesh.find_face(vec3(x, y, z)), mesh.find_face_by_scan(vec3(x, y, z))) << x << ", " << y << ", " << z;
      }
    }
  }
}

// The grid follows the graph through update_faces(), and a graph changed
// without it is still answered right (by the full scan).
TEST(AiMeshFaceLookup, ChangedGraphs) {
  ai_mesh mesh = face_lookup_fixture();
  const std::int32_t corners[4] = {static_cast<std::int32_t>(mesh.vertices.size()), 1, 4, -1};
  add_ai_mesh_vertex(mesh, vec3(30, 1, 0));
  const std::int32_t none[4] = {ai_mesh_no_corner, ai_mesh_no_corner, ai_mesh_no_corner, ai_mesh_no_corner};
  add_ai_mesh_face(mesh, 3, corners, none);
  EXPECT_EQ(mesh.find_face(vec3(20, 1.2f, 0)), 7);
  mesh.update_faces();
  EXPECT_EQ(mesh.find_face(vec3(20, 1.2f, 0)), 7);
  // The new face's far corner moved back over the first quad, and down: it
  // is now the nearer of the two there.
  mesh.vertices.back().position = vec3(0.5f, 1, -1);
  mesh.update_faces();
  EXPECT_EQ(mesh.find_face(vec3(20, 1.2f, 0)), -1);
  EXPECT_EQ(mesh.find_face(vec3(1.5f, 1.2f, -0.3f)), 7);
  EXPECT_EQ(mesh.find_face(vec3(1.5f, 1.2f, 0)), 0);
  mesh.clear();
  EXPECT_EQ(mesh.find_face(vec3(1, 1, 0)), -1);
}

}  // namespace
}  // namespace hm
