// The scene editor's work, end to end: the built game, replaying recorded
// input, edits the first battle's scene (a barrel carried, a prop added, the
// ground painted and raised, an AI-mesh face made) and saves it; then a
// battle set up by the program from the saved file has every edit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/core/stream.h"
#include "mission/records/mission.h"
#include "mission/setup/spawning.h"
#include "platform/fs.h"
#include "render/scene/ai_mesh.h"
#include "render/scene/ground_paint.h"
#include "render/scene/scene_objects.h"
#include "render/terrain/terrain_generator.h"
#include "shell/state/application_hosts.h"
#include "shell/support/shell_test_support.h"
#include "shell/support/started_game.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;

scene_objects read_scene_file(const fs::path& file) {
  scene_objects stored;
  EXPECT_TRUE(load_scene_objects(file.string(), "scn_field_battle", stored, {}, nullptr)) << file;
  return stored;
}

ground_paint read_paint(const scene_objects& stored) {
  ground_paint paint;
  if (stored.ground_paint_data.empty()) return paint;
  binary_reader reader;
  reader.open_memory("saved ground paint", stored.ground_paint_data.data(), stored.ground_paint_data.size());
  read_ground_paint(reader, paint, {});
  return paint;
}

// The vertex where a layer holds its largest value (-1, -1 when it holds none).
void largest_value(const ground_paint& paint, const ground_paint_layer& layer, std::int32_t& x, std::int32_t& y) {
  x = y = -1;
  if (!layer.has_values()) return;
  float best = 0.0f;
  for (std::int32_t i = 0; i < paint.size_x; ++i) {
    for (std::int32_t j = 0; j < paint.size_y; ++j) {
      if (layer.value_at(i, j) > best) {
        best = layer.value_at(i, j);
        x = i;
        y = j;
      }
    }
  }
}

class SceneEditingPath : public test::started_game {
 protected:
  // The game run as a separate program on a copy of the data folder under
  // root, with its own settings and documents, playing `input`; its exit code.
  // `before` works on the copy's data folder first.
  static int run_on_own_data(const fs::path& root, const fs::path& input,
                             const std::function<void(const fs::path&)>& before = {}) {
    const fs::path data = root / "data";
    const fs::path source = HOOFMARCH_DATA_DIR;
    fs::create_directories(data / "Modules");
    fs::copy(source / "Data", data / "Data", fs::copy_options::recursive);
    fs::copy(source / "languages", data / "languages", fs::copy_options::recursive);
    fs::copy(source / "Modules" / "Sample", data / "Modules" / "Sample", fs::copy_options::recursive);
    if (before) before(data);
    const std::string env = "XDG_DATA_HOME=" + (root / "xdg").string() + " XDG_CONFIG_HOME=" +
                            (root / "config").string() + " XDG_DOCUMENTS_DIR=" + (root / "documents").string();
    return test::run_program(env, "--data " + data.string() + " --headless --seed 3 --input " + input.string());
  }
  // The recorded edits replayed that way; the copy's data path.
  fs::path replay_edits() {
    const fs::path root = home->path() / "replay";
    EXPECT_EQ(run_on_own_data(root, fs::path(HOOFMARCH_DATA_DIR) / "inputs" / "scene_edits_replayed.txt"), 0);
    return root / "data";
  }
  // The first battle fought over the given scene file in the module's own
  // folder; what the log gained meanwhile. The file is gone afterwards.
  static std::string battle_on(const scene_objects& stored) {
    const fs::path file = home->data() / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco";
    fs::create_directories(file.parent_path());
    {
      binary_writer out;
      EXPECT_EQ(out.open(file.string()), 0);
      write_scene_objects(out, stored, 0);
      EXPECT_EQ(out.close(), 0);
    }
    platform::invalidate_path_cache();
    const std::size_t log_before = test::read_text(home->log_file()).size();
    take_the_first_menus_battle();
    const std::string log = test::read_text(home->log_file()).substr(log_before);
    fs::remove(file);
    platform::invalidate_path_cache();
    return log;
  }
};

TEST_F(SceneEditingPath, EveryEditSavedInTheSceneIsInTheNextBattle) {
  const fs::path data = replay_edits();
  const std::string log = test::read_text(data.parent_path() / "xdg" / "Hoofmarch" / "ruv_log.txt");
  ASSERT_NE(log.find("Scene saved to "), std::string::npos) << log;
  const fs::path saved_file = data / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco";
  ASSERT_TRUE(fs::exists(saved_file));
  const scene_objects generated = read_scene_file(fs::path(HOOFMARCH_BINARY_DIR) / "data" / "Modules" / "Sample" /
                                                  "SceneObj" / "scn_field_battle.sco");
  const scene_objects saved = read_scene_file(saved_file);

  // The file: one record more (the prop added), one of the old ones moved
  // (the barrel), ground paint with a painted ground layer and a raised
  // elevation, and an AI-mesh section.
  ASSERT_EQ(saved.prop_instances.size(), generated.prop_instances.size() + 1);
  int moved = 0;
  for (std::size_t i = 0; i < generated.prop_instances.size(); ++i) {
    const vec3 a = generated.prop_instances[i].placement.origin;
    const vec3 b = saved.prop_instances[i].placement.origin;
    if ((a - b).length() > 0.01f) ++moved;
  }
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(saved.prop_instances.back().object_class, 0);
  const ground_paint paint = read_paint(saved);
  ASSERT_GE(paint.layer_count, 3);
  const ground_paint_layer& raised = paint.layers[static_cast<std::size_t>(paint.elevation_layer)];
  std::int32_t rx = 0, ry = 0;
  largest_value(paint, raised, rx, ry);
  ASSERT_GE(rx, 0) << "no raised ground in the file";
  const ground_paint_layer& painted = paint.layers[1];
  std::int32_t px = 0, py = 0;
  largest_value(paint, painted, px, py);
  ASSERT_GE(px, 0) << "no painted ground in the file";
  ai_mesh saved_graph;
  {
    binary_reader reader;
    reader.open_memory("saved navigation graph", saved.ai_mesh_data.data(), saved.ai_mesh_data.size());
    ASSERT_TRUE(saved_graph.read(reader, "saved navigation graph"));
  }

  // The program's next battle in that scene, set up from the saved file.
  fs::copy_file(saved_file, home->data() / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco",
                fs::copy_options::overwrite_existing);
  platform::invalidate_path_cache();
  ASSERT_NO_FATAL_FAILURE(take_the_first_menus_battle());
  ASSERT_TRUE(app->state_hosts->mission_running());
  ASSERT_NE(current_mission, nullptr);
  const mission& m = *current_mission;

  // Every scene prop of the file stands where the file puts it: the barrel
  // where it was carried, the new prop where it was placed.
  for (std::size_t i = 0; i < saved.prop_instances.size(); ++i) {
    const stored_scene_object& r = saved.prop_instances[i];
    if (r.object_class != 0) continue;
    bool found = false;
    for (const scene_prop_instance& p : m.scene_prop_instances) {
      if (p.kind == prop_kind_object && (p.current_frame.origin - r.placement.origin).length() < 0.01f) found = true;
    }
    EXPECT_TRUE(found) << "record " << i << " at " << r.placement.origin.x << ", " << r.placement.origin.y;
  }
  // The ground raised and painted as the file holds it.
  const terrain_vertex& high = g_terrain_generator.vertex(rx, ry);
  EXPECT_NEAR(high.paint_offset, raised.value_at(rx, ry), 1e-5f);
  EXPECT_NEAR(high.position.z, high.base_height + raised.value_at(rx, ry), 1e-4f);
  EXPECT_NEAR(g_terrain_generator.vertex(px, py).layer_weights[4 + 1], painted.value_at(px, py), 1e-5f);
  // The AI mesh with its new face.
  ASSERT_NE(m.nav_mesh, nullptr);
  EXPECT_EQ(m.nav_mesh->faces.size(), saved_graph.faces.size());
  EXPECT_EQ(m.nav_mesh->vertices.size(), saved_graph.vertices.size());
}

// The battle field's scene file as the build made it.
scene_objects generated_field() {
  return read_scene_file(fs::path(HOOFMARCH_BINARY_DIR) / "data" / "Modules" / "Sample" / "SceneObj" /
                         "scn_field_battle.sco");
}

// A ground paint of one layer without values for a terrain of size_x x 3
// vertices.
std::string paint_for(std::int32_t size_x) {
  ground_paint paint;
  paint.layer_count = 1;
  paint.size_x = size_x;
  paint.size_y = 3;
  paint.layers[0].id = 0;
  paint.layers[0].name = "turf";
  binary_writer blob;
  write_ground_paint(blob, paint);
  return std::string(blob.contents());
}

// A scene file whose navigation graph is broken (its first face claims seven
// corners) still gives a battle, on an empty graph, and the log names the
// scene whose graph was left out.
TEST_F(SceneEditingPath, ABrokenNavigationGraphIsLeftOutAndItsSceneNamed) {
  scene_objects stored = generated_field();
  std::string& graph = stored.ai_mesh_data;
  ASSERT_GE(graph.size(), 12u);
  auto word_at = [&graph](std::size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, graph.data() + at, 4);
    return v;
  };
  const std::size_t edges_at = 4 + 12 * static_cast<std::size_t>(word_at(0));
  const std::size_t faces_at = edges_at + 4 + 20 * static_cast<std::size_t>(word_at(edges_at));
  ASSERT_GT(word_at(faces_at), 0);
  const std::int32_t seven = 7;
  std::memcpy(graph.data() + faces_at + 4, &seven, 4);
  const std::string log = battle_on(stored);
  ASSERT_TRUE(app->state_hosts->mission_running());
  ASSERT_NE(current_mission, nullptr);
  ASSERT_NE(current_mission->nav_mesh, nullptr);
  EXPECT_TRUE(current_mission->nav_mesh->faces.empty());
  EXPECT_NE(log.find("WARNING: navigation graph of scene scn_field_battle is not valid (a face's corner count); it "
                     "is left empty\n"),
            std::string::npos)
      << log;
}

// Ground paint made for a terrain of another size is left out, the battle
// goes on over the generated ground, and the log names the scene.
TEST_F(SceneEditingPath, GroundPaintOfAnotherSizeIsLeftOutAndItsSceneNamed) {
  scene_objects stored = generated_field();
  stored.ground_paint_data = paint_for(3);
  const std::string log = battle_on(stored);
  ASSERT_TRUE(app->state_hosts->mission_running());
  EXPECT_NE(log.find("The ground paint of scene scn_field_battle does not fit its terrain; it is left out.\n"),
            std::string::npos)
      << log;
}

// Ground paint claiming a terrain of 421 vertices or more stops the game with
// "Illegal terrain size in sco file"; the log line before it names the scene
// and the size. The game runs on a data folder of its own.
TEST_F(SceneEditingPath, AnIllegalGroundPaintSizeStopsTheGameNamingTheScene) {
  const fs::path root = home->path() / "illegal_paint";
  fs::create_directories(root);
  scene_objects stored = generated_field();
  stored.ground_paint_data = paint_for(500);
  // The first menu's battle, as the recordings take it.
  const fs::path input = root / "first_battle.txt";
  std::ofstream(input) << "60 move 636 580\n61 button 0 down\n62 button 0 up\n";
  EXPECT_NE(run_on_own_data(root, input,
                            [&stored](const fs::path& data) {
                              binary_writer out;
                              ASSERT_EQ(out.open((data / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco")
                                                     .string()),
                                        0);
                              write_scene_objects(out, stored, 0);
                              ASSERT_EQ(out.close(), 0);
                            }),
            0);
  const std::string log = test::read_text(root / "xdg" / "Hoofmarch" / "ruv_log.txt");
  const std::size_t named = log.find("Ground paint of scene scn_field_battle ground paint claims 500 x 3 vertices\n");
  ASSERT_NE(named, std::string::npos) << log;
  EXPECT_NE(log.find("Illegal terrain size in sco file", named), std::string::npos) << log;
}

}  // namespace
