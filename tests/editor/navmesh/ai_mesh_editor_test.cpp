/*
 * Tests for the navigation-graph editor. They check ai_mesh_fault as the judge of the graph's
 * rules, the cascades and renumbering of deletion, the conversion and growth of selections, the
 * section's save and reload, the terrain grid, and a seeded random run of editing operations. Each
 * test builds a fresh graph from the quad_and_triangle or quad_grid fixtures and hands an
 * ai_mesh_editor a pointer to it, so edits land in that graph. ai_mesh_fault returns an empty
 * string when the graph is sound and otherwise a message naming what is broken; nearly every check
 * compares against that string.
 */
#include "editor/navmesh/ai_mesh_editor.h"
#include "editor/support/ai_mesh_edits.h"

#include <gtest/gtest.h>

#include <random>

#include "ai_mesh_fixtures.h"
#include "editor/navmesh/ai_mesh_operations.h"
#include "editor/navmesh/ai_mesh_section.h"
#include "editor/navmesh/ai_mesh_view.h"
#include "render/scene/height_field.h"

namespace hm {
namespace {

using test::quad_and_triangle;
using test::quad_grid;

// The intact fixture gives the empty string. Each breaker damages one copy in one way, and the
// message names the element by index: edge 6 and vertex 5 are the first indices past the fixture's
// six edges and five vertices.
TEST(AiMeshFault, NamesTheBrokenRule) {
  EXPECT_EQ(ai_mesh_fault(quad_and_triangle()), "");
  struct breaker {
    const char* name;
    void (*apply)(ai_mesh&);
    const char* expected;
  };
  const breaker cases[] = {
      {"orphan edge", [](ai_mesh& m) { add_ai_mesh_edge(m, 0, 4); }, "edge 6 is used by no face"},
      {"orphan vertex", [](ai_mesh& m) { add_ai_mesh_vertex(m, vec3(9, 9, 0)); }, "vertex 5 is used by no edge"},
      {"stale links", [](ai_mesh& m) { m.edges[0].face_count = 2; }, "edge 0 has stale face links"},
      {"side not joining", [](ai_mesh& m) { std::swap(m.faces[0].edges[0], m.faces[0].edges[1]); },
       "face 0 side 0 does not join its corners"},
      {"two corners", [](ai_mesh& m) { m.faces[1].vertex_count = 2; }, "face 1 has 2 corners"},
  };
  // Each case starts from its own fresh copy, so one breakage never hides or adds to another.
  for (const breaker& c : cases) {
    ai_mesh m = quad_and_triangle();
    c.apply(m);
    EXPECT_EQ(ai_mesh_fault(m), c.expected) << c.name;
  }
}

// Three different deletions must all leave the same graph: the quad alone, with 1 face, 4 edges
// and 4 vertices.
TEST(AiMeshDeletion, CascadesKeepTheGraphSound) {
  // The triangle's face, one of its own sides, and its far vertex each take
  // the triangle with them, and the shared side stays with the quad.
  for (int which = 0; which < 3; ++which) {
    ai_mesh m = quad_and_triangle();
    ai_mesh_editor ed(&m);
    if (which == 0) test::delete_ai_mesh_face(ed, 1);
    if (which == 1) test::delete_ai_mesh_edge(ed, find_ai_mesh_edge(m, 1, 4));
    // Vertex 4 belongs only to the triangle, so deleting it takes that face and its sides 1-4 and
    // 4-2. Side 1-2 stays because the quad still uses it.
    if (which == 2) test::delete_ai_mesh_vertex(ed, 4);
    EXPECT_EQ(m.faces.size(), 1u) << which;
    EXPECT_EQ(m.edges.size(), 4u) << which;
    EXPECT_EQ(m.vertices.size(), 4u) << which;
    EXPECT_EQ(ai_mesh_fault(m), "") << which;
    EXPECT_EQ(m.faces[0].vertex_count, 4) << which;
  }
  // The shared vertex holds both faces up: everything goes.
  ai_mesh m = quad_and_triangle();
  ai_mesh_editor ed(&m);
  // Vertex 1 is a corner of both faces, so both faces go. Every edge and vertex is then unused and
  // removed too.
  test::delete_ai_mesh_vertex(ed, 1);
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(m.edges.empty());
  EXPECT_TRUE(m.faces.empty());
}

TEST(AiMeshDeletion, LastSlotMovesNothingAndOtherSlotsRenumber) {
  ai_mesh m = quad_and_triangle();
  ai_mesh_editor ed(&m);
  // Removing the last face and last vertex moves nothing, so the quad keeps corners 0 to 3 and
  // vertex 3 keeps its place at y 2.
  test::delete_ai_mesh_face(ed, 1);  // the triangle is the last face, 4 the last vertex
  const std::int32_t quad[4] = {0, 1, 2, 3};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(m.faces[0].vertices[k], quad[k]);
  EXPECT_FLOAT_EQ(m.vertices[3].position.y, 2.0f);

  // Deleting the quad moves the triangle into slot 0; its corners 1, 4, 2
  // survive as the last vertex (4) moves into the freed slots.
  ai_mesh n = quad_and_triangle();
  ai_mesh_editor en(&n);
  test::delete_ai_mesh_face(en, 0);
  ASSERT_EQ(n.faces.size(), 1u);
  ASSERT_EQ(n.vertices.size(), 3u);
  EXPECT_EQ(ai_mesh_fault(n), "");
  for (int k = 0; k < 3; ++k) {
    const vec3 p = n.vertices[static_cast<std::size_t>(n.faces[0].vertices[k])].position;
    const vec3 expected[3] = {vec3(2, 0, 0), vec3(4, 1, 0), vec3(2, 2, 0)};
    EXPECT_FLOAT_EQ(p.x, expected[k].x) << k;
    EXPECT_FLOAT_EQ(p.y, expected[k].y) << k;
  }
}

TEST(AiMeshSelection, SelectAllSetsThePrimaryVertex) {
  ai_mesh m = quad_and_triangle();
  ai_mesh_editor ed(&m);
  // Selecting all makes the highest index, 4, the primary vertex. Clearing all resets it to -1.
  ed.select_all(ai_element_vertices, 1);
  EXPECT_EQ(ed.primary_vertex, 4);
  EXPECT_EQ(test::selected_vertex_count(ed), 5);
  ed.select_all(ai_element_vertices, 0);
  EXPECT_EQ(ed.primary_vertex, -1);
  EXPECT_EQ(test::selected_vertex_count(ed), 0);
}

TEST(AiMeshSelection, ConvertsBetweenKinds) {
  ai_mesh m = quad_and_triangle();
  ai_mesh_editor ed(&m);
  ed.element_mode = ai_element_faces;
  m.faces[0].selected = m.faces[1].selected = 1;
  // Both faces together cover vertices 0 to 4.
  ed.convert_selection_to_vertices();
  EXPECT_EQ(test::selected_vertex_count(ed), 5);  // 1 and 2 are shared, selected once
  EXPECT_EQ(ed.primary_vertex, 2);           // the triangle's last corner

  // From vertices: the edges with a selected end, the faces with a
  // selected corner.
  ai_mesh_editor ev(&m);
  ev.element_mode = ai_element_vertices;
  ev.select_all(ai_element_vertices, 0);
  ev.select_all(ai_element_faces, 0);
  // Only vertex 4 is selected. It ends edges 1-4 and 4-2 and is a corner of the triangle alone,
  // which gives 2 edges and 1 face.
  m.vertices[4].selected = 1;
  ev.convert_selection_to_edges();
  EXPECT_EQ(test::selected_edge_count(ev), 2);
  EXPECT_TRUE(m.edges[static_cast<std::size_t>(find_ai_mesh_edge(m, 1, 4))].selected);
  ev.convert_selection_to_faces();
  EXPECT_EQ(test::selected_face_count(ev), 1);
  EXPECT_TRUE(m.faces[1].selected);
}

TEST(AiMeshSelection, GrowFollowsEdgesNotDiagonals) {
  // The centre's edge neighbours are the odd indices 1, 3, 5 and 7. The corners 0, 2, 6 and 8
  // touch it only across a diagonal and must stay unselected.
  ai_mesh m = quad_grid(2, 2);  // 3 x 3 vertices
  ai_mesh_editor ed(&m);
  ed.element_mode = ai_element_vertices;
  m.vertices[4].selected = 1;  // the centre
  ed.grow_selection();
  for (int v = 0; v < 9; ++v) EXPECT_EQ(m.vertices[static_cast<std::size_t>(v)].selected != 0, v % 2 == 1 || v == 4) << v;

  // A row of three faces: face 1 shares a side with face 0 and joins the selection, while face 2
  // touches neither.
  ai_mesh f = quad_grid(3, 1);
  ai_mesh_editor ef(&f);
  ef.element_mode = ai_element_faces;
  f.faces[0].selected = 1;
  ef.grow_selection();
  EXPECT_EQ(test::selected_face_count(ef), 2);
  EXPECT_FALSE(f.faces[2].selected);
}

TEST(AiMeshSection, SavedAndReloadedGraphIsTheSame) {
  ai_mesh m = quad_grid(2, 2);
  ai_mesh_editor ed(&m);
  m.edges[static_cast<std::size_t>(find_ai_mesh_edge(m, 1, 4))].selected = 1;
  // Subdividing edge 1-4 and moving vertex 0 to fractional coordinates make the saved graph differ
  // from a plain grid, so indices and float positions are both put to the test.
  ASSERT_TRUE(ai_mesh_subdivide(ed));
  m.vertices[0].position = vec3(-0.5f, 0.25f, 1.75f);
  const std::string bytes = ai_mesh_section_bytes(m);
  ai_mesh back;
  ASSERT_TRUE(test::read_ai_mesh_section(bytes, back));
  EXPECT_EQ(ai_mesh_fault(back), "");
  ASSERT_EQ(back.vertices.size(), m.vertices.size());
  ASSERT_EQ(back.edges.size(), m.edges.size());
  ASSERT_EQ(back.faces.size(), m.faces.size());
  for (std::size_t i = 0; i < m.vertices.size(); ++i) {
    EXPECT_EQ(back.vertices[i].position.x, m.vertices[i].position.x);
    EXPECT_EQ(back.vertices[i].position.y, m.vertices[i].position.y);
    EXPECT_EQ(back.vertices[i].position.z, m.vertices[i].position.z);
  }
  for (std::size_t i = 0; i < m.edges.size(); ++i) {
    EXPECT_EQ(back.edges[i].vertex_a, m.edges[i].vertex_a);
    EXPECT_EQ(back.edges[i].vertex_b, m.edges[i].vertex_b);
    EXPECT_EQ(back.edges[i].face_0, m.edges[i].face_0);
    EXPECT_EQ(back.edges[i].face_1, m.edges[i].face_1);
    EXPECT_EQ(back.edges[i].face_count, m.edges[i].face_count);
  }
  for (std::size_t i = 0; i < m.faces.size(); ++i) {
    ASSERT_EQ(back.faces[i].vertex_count, m.faces[i].vertex_count);
    for (int k = 0; k < m.faces[i].vertex_count; ++k) {
      EXPECT_EQ(back.faces[i].vertices[k], m.faces[i].vertices[k]);
      EXPECT_EQ(back.faces[i].edges[k], m.faces[i].edges[k]);
    }
  }
  // Writing the reloaded graph again must give exactly the same bytes.
  EXPECT_EQ(ai_mesh_section_bytes(back), bytes);
  // Cut-short bytes give an empty graph, not a partial one.
  ai_mesh cut;
  // Dropping the last three bytes makes the read fail and leaves no faces behind.
  EXPECT_FALSE(test::read_ai_mesh_section(bytes.substr(0, bytes.size() - 3), cut));
  EXPECT_TRUE(cut.faces.empty());
}

// The grid a scene gets over its terrain (and the sample battle's file
// holds) keeps the editor's rules, so every operation works on it.
TEST(AiMeshFault, TheTerrainGridIsSound) {
  height_field field;
  field.resize(30, 28);
  ai_mesh m;
  build_grid_ai_mesh(m, field, 2);
  ASSERT_EQ(m.faces.size(), 2u * 1u);  // (30 - 24) / 2 = 3 by (28 - 24) / 2 = 2 vertices
  // Adjacency is rebuilt before the check, as in the random run below.
  rebuild_ai_mesh_adjacency(m);
  EXPECT_EQ(ai_mesh_fault(m), "");
}

// Random selections and operations on a small graph: whatever succeeds or
// is refused, the graph stays sound.
TEST(AiMeshProperty, RandomOperationsKeepEveryRule) {
  // succeeded counts, for each operation number, the calls that returned true. Only operations 2
  // to 6 add to it, and the final loop requires 3 to 6 to have succeeded at least once.
  int succeeded[13] = {};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // Fixed seeds 1 to 40 make every run repeat, so a failure can be replayed from the seed in the
    // assert message.
    std::mt19937 rng(seed);
    ai_mesh m = quad_grid(3, 2);
    ai_mesh_editor ed(&m);
    for (int step = 0; step < 40; ++step) {
      // pick returns a value in [0, n). The modulus is held at least 1, so an empty list gives 0
      // instead of a division by zero.
      const auto pick = [&](std::size_t n) { return static_cast<std::int32_t>(rng() % std::max<std::size_t>(n, 1)); };
      ed.element_mode = pick(3);
      // All three kinds of selection are cleared first, so only this step's random picks are
      // selected.
      ed.select_all(ai_element_vertices, 0);
      ed.select_all(ai_element_edges, 0);
      ed.select_all(ai_element_faces, 0);
      const int picks = 1 + pick(4);
      for (int i = 0; i < picks; ++i) {
        if (!m.vertices.empty()) m.vertices[static_cast<std::size_t>(pick(m.vertices.size()))].selected = 1;
        if (!m.edges.empty()) m.edges[static_cast<std::size_t>(pick(m.edges.size()))].selected = 1;
        if (!m.faces.empty()) m.faces[static_cast<std::size_t>(pick(m.faces.size()))].selected = 1;
      }
      // pick(13) yields 0 to 12, and 12 falls to the default case, conversion to faces.
      const int op = pick(13);
      switch (op) {
        case 0: ai_mesh_create_new_face(ed, vec3(pick(8), pick(8), 0)); break;
        case 1: ai_mesh_extrude(ed); break;
        case 2: succeeded[op] += ai_mesh_fill(ed); break;
        case 3: succeeded[op] += ai_mesh_connect(ed); break;
        case 4: succeeded[op] += ai_mesh_subdivide(ed); break;
        case 5: succeeded[op] += ai_mesh_weld(ed); break;
        // Half the calls pass -1 and the rest a random edge index.
        case 6: succeeded[op] += ai_mesh_remove_edge(ed, rng() % 2 ? -1 : pick(m.edges.size())); break;
        case 7: ai_mesh_break_selected(ed); break;
        case 8: ed.delete_selection(); break;
        case 9: ed.grow_selection(); break;
        case 10: ed.move_selection(ed.element_mode, vec3(0.5f, -0.25f, 0.1f)); break;
        case 11: ai_mesh_copy_faces(ed, frame::identity()); ai_mesh_paste_faces(ed, frame::identity()); break;
        default: ed.convert_selection_to_faces(); break;
      }
      rebuild_ai_mesh_adjacency(m);
      // An ASSERT ends the test at the first unsound step. The message carries the seed, step and
      // operation needed to replay it.
      ASSERT_EQ(ai_mesh_fault(m), "") << "seed " << seed << " step " << step << " operation " << op;
      // After every step, deletions included, the primary vertex must be -1 or a valid index into
      // the current vertex list.
      ASSERT_GE(ed.primary_vertex, -1);
      ASSERT_LT(ed.primary_vertex, static_cast<std::int32_t>(m.vertices.size()));
    }
  }
  // The sequences reach the operations that can be refused, not only their
  // refusals.
  for (int op : {3, 4, 5, 6}) EXPECT_GT(succeeded[op], 0) << "operation " << op;
}

}  // namespace
}  // namespace hm
