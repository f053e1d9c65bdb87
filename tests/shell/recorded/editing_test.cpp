// Recorded editing replayed by the built game, headless: the settings a
// recording names hold for its run only, and the edit mode's recordings
// leave their work in the scene's file of the module's own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/stream.h"
#include "render/scene/ground_paint.h"
#include "render/scene/scene_objects.h"
#include "shell/support/recorded_replay.h"
#include "shell/support/shell_test_support.h"

using namespace hm;

namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::run_program;

class RecordedEditing : public test::recorded_replay {
 protected:
  std::string replay(const fs::path& input) { return replay_input(input); }
  fs::path config_file() const { return home.path() / "xdg" / "Hoofmarch" / "ruv_config.txt"; }
};

// The battle's options with the video options' Done, which saves the settings
// file, played with the edit mode switched on by the recording: the run has
// it (Ctrl+E enters the scene editor) but the file saved keeps it off.
TEST_F(RecordedEditing, ARecordingsSettingHoldsForItsRunAndIsNeverSaved) {
  std::ifstream orders(std::string(HOOFMARCH_DATA_DIR) + "/inputs/battle_orders.txt");
  std::ostringstream input;
  input << "0 config enable_edit_mode 1\n";
  std::string line;
  while (std::getline(orders, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (std::stoul(line) > 900) break;  // the battle's orders, options and Ctrl+E
    input << line << "\n";
  }
  const fs::path file = home.path() / "options_in_edit_mode.txt";
  std::ofstream(file) << input.str();
  const std::string log = replay(file);
  const std::size_t set = log.find("Setting for this run: enable_edit_mode = 1\n");
  ASSERT_NE(set, std::string::npos) << log;
  EXPECT_NE(log.find("Window 19 on top.", set), std::string::npos) << log;
  EXPECT_NE(log.find("Scene edit mode entered.", set), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(config_file()));
  const std::string saved = read_text(config_file());
  EXPECT_NE(saved.find("enable_edit_mode = 0\n"), std::string::npos) << saved;
}

// The edit mode's recordings each change the battle's scene in their own way
// and save it: the file in the module's folder differs from the one the build
// made, which stays as it was.
TEST_F(RecordedEditing, EachEditingRecordingSavesItsWorkIntoTheScenesFile) {
  const fs::path generated =
      fs::path(HOOFMARCH_BINARY_DIR) / "data" / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco";
  const std::string before = read_text(generated);
  const fs::path saved = home.data() / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco";
  struct row {
    const char* file;
    bool more_objects;  // objects were added: the file holds more records
  };
  for (const row& r : {row{"ai_mesh_editor.txt", false}, row{"ground_painting.txt", false},
                       row{"scene_objects_dialog.txt", true}}) {
    SCOPED_TRACE(r.file);
    fs::remove(saved);
    const std::string log = replay(fs::path(HOOFMARCH_DATA_DIR) / "inputs" / r.file);
    EXPECT_NE(log.find("Scene saved to "), std::string::npos) << log;
    ASSERT_TRUE(fs::exists(saved));
    const std::string after = read_text(saved);
    EXPECT_NE(after, before);
    if (r.more_objects) {
      EXPECT_GT(after.size(), before.size());
    }
  }
  // Changes discarded: nothing is saved.
  fs::remove(saved);
  const std::string log = replay(fs::path(HOOFMARCH_DATA_DIR) / "inputs" / "ai_mesh_tools.txt");
  EXPECT_NE(log.find("AI mesh Create New Face: "), std::string::npos) << log;
  EXPECT_EQ(log.find("Scene saved to "), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_EQ(read_text(generated), before);
  // The settings file was never written with the recordings' edit mode.
  if (fs::exists(config_file())) {
    EXPECT_EQ(read_text(config_file()).find("enable_edit_mode = 1"), std::string::npos);
  }
}

// "Clear All" in the edit mode asks first. Answered No it leaves the paint,
// and leaving saves the painted scene; answered Yes it empties every painted
// layer and marks the scene changed, so leaving asks (window 0) and saves
// again: the file then holds the ground paint's layers, none with values.
TEST_F(RecordedEditing, ClearAllAnsweredYesEmptiesThePaintedLayersAndTheSceneIsSavedAgain) {
  const fs::path saved = home.data() / "Modules" / "Sample" / "SceneObj" / "scn_field_battle.sco";
  fs::remove(saved);
  const std::string log = replay(fs::path(HOOFMARCH_DATA_DIR) / "inputs" / "ground_clearing.txt");
  const std::string cleared = "The ground's manual layers are cleared: ";
  const std::size_t first_save = log.find("Scene saved to ");
  ASSERT_NE(first_save, std::string::npos) << log;
  // The No kept the paint: nothing was cleared before the first save.
  EXPECT_EQ(log.rfind(cleared, first_save), std::string::npos) << log;
  const std::vector<std::string> order = {"Ground Texture Paint stroke: ", "Ground Elevate stroke: ",
                                          "Scene saved to ", "Scene edit mode entered.\n",
                                          cleared + "2 painted layers emptied.\n", "Window 0 on top.\n",
                                          "Scene saved to "};
  std::size_t at = 0;
  for (const std::string& line : order) {
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after byte " << at << " of:\n" << log;
    at = found + line.size();
  }

  ASSERT_TRUE(fs::exists(saved));
  scene_objects stored;
  ASSERT_TRUE(load_scene_objects(saved.string(), "scn_field_battle", stored, {}, nullptr));
  ASSERT_FALSE(stored.ground_paint_data.empty());
  binary_reader reader;
  reader.open_memory("saved ground paint", stored.ground_paint_data.data(), stored.ground_paint_data.size());
  ground_paint paint;
  read_ground_paint(reader, paint, {});
  ASSERT_GE(paint.layer_count, 2);
  for (int i = 0; i < paint.layer_count; ++i) {
    EXPECT_FALSE(paint.layers[static_cast<std::size_t>(i)].has_values()) << paint.layers[static_cast<std::size_t>(i)].name.c_str();
  }
}

}  // namespace
