// The scene editor driven through the mission screen's frame, as the program
// hands it over: Ctrl+E enters and leaves, H hides the overlays, Space
// toggles the add-object mode, Delete removes the selection, and leaving
// after a change asks the save question.
#include "editor/scene_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/input_state.h"
#include "engine/settings/key_bindings.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/mission.h"
#include "engine/resource/mesh.h"
#include "mission/screen/edit_mode_entities.h"
#include "mission/screen/mission_screen_window.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"

namespace hm {
namespace {

// The screen's host with the program's forwarding to the editor and a
// record of the windows it was asked to open.
class editor_host final : public mission_screen_host {
 public:
  explicit editor_host(scene_editor& e) : editor(e) {}
  void enter_edit_mode(mission& m, edit_mode_view& v) override { editor.enter(m, v); }
  void edit_mode_frame(mission& m, edit_mode_view& v) override { editor.frame(m, v); }
  void leave_edit_mode(mission& m, edit_mode_view& v) override { editor.leave(m, v); }
  void save_scene(mission& m) override { saves += editor.save(m) ? 0 : 1; }
  void show_overlay(const std::vector<overlay_line>&, float, float) override {}
  std::string text(const char* key) override { return key; }
  bool push_window(int id) override {
    pushed.push_back(id);
    return true;
  }
  bool set_window(int) override { return true; }
  // The editor's tests never leave the scene or reach the campaign.
  void quick_save() override {}
  void apply_mission_results(mission&) override {}
  void start_conversation(mission&, int) override {}
  void request_mission_setup(int, int) override {}
  bool rest_pending() override { return false; }
  void request_menu_refresh() override {}

  scene_editor& editor;
  std::vector<int> pushed;
  int saves = 0;
};

struct plain_window final : top_level_window {};

class SceneEditor : public ::testing::Test {
 protected:
  void SetUp() override { g_ruv_config.enable_edit_mode = 1; }
  void TearDown() override { g_ruv_config.enable_edit_mode = 0; }

  void frame(std::initializer_list<int> keys) {
    std::copy(std::begin(input.keys), std::end(input.keys), std::begin(input.previous_keys));
    std::fill(std::begin(input.keys), std::end(input.keys), 0);
    for (int k : keys) input.keys[k] = 0x80;
    mission_screen_frame(m, st, hud, host, in, settings, 0.02f, self);
  }
  void ctrl_e() {
    frame({platform::key::left_control});
    frame({platform::key::left_control, platform::key::e});
  }

  scene_editor editor;
  editor_host host{editor};
  mission m;
  mission_screen_state st;
  mission_hud_widgets hud;
  input_state input;
  key_bindings bindings;
  screen_input in{&input, &bindings};
  player_input_settings settings;
  plain_window self;
};

TEST_F(SceneEditor, CtrlEEntersAndLeavingWithoutChangesAsksNothing) {
  ctrl_e();
  EXPECT_EQ(st.game.edit_mode, 1);
  EXPECT_EQ(editor.state.edit_mode_active, 1u);
  frame({platform::key::space});
  EXPECT_EQ(editor.state.add_object_mode, 1u);
  frame({});
  frame({platform::key::space});
  EXPECT_EQ(editor.state.add_object_mode, 0u);
  ctrl_e();
  EXPECT_EQ(st.game.edit_mode, 0);
  EXPECT_EQ(editor.state.edit_mode_active, 0u);
  EXPECT_TRUE(host.pushed.empty());
}

TEST_F(SceneEditor, HHidesTheOverlaysAndThenObjectKeysDoNothing) {
  ctrl_e();
  frame({platform::key::h});
  EXPECT_EQ(editor.state.hide_overlays, 1u);
  frame({platform::key::space});
  EXPECT_EQ(editor.state.add_object_mode, 0u);
  frame({platform::key::h});
  EXPECT_EQ(editor.state.hide_overlays, 0u);
}

TEST_F(SceneEditor, DeletingAndLeavingAsksTheSaveQuestion) {
  for (int i = 0; i < 3; ++i) m.add_scene_prop_instance(prop_kind_item, -1, 0, frame::identity());
  ctrl_e();
  editor.state.selection = {1};
  editor.state.selected_instance = 1;
  frame({platform::key::del});
  EXPECT_EQ(m.prop_instance_count(), 2);
  EXPECT_EQ(editor.state.scene_changed, 1u);
  ctrl_e();
  EXPECT_EQ(host.pushed, (std::vector<int>{window_id::message_box}));
  EXPECT_EQ(st.game.scene_save_answer, save_answer_pending);
  EXPECT_EQ(editor.state.scene_changed, 0u);
  // "No, discard": nothing is written, and the next entry starts unchanged.
  st.game.scene_save_answer = save_answer_no;
  frame({});
  EXPECT_EQ(host.saves, 0);
  EXPECT_EQ(st.game.scene_save_answer, -1);
  ctrl_e();
  EXPECT_EQ(editor.state.scene_changed, 0u);
}

// Two selected instances with no mesh of their own (half-metre boxes), the
// primary 3 m along x and 4 m along y from the other: the outline stands at
// the primary, the other's box drawn in the primary's frame.
TEST_F(SceneEditor, TheSelectionIsOutlinedAtItsPrimaryAndHidesWithTheOverlaysAndTheMode) {
  hm::frame at = hm::frame::identity();
  at.origin = vec3(3.0f, 4.0f, 0.0f);
  m.add_scene_prop_instance(prop_kind_item, -1, 0, hm::frame::identity());
  m.add_scene_prop_instance(prop_kind_item, -1, 0, at);
  m.scene = std::make_unique<scene_world>();
  ctrl_e();
  editor.state.selection = {0, 1};
  editor.state.selected_instance = 1;
  editor.selection_dirty = true;
  frame({});
  const entity* outline = find_marker_entity(m, selection_marker_owner);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->visible, 1);
  EXPECT_FLOAT_EQ(outline->frame.origin.x, 3.0f);
  EXPECT_FLOAT_EQ(outline->frame.origin.y, 4.0f);
  ASSERT_EQ(outline->meshes.size(), 1u);
  std::vector<std::uint32_t> colours;
  for (const mesh_vertex& v : outline->meshes[0]->get_vertices())
    if (std::find(colours.begin(), colours.end(), v.color) == colours.end()) colours.push_back(v.color);
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(colours, (std::vector<std::uint32_t>{selection_outline_colour, primary_outline_colour}));
  // The other's box, x -0.5..0.5 about its origin, is -3.5..-2.5 from the
  // primary; pushed out 0.01 and drawn with strips 0.03 wide.
  float least_x = 1e9f;
  for (const mesh_point& p : outline->meshes[0]->get_points()) least_x = std::min(least_x, p.position.x);
  EXPECT_NEAR(least_x, -3.54f, 1e-4f);
  frame({platform::key::h});
  EXPECT_EQ(outline->visible, 0);
  frame({});
  frame({platform::key::h});
  EXPECT_EQ(outline->visible, 1);
  ctrl_e();
  EXPECT_EQ(outline->visible, 0);
}

// In the add-object mode the chosen kind stands under the mouse before it is
// placed; leaving the mode hides it.
TEST_F(SceneEditor, TheObjectToAddIsPreviewedAndHiddenAfterwards) {
  m.scene = std::make_unique<scene_world>();
  ctrl_e();
  frame({platform::key::space});
  editor.state.object_class = object_class::entry_point;
  editor.state.object_kind = 0;
  frame({});
  EXPECT_EQ(editor.state.preview_class, object_class::entry_point);
  const entity* preview = find_marker_entity(m, preview_marker_owner);
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->meshes.empty());
  frame({platform::key::space});
  EXPECT_EQ(preview->visible, 0);
}

}  // namespace
}  // namespace hm
