// Two games one after the other in one process, each the program's own
// application over the null window and device: what the first one's start-up
// and module loaded (the engine's and the module's resource files, the
// pools' targets) goes with it, so the second starts as the first did,
// loading the same files again rather than stopping on a name already
// registered, and plays as the first played.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/timer.h"
#include "engine/resource/resource_manager.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "platform/gpu/null_device.h"
#include "platform/window/window.h"
#include "screens/conversation/conversation_window.h"
#include "screens/menus/game_menu_window.h"
#include "script/dialog/conversation.h"
#include "shell/game_application.h"
#include "shell/state/application_hosts.h"
#include "shell/support/shell_test_support.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

// How many of each kind the resource tables hold.
struct table_sizes {
  std::size_t meshes = 0, textures = 0, shaders = 0, materials = 0, bodies = 0, skeletons = 0, animations = 0;
  bool operator==(const table_sizes&) const = default;
};

void PrintTo(const table_sizes& t, std::ostream* out) {
  *out << t.meshes << " meshes, " << t.textures << " textures, " << t.shaders << " shaders, " << t.materials
       << " materials, " << t.bodies << " bodies, " << t.skeletons << " skeletons, " << t.animations << " animations";
}

table_sizes tables_now() {
  const resource_manager& r = g_resource_manager;
  return {r.meshes.size(), r.textures.size(), r.shaders.size(), r.materials.size(), r.bodies.size(),
          r.skeletons.size(), r.skeleton_anims.size()};
}

// What one game showed: its tables once at its first menu, the options of
// that menu, and Lord Aldric's talk asked for there.
struct one_game {
  table_sizes tables;
  std::vector<std::string> options;
  bool lord_stands = false;
  std::string lord_says;
};

class SecondGameInOneProcess : public testing::Test {
 protected:
  void SetUp() override {
    platform::set_clock_source(&clock_);
    app_timer(app_timer_reset);
  }
  void TearDown() override { platform::set_clock_source(nullptr); }

  void frame() {
    clock_.now += 20'000;
    ASSERT_EQ(app_->render_3d_environment(), 0);
  }

  // A game started to the new game's first menu, as a run without a person
  // goes there; its first menu's options, and the lord's talk from it.
  void play(one_game& seen) {
    app_ = std::make_unique<game_application>();
    app_->skip_main_menu = true;
    app_->set_window(std::make_unique<platform::null_window>());
    ASSERT_EQ(app_->attach_graphics(std::make_unique<platform::gpu::null_system>()), 0);
    ASSERT_EQ(app_->create_window(), 0);
    ASSERT_EQ(app_->initialise(), 0);
    for (int i = 0; i < 40 && g_window_manager.top_id() != window_id::game_menu; ++i) ASSERT_NO_FATAL_FAILURE(frame());
    ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
    seen.tables = tables_now();
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    ASSERT_NE(menu, nullptr);
    widget* lord = nullptr;
    for (int i = 0; i < menu->option_count; ++i) {
      widget* b = menu->option_buttons[static_cast<std::size_t>(i)];
      if (!b || b->is_hidden()) continue;
      seen.options.emplace_back(b->text.view());
      if (seen.options.back() == "Meet Lord Aldric's retinue on the road") lord = b;
    }
    ASSERT_NE(lord, nullptr);
    lord->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    for (int i = 0; i < 200 && g_window_manager.top_id() != window_id::conversation; ++i)
      ASSERT_NO_FATAL_FAILURE(frame());
    for (int i = 0; i < 30; ++i) ASSERT_NO_FATAL_FAILURE(frame());
    const auto* talk = dynamic_cast<const conversation_window*>(g_window_manager.top());
    ASSERT_NE(talk, nullptr);
    if (talk->partner_label) seen.lord_says = std::string(talk->partner_label->text.view());
    const agent* him = current_mission ? current_mission->get_live_agent(g_conversation.partner_agent) : nullptr;
    seen.lord_stands = him && him->state == agent_state_alive && him->agent_entity;
    app_.reset();
  }

  test::temp_home home_;
  test::manual_clock clock_;
  std::unique_ptr<game_application> app_;
};

TEST_F(SecondGameInOneProcess, StartsAndPlaysAsTheFirstDid) {
  one_game first, second;
  ASSERT_NO_FATAL_FAILURE(play(first));
  // The first game took what it loaded with it.
  EXPECT_EQ(tables_now(), table_sizes{});
  EXPECT_GT(first.tables.shaders, 0u);
  EXPECT_GT(first.tables.meshes, 0u);
  ASSERT_NO_FATAL_FAILURE(play(second));
  EXPECT_EQ(second.tables, first.tables);
  EXPECT_EQ(second.options, first.options);
  EXPECT_TRUE(first.lord_stands);
  EXPECT_TRUE(second.lord_stands);
  EXPECT_EQ(first.lord_says, "Lord Aldric looks you over. Speak, traveller.");
  EXPECT_EQ(second.lord_says, first.lord_says);
}

}  // namespace
