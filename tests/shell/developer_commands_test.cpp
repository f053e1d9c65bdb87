// The developer's keys and View commands of the game application, driven
// through the program's own application over the null window and device,
// with the message boxes recorded beneath it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/core/timer.h"
#include "engine/device/device_resources.h"
#include "engine/settings/ruv_config.h"
#include "module/loading/game.h"
#include "platform/gpu/null_device.h"
#include "platform/input/input.h"
#include "platform/window/message_box.h"
#include "platform/window/window.h"
#include "script/host/script_host.h"
#include "shell/game_application.h"
#include "shell/support/shell_test_support.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;
namespace fs = std::filesystem;
namespace key = hm::platform::key;

namespace {

std::vector<std::pair<std::string, std::string>> g_boxes;

platform::message_box_result record_box(std::string_view caption, std::string_view text, platform::message_box_icon,
                                        platform::message_box_buttons) {
  g_boxes.emplace_back(caption, text);
  return platform::message_box_result::ok;
}

// A key chord: the held keys go down one frame after another, the last is
// clicked, then all come up.
std::vector<recorded_input_event> chord(std::uint32_t frame, std::vector<int> keys) {
  std::vector<recorded_input_event> out;
  for (int k : keys) out.push_back({frame++, recorded_input_event::kind::key, k, 0, 0, true});
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    out.push_back({frame++, recorded_input_event::kind::key, *it, 0, 0, false});
  return out;
}

class DeveloperCommands : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    home = new test::temp_home();
    platform::set_clock_source(&clock);
    app_timer(app_timer_reset);
    app = new game_application();
    app->set_window(std::make_unique<platform::null_window>());
    ASSERT_EQ(app->attach_graphics(std::make_unique<platform::gpu::null_system>()), 0);
    ASSERT_EQ(app->create_window(), 0);
    ASSERT_EQ(app->initialise(), 0);
    // The module loads; the main menu stays up, since nobody leaves it.
    for (int i = 0; i < 12; ++i) frame();
    ASSERT_TRUE(app->module_loaded);
    ASSERT_FALSE(app->game_started);
  }
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
    platform::set_clock_source(nullptr);
    delete home;
    home = nullptr;
  }
  void SetUp() override {
    g_boxes.clear();
    platform::set_message_box_backend(record_box);
    edit_mode_ = g_ruv_config.enable_edit_mode;
  }
  void TearDown() override {
    platform::set_message_box_backend(nullptr);
    g_ruv_config.enable_edit_mode = edit_mode_;
  }
  static void frame() {
    clock.now += 20'000;
    ASSERT_EQ(app->render_3d_environment(), 0);
  }
  // Plays the chords from the next frame on, and a few frames after.
  static void press(const std::vector<std::vector<int>>& chords) {
    std::vector<recorded_input_event> events;
    std::uint32_t at = app->frame_counter + 1;
    for (const std::vector<int>& c : chords) {
      for (const recorded_input_event& e : chord(at, c)) events.push_back(e);
      at += static_cast<std::uint32_t>(2 * c.size()) + 1;
    }
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
    while (app->frame_counter < at + 2) frame();
    app->use_recorded_input(nullptr);
  }
  static std::string log_since(std::size_t from) {
    const std::string log = test::read_text(home->log_file());
    return from < log.size() ? log.substr(from) : std::string();
  }
  static std::size_t log_size() { return test::read_text(home->log_file()).size(); }
  static std::int64_t command(std::uint32_t id) {
    frame_message m;
    m.kind = frame_message_kind::command;
    m.command = id;
    return app->window_procedure(m);
  }

  static inline test::temp_home* home = nullptr;
  static inline test::manual_clock clock;
  static inline game_application* app = nullptr;
  std::int32_t edit_mode_ = 0;
};

const std::vector<std::vector<int>> kReloadKeys = {
    {key::left_control, key::f},
    {key::left_control, key::m},
    {key::right_control, key::left_shift, key::m},
};

TEST_F(DeveloperCommands, ReloadKeysWorkOnlyInTheDevelopersMode) {
  g_ruv_config.enable_edit_mode = 0;
  const std::uint32_t generation = g_device_resources.device_generation;
  std::size_t from = log_size();
  press(kReloadKeys);
  EXPECT_EQ(log_since(from).find("restored"), std::string::npos);
  EXPECT_EQ(log_since(from).find("Effect file"), std::string::npos);
  EXPECT_EQ(g_device_resources.device_generation, generation);

  g_ruv_config.enable_edit_mode = 1;
  from = log_size();
  press(kReloadKeys);
  const std::string log = log_since(from);
  // Ctrl+F compiles the effect again (the device objects are made anew);
  // Ctrl+M reads the Data files and the module's files, Ctrl+Shift+M only
  // the actions.
  EXPECT_EQ(g_device_resources.device_generation, generation + 1);
  const std::size_t effect = log.find("Effect file recompiled.\n");
  const std::size_t module = log.find("Loading Module...\n");
  const std::size_t restored = log.find("Module data restored.\n");
  const std::size_t actions = log.find("Animation data restored.\n");
  ASSERT_NE(actions, std::string::npos) << log;
  EXPECT_LT(effect, module) << log;
  EXPECT_LT(module, restored) << log;
  EXPECT_LT(restored, actions) << log;
  EXPECT_EQ(log.find("Loading Module...\n", restored), std::string::npos) << log;
  // Ctrl with M alone: M without Ctrl does nothing.
  from = log_size();
  press({{key::m}, {key::f}});
  EXPECT_EQ(log_since(from).find("restored"), std::string::npos);
  EXPECT_EQ(log_since(from).find("Effect file"), std::string::npos);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(DeveloperCommands, ViewCommandsBeforeAndDuringAGame) {
  ASSERT_EQ(g_game, nullptr);
  // Before a game: the language templates only say what to do first, and
  // the debugger has no scripts to stop in.
  EXPECT_EQ(command(game_application::command_language_template), 0);
  EXPECT_EQ(command(game_application::command_debug_mode_window), 0);
  EXPECT_FALSE(app->debugger_requested());
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first, "INFO");
  EXPECT_EQ(g_boxes[0].second, "Create a new game or restore a game before using this function!");
  EXPECT_FALSE(fs::exists(home->user_folder() / "new_language"));

  // The keys give the same commands in an ordinary game, the developer's
  // mode off: the window's menu offers them in every game.
  g_ruv_config.enable_edit_mode = 0;
  app->start_new_game();
  for (int i = 0; i < 10 && (!app->game_started || app->launching); ++i) frame();
  ASSERT_TRUE(app->game_started);
  ASSERT_NE(g_game, nullptr);
  g_boxes.clear();
  const std::size_t from = log_size();
  press({{key::left_control, key::left_alt, key::l}});
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].second, "Language Template Files Generated Under new_language directory!");
  // In the user's folder: nothing goes into the data folder.
  const fs::path skills = home->user_folder() / "new_language" / "skills.csv";
  ASSERT_TRUE(fs::exists(skills));
  EXPECT_FALSE(fs::exists(home->data() / "new_language"));
  // The marked templates mark what the language leaves untranslated (no
  // language of the sample translates its skills), the plain ones nothing.
  EXPECT_EQ(test::read_text(skills).find("{***}"), std::string::npos);
  press({{key::left_control, key::left_alt, key::left_shift, key::l}});
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1].second,
            "Language Template Files Generated Under new_language directory! Non-translated texts are marked with a "
            "{***} sign. You can use this as the search keyword.");
  EXPECT_NE(test::read_text(skills).find("{***}"), std::string::npos);

  press({{key::left_control, key::left_alt, key::r}});
  EXPECT_NE(log_since(from).find("Module data restored.\n"), std::string::npos);
  // A run without a display has no folder panel: the folder stays.
  press({{key::left_control, key::left_alt, key::o}});
  EXPECT_NE(log_since(from).find("Debug mode folder left as it was.\n"), std::string::npos);
  // The debugger's window is asked for; a run without a display cannot open
  // it, and the next frame lets the request go. The source an earlier window
  // read is dropped, so a new choice reads the files as they stand now.
  game_script_words& words = current_script_host().campaign->game_words();
  words.debug_source = ruv_string(std::string_view("(\"old_script\", [(2133, \":x\", 1),]),"));
  words.debug_source_loaded = 1;
  EXPECT_EQ(command(game_application::command_debug_mode_window), 0);
  EXPECT_EQ(words.debug_source.view(), "");
  EXPECT_EQ(words.debug_source_loaded, 0);
  EXPECT_TRUE(app->debugger_requested());
  frame();
  EXPECT_FALSE(app->debugger_requested());
  EXPECT_NE(log_since(from).find("Debug Mode Window requested.\n"), std::string::npos);
  app->leave_game();
}

// On the game menu L opens the game log; Ctrl+Alt+L writes the language
// templates and nothing else: the chord takes its key from the screens.
TEST_F(DeveloperCommands, AChordsKeyIsTakenFromTheScreens) {
  g_ruv_config.enable_edit_mode = 1;
  app->start_new_game();
  for (int i = 0; i < 10 && (!app->game_started || app->launching); ++i) frame();
  ASSERT_TRUE(app->game_started);
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
  const std::size_t from = log_size();
  press({{key::left_control, key::left_alt, key::l}, {key::left_control, key::left_shift, key::v}});
  EXPECT_NE(log_since(from).find("language template files written.\n"), std::string::npos);
  EXPECT_NE(log_since(from).find("Menu variables are loaded...\n"), std::string::npos);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
  press({{key::l}});
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_log);
  app->leave_game();
}

}  // namespace

namespace {

// What the message log was told since `from` (its history's length then),
// the pieces a long line was wrapped into joined again at their space.
std::string messages_since(std::size_t from) {
  g_ui_manager.flush_pending_messages();
  const std::vector<ruv_string>& history = g_ui_manager.messages.log_history;
  std::string out;
  for (std::size_t i = from; i < history.size(); ++i) out += (out.empty() ? "" : " ") + std::string(history[i].view());
  return out;
}

std::size_t messages_now() {
  g_ui_manager.flush_pending_messages();
  return g_ui_manager.messages.log_history.size();
}

}  // namespace

// Ctrl+Insert works on any screen (here the one a left game returns to),
// developer's mode or not: the player is told, in the message log, where the
// picture went or that it could not be saved; Insert alone takes nothing.
TEST_F(DeveloperCommands, CtrlInsertTellsThePlayerWhereThePictureWentOrThatItFailed) {
  g_ruv_config.enable_edit_mode = 0;
  const fs::path shots = home->path() / "documents" / "Hoofmarch Screenshots";
  const fs::path folder = shots / app->module_name;
  std::size_t from = messages_now();
  press({{key::insert}});
  EXPECT_EQ(messages_since(from), "");
  EXPECT_FALSE(fs::exists(folder / "hoofmarch1.bmp"));

  press({{key::right_control, key::insert}});
  const fs::path first = folder / "hoofmarch1.bmp";
  EXPECT_TRUE(fs::is_regular_file(first));
  EXPECT_EQ(messages_since(from), "Screenshot saved to " + first.string());

  // The folder cannot be made: a file stands where it should be.
  fs::remove_all(shots);
  fs::create_directories(shots.parent_path());
  std::ofstream(shots) << "not a folder";
  from = messages_now();
  press({{key::left_control, key::insert}});
  EXPECT_EQ(messages_since(from), "The screenshot could not be saved.");
  EXPECT_TRUE(fs::is_regular_file(shots));
  fs::remove(shots);
}
