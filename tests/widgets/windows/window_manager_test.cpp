// The window manager's stack: which hooks run, in which order, what happens to
// the UI manager's roots and the cursor; the message and choice boxes closing
// themselves; the window table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/input_state.h"
#include "render/view/message_log.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/widget/container.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "widgets/windows/screen_drawing.h"
#include "platform/gpu/null_device.h"
#include "render/entity/render_view.h"
#include "screens/window_table/window_table.h"

namespace hm {
namespace {

std::vector<std::string> g_calls;

// A window that writes its hooks down and builds one root.
class recording_window : public game_window {
 public:
  recording_window(std::string tag, bool top_level, bool cursor = true)
      : tag_(std::move(tag)), top_level_(top_level), cursor_(cursor) {}
  void build() override {
    g_calls.push_back("build " + tag_);
    auto r = std::make_unique<window_container>();
    root = r.get();
    g_ui_manager.push_root_widget(std::move(r));
  }
  void leave() override {
    g_calls.push_back("leave " + tag_);
    if (top_level_)
      g_ui_manager.clear();
    else
      g_ui_manager.close_top_root = 1;
  }
  void frame(float) override { g_calls.push_back("frame " + tag_); }
  bool is_top_level() const override { return top_level_; }
  bool shows_cursor() const override { return cursor_; }

 private:
  std::string tag_;
  bool top_level_;
  bool cursor_;
};

class WindowManager : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    g_calls.clear();
    wm.show_cursor = [this](bool v) { cursor_calls.push_back(v); };
  }
  void TearDown() override {
    end_running_presentation();
    wm.destroy_game_windows();
    test::ui_test::TearDown();
  }
  void install(int id, const char* tag, bool top_level, bool cursor = true) {
    ASSERT_TRUE(wm.install(id, std::make_unique<recording_window>(tag, top_level, cursor)));
  }
  std::vector<int> stack() const { return {wm.stack.begin(), wm.stack.end()}; }

  window_manager wm;
  std::vector<bool> cursor_calls;
};

TEST_F(WindowManager, TopLevelWindowLeavesTheWholeStackTopFirstBeforeItBuilds) {
  install(7, "map", true);
  install(0, "box", false);
  install(1, "choice", false);
  install(12, "party", true);
  wm.set_window(7);
  wm.set_window(0);
  wm.set_window(1);
  EXPECT_EQ(stack(), (std::vector<int>{7, 0, 1}));
  EXPECT_EQ(g_ui_manager.roots.size(), 3u);
  g_calls.clear();

  wm.set_window(12);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"leave choice", "leave box", "leave map", "build party"}));
  EXPECT_EQ(stack(), (std::vector<int>{12}));
  ASSERT_EQ(g_ui_manager.roots.size(), 1u);
  EXPECT_EQ(g_ui_manager.top_root(), wm.window(12)->root);
}

TEST_F(WindowManager, StackedWindowOpensOverTheCurrentOneAndOnlyItsFrameRuns) {
  install(7, "map", true);
  install(0, "box", false);
  wm.set_window(7);
  widget* map_root = g_ui_manager.top_root();
  wm.set_window(0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"build map", "build box"}));
  EXPECT_EQ(stack(), (std::vector<int>{7, 0}));
  EXPECT_EQ(g_ui_manager.roots.front().get(), map_root);
  g_calls.clear();
  wm.frame(0.1f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"frame box"}));

  // Popping leaves the box; its root goes at the end of the next input step
  // and the map is not built again.
  g_calls.clear();
  wm.pop_window();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"leave box"}));
  step(0.5f, 0.3f);
  ASSERT_EQ(g_ui_manager.roots.size(), 1u);
  EXPECT_EQ(g_ui_manager.top_root(), map_root);
  wm.frame(0.1f);
  EXPECT_EQ(g_calls.back(), "frame map");
}

TEST_F(WindowManager, CursorFollowsTheTopWindowAndAnEmptyStackKeepsIt) {
  create_game_windows(wm);
  install(7, "map", true);
  install(0, "box", false);
  wm.set_window(window_id::mission_screen);
  wm.set_window(0);
  wm.pop_window();
  wm.set_window(7);
  EXPECT_EQ(cursor_calls, (std::vector<bool>{false, true, false, true}));

  wm.pop_window();
  EXPECT_TRUE(wm.stack.empty());
  EXPECT_EQ(cursor_calls.size(), 4u);
  // Popping an empty stack does nothing.
  wm.pop_window();
  EXPECT_TRUE(wm.stack.empty());
}

TEST_F(WindowManager, IdsOutsideTheTableAndOpenWindowsAreRefused) {
  install(7, "map", true);
  EXPECT_FALSE(wm.set_window(30));
  EXPECT_FALSE(wm.set_window(-1));
  EXPECT_FALSE(wm.push_window(5));  // no object yet
  EXPECT_TRUE(wm.stack.empty());
  EXPECT_FALSE(wm.install(30, std::make_unique<recording_window>("x", true)));
  wm.set_window(7);
  EXPECT_FALSE(wm.install(7, std::make_unique<recording_window>("x", true)));
  EXPECT_EQ(stack(), (std::vector<int>{7}));
}

TEST_F(WindowManager, ChangingWindowsEndsTheRunningPresentationFirst) {
  install(0, "box", false);
  presentation p;
  p.activate();
  p.widgets.push_back(nullptr);
  ASSERT_EQ(g_current_presentation, &p);
  wm.set_window(0);
  EXPECT_EQ(g_current_presentation, nullptr);
  EXPECT_TRUE(p.widgets.empty());
}

// Posted messages wait until a window that shows the message log is on top,
// whatever object a layer installed for its id; a box over it holds them.
TEST_F(WindowManager, MessagesWaitForAWindowThatShowsTheLog) {
  g_ui_manager.messages.resources = &resources;
  g_ui_manager.messages.font = &font;
  create_game_windows(wm);
  install(window_id::game_menu, "menu", true);
  install(window_id::mission_screen, "mission", true);
  g_ui_manager.pending_messages.push(ruv_string("Reinforcements arrive"), 0xFF00FF00u);
  wm.set_window(window_id::game_menu);
  wm.frame(0.01f);
  EXPECT_EQ(g_ui_manager.pending_messages.count, 1);
  wm.set_window(window_id::mission_screen);
  wm.push_window(window_id::message_box);
  wm.frame(0.01f);
  EXPECT_EQ(g_ui_manager.pending_messages.count, 1);
  wm.pop_window();
  wm.frame(0.01f);
  EXPECT_EQ(g_ui_manager.pending_messages.count, 0);
  ASSERT_FALSE(g_ui_manager.messages.log_history.empty());
  EXPECT_EQ(g_ui_manager.messages.log_history.back().view(), "Reinforcements arrive");
  EXPECT_EQ(g_calls.back(), "frame mission");
  clear_message_log(g_ui_manager.messages);
  g_ui_manager.messages.resources = nullptr;
  g_ui_manager.messages.font = nullptr;
}

// A line said straight to the log shows on the screens of the running game
// that show it and the game menu, and under a box opened over one of them;
// the menus, the options and the party keep it off their controls.
TEST_F(WindowManager, TheLogIsDrawnOnlyOnScreensThatShowIt) {
  g_ui_manager.messages.resources = &resources;
  g_ui_manager.messages.font = &font;
  create_game_windows(wm);
  const int top_level[] = {window_id::main_menu, window_id::options, window_id::party, window_id::world_map,
                           window_id::game_menu, window_id::character};
  for (const int id : top_level) install(id, std::to_string(id).c_str(), true);
  install(window_id::debrief, "debrief", false);
  add_message_line(g_ui_manager.messages, ruv_string("You got 40 silver."), 0xFFFFFFFFu);
  const auto drawn = [] { return !g_ui_manager.message_log_lines().empty(); };
  EXPECT_TRUE(drawn()) << "before any screen";

  struct step {
    std::vector<int> opened;  // the first replaces the stack, the rest open over it
    bool drawn;
  };
  const step steps[] = {
      {{window_id::main_menu}, false},
      {{window_id::options}, false},
      {{window_id::party}, false},
      {{window_id::world_map}, true},
      {{window_id::world_map, window_id::message_box}, true},
      {{window_id::options, window_id::message_box}, false},
      {{window_id::game_menu}, true},
      {{window_id::character, window_id::choice}, true},
      {{window_id::main_menu, window_id::debrief}, true},
  };
  for (const step& st : steps) {
    ASSERT_TRUE(wm.set_window(st.opened.front()));
    for (std::size_t i = 1; i < st.opened.size(); ++i) ASSERT_TRUE(wm.push_window(st.opened[i]));
    EXPECT_EQ(drawn(), st.drawn) << "window " << st.opened.front() << " with " << st.opened.size() - 1 << " over it";
  }
  // The debrief closed, the main menu under it hides the log again.
  wm.pop_window();
  EXPECT_EQ(wm.top_id(), window_id::main_menu);
  EXPECT_FALSE(drawn());
  clear_message_log(g_ui_manager.messages);
  g_ui_manager.messages.resources = nullptr;
  g_ui_manager.messages.font = nullptr;
}

TEST_F(WindowManager, TableHasTheClassesAndKindsOfEveryId) {
  create_game_windows(wm);
  const struct {
    int id;
    const char* name;
    bool top_level;
  } cases[] = {
      {0, "message_box_window", false}, {1, "choice_window", false},       {3, "launch_window", true},
      {7, "world_map_window", true},    {9, "party_name_window", false},   {11, "debrief_window", false},
      {14, "mission_screen_window", true}, {23, "game_menu_window", true}, {27, "presentation_window", true},
      {28, "loading_presentation_window", true}, {29, "face_gen_window", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    game_window* w = wm.window(c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::string(w->name.view()), c.name);
    EXPECT_EQ(w->is_top_level(), c.top_level);
    EXPECT_EQ(w->mode, 0);
    EXPECT_EQ(w->state_word, 99);
    EXPECT_EQ(w->shows_cursor(), c.id != 14);
    EXPECT_EQ(w->hosted.number, -1);
  }
  for (int id = 0; id < game_window_count; ++id) EXPECT_NE(wm.window(id), nullptr) << id;
}

// The boxes close themselves through the global manager.
// A window whose scene is drawn while the frame is prepared, as the shadow
// texture pass without pixel shaders draws the queued views first: it paints
// a corner and leaves a viewport of its own.
class drawn_early_window : public recording_window {
 public:
  drawn_early_window(platform::gpu::device& device, const platform::gpu::null_gpu_control& control)
      : recording_window("battle", true), device_(device), control_(control) {}
  void queue_scene(std::uint32_t, std::uint32_t) override {
    device_.set_viewport({0, 0, 8, 8, 0.0f, 1.0f});
    device_.clear(platform::gpu::clear_target | platform::gpu::clear_zbuffer, 0xFFFF0000u, 1.0f, 0);
    clears_when_queued = control_.clears;
  }
  int clears_when_queued = -1;

 private:
  platform::gpu::device& device_;
  const platform::gpu::null_gpu_control& control_;
};

// The frame is cleared to its colour before the scenes are prepared, and
// once they are, the depth alone is cleared over the whole screen: what the
// preparation drew stays, the rest shows the clear colour.
TEST_F(WindowManager, AFrameClearsTheDepthAloneAfterItsScenesArePrepared) {
  namespace gpu = platform::gpu;
  gpu::null_system system;
  gpu::present_parameters p;
  p.back_buffer_width = 64;
  p.back_buffer_height = 32;
  p.back_buffer_format = gpu::format::x8r8g8b8;
  p.windowed = true;
  std::unique_ptr<gpu::device> device;
  ASSERT_EQ(system.create_device(0, gpu::device_type::hal, nullptr, gpu::vertex_processing::hardware, p, device),
            gpu::result::ok);
  const gpu::null_gpu_control& control = *system.control();
  auto made = std::make_unique<drawn_early_window>(*device, control);
  drawn_early_window* battle = made.get();
  ASSERT_TRUE(g_window_manager.install(14, std::move(made)));
  g_window_manager.set_window(14);
  render_view interface_view;
  draw_screens(*device, interface_view, 64, 32, 0xFF302010u);
  interface_view.destroy();
  ASSERT_GE(battle->clears_when_queued, 1);
  EXPECT_GT(control.clears, battle->clears_when_queued);
  EXPECT_EQ(control.last_clear_flags, gpu::clear_zbuffer);
  EXPECT_EQ(control.last_clear_z, 1.0f);
  std::vector<std::uint32_t> shown;
  ASSERT_EQ(device->read_back_buffer(0, 0, 64, 32, shown), gpu::result::ok);
  EXPECT_EQ(shown[2 * 64 + 2], 0xFFFF0000u);
  EXPECT_EQ(shown[20 * 64 + 40] & 0xFFFFFFu, 0x302010u);
  g_window_manager.destroy_game_windows();
}

class Boxes : public WindowManager {
 protected:
  void SetUp() override {
    WindowManager::SetUp();
    create_game_windows(g_window_manager);
    ASSERT_TRUE(g_window_manager.install(7, std::make_unique<recording_window>("map", true)));
    g_window_manager.set_window(7);
    box = dynamic_cast<message_box_window*>(g_window_manager.window(0));
    ASSERT_NE(box, nullptr);
  }
  void TearDown() override {
    g_window_manager.destroy_game_windows();
    g_input_state = input_state{};
    WindowManager::TearDown();
  }
  void press_enter() {
    g_input_state.previous_keys[28] = 0;
    g_input_state.keys[28] = 1;
  }
  message_box_window* box = nullptr;
};

TEST_F(Boxes, MessageBoxAnswersByButtonAndEnterOnlyWithOneButton) {
  std::int32_t answer = -5;
  ruv_string result("old");
  box->mode = 1;
  box->answer_target = &answer;
  box->result_text = &result;
  box->has_text_field = true;
  g_window_manager.push_window(0);
  ASSERT_NE(box->buttons[1], nullptr);
  ASSERT_NE(box->text_field, nullptr);
  // The name field takes the typing at once: it holds the capture.
  EXPECT_EQ(g_ui_manager.capturing_widget, box->text_field);
  box->text_field->text = ruv_string("Ragnar");

  // Two buttons: Enter does not answer.
  press_enter();
  g_window_manager.frame(0.1f);
  EXPECT_EQ(g_window_manager.top_id(), 0);
  EXPECT_EQ(answer, -5);

  box->buttons[1]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.1f);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(result.empty());
  EXPECT_EQ(g_window_manager.top_id(), 7);

  // The first button copies the field's text.
  g_window_manager.push_window(0);
  box->text_field->text = ruv_string("Ragnar");
  box->buttons[0]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.1f);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(std::string(result.view()), "Ragnar");

  // A notice (one button) is answered by Enter.
  box->mode = 0;
  box->has_text_field = false;
  answer = -5;
  g_window_manager.push_window(0);
  EXPECT_EQ(box->buttons[1], nullptr);
  press_enter();
  g_window_manager.frame(0.1f);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(g_window_manager.top_id(), 7);
}

TEST_F(Boxes, ChoiceBoxTakesTheHighestButtonClickedInTheFrame) {
  auto* choice = dynamic_cast<choice_window*>(g_window_manager.window(1));
  ASSERT_NE(choice, nullptr);
  choice->choices = {ruv_string("a"), ruv_string("b"), ruv_string("c")};
  g_window_manager.push_window(1);
  EXPECT_EQ(choice->choice_count, 3);
  g_window_manager.frame(0.1f);
  EXPECT_EQ(g_window_manager.top_id(), 1);
  choice->buttons[0]->raise_event(ui_event::clicked);
  choice->buttons[2]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.1f);
  EXPECT_EQ(choice->selected, 2);
  EXPECT_EQ(g_window_manager.top_id(), 7);
}

}  // namespace
}  // namespace hm
