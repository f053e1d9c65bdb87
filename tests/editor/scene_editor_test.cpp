// The scene editor driven through the mission screen's frame, as the program
// hands it over: Ctrl+E enters and leaves, H hides the overlays, Space
// toggles the add-object mode, Delete removes the selection, and leaving
// after a change asks the save question.
#include "editor/selection/object_selection.h"
#include "engine/core/random.h"
#include "editor/scene_editor.h"
#include "editor/navmesh/ai_mesh_tools_host.h"
#include "editor/navmesh/ai_mesh_fixtures.h"
#include "editor/dialog/quiet_tool_ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/app/input_state.h"
#include "engine/settings/key_bindings.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/mission.h"
#include "mission/setup/edit_cursor.h"
#include "engine/resource/mesh.h"
#include "screens/mission/edit_mode_entities.h"
#include "screens/mission/mission_screen_window.h"
#include "screens/support/quiet_screen_host.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "render/terrain/terrain_fixture.h"
#include "render/terrain/terrain_generator.h"
#include "engine/collision/capsule.h"
#include "engine/collision/composite_body.h"
#include "engine/collision/face.h"
#include "engine/core/timer.h"
#include "engine/resource/records/body.h"
#include "module/data/data_files.h"
#include "module/data/flora_kind.h"
#include "module/records/scene_prop.h"
#include "platform/window/message_box.h"
#include "platform/window/tool_window.h"
#include "editor/navmesh/ai_mesh_section.h"
#include "engine/core/stream.h"
#include "module/base/module_paths.h"
#include "module/loading/game.h"
#include "module/records/world_records.h"
#include "platform/fs.h"
#include "render/scene/ground_paint.h"
#include "render/scene/scene_objects.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include "editor/support/ai_mesh_edits.h"
#include "support/body_parts.h"

namespace hm {
namespace {

// The dialog's replayed controls: each click and value is taken once, by the
// control with its label.
class answering_tools final : public platform::tool_input_source {
 public:
  std::vector<std::string> clicks;
  std::vector<std::pair<std::string, std::string>> values;
  bool take_tool_click(std::string_view label) override {
    const auto it = std::find(clicks.begin(), clicks.end(), label);
    if (it == clicks.end()) return false;
    clicks.erase(it);
    return true;
  }
  std::optional<std::string> take_tool_value(std::string_view label) override {
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (it->first != label) continue;
      std::string v = it->second;
      values.erase(it);
      return v;
    }
    return std::nullopt;
  }
};

platform::message_box_result answer_yes(std::string_view, std::string_view, platform::message_box_icon,
                                        platform::message_box_buttons) {
  return platform::message_box_result::yes;
}

// The screen's host with the program's forwarding to the editor and a
// record of the windows it was asked to open.
class editor_host final : public test::quiet_screen_host {
 public:
  explicit editor_host(scene_editor& e) : editor(e) {}
  void enter_edit_mode(mission& m, edit_mode_view& v) override { editor.enter(m, v); }
  void edit_mode_frame(mission& m, edit_mode_view& v) override { editor.frame(m, v); }
  void leave_edit_mode(mission& m, edit_mode_view& v) override { editor.leave(m, v); }
  bool ask_about_unsaved_scene_edits(mission& m, edit_mode_view& v) override {
    return editor.ask_about_unsaved_edits(m, v);
  }
  void save_scene(mission& m) override { saves += editor.save(m) ? 0 : 1; }
  void show_overlay(const std::vector<overlay_line>&, float, float) override {}
  std::string text(const char* key) override { return key; }
  bool push_window(int id) override {
    pushed.push_back(id);
    return true;
  }
  bool set_window(int id) override {
    set.push_back(id);
    return true;
  }

  scene_editor& editor;
  std::vector<int> pushed;
  std::vector<int> set;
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
  // "No, discard": nothing is written and the battle ends (the screen
  // hands over to the next window).
  st.game.scene_save_answer = save_answer_no;
  frame({});
  EXPECT_EQ(host.saves, 0);
  EXPECT_EQ(st.game.scene_save_answer, -1);
  EXPECT_FALSE(host.set.empty());
}

// "Invert" mirrors the selected prop along one axis: its meshes turn their
// winding with it, so that the outer faces are still the ones drawn, and a
// second "Invert" turns them back.
TEST_F(SceneEditor, InvertingAPropTurnsItsMeshesWindingWithTheMirror) {
  m.add_scene_prop_instance(prop_kind_item, -1, 0, hm::frame::identity());
  m.scene = std::make_unique<scene_world>();
  scene_prop_instance& p = m.scene_prop_instances[0];
  p.entity = m.scene->create_entity(strategic_entity_type);
  p.entity->add_mesh(std::make_unique<mesh>());
  ctrl_e();
  editor.state.selection = {0};
  editor.state.selected_instance = 0;
  const auto click = [this](const char* label) {
    answering_tools tools;
    tools.clicks = {label};
    platform::set_tool_input_source(&tools);
    editor.update_dialog();
    platform::set_tool_input_source(nullptr);
  };
  click("Invert##X");
  EXPECT_FLOAT_EQ(p.scale.x, -1.0f);
  EXPECT_FLOAT_EQ(p.entity->scale.x, -1.0f);
  EXPECT_EQ(p.entity->meshes[0]->flip_winding, 1u);
  click("Invert##Z");
  EXPECT_EQ(p.entity->meshes[0]->flip_winding, 0u);
  click("Invert##X");
  EXPECT_EQ(p.entity->meshes[0]->flip_winding, 1u);
  editor.close_dialog();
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

// The navigation graph's markers (a 10 x 10 grid of 2 m squares, 10 m up)
// show only in the "Edit AI Mesh" sub-mode, and their entity is bounded
// around the graph, so that the view does not cull it away.
TEST_F(SceneEditor, TheNavigationMarkersShowOnlyWhileTheGraphIsEditedAndAreBoundedAroundIt) {
  ai_mesh graph = test::quad_grid(10, 10, 2.0f);
  for (ai_mesh_vertex& v : graph.vertices) v.position.z = 10.0f;
  m.nav_mesh = &graph;
  m.scene = std::make_unique<scene_world>();
  ai_mesh_tools_host tools;
  editor.set_ai_mesh_tools(&tools);
  ctrl_e();
  frame({});
  const entity* markers = find_marker_entity(m, nav_marker_owner);
  ASSERT_NE(markers, nullptr);
  EXPECT_EQ(markers->visible, 0);
  editor.state.edit_sub_mode = edit_sub_mode::ai_mesh;
  frame({});
  EXPECT_EQ(markers->visible, 1);
  // The grid spans (0, 0)..(20, 20) at height 10: its middle is (10, 10),
  // and the bounds reach at least its corners, 10 * sqrt(2) away.
  EXPECT_NEAR(markers->bounds.center.x, 10.0f, 0.5f);
  EXPECT_NEAR(markers->bounds.center.y, 10.0f, 0.5f);
  EXPECT_NEAR(markers->bounds.center.z, 10.0f, 0.5f);
  EXPECT_GE(markers->bounds.radius, 14.14f);
  editor.state.edit_sub_mode = edit_sub_mode::objects;
  frame({});
  EXPECT_EQ(markers->visible, 0);
  ctrl_e();
  editor.set_ai_mesh_tools(nullptr);
  m.nav_mesh = nullptr;
}

// The hover pick, run by the editor's frame every 0.05 s, looking along +y
// from 20 m in front of three objects:
// - an arch kind (bounds x -2..2, y -0.5..0.5, z 0..3: centre (0, 0, 1.5),
//   radius sqrt(6.5) = 2.55; scale 1, so a sphere of sqrt(3) x 2.55 = 4.42)
//   whose body is two posts at x = +-1.8, 0.2 thick, standing at the origin;
// - a crate kind without a body (bounds -0.5..0.5 by -0.5..0.5 by 0..1:
//   centre (0, 0, 0.5), radius 0.866) at x = 20, scaled 2: its sphere is
//   round (20, 0, 1) with radius 2 sqrt(3) x 0.866 = 3;
// - a plant whose one variation's mesh box is -1..1 by -1..1 by 0..2
//   (radius sqrt(3) = 1.73), at x = 40 with variation 3 (3 mod 1 = 0).
// A ray through the arch's sphere but between its posts meets nothing.
TEST_F(SceneEditor, TheHoverPickTakesEachClassBySphereAndAPropByItsBodyToo) {
  const std::vector<scene_prop> kinds_before = std::move(g_scene_prop_kinds);
  const std::vector<flora_kind> flora_before = std::move(g_flora_kinds);
  body posts;
  {
    auto both = std::make_unique<composite_body>();
    test::add_body_part(*both, std::make_unique<capsule>(vec3(-1.8f, 0.0f, 0.0f), vec3(-1.8f, 0.0f, 3.0f), 0.2f));
    test::add_body_part(*both, std::make_unique<capsule>(vec3(1.8f, 0.0f, 0.0f), vec3(1.8f, 0.0f, 3.0f), 0.2f));
    posts.part = std::move(both);
  }
  g_scene_prop_kinds.resize(2);
  g_scene_prop_kinds[0].id = ruv_string("spr_arch");
  g_scene_prop_kinds[0].box_min = vec3(-2.0f, -0.5f, 0.0f);
  g_scene_prop_kinds[0].box_max = vec3(2.0f, 0.5f, 3.0f);
  g_scene_prop_kinds[0].collision_body = &posts;
  g_scene_prop_kinds[1].id = ruv_string("spr_crate");
  g_scene_prop_kinds[1].box_min = vec3(-0.5f, -0.5f, 0.0f);
  g_scene_prop_kinds[1].box_max = vec3(0.5f, 0.5f, 1.0f);
  g_flora_kinds.resize(1);
  g_flora_kinds[0].name = ruv_string("bush");
  g_flora_kinds[0].variants.resize(1);
  g_flora_kinds[0].variants[0].box_min = vec3(-1.0f, -1.0f, 0.0f);
  g_flora_kinds[0].variants[0].box_max = vec3(1.0f, 1.0f, 2.0f);

  hm::frame at = hm::frame::identity();
  m.add_scene_prop_instance(prop_kind_object, 0, 0, at);
  at.origin = vec3(20.0f, 0.0f, 0.0f);
  m.add_scene_prop_instance(prop_kind_object, 1, 0, at);
  m.scene_prop_instances[1].scale = vec3(2.0f, 2.0f, 2.0f);
  at.origin = vec3(40.0f, 0.0f, 0.0f);
  m.add_scene_prop_instance(prop_kind_flora, 0, 3, at);
  ASSERT_EQ(m.scene_prop_instances[2].name.c_str(), std::string("bush"));
  ctrl_e();

  struct row {
    float x, z;
    std::int32_t hovered;
    const char* why;
  };
  const row rows[] = {
      {0.0f, 0.3f, -1, "through the arch's sphere, between its posts"},
      {1.8f, 1.5f, 0, "through the arch's right post"},
      {-1.9f, 2.9f, 0, "through the top of its left post"},
      {22.5f, 1.0f, 1, "2.5 from the crate's centre, inside its sphere of 3"},
      {23.2f, 1.0f, -1, "3.2 from the crate's centre"},
      {20.0f, 0.0f, 1, "at the crate's foot"},
      {40.0f, 1.6f, 2, "1.6 above the plant's origin, inside 1.73"},
      {41.5f, 1.0f, -1, "1.8 from the plant's origin"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    st.game.edit_camera.position = vec3(r.x, -20.0f, r.z);
    st.cam.yaw = st.cam.pitch = st.cam.roll = 0.0f;
    advance_clock(clock_real_time, 0.06f);
    frame({});
    const vec3 ahead = -st.cam.camera.rot.u;
    ASSERT_NEAR(ahead.y, 1.0f, 1e-5f);
    EXPECT_EQ(editor.hovered_instance, r.hovered);
  }
  ctrl_e();
  g_scene_prop_kinds = std::move(kinds_before);
  g_flora_kinds = std::move(flora_before);
}

// A battle's terrain with flora in every block, over which the brushes are
// driven through the screen's frame with the camera looking straight down.
class SceneEditorBrushes : public SceneEditor {
 protected:
  void SetUp() override {
    SceneEditor::SetUp();
    g_terrain_generator.reset_terrain_generator();
    kept_kinds_ = g_terrain_generator.module_data;
    g_terrain_generator.module_data = test::terrain_test_kinds();
    const std::int32_t a = plant_.add_vertex(plant_.add_point(vec3(0.0f, 0.0f, 0.0f)), 0, 0, 0xFF808080u, vec3(0, 0, 1));
    const std::int32_t b = plant_.add_vertex(plant_.add_point(vec3(0.3f, 0.0f, 0.0f)), 1, 0, 0xFF808080u, vec3(0, 0, 1));
    const std::int32_t c = plant_.add_vertex(plant_.add_point(vec3(0.0f, 0.0f, 0.3f)), 0, 1, 0xFF808080u, vec3(0, 0, 1));
    plant_.add_face(a, b, c);
    for (terrain_flora_kind& k : g_terrain_generator.module_data.flora_kinds) k.variant_meshes.assign(4, &plant_);
    // Level ground 200 x 200: 100 cells of 2 a side, two blocks a side
    // meeting at vertex 40 (x = 80).
    test::code_fields f;
    f.size_x = 200;
    f.size_y = 200;
    f.hill_height = 0.0f;
    f.valley = 0.0f;
    f.ruggedness = 0;
    g_terrain_generator.code = test::make_code(f);
    m.scene = std::make_unique<scene_world>();
    g_terrain_generator.generate_terrain(m.scene.get());
    g_terrain_generator.add_features();
  }
  void TearDown() override {
    g_terrain_generator.reset_terrain_generator();
    g_terrain_generator.module_data = kept_kinds_;
    SceneEditor::TearDown();
  }
  // One frame with the right button held and the mouse moving, the camera
  // placed so that its view ray meets the level ground at (x, y).
  void stroke(float x, float y) {
    st.cam.pitch = -0.9f;
    frame({});
    const vec3 back = st.cam.camera.rot.u;
    ASSERT_GT(back.z, 0.1f);
    const float ground = g_terrain_generator.sample_height(vec3(x, y, 0.0f)).z;
    st.game.edit_camera.position = vec3(x, y, ground) + back * (30.0f / back.z);
    input.mouse_dx = 1.0f;
    frame({platform::mouse_button_first + 1});
    input.mouse_dx = 0.0f;
  }
  // The camera placed 30 m back along its view so that its ray meets (x, y, z).
  void aim(float x, float y, float z) {
    st.cam.pitch = -0.9f;
    frame({});
    const vec3 back = st.cam.camera.rot.u;
    st.game.edit_camera.position = vec3(x, y, z) + back * (30.0f / back.z);
  }
  // One frame of the edit-mode dialog with these replayed clicks, its boxes
  // answered yes.
  void dialog_clicks(std::vector<std::string> clicks) {
    answering_tools tools;
    tools.clicks = std::move(clicks);
    platform::set_tool_input_source(&tools);
    platform::set_message_box_backend(&answer_yes);
    editor.update_dialog();
    editor.update_dialog();
    platform::set_message_box_backend(nullptr);
    platform::set_tool_input_source(nullptr);
    editor.close_dialog();
  }
  const terrain_block& block(std::int32_t bx, std::int32_t by) const {
    return g_terrain_generator.blocks[static_cast<std::size_t>(bx * g_terrain_generator.blocks_y + by)];
  }
  // The block entity's copy of a ground layer's mesh (drawn in order layer
  // + 11), null when the block shows nothing of the layer.
  static const mesh* layer_copy(const terrain_block& b, std::int32_t layer) {
    for (const auto& mm : b.block_entity->meshes)
      if (std::find(b.layer_copies.begin(), b.layer_copies.end(), mm.get()) != b.layer_copies.end() &&
          mm->render_order == layer + 11)
        return mm.get();
    return nullptr;
  }
  // The vertex of a mesh copy that stands over (x, y), -1 when none.
  static std::int32_t vertex_at(const terrain_block& b, const mesh& copy, float x, float y) {
    const auto& vs = copy.get_vertices();
    for (std::size_t i = 0; i < vs.size(); ++i) {
      const vec3& p = copy.get_points()[static_cast<std::size_t>(vs[i].point)].position;
      if (std::fabs(p.x + b.block_entity->frame.origin.x - x) < 1e-3f &&
          std::fabs(p.y + b.block_entity->frame.origin.y - y) < 1e-3f)
        return static_cast<std::int32_t>(i);
    }
    return -1;
  }
  static std::vector<const mesh*> others(const terrain_block& b) {
    std::vector<const mesh*> out;
    for (const auto& mm : b.block_entity->meshes)
      if (std::find(b.layer_copies.begin(), b.layer_copies.end(), mm.get()) == b.layer_copies.end())
        out.push_back(mm.get());
    return out;
  }

  terrain_module_data kept_kinds_;
  mesh plant_;
};

// Painting the first ground layer on the vertex where two blocks meet: both
// blocks show the layer at once, at full weight there (weight 1, hardness 1:
// alpha 255), and keep their flora.
TEST_F(SceneEditorBrushes, ATexturePaintStrokeShowsAtOnceInEveryBlockItTouches) {
  ASSERT_EQ(g_terrain_generator.blocks_x, 2);
  ctrl_e();
  editor.state.edit_sub_mode = edit_sub_mode::ground_texture;
  editor.state.paint_layer = 0;
  const std::vector<const mesh*> flora_0 = others(block(0, 1));
  const std::vector<const mesh*> flora_1 = others(block(1, 1));
  ASSERT_FALSE(flora_0.empty());
  EXPECT_EQ(layer_copy(block(0, 1), 4), nullptr);
  stroke(80.0f, 100.0f);
  for (std::int32_t bx : {0, 1}) {
    const mesh* painted = layer_copy(block(bx, 1), 4);
    ASSERT_NE(painted, nullptr) << "block " << bx;
    const std::int32_t v = vertex_at(block(bx, 1), *painted, 80.0f, 100.0f);
    ASSERT_GE(v, 0) << "block " << bx;
    EXPECT_EQ(painted->get_vertices()[static_cast<std::size_t>(v)].color >> 24, 255u) << "block " << bx;
  }
  // A block the brush did not reach shows nothing of the layer.
  EXPECT_EQ(layer_copy(block(0, 0), 4), nullptr);
  EXPECT_EQ(others(block(0, 1)), flora_0);
  EXPECT_EQ(others(block(1, 1)), flora_1);
  EXPECT_EQ(editor.state.scene_changed, 1u);
}

// A ground brush in hand shows the cursor on the ground under the mouse,
// its ring as wide as the brush reaches (the brush's radius across, its
// height kept); H, another mode or leaving the editor hides it again.
TEST_F(SceneEditorBrushes, TheCursorMarksWhereTheBrushWouldStrikeAndHowFar) {
  create_sun_and_edit_cursor(m, vec3(1.0f, 1.0f, 1.0f));
  entity* cursor = m.cursor_entity;
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->visible, 0);
  // Its ring and cross (no resource here has an "edit_cursor" mesh).
  ASSERT_EQ(cursor->meshes.size(), 2u);
  ctrl_e();
  editor.state.edit_sub_mode = edit_sub_mode::ground_elevate;
  const auto b = static_cast<std::size_t>(editor.state.brush_index());
  editor.state.brush_radius[b] = 6.0f;
  const float ground = g_terrain_generator.sample_height(vec3(40.0f, 100.0f, 0.0f)).z;
  aim(40.0f, 100.0f, ground);
  frame({});
  EXPECT_EQ(cursor->visible, 1);
  EXPECT_NEAR(cursor->frame.origin.x, 40.0f, 0.05f);
  EXPECT_NEAR(cursor->frame.origin.y, 100.0f, 0.05f);
  EXPECT_NEAR(cursor->frame.origin.z, ground, 0.05f);
  EXPECT_NEAR(cursor->frame.rot.s.length(), 6.0f, 1e-4f);
  EXPECT_NEAR(cursor->frame.rot.f.length(), 6.0f, 1e-4f);
  EXPECT_NEAR(cursor->frame.rot.u.length(), 1.0f, 1e-4f);
  // The ring's points lie one unit from its middle: 6 m on the ground.
  const vec3 on_ring = cursor->frame.transform_point_to_global(cursor->meshes[0]->get_points()[0].position);
  const vec3 flat = on_ring - cursor->frame.origin;
  EXPECT_NEAR(std::sqrt(flat.x * flat.x + flat.y * flat.y), 6.0f, 0.2f);
  frame({platform::key::h});
  frame({});
  EXPECT_EQ(cursor->visible, 0);
  frame({platform::key::h});
  frame({});
  EXPECT_EQ(cursor->visible, 1);
  editor.state.edit_sub_mode = edit_sub_mode::objects;
  frame({});
  EXPECT_EQ(cursor->visible, 0);
  editor.state.edit_sub_mode = edit_sub_mode::ground_texture;
  frame({});
  EXPECT_EQ(cursor->visible, 1);
  ctrl_e();
  EXPECT_EQ(cursor->visible, 0);
}

// Raising and tinting show in the ground's meshes during the drag: Up with
// weight 1 lifts the centre vertex by 1; a pure red colour brush of weight 1
// leaves no green or blue on the tinted layers.
TEST_F(SceneEditorBrushes, ElevationAndColourStrokesShowDuringTheDrag) {
  ctrl_e();
  const terrain_block& b = block(0, 1);
  const float before = g_terrain_generator.vertex(20, 50).position.z;
  editor.state.edit_sub_mode = edit_sub_mode::ground_elevate;
  stroke(40.0f, 100.0f);
  bool raised = false;
  for (std::int32_t layer = 0; layer < terrain_layer_count; ++layer) {
    const mesh* shown = layer_copy(b, layer);
    const std::int32_t at = shown ? vertex_at(b, *shown, 40.0f, 100.0f) : -1;
    if (at < 0) continue;
    const mesh_vertex& v = shown->get_vertices()[static_cast<std::size_t>(at)];
    EXPECT_NEAR(shown->get_points()[static_cast<std::size_t>(v.point)].position.z + b.block_entity->frame.origin.z,
                before + 1.0f, 1e-4f)
        << "layer " << layer;
    raised = true;
  }
  EXPECT_TRUE(raised);

  editor.state.edit_sub_mode = edit_sub_mode::ground_colour;
  editor.state.brush_colour = vec3(1.0f, 0.0f, 0.0f);
  stroke(40.0f, 100.0f);
  bool tinted = false;
  for (std::int32_t layer = 1; layer < terrain_layer_count; ++layer) {
    const mesh* shown = layer_copy(b, layer);
    if (!shown) continue;
    const std::int32_t at = vertex_at(b, *shown, 40.0f, 100.0f);
    if (at < 0) continue;
    EXPECT_EQ(shown->get_vertices()[static_cast<std::size_t>(at)].color & 0xFFFFu, 0u) << "layer " << layer;
    tinted = true;
  }
  EXPECT_TRUE(tinted);
}

// The ground's faces (what the mouse picks and agents stand on) follow an
// elevation stroke at the button's release: Up with weight 1 lifts the
// vertex at (40, 100) by 1, so a segment from 0.5 above to 0.5 below its old
// height crosses the ground while the button is held and lies under it once
// the button is let go.
TEST_F(SceneEditorBrushes, TheGroundsFacesFollowAnElevationStrokeAtTheRelease) {
  ctrl_e();
  const float before = g_terrain_generator.vertex(20, 50).position.z;
  const vec3 over(40.0f, 100.0f, before + 0.5f);
  const vec3 under(40.0f, 100.0f, before - 0.5f);
  ASSERT_FALSE(m.scene->segment_is_clear(over, under, 0));
  editor.state.edit_sub_mode = edit_sub_mode::ground_elevate;
  stroke(40.0f, 100.0f);
  EXPECT_TRUE(editor.terrain_refresh_pending);
  EXPECT_FALSE(m.scene->segment_is_clear(over, under, 0));
  frame({});
  EXPECT_FALSE(editor.terrain_refresh_pending);
  EXPECT_TRUE(m.scene->segment_is_clear(over, under, 0));
  EXPECT_FALSE(m.scene->segment_is_clear(vec3(40.0f, 100.0f, before + 1.5f), over, 0));
  // The scene's ground manifold stands on the raised vertex.
  ASSERT_NE(m.scene->ground_manifold, nullptr);
  bool found = false;
  for (const manifold_vertex& v : m.scene->ground_manifold->vertices) {
    if (std::fabs(v.position.x - 40.0f) < 1e-3f && std::fabs(v.position.y - 100.0f) < 1e-3f) {
      EXPECT_NEAR(v.position.z, before + 1.0f, 1e-4f);
      found = true;
    }
  }
  EXPECT_TRUE(found);
  // A texture stroke changes no heights and asks no refresh.
  editor.state.edit_sub_mode = edit_sub_mode::ground_texture;
  stroke(40.0f, 100.0f);
  EXPECT_FALSE(editor.terrain_refresh_pending);
}

// The village's tavern walked into from the field: the program drops the
// field's blocks, but the generator keeps its cells. The tavern's floor lies
// 3 m under where the field's ground was; the editor works on the floor and
// leaves the field's cells alone.
TEST_F(SceneEditorBrushes, ABuiltSceneAfterAFieldIsEditedOnItsOwnFloorWithoutGroundBrushes) {
  const float field_height = g_terrain_generator.vertex(20, 20).position.z;
  g_terrain_generator.reset_terrain_generator();
  m.scene = std::make_unique<scene_world>(vec3(0.0f, 0.0f, -10.0f), vec3(64.0f, 64.0f, 10.0f), 3, 3, 0);
  m.scene->add_body(test::new_face({
      vec3(0.0f, 0.0f, -3.0f), vec3(64.0f, 0.0f, -3.0f), vec3(64.0f, 64.0f, -3.0f), vec3(0.0f, 64.0f, -3.0f)}));
  ctrl_e();
  for (std::uint32_t mode : {edit_sub_mode::ground_texture, edit_sub_mode::ground_elevate,
                             edit_sub_mode::ground_colour}) {
    editor.state.edit_sub_mode = mode;
    aim(40.0f, 40.0f, -3.0f);
    input.mouse_dx = 1.0f;
    frame({platform::mouse_button_first + 1});
    input.mouse_dx = 0.0f;
    frame({});
    dialog_clicks({"Clear All"});
    EXPECT_EQ(editor.state.scene_changed, 0u) << "sub-mode " << mode;
  }
  EXPECT_EQ(g_terrain_generator.vertex(20, 20).position.z, field_height);

  // New entry points stand on the floor wherever the mouse points in the room.
  editor.state.edit_sub_mode = edit_sub_mode::objects;
  frame({platform::key::space});
  editor.state.object_class = object_class::entry_point;
  editor.state.object_kind = 0;
  for (const vec3 at : {vec3(20.0f, 30.0f, -3.0f), vec3(60.0f, 5.0f, -3.0f)}) {
    const int before = m.prop_instance_count();
    aim(at.x, at.y, at.z);
    frame({platform::mouse_button_first + 1});
    ASSERT_EQ(m.prop_instance_count(), before + 1);
    const vec3 placed = m.scene_prop_instances.back().current_frame.origin;
    EXPECT_NEAR(placed.x, at.x, 1e-2f);
    EXPECT_NEAR(placed.y, at.y, 1e-2f);
    EXPECT_NEAR(placed.z, at.z, 1e-3f);
  }
  // Pointing past the room's floor finds no ground and adds nothing.
  const int before = m.prop_instance_count();
  aim(80.0f, 30.0f, -3.0f);
  frame({platform::mouse_button_first + 1});
  EXPECT_EQ(m.prop_instance_count(), before);
  EXPECT_EQ(editor.state.scene_changed, 1u);
}

// On the field the pick finds the terrain, and a building's floor standing
// above it where it has one.
TEST_F(SceneEditorBrushes, OnTheFieldObjectsStandOnTheGroundOrOnAFloorAboveIt) {
  m.scene->add_body(test::new_face({
      vec3(10.0f, 10.0f, 5.0f), vec3(20.0f, 10.0f, 5.0f), vec3(20.0f, 20.0f, 5.0f), vec3(10.0f, 20.0f, 5.0f)}));
  ctrl_e();
  frame({platform::key::space});
  editor.state.object_class = object_class::entry_point;
  editor.state.object_kind = 0;
  const float ground = g_terrain_generator.sample_height(vec3(50.0f, 50.0f, 0.0f)).z;
  for (const vec3 at : {vec3(15.0f, 15.0f, 5.0f), vec3(50.0f, 50.0f, ground)}) {
    aim(at.x, at.y, at.z);
    frame({platform::mouse_button_first + 1});
    const vec3 placed = m.scene_prop_instances.back().current_frame.origin;
    EXPECT_NEAR(placed.x, at.x, 2e-2f);
    EXPECT_NEAR(placed.y, at.y, 2e-2f);
    EXPECT_NEAR(placed.z, at.z, 2e-2f);
  }
}

// "Invert" in the add-object mode mirrors the object to add: its preview on
// the ground turns its meshes' winding with the mirror, and back again.
TEST_F(SceneEditorBrushes, AnInvertedPreviewTurnsItsMeshesWinding) {
  ctrl_e();
  frame({platform::key::space});
  const auto dialog_frame = [this](std::vector<std::string> clicks,
                                   std::vector<std::pair<std::string, std::string>> values) {
    answering_tools tools;
    tools.clicks = std::move(clicks);
    tools.values = std::move(values);
    platform::set_tool_input_source(&tools);
    editor.update_dialog();
    platform::set_tool_input_source(nullptr);
    frame({});
  };
  dialog_frame({}, {{"##class", "Entry Point"}});
  const float ground = g_terrain_generator.sample_height(vec3(50.0f, 50.0f, 0.0f)).z;
  aim(50.0f, 50.0f, ground);
  frame({});
  const entity* preview = find_marker_entity(m, preview_marker_owner);
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(editor.state.preview_class, object_class::entry_point);
  ASSERT_EQ(preview->visible, 1);
  ASSERT_FALSE(preview->meshes.empty());
  EXPECT_EQ(preview->meshes[0]->flip_winding, 0u);
  for (const std::uint32_t flipped : {1u, 0u}) {
    dialog_frame({"Invert##Y"}, {});
    EXPECT_FLOAT_EQ(preview->scale.y, flipped ? -1.0f : 1.0f);
    EXPECT_EQ(preview->meshes[0]->flip_winding, flipped);
  }
  editor.close_dialog();
}

// With "Randomize Rotation" each next object stands upright, turned to the
// camera's heading and then about its up axis by a fresh draw (draw mod
// 15817 x 0.00039724255 radians); the turns do not pile up from one object
// to the next. The camera turns between the objects, so that a turn added
// to the last one's shows.
TEST_F(SceneEditorBrushes, EachNextObjectsRandomTurnStartsFromTheCamerasHeading) {
  ctrl_e();
  frame({platform::key::space});
  editor.state.object_class = object_class::entry_point;
  editor.state.object_kind = 0;
  editor.state.randomize_rotation = 1;
  const float ground = g_terrain_generator.sample_height(vec3(50.0f, 50.0f, 0.0f)).z;
  for (const float yaw : {0.3f, 1.9f, 4.0f}) {
    st.cam.yaw = yaw;
    aim(50.0f, 50.0f, ground);
    const std::uint32_t start = random_state();
    frame({platform::mouse_button_first + 1});
    // The draws this frame took, rebuilt from the generator's rule.
    std::vector<float> turns;
    std::uint32_t state = start;
    for (int i = 0; i < 10000 && state != random_state(); ++i) {
      state = state * 214013u + 2531011u;
      turns.push_back(static_cast<float>(static_cast<int>((state >> 16) & 0x7FFFu) % 15817) * 0.00039724255f);
    }
    ASSERT_EQ(state, random_state());
    ASSERT_FALSE(turns.empty());
    bool found = false;
    for (const float t : turns) {
      hm::frame expected = upright_frame_ahead(editor.preview_frame.origin, st.cam.camera, 0.0f);
      expected.rotate_z(t);
      if ((expected.rot.f - editor.preview_frame.rot.f).length() < 1e-3f &&
          (expected.rot.u - editor.preview_frame.rot.u).length() < 1e-3f)
        found = true;
    }
    EXPECT_TRUE(found) << "the next object's turn is not the camera's heading turned by this frame's draw";
  }
}

// Raise the ground and make an AI-mesh face, and the save fails (its
// temporary file cannot be made): nothing is written and every edit stays
// marked. Entered again, the editor still counts the scene changed; a
// variation typed, the next save succeeds and the file holds the raised
// ground and the face as well as the variation.
TEST_F(SceneEditorBrushes, EditsOfAFailedSaveAreWrittenByTheNextSave) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("scene_editor_save_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Modules" / "Test" / "SceneObj");
  const fs::path kept_cwd = fs::current_path();
  fs::current_path(dir);
  platform::invalidate_path_cache();
  set_module_name("Test");
  g_game = std::make_unique<game>();
  g_game->scenes.push_back(std::make_unique<scene>());
  g_game->scenes[0]->id = ruv_string("scn_test");
  m.scene_index = 0;
  m.add_scene_prop_instance(prop_kind_entry, -1, 0, hm::frame::identity());
  ai_mesh graph = test::quad_grid(2, 2, 2.0f);
  m.nav_mesh = &graph;
  ai_mesh_tools_host tools;
  editor.set_ai_mesh_tools(&tools);
  const fs::path file = dir / "Modules" / "Test" / "SceneObj" / "scn_test.sco";
  // A folder holding a file where the temporary should go: it cannot be
  // made, nor removed by the failed save.
  fs::create_directories(file.string() + ".tmp");
  std::ofstream(file.string() + ".tmp/keep") << "x";

  ctrl_e();
  editor.state.edit_sub_mode = edit_sub_mode::ground_elevate;
  stroke(40.0f, 100.0f);
  frame({});
  editor.state.edit_sub_mode = edit_sub_mode::ai_mesh;
  dialog_clicks({"Create New Face"});
  ASSERT_EQ(graph.faces.size(), 5u);
  ctrl_e();
  st.game.scene_save_answer = save_answer_yes;
  frame({});
  EXPECT_EQ(host.saves, 1);  // one failed save
  EXPECT_FALSE(fs::exists(file));
  fs::remove_all(file.string() + ".tmp");

  ctrl_e();
  EXPECT_EQ(editor.state.scene_changed, 1u);
  editor.state.edit_sub_mode = edit_sub_mode::objects;
  editor.state.selection = {0};
  editor.state.selected_instance = 0;
  {
    answering_tools typed;
    typed.values = {{"Entry No:", "5"}};
    platform::set_tool_input_source(&typed);
    editor.update_dialog();
    platform::set_tool_input_source(nullptr);
    editor.close_dialog();
  }
  EXPECT_EQ(m.scene_prop_instances[0].variation, 5);
  frame({});
  ctrl_e();
  st.game.scene_save_answer = save_answer_yes;
  frame({});
  EXPECT_EQ(host.saves, 1);  // no further failure
  ASSERT_TRUE(fs::exists(file));

  scene_objects stored;
  ASSERT_TRUE(load_scene_objects(file.string(), "scn_test", stored, {}, nullptr));
  ASSERT_EQ(stored.prop_instances.size(), 1u);
  EXPECT_EQ(stored.prop_instances[0].variation_id, 5);
  ai_mesh saved_graph;
  ASSERT_TRUE(test::read_ai_mesh_section(stored.ai_mesh_data, saved_graph));
  EXPECT_EQ(saved_graph.faces.size(), 5u);
  binary_reader reader;
  reader.open_memory("saved ground paint", stored.ground_paint_data.data(), stored.ground_paint_data.size());
  ground_paint paint;
  read_ground_paint(reader, paint, {});
  ASSERT_GT(paint.layer_count, paint.elevation_layer);
  const ground_paint_layer& raised = paint.layers[static_cast<std::size_t>(paint.elevation_layer)];
  ASSERT_TRUE(raised.has_values());
  // Up with weight 1 and hardness 1 raised the vertex under the brush (x 40,
  // y 100: vertex 20, 50 of 2 m cells) by 1.
  EXPECT_FLOAT_EQ(raised.value_at(20, 50), 1.0f);

  editor.set_ai_mesh_tools(nullptr);
  m.nav_mesh = nullptr;
  g_game.reset();
  set_module_name("");
  fs::current_path(kept_cwd);
  platform::invalidate_path_cache();
  fs::remove_all(dir);
}

// An object deleted and the save failing (its temporary file cannot be
// made): the battle that then ends by itself asks the save question before
// it ends, and waits for the answer; "No, discard" ends it with nothing
// written.
TEST_F(SceneEditorBrushes, ABattleEndingByItselfAsksAboutAnEditWhoseSaveFailed) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("scene_editor_end_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "Modules" / "Test" / "SceneObj");
  const fs::path kept_cwd = fs::current_path();
  fs::current_path(dir);
  platform::invalidate_path_cache();
  set_module_name("Test");
  g_game = std::make_unique<game>();
  g_game->scenes.push_back(std::make_unique<scene>());
  g_game->scenes[0]->id = ruv_string("scn_test");
  m.scene_index = 0;
  for (int i = 0; i < 2; ++i) m.add_scene_prop_instance(prop_kind_entry, -1, 0, hm::frame::identity());
  const fs::path file = dir / "Modules" / "Test" / "SceneObj" / "scn_test.sco";
  fs::create_directories(file.string() + ".tmp");
  std::ofstream(file.string() + ".tmp/keep") << "x";

  ctrl_e();
  editor.state.selection = {1};
  editor.state.selected_instance = 1;
  frame({platform::key::del});
  ctrl_e();
  st.game.scene_save_answer = save_answer_yes;
  frame({});
  EXPECT_EQ(host.saves, 1);  // the save failed
  EXPECT_TRUE(host.set.empty());
  const std::size_t boxes = host.pushed.size();

  // A side has nobody standing: the end is due, the question comes first.
  m.end_requested = 1;
  m.end_timer.set_elapsed(1.0f);
  frame({});
  EXPECT_TRUE(host.set.empty());
  ASSERT_EQ(host.pushed.size(), boxes + 1);
  EXPECT_EQ(host.pushed.back(), window_id::message_box);
  EXPECT_EQ(st.game.scene_save_answer, save_answer_pending);

  st.game.scene_save_answer = save_answer_no;
  frame({});
  EXPECT_EQ(host.saves, 1);
  EXPECT_FALSE(host.set.empty());
  EXPECT_FALSE(fs::exists(file));

  g_game.reset();
  set_module_name("");
  fs::current_path(kept_cwd);
  platform::invalidate_path_cache();
  fs::remove_all(dir);
}

// A typed number outside a track bar's range (as Ctrl+click lets the user
// type) is held to the range: radius and weight 1..100, hardness 0..100,
// colour 0..255.
class typing_ui final : public test::quiet_tool_ui {
 public:
  std::vector<std::pair<std::string, int>> typed;
  bool slider(const char* label, int& value, int, int) override {
    for (const auto& [name, v] : typed) {
      if (name != label) continue;
      value = v;
      return true;
    }
    return false;
  }
};

TEST(EditModeDialogRanges, TypedTrackBarValuesAreHeldToTheirRanges) {
  struct row {
    int typed;
    float radius, weight, hardness, colour;
  };
  for (const row r : {row{500, 100.0f, 1.0f, 1.0f, 1.0f}, row{-40, 1.0f, 0.01f, 0.0f, 0.0f},
                      row{0, 1.0f, 0.01f, 0.0f, 0.0f}}) {
    edit_mode_dialog dialog;
    edit_mode_state s;
    mission m;
    s.edit_sub_mode = edit_sub_mode::ground_colour;
    typing_ui ui;
    ui.typed = {{"Radius:", r.typed}, {"Weight:", r.typed}, {"Hardness:", r.typed},
                {"##red", r.typed},   {"##green", r.typed}, {"##blue", r.typed}};
    dialog.build(ui, m, s, nullptr, {});
    const auto b = static_cast<std::size_t>(s.brush_index());
    EXPECT_FLOAT_EQ(s.brush_radius[b], r.radius) << r.typed;
    EXPECT_FLOAT_EQ(s.brush_weight[b], r.weight) << r.typed;
    EXPECT_FLOAT_EQ(s.brush_hardness[b], r.hardness) << r.typed;
    EXPECT_NEAR(s.brush_colour.x, r.colour, 1e-6f) << r.typed;
    EXPECT_NEAR(s.brush_colour.z, r.colour, 1e-6f) << r.typed;
    EXPECT_EQ(dialog.colour_text[1], std::to_string(static_cast<int>(r.colour * 255.0f))) << r.typed;
  }
}

}  // namespace
}  // namespace hm
