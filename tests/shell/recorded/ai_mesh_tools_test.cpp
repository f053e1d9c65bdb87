// The AI-mesh editor's recordings replayed by the built game, headless, on
// the mesh made over the first battle's terrain: a grid of quads, 37 by 20
// (38 x 21 = 798 vertices, 37 x 21 + 38 x 20 = 1537 edges, 740 faces). Every
// selection is made in the 3-D view (the right button, Ctrl) or grown and
// converted by the dialog, and Delete is the view's key; each button's log
// line gives the counts it left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/stream.h"
#include "render/scene/ai_mesh.h"
#include "render/scene/scene_objects.h"
#include "shell/support/recorded_replay.h"
#include "shell/support/shell_test_support.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;

class RecordedAiMeshTools : public test::recorded_replay {
 protected:
  fs::path saved() const { return home.data() / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco"; }
};

std::string counts(const char* button, int v, int vs, int e, int es, int f, int fs) {
  return std::string("AI mesh ") + button + ": vertices " + std::to_string(v) + " (" + std::to_string(vs) +
         " selected), edges " + std::to_string(e) + " (" + std::to_string(es) + " selected), faces " +
         std::to_string(f) + " (" + std::to_string(fs) + " selected).\n";
}

// An inner edge split: its midpoint is a new vertex, the edge two, and each
// of its two quads three triangles fanned from the midpoint (two new edges
// each): 799, 1542, 744, the half that kept the edge's place still
// selected. The first growth takes the edges at its two ends: six at the
// midpoint and four at the old corner, less the one they share: 9. Grown
// until every edge is taken, the border is the grid's
// outline, one loop of 2 x (37 + 20) = 114 edges: Extrude gives each a quad
// and each corner of the loop one new vertex shared by its two edges (114
// vertices, 114 spokes and 114 outer edges). A face and its four neighbours
// deleted leave the four sides between them held by no face (pruned); the
// middle face's four corners, still selected, are filled with a quad and its
// four sides. The file saved holds the mesh as the last button left it.
TEST_F(RecordedAiMeshTools, TheWholeMeshGrownFromOneEdgeIsExtrudedAtItsBorderAndAHoleFilled) {
  fs::remove(saved());
  const std::string log = replay_input(fs::path(HOOFMARCH_DATA_DIR) / "inputs" / "ai_mesh_editor.txt");
  test::expect_lines_in_order(log, {counts("Create AI Mesh", 798, 0, 1537, 0, 740, 0),
                        counts("Subdivide", 799, 0, 1542, 1, 744, 0),
                        counts("Grow Selection", 799, 0, 1542, 9, 744, 0),
                        counts("Grow Selection", 799, 0, 1542, 1542, 744, 0),
                        counts("Extrude", 913, 0, 1770, 0, 858, 0),
                        counts("Convert Selection to Vertices", 913, 4, 1770, 0, 858, 1),
                        counts("Grow Selection", 913, 4, 1770, 0, 858, 5),
                        counts("Fill", 913, 4, 1770, 0, 854, 0),
                        counts("Grow Selection", 913, 4, 1770, 0, 854, 5), "Window 0 on top.\n",
                        "Scene saved to "});
  scene_objects stored;
  ASSERT_TRUE(load_scene_objects(saved().string(), "scn_field_battle", stored, {}, nullptr));
  binary_reader reader;
  reader.open_memory("saved AI mesh", stored.ai_mesh_data.data(), stored.ai_mesh_data.size());
  ai_mesh mesh;
  ASSERT_TRUE(mesh.read(reader, "saved AI mesh"));
  EXPECT_EQ(mesh.vertices.size(), 913u);
  EXPECT_EQ(mesh.edges.size(), 1770u);
  EXPECT_EQ(mesh.faces.size(), 854u);
}

// Five faces (one and its four neighbours) broken off: the twelve corners
// and twelve sides of the cross's outline are doubled. Copied and pasted,
// the cross comes again (12 vertices, 16 edges, 5 faces), selected. Its
// sixteen edges are too many to weld; one edge welds its two ends into one,
// losing a vertex and the edge. The copy's middle face taken to its corners
// and those deleted take every edge at them and the five faces; the arms'
// outer edges and corners, held by nothing, go too: back to 809, 1548, 740,
// and the new face's square gives 813, 1552, 741. Two vertices not opposite
// on a quad are refused by Connect. A split edge between two quads gives one
// vertex, five edges, four faces; removing an edge between two of its
// triangles joins them. Discarded, nothing is written.
TEST_F(RecordedAiMeshTools, ACopyOfABrokenOffCrossIsWeldedAndDeletedWithTheViewsOwnSelection) {
  fs::remove(saved());
  const std::string log = replay_input(fs::path(HOOFMARCH_DATA_DIR) / "inputs" / "ai_mesh_tools.txt");
  test::expect_lines_in_order(log, {counts("Create AI Mesh", 798, 0, 1537, 0, 740, 0),
                        counts("Grow Selection", 798, 0, 1537, 0, 740, 5),
                        counts("Break Selected", 810, 0, 1549, 0, 740, 5),
                        counts("Convert Selection to Edges", 822, 12, 1565, 16, 745, 5),
                        "AI mesh Weld: Action not performed. You must select only 1 edge.\n",
                        counts("Weld", 821, 12, 1564, 0, 745, 5),
                        counts("Convert Selection to Vertices", 821, 4, 1564, 0, 745, 1),
                        counts("Create New Face", 813, 0, 1552, 0, 741, 0),
                        "AI mesh Connect: Action not performed. You must select only 2 vertices",
                        counts("Subdivide", 814, 2, 1557, 1, 745, 0), counts("Remove", 814, 2, 1556, 0, 744, 0),
                        "Window 0 on top.\n", "Mission over: "});
  EXPECT_EQ(log.find("Scene saved to "), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(saved()));
}

// The edge under the pointer borders two quads; their six corners form a
// block of three by two vertices inside the grid. Taken from vertices to
// edges, every edge with one of them at an end: the block's own 7 (4 along,
// 3 across) and the 10 leading out (six corners of four edges each is 24
// ends, less 14 for the block's own edges), 17. Deleted in edge mode they
// are exactly the inside edges of the 4 x 3 faces round the block: those 12
// faces go, and the 6 corners, on no edge now: 792, 1520, 728, nothing left
// selected.
TEST_F(RecordedAiMeshTools, EdgesTakenFromVerticesAreDeletedWithTheirFacesAndBareCorners) {
  fs::remove(saved());
  const std::string log = replay_input(fs::path(HOOFMARCH_DATA_DIR) / "inputs" / "ai_mesh_edges.txt");
  test::expect_lines_in_order(log, {counts("Create AI Mesh", 798, 0, 1537, 0, 740, 0),
                        counts("Convert Selection to Faces", 798, 0, 1537, 1, 740, 2),
                        counts("Convert Selection to Vertices", 798, 6, 1537, 1, 740, 2),
                        counts("Convert Selection to Edges", 798, 6, 1537, 17, 740, 2),
                        counts("Convert Selection to Faces", 792, 0, 1520, 0, 728, 0), "Window 0 on top.\n",
                        "Mission over: "});
  EXPECT_FALSE(fs::exists(saved()));
}

}  // namespace
