#include "editor/navmesh/ai_mesh_tools_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "ai_mesh_fixtures.h"
#include "editor/navmesh/ai_mesh_operations.h"
#include "editor/navmesh/ai_mesh_section.h"
#include "mission/records/mission.h"
#include "render/scene/scene_world.h"
#include "platform/window/message_box.h"
#include "platform/window/tool_window.h"
#include "editor/support/ai_mesh_edits.h"

namespace hm {
namespace {

// Draws nothing, records the texts and clicks the one button named.
class clicking_ui : public platform::tool_ui {
 public:
  std::string click;
  std::vector<std::string> texts;
  std::vector<std::string> greyed;
  std::vector<std::string> operations;  // every button drawn with its state

  void text(const std::string& t) override { texts.push_back(t); }
  bool combo(const char*, const std::vector<std::string>&, int&) override { return false; }
  bool button(const char* label) override { return click == label; }
  bool input_text(const char*, std::string&, std::size_t) override { return false; }
  void same_line() override {}
  void separator() override {}
  void text_view(const char*, std::string_view, const std::vector<platform::text_mark>&, std::size_t, float) override {}
  bool checkbox(const char*, bool&) override { return false; }
  bool radio(const char* label, bool) override { return click == label; }
  bool button_enabled(const char* label, bool enabled) override {
    operations.push_back(label);
    if (!enabled) greyed.push_back(label);
    return enabled && click == label;
  }
  bool slider(const char*, int&, int, int) override { return false; }
  bool edit_field(const char*, std::string&, std::size_t, bool) override { return false; }
  list_action list_box(const char*, const std::vector<std::string>&, std::vector<std::uint8_t>&, bool, float) override {
    return list_action::none;
  }
  void colour_swatch(std::uint32_t) override {}
  bool shown(const std::string& t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
};

// The boxes the tools put up, each answered with the answer set.
struct box {
  std::string caption;
  std::string text;
  platform::message_box_buttons buttons;
};
std::vector<box> g_boxes;
platform::message_box_result g_answer = platform::message_box_result::ok;

platform::message_box_result record_box(std::string_view caption, std::string_view text, platform::message_box_icon,
                                        platform::message_box_buttons buttons) {
  g_boxes.push_back({std::string(caption), std::string(text), buttons});
  return g_answer;
}

struct host_fixture {
  ai_mesh graph = test::quad_grid(1, 1);
  mission m;
  edit_mode_state s;
  ai_mesh_tools_host host;
  host_fixture() {
    m.nav_mesh = &graph;
    host.enter(m, s);
    g_boxes.clear();
    platform::set_message_box_backend(&record_box);
  }
  ~host_fixture() {
    platform::set_message_box_backend(nullptr);
    m.nav_mesh = nullptr;
  }
  clicking_ui press(const char* label) {
    clicking_ui ui;
    ui.click = label;
    host.draw_controls(m, s, ui);
    return ui;
  }
};

TEST(AiMeshToolsHost, ButtonsEditTheGraphAndWarnWhenRefused) {
  host_fixture f;
  std::string section;
  EXPECT_FALSE(f.host.store(f.m, section));  // nothing edited: the file keeps its section

  // Two corners of the quad's one edge: Connect is refused, and says why in
  // a box captioned "Warning" with one button, not in the tools' window.
  f.graph.vertices[0].selected = f.graph.vertices[1].selected = 1;
  clicking_ui refused = f.press("Connect");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].caption, "Warning");
  EXPECT_EQ(g_boxes[0].text, ai_connect_failure_message);
  EXPECT_EQ(g_boxes[0].buttons, platform::message_box_buttons::ok);
  EXPECT_FALSE(refused.shown(ai_connect_failure_message));
  EXPECT_EQ(f.host.warning(), ai_connect_failure_message);
  EXPECT_EQ(f.s.scene_changed, 0u);
  // Vertex mode: the edge and face operations are greyed.
  EXPECT_NE(std::find(refused.greyed.begin(), refused.greyed.end(), std::string("Subdivide")), refused.greyed.end());

  f.press("Create New Face");
  EXPECT_EQ(f.graph.faces.size(), 2u);
  EXPECT_EQ(f.s.scene_changed, 1u);
  EXPECT_EQ(g_boxes.size(), 1u);
  ASSERT_TRUE(f.host.store(f.m, section));
  ai_mesh back;
  ASSERT_TRUE(test::read_ai_mesh_section(section, back));
  EXPECT_EQ(back.faces.size(), 2u);
  EXPECT_EQ(ai_mesh_fault(back), "");
}

// The dialog offers the operations it lists and no others (selecting and
// deleting are done in the 3-D view), each greyed outside the element modes
// it works in.
TEST(AiMeshToolsHost, TheDialogOffersItsOperationsEachInItsElementModes) {
  host_fixture f;
  const std::vector<std::string> offered = {"Create New Face", "Extrude", "Fill", "Connect", "Subdivide",
                                            "Grow Selection", "Weld", "Remove", "Break Selected",
                                            "Convert Selection to Vertices", "Convert Selection to Edges",
                                            "Convert Selection to Faces"};
  struct row {
    std::uint32_t mode;
    std::vector<std::string> greyed;
  };
  const row rows[] = {
      {0, {"Extrude", "Subdivide", "Remove", "Break Selected", "Convert Selection to Vertices"}},
      {1, {"Connect", "Break Selected", "Convert Selection to Edges"}},
      {2, {"Extrude", "Fill", "Connect", "Subdivide", "Weld", "Remove", "Convert Selection to Faces"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.mode);
    f.s.ai_mesh_element_mode = r.mode;
    clicking_ui ui = f.press("");
    EXPECT_EQ(ui.operations, offered);
    EXPECT_EQ(ui.greyed, r.greyed);
  }
}

TEST(AiMeshToolsHost, ModeButtonsAndTheTerrainQuestion) {
  host_fixture f;
  f.press("Face Mode");
  EXPECT_EQ(f.s.ai_mesh_element_mode, 2u);
  f.graph.faces[0].selected = 1;
  f.press("Convert Selection to Vertices");
  EXPECT_EQ(f.s.ai_mesh_element_mode, 0u);
  EXPECT_EQ(test::selected_vertex_count(f.host.session().editor()), 4);

  // "Create AI Mesh" asks first, in a box of its own; No keeps the graph.
  ASSERT_TRUE(g_boxes.empty());
  g_answer = platform::message_box_result::no;
  clicking_ui asked = f.press("Create AI Mesh");
  g_answer = platform::message_box_result::ok;
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].caption, "Warning");
  EXPECT_EQ(g_boxes[0].text, "Are you sure?");
  EXPECT_EQ(g_boxes[0].buttons, platform::message_box_buttons::yes_no);
  EXPECT_FALSE(asked.shown("Are you sure?"));
  EXPECT_EQ(f.graph.faces.size(), 1u);
  EXPECT_EQ(f.s.scene_changed, 0u);
}

// A face made and not yet saved stays in the next save however often the
// edit mode is left and entered; once saved, the file's section is kept
// until the next edit. Another scene's graph starts unedited.
TEST(AiMeshToolsHost, AnEditStaysToBeSavedUntilASaveSucceeds) {
  host_fixture f;
  f.m.scene = std::make_unique<scene_world>();
  f.host.enter(f.m, f.s);
  f.press("Create New Face");
  std::string section;
  for (int entry = 0; entry < 2; ++entry) {
    f.host.leave(f.m, f.s);
    f.host.enter(f.m, f.s);
    ASSERT_TRUE(f.host.store(f.m, section)) << "entry " << entry;
  }
  f.host.saved();
  f.host.leave(f.m, f.s);
  f.host.enter(f.m, f.s);
  EXPECT_FALSE(f.host.store(f.m, section));
  f.press("Create New Face");
  f.m.scene = std::make_unique<scene_world>();
  f.host.enter(f.m, f.s);
  EXPECT_FALSE(f.host.store(f.m, section));
}

}  // namespace
}  // namespace hm
