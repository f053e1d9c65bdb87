// Saving an edited scene: the file changes by exactly the edit (a moved prop,
// a deleted prop, a new one) and keeps every other byte; a save that cannot
// be written keeps the old file and the edit.
#include "editor/scene_file/scene_edit_save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editor/dialog/edit_mode_dialog.h"
#include "editor/dialog/quiet_tool_ui.h"
#include "editor/selection/object_selection.h"
#include "engine/core/stream.h"
#include "mission/records/mission.h"
#include "module/data/data_files.h"
#include "module/data/flora_kind.h"
#include "module/records/scene_prop.h"
#include "render/scene/ground_paint.h"
#include "render/scene/scene_objects.h"
#include "render/scene/scene_world.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

// Builds a scene-file record that differs from the others by its x position and its two
// variations; placement starts as a copy of initial_frame, and y, z, rotation and the uneven scale
// are the same for every record.
stored_scene_object record(std::int32_t object_class, std::int32_t kind, const char* name, float x,
                           std::int32_t variation = 0, std::int32_t variation_2 = 0) {
  stored_scene_object r;
  r.object_class = object_class;
  r.kind_id = kind;
  r.name = ruv_string(name);
  r.initial_frame.origin = vec3(x, 2.0f, 3.0f);
  r.initial_frame.rot.s = vec3(0.0f, 1.0f, 0.0f);
  r.initial_frame.rot.f = vec3(-1.0f, 0.0f, 0.0f);
  r.placement = r.initial_frame;
  r.scale = vec3(1.5f, 1.0f, 0.5f);
  r.variation_id = variation;
  r.variation_id_2 = variation_2;
  return r;
}

// The exact bytes that write_scene_objects produces for s; tests compare the file on disk against
// this, so any change in field order or value fails them.
std::string bytes_of(const scene_objects& s) {
  binary_writer w;
  write_scene_objects(w, s, 0);
  return std::string(w.contents());
}

// Reads the whole file in binary mode; a file that cannot be opened yields an empty string rather
// than an error.
std::string contents(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The scene file as the game reads it back.
scene_objects saved_objects(const std::string& p) {
  const std::string bytes = contents(p);
  binary_reader in;
  in.open_memory("saved", bytes.data(), bytes.size());
  scene_objects back;
  // Goes through the same reader as loading, so a test can check fields such as variation_id
  // without depending on the byte layout.
  read_scene_objects(in, back, 0, {});
  return back;
}

class SceneEditSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the directory name keeps test processes that run at the same time apart,
    // and remove_all clears anything an earlier run left behind.
    dir = fs::temp_directory_path() / ("scene_edit_save_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "scn_field.sco").string();
    // Three global prop kinds whose ids match the names of the class-0 records, so kind_id 0, 1
    // and 2 select the barrel, the wall and the tree.
    g_scene_prop_kinds.assign(3, scene_prop());
    const char* ids[3] = {"spr_barrel", "spr_wall", "spr_tree"};
    for (int k = 0; k < 3; ++k) g_scene_prop_kinds[static_cast<std::size_t>(k)].id = ruv_string(ids[k]);
    // Five records: the barrel, wall and tree are class 0 with names, and the class-1 and class-5
    // records have empty names and nonzero variations, so the variation fields are exercised too.
    original.prop_instances = {record(0, 0, "spr_barrel", 1.0f), record(1, 0, "", 2.0f, 4),
                               record(0, 1, "spr_wall", 3.0f), record(5, 0, "", 4.0f, 2, 7),
                               record(0, 2, "spr_tree", 5.0f, 1, 3)};
    // The prop edits never touch these sections, so their bytes must come back unchanged after a
    // save.
    original.ai_mesh_data = std::string("\x03\x00\x00\x00xyz", 7);
    original.ground_paint_data = std::string("\x00\x00\x00\x00\x05\x00\x00\x00\x05\x00\x00\x00", 12);
    { std::ofstream(path, std::ios::binary) << bytes_of(original); }
    // The mission as set-up makes it from the file.
    for (std::size_t r = 0; r < original.prop_instances.size(); ++r) {
      const stored_scene_object& s = original.prop_instances[r];
      // Class-1 records are added with kind -1 and all others with their kind_id, and each
      // instance then takes its record index as scene_record, which is the link save_scene_edit
      // follows.
      const int i = m.add_scene_prop_instance(s.object_class, s.object_class == 1 ? -1 : s.kind_id, s.variation_id,
                                              s.initial_frame);
      scene_prop_instance& p = m.scene_prop_instances[static_cast<std::size_t>(i)];
      p.variation = s.variation_id;
      p.variation_2 = s.variation_id_2;
      p.scale = s.scale;
      p.scene_record = static_cast<std::int32_t>(r);
    }
  }
  void TearDown() override {
    fs::remove_all(dir);
    // The prop kinds are global, so they are cleared to keep them from leaking into other tests.
    g_scene_prop_kinds.clear();
  }

  fs::path dir;
  std::string path;
  scene_objects original;
  mission m;
};

TEST_F(SceneEditSave, TheFileHoldsExactlyTheEditAndTheRestByteForByte) {
  // Move the barrel, delete the wall, place a tree.
  m.scene_prop_instances[0].current_frame.origin.x += 10.0f;
  // Instance 2 is the wall. The class-5 instance and the tree move down to indices 2 and 3, and
  // the new tree is appended at index 4.
  delete_scene_prop_instance(m, 2);
  frame at = frame::identity();
  at.origin = vec3(20.0f, 21.0f, 22.0f);
  const int tree = m.add_scene_prop_instance(0, 2, 0, at);
  m.scene_prop_instances[static_cast<std::size_t>(tree)].scale = vec3(2.0f, 2.0f, 2.0f);

  ASSERT_TRUE(save_scene_edit(m, path, "scn_field", nullptr, nullptr));

  scene_objects expected = original;
  // Only initial_frame takes the moved position, 1 + 10 = 11; placement keeps its old bytes, as
  // the comparison below requires.
  expected.prop_instances[0].initial_frame.origin.x = 11.0f;
  expected.prop_instances.erase(expected.prop_instances.begin() + 2);
  // The new record keeps every default except these fields. Its name comes from
  // g_scene_prop_kinds[2].id, and its placement and variations stay default.
  stored_scene_object added;
  added.object_class = 0;
  added.kind_id = 2;
  added.name = ruv_string("spr_tree");
  added.initial_frame = at;
  added.scale = vec3(2.0f, 2.0f, 2.0f);
  expected.prop_instances.push_back(added);
  EXPECT_EQ(contents(path), bytes_of(expected));
  // A save that succeeds leaves no temporary file next to the target.
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  // The instances now name their records in the new file.
  EXPECT_EQ(m.scene_prop_instances[0].scene_record, 0);
  // The class-5 instance was record 3; with the wall record gone it is record 2 in the new file.
  EXPECT_EQ(m.scene_prop_instances[2].scene_record, 2);  // the passage
  // The new file holds barrel, class 1, class 5, old tree and new tree, so the added tree is
  // record 4.
  EXPECT_EQ(m.scene_prop_instances[static_cast<std::size_t>(tree)].scene_record, 4);

  // A second save without further edits writes the same bytes again.
  const std::string once = contents(path);
  ASSERT_TRUE(save_scene_edit(m, path, "scn_field", nullptr, nullptr));
  // Because scene_record was renumbered by the first save, a second save with no edits maps each
  // instance to the same record and reproduces the file exactly.
  EXPECT_EQ(contents(path), once);
}

TEST_F(SceneEditSave, NewSectionsReplaceOnlyTheirOwnPart) {
  // A 2 by 2 paint with a single elevation layer, enough for write_ground_paint to produce a
  // section distinct from the fixture's bytes.
  ground_paint paint;
  paint.layer_count = 1;
  paint.size_x = 2;
  paint.size_y = 2;
  paint.layers[0].id = ground_paint_elevation_id;
  paint.layers[0].name = ruv_string("elevation");
  const std::string mesh = "new mesh";
  ASSERT_TRUE(save_scene_edit(m, path, "scn_field", &paint, &mesh));
  scene_objects expected = original;
  store_scene_edit_buffers(expected, &paint, &mesh);
  EXPECT_EQ(expected.ai_mesh_data, mesh);
  binary_writer w;
  write_ground_paint(w, paint);
  EXPECT_EQ(expected.ground_paint_data, std::string(w.contents()));
  // The prop records stay as they were, so only the two replaced sections differ from the original
  // file.
  EXPECT_EQ(contents(path), bytes_of(expected));
}

TEST_F(SceneEditSave, AFailedSaveKeepsTheOldFileAndTheInstancesRecords) {
  const std::string before = contents(path);
  delete_scene_prop_instance(m, 0);
  // A directory at the temporary path makes creating the temporary file fail, so the save has to
  // fail before it touches the target.
  fs::create_directories(path + ".tmp");  // the temporary cannot be made
  EXPECT_FALSE(save_scene_edit(m, path, "scn_field", nullptr, nullptr));
  EXPECT_EQ(contents(path), before);
  // The records still point into the file on disk, so a later save is right.
  EXPECT_EQ(m.scene_prop_instances[0].scene_record, 1);
  fs::remove_all(path + ".tmp");
  ASSERT_TRUE(save_scene_edit(m, path, "scn_field", nullptr, nullptr));
  scene_objects expected = original;
  expected.prop_instances.erase(expected.prop_instances.begin());
  // The retry writes the original file minus its first record, which shows that the failed attempt
  // left the mission's state intact.
  EXPECT_EQ(contents(path), bytes_of(expected));
}

TEST_F(SceneEditSave, AMissingFileStartsANewScene) {
  fs::remove(path);
  // With no file on disk the save still succeeds and writes one record for each of the mission's
  // five instances.
  ASSERT_TRUE(save_scene_edit(m, path, "scn_field", nullptr, nullptr));
  const scene_objects back = saved_objects(path);
  EXPECT_EQ(back.prop_instances.size(), 5u);
}

// A plant placed with a variation past its kind's count (7 of a kind with 3)
// is drawn as variation 7 mod 3 = 1, and 1 is what the editor's "Var No"
// field shows and what the saved scene file holds, not the 7 it was given.
TEST_F(SceneEditSave, AFloraVariationPastItsKindsCountIsShownAndSavedAsDrawn) {
  // One flora kind with three variants, so variation 7 wraps to 7 mod 3 = 1.
  g_flora_kinds.resize(1);
  g_flora_kinds[0].name = ruv_string("bush");
  g_flora_kinds[0].variants.resize(3);
  m.scene = std::make_unique<scene_world>();
  const int plant = m.add_scene_prop_instance(prop_kind_flora, 0, 7, frame::identity());

  // A UI that records each field's label and value and returns false, so building the dialog
  // applies no edit.
  class fields final : public test::quiet_tool_ui {
   public:
    std::vector<std::pair<std::string, std::string>> shown;
    bool edit_field(const char* label, std::string& value, std::size_t, bool) override {
      shown.emplace_back(label, value);
      return false;
    }
  } ui;
  edit_mode_dialog dialog;
  edit_mode_state s;
  s.edit_sub_mode = edit_sub_mode::objects;
  s.selected_instance = plant;
  s.selection.assign(1, static_cast<std::uint32_t>(plant));
  const auto text = [](const char*) { return std::string("%s"); };
  edit_mode_dialog_actions act;
  act.text = text;
  // The dialog reads the selected object from the mission before it builds its fields.
  dialog.refresh_selected_object(m, s, vec3(), text);
  dialog.build(ui, m, s, nullptr, act);
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown[0], (std::pair<std::string, std::string>{"Var No:", "1"}));

  ASSERT_TRUE(save_scene_edit(m, path, "scn_field", nullptr, nullptr));
  const scene_objects back = saved_objects(path);
  // One record more than the original five, the plant being the last.
  ASSERT_EQ(back.prop_instances.size(), original.prop_instances.size() + 1);
  const stored_scene_object& saved = back.prop_instances.back();
  EXPECT_EQ(saved.object_class, prop_kind_flora);
  EXPECT_EQ(saved.variation_id, 1);
  // The scene and the flora kinds are reset so later tests start without them.
  m.scene.reset();
  g_flora_kinds.clear();
}

}  // namespace
}  // namespace hm
