// The AI-mesh editor's conversions of a selection, replayed by the built game,
// headless, on the mesh made over the first battle's terrain: a grid of
// quads, 37 by 20 (798 vertices, 1537 edges, 740 faces).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/support/recorded_replay.h"
#include "shell/support/shell_test_support.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;

class RecordedAiMeshConvert : public test::recorded_replay {};

// One edge inside the grid borders two quads. Converted, those two quads
// leave the editor in face mode, so their corners are taken: the six corners
// of a two-by-one block. Converted again (now in vertex mode), every quad
// holding one of those corners is taken: the block with a ring round it, four
// by three. Nothing was kept: the scene's file is not written.
TEST_F(RecordedAiMeshConvert, AnEdgeGoesToItsTwoFacesAndTheirCornersToTheTwelveAround) {
  const fs::path saved = home.data() / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco";
  fs::remove(saved);
  const std::string log = replay_input(fs::path(HOOFMARCH_DATA_DIR) / "inputs" / "ai_mesh_to_faces.txt");
  const std::vector<std::string> order = {
      "AI mesh Create AI Mesh: vertices 798 (0 selected), edges 1537 (0 selected), faces 740 (0 selected).\n",
      "AI mesh Convert Selection to Faces: vertices 798 (0 selected), edges 1537 (1 selected), faces 740 (2 "
      "selected).\n",
      "AI mesh Convert Selection to Vertices: vertices 798 (6 selected), edges 1537 (1 selected), faces 740 (2 "
      "selected).\n",
      "AI mesh Convert Selection to Faces: vertices 798 (6 selected), edges 1537 (1 selected), faces 740 (12 "
      "selected).\n",
      "Window 0 on top.\n",
      "Mission over: "};
  test::expect_lines_in_order(log, order);
  EXPECT_EQ(log.find("Scene saved to "), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(saved));
}

}  // namespace
