// The game application's hooks over the null window and device, and the
// program itself run without a person.
#include "platform/fs.h"
#include "shell/game_application.h"
#include "widgets/widget/container.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "engine/app/input_state.h"
#include "engine/app/recorded_input.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/mission.h"
#include "mission/scripting/mission_script_host.h"
#include "module/loading/module_loading.h"
#include "module/records/mission_template.h"
#include "platform/clock.h"
#include "platform/gpu/gl_system.h"
#include "platform/gpu/null_device.h"
#include "render/support/message_log_materials.h"
#include "render/support/vertex_fan.h"
#include "render/terrain/manifold_building.h"
#include "render/terrain/terrain_generator.h"
#include "render/view/scene_view.h"
#include "platform/window/message_box.h"
#include "platform/png_file.h"
#include "platform/window/window.h"
#include "script/host/script_host.h"
#include "shell/launcher/launcher_picture.h"
#include "shell/state/idle_script_hosts.h"
#include "shell/support/shell_test_support.h"
#include "screens/menus/load_window.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"
#include "support/png_read.h"
#include "shell/support/idle_hosts_access.h"

using namespace hm;
namespace fs = std::filesystem;
namespace gpu = hm::platform::gpu;

namespace {

using test::temp_home;

// The log of a run begins with the sample module's resource files (loaded in
// the loading window's second frame) and, once every loading step ran, ends
// with the new game.
// The data folder of the tests has no languages: the loading texts are keys.
// The null graphics device has the shader path's capabilities: the log names
// the path its frames are drawn on as the device is made.
constexpr const char* kStartLog =
    "Starting new log file.\n"
    "Drawing path: shaders.\n"
    "Loading progress 14%: Loading module info file...\n"
    "Loading progress 29%: Processing ini file...\n"
    "Loading Module Resource sample_materials\n"
    "Loading Module Resource sample_finishes\n"
    "Loading Module Resource sample_meshes\n"
    "Loading Module Resource sample_bodies\n"
    "Loading Module Resource sample_skeletons\n"
    "Loading Module Resource sample_props\n"
    "Loading Module Resource sample_faces\n"
    "Loading Module Resource sample_characters\n"
    "Loading Module Resource sample_map_meshes\n";
constexpr const char* kLoadedLogEnd =
    "Loading party templates...\nLoading progress 100%: Loading textures...\nLoading Textures...\n"
    "Finished Loading Textures...\nLoading progress 100%: Finished.\nFinished All...\n"
    "New game started.\nload_map_data complete.\nInit_map complete.\ninit_meta_mission complete.\n"
    "map mesh built.\nget_ideal_sun_color.\nget_ideal_fog_color.\nparties added.\n"
    "World map: 1200 faces, 8 parties placed.\nlaunch complete.\nSwitching to menu window...\n";
// Frames from the first to the one that starts the new game.
constexpr int kLoadingFrames = 8;
// Frames of the new game's start-up: seven steps, then the switch to the
// game menu.
constexpr int kLaunchFrames = 8;

using test::manual_clock;
using test::read_text;

TEST(GameApplication, RunsItsHooksOverTheNullBackends) {
  temp_home home;
  manual_clock clock;
  platform::set_clock_source(&clock);
  app_timer(app_timer_reset);
  {
    game_application app;
    EXPECT_EQ(app.caption, "Hoofmarch");
    EXPECT_TRUE(app.enumeration.uses_depth_buffer);
    EXPECT_TRUE(app.show_cursor_when_fullscreen);
    auto w = std::make_unique<platform::null_window>();
    platform::null_window* win = w.get();
    app.set_window(std::move(w));
    auto system = std::make_unique<gpu::null_system>();
    auto control = system->control();
    ASSERT_EQ(app.attach_graphics(std::move(system)), 0);
    ASSERT_EQ(app.create_window(), 0);
    ASSERT_EQ(app.initialise(), 0);
    EXPECT_EQ(win->caption(), "Hoofmarch");
    // The module loads in the frames to come.
    const std::string start_log = read_text(home.log_file());
    EXPECT_EQ(start_log, "Starting new log file.\nDrawing path: shaders.\n");
    EXPECT_FALSE(app.module_loaded);
    // One loading window: the table's, which loads the module itself.
    auto* loader = dynamic_cast<load_window*>(g_window_manager.window(window_id::load));
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->step, 0);
    EXPECT_NE(control->last_params.auto_depth_stencil_format, gpu::format::unknown);

    // A frame that took 0.35 s moves the real-time clock by 0.1 s exactly.
    const std::int64_t ticks = clock_ticks(clock_real_time);
    app_timer(app_timer_elapsed);
    clock.now += 350'000;
    ASSERT_EQ(app.render_3d_environment(), 0);
    EXPECT_EQ(clock_ticks(clock_real_time) - ticks, 10000);
    EXPECT_EQ(app.frame_counter, 1u);
    EXPECT_EQ(app.render_counter, 1u);
    // The loading window shows one of the core resources' four warrior
    // pictures, drawn for it by the runtime's generator.
    ASSERT_NE(loader->root, nullptr);
    const mesh* picture = loader->root->get_mesh(slot_up);
    ASSERT_NE(picture, nullptr) << "no loading picture";
    EXPECT_TRUE(std::string(picture->name.view()).starts_with("ini_pic_hoofmarch_warrior_")) << picture->name.view();
    // The frame is cleared to the clear colour; the interface's view clears
    // the depth alone after it.
    std::vector<std::uint32_t> corner;
    ASSERT_EQ(app.device->read_back_buffer(0, 0, 1, 1, corner), gpu::result::ok);
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0], game_application::clear_color);
    EXPECT_EQ(control->last_clear_flags & gpu::clear_target, 0u);
    EXPECT_EQ(control->last_clear_z, 1.0f);
    EXPECT_EQ(control->presents, 1);

    // Keys and characters from the window reach the game's tables.
    platform::window_event key;
    key.kind = platform::window_event_kind::key_down;
    key.scancode = 4;  // the A key
    win->push_event(key);
    platform::window_event text;
    text.kind = platform::window_event_kind::text;
    text.character = 'a';
    win->push_event(text);
    app.pump_one_event(false);
    app.pump_one_event(false);
    EXPECT_EQ(app.key_down_table[0x1E], 1);
    EXPECT_EQ(app.pending_chars, std::vector<std::int32_t>{'a'});
    clock.now += 20'000;
    ASSERT_EQ(app.render_3d_environment(), 0);
    EXPECT_EQ(app.typed_chars, std::vector<std::int32_t>{'a'});  // the frame takes the character once
    EXPECT_TRUE(app.pending_chars.empty());
    EXPECT_EQ(g_ui_manager.typed_character, 'a');
    // Backspace and Enter come as keys alone; they are typed as 8 and 13,
    // in order with the characters around them.
    for (const auto& [scancode, character] : {std::pair{42, 8}, std::pair{40, 13}}) {
      platform::window_event k;
      k.kind = platform::window_event_kind::key_down;
      k.scancode = scancode;
      win->push_event(k);
      app.pump_one_event(false);
      EXPECT_EQ(app.pending_chars.back(), character);
    }
    EXPECT_EQ(app.pending_chars, (std::vector<std::int32_t>{8, 13}));

    // The pointer over the window is the UI manager's mouse.
    int width = 0, height = 0;
    win->client_size(width, height);
    win->set_pointer(width / 4, height / 2);
    clock.now += 20'000;
    ASSERT_EQ(app.render_3d_environment(), 0);
    EXPECT_NEAR(g_ui_manager.mouse_position.x, 0.25f, 0.01f);
    EXPECT_NEAR(g_ui_manager.mouse_position.y, 0.375f, 0.01f);

    // More frames: the module loads behind the loading window, the main menu
    // comes up, and the new game reaches its first menu.
    EXPECT_EQ(g_window_manager.top_id(), window_id::load);
    app.skip_main_menu = true;
    auto frame = [&] {
      clock.now += 20'000;
      ASSERT_EQ(app.render_3d_environment(), 0);
    };
    while (!app.module_loaded) frame();
    EXPECT_EQ(module_load_progress(loader->step), 1.0f);
    EXPECT_EQ(g_window_manager.top_id(), window_id::main_menu);
    EXPECT_EQ(app.render_counter, static_cast<std::uint32_t>(kLoadingFrames));
    // The main menu's new game opens the launch window in new-game mode,
    // whose frame runs the first step. The launch window shows the launch's
    // progress and one of the module's hints, both translated from the data
    // folder's languages.
    frame();
    EXPECT_EQ(g_window_manager.top_id(), window_id::launch);
    EXPECT_EQ(g_window_manager.window(window_id::launch)->mode, 0);
    ASSERT_NE(app.launch().root, nullptr);
    EXPECT_EQ(g_ui_manager.top_root(), static_cast<widget*>(app.launch().root));
    EXPECT_NE(app.launch().root->get_mesh(slot_background), nullptr);
    EXPECT_EQ(std::string(app.launch().status_label->text.view()), "Creating game...");
    const std::string hint(app.launch().hint_label->text.view());
    EXPECT_TRUE(hint.starts_with("Hint #")) << hint;
    EXPECT_EQ(hint.find("STR NOT FOUND"), std::string::npos) << hint;
    for (int i = 1; i < kLaunchFrames; ++i) frame();
    EXPECT_FALSE(app.launching);
    ASSERT_TRUE(app.game_started);
    ASSERT_NE(current_mission, nullptr);
    // The game menu, which returns to the character window for the new
    // character; the game menu's request waits in the meta mission.
    EXPECT_EQ(g_window_manager.stack, std::deque<std::int32_t>{window_id::game_menu});
    EXPECT_EQ(g_window_manager.window(window_id::game_menu)->return_window, window_id::character);
    EXPECT_EQ(g_window_manager.window(window_id::character)->state_word, 0);
    // The menu opened is the game-menu request the launch began with: served,
    // it no longer stands before the menu's own first request.
    EXPECT_EQ(g_meta_mission.request_mask, 0u);
    ASSERT_FALSE(g_mission_templates.empty());

    // A menu option asks for a mission: its template and values wait in the
    // game's jump values.
    dispatcher_game_words& words = app.state_hosts->words;
    words.jump_template = 0;
    words.jump_scene = 0;
    words.jump_entry = 2;
    words.no_autosave = 0;
    g_meta_mission.request_mask |= 0x8;
    g_window_manager.dispatch_meta_mission_requests();
    EXPECT_EQ(g_window_manager.stack, std::deque<std::int32_t>{window_id::mission_screen});
    EXPECT_EQ(g_window_manager.window(window_id::mission_screen)->return_window, 100);
    // The battle turns its view with the mouse: the window holds it, with
    // the pointer hidden.
    EXPECT_TRUE(win->mouse_held());
    EXPECT_FALSE(win->cursor_shown());
    EXPECT_EQ(g_meta_mission.request_mask, 0u);
    EXPECT_EQ(current_mission->template_index, 0);
    EXPECT_EQ(current_mission->scene_index, 0);
    EXPECT_EQ(current_mission->player_entry_point, 2);
    EXPECT_EQ(current_mission->mission_sequence, 0);
    EXPECT_EQ(g_meta_mission.mission_sequence, 1);
    EXPECT_EQ(words.jump_template, 0);
    EXPECT_EQ(words.jump_scene, -1);
    // The mission is set up, and module code sees it while it runs.
    EXPECT_TRUE(app.state_hosts->mission_running());
    EXPECT_EQ(current_script_host().mission, &app.state_hosts->mission_scope()->host());
    // The mission's teams: allies of themselves, team 7 neutral.
    EXPECT_EQ(current_mission->team_relation(2, 2), 1);
    EXPECT_EQ(current_mission->team_relation(2, 3), -1);
    EXPECT_EQ(current_mission->teams[7].relations[7], 0);

    // The mission ends in the same frame: the debrief waits for the next
    // frame, and opens over the mission screen.
    g_meta_mission.request_mask |= 0x10;
    g_window_manager.dispatch_meta_mission_requests();
    EXPECT_TRUE(app.dispatch_waiting());
    EXPECT_EQ(g_window_manager.stack, std::deque<std::int32_t>{window_id::mission_screen});
    frame();
    EXPECT_FALSE(app.dispatch_waiting());
    EXPECT_EQ(g_window_manager.stack, (std::deque<std::int32_t>{window_id::mission_screen, window_id::debrief}));
    EXPECT_EQ(g_window_manager.window(window_id::debrief)->return_window, 100);
    // The debrief has a pointer: the mouse is given back.
    EXPECT_FALSE(win->mouse_held());
    EXPECT_TRUE(win->cursor_shown());
    EXPECT_TRUE(app.state_hosts->mission_running());

    // The debrief is done; the battle's result finishes the encounter and
    // the game goes back to the map, where module code no longer sees the
    // mission but the idle one.
    frame();
    words.menu_result = 0x1;
    g_window_manager.dispatch_meta_mission_requests();
    EXPECT_EQ(g_window_manager.stack, std::deque<std::int32_t>{window_id::world_map});
    EXPECT_EQ(g_meta_mission.apply_pending, 0);
    EXPECT_EQ(g_meta_mission.request_mask, 0u);
    EXPECT_FALSE(app.state_hosts->mission_running());
    EXPECT_EQ(current_script_host().mission, &idle_script_hosts_access::mission_host(app.idle_hosts()));
    EXPECT_FALSE(current_script_host().mission->has_mission());

    // Asked for between two frames, the device objects are made anew before
    // the next one draws.
    const std::uint32_t generation = g_scene_view.device_generation;
    g_scene_view.device_objects_stale = true;
    clock.now += 20'000;
    ASSERT_EQ(app.render_3d_environment(), 0);
    EXPECT_FALSE(g_scene_view.device_objects_stale);
    EXPECT_EQ(g_scene_view.device_generation, generation + 1);

    // A window id outside the table is refused.
    EXPECT_FALSE(app.state_hosts->set_window(30));
    EXPECT_FALSE(app.state_hosts->push_window(-1));
    EXPECT_EQ(g_window_manager.stack, std::deque<std::int32_t>{window_id::world_map});

    // One more frame, and the window closes by itself.
    app.frame_limit = app.render_counter + 1;
    clock.step = 1000;
    EXPECT_EQ(app.run_main_loop(), 0);
    // The game and the mission are gone with the clean-up.
    EXPECT_FALSE(app.game_started);
    EXPECT_EQ(current_mission, nullptr);
    EXPECT_TRUE(app.typed_chars.empty());
    EXPECT_FALSE(win->exists());
  }
  platform::set_clock_source(nullptr);
  const std::string log = read_text(home.log_file());
  EXPECT_EQ(log.rfind(kStartLog, 0), 0u) << log;
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  // The new game's first menu, then the battle's set-up, the refused windows
  // and the clean-up, in that order.
  const std::size_t menu = log.find(kLoadedLogEnd);
  ASSERT_NE(menu, std::string::npos) << log;
  const std::size_t setup = log.find("begin_setup", menu);
  EXPECT_NE(setup, std::string::npos) << log;
  EXPECT_NE(log.find("end_setup", setup), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("Refused to open window 30.\nRefused to open window -1.\nSaving options...\n")) << log;
  EXPECT_EQ(fs::file_size(home.options_file()), static_cast<std::uintmax_t>(options_file_size));
}

// Without its mission the game cannot start: the start ends with a fatal
// error that says why, before anything uses the missing mission.
TEST(GameApplication, AMissionThatCouldNotBeMadeEndsTheStart) {
  temp_home home;
  game_application app;
  delete current_mission;
  current_mission = nullptr;  // as when the allocation failed
  app.set_window(std::make_unique<platform::null_window>());
  ASSERT_EQ(app.attach_graphics(std::make_unique<gpu::null_system>()), 0);
  ASSERT_EQ(app.create_window(), 0);
  scoped_fatal_throw fatal;
  std::string message;
  try {
    app.initialise();
  } catch (const fatal_error& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "Unable to allocate the mission: not enough memory to start the game.");
  EXPECT_NE(read_text(home.log_file()).find("Unable to allocate the mission"), std::string::npos);
}

// What the screens and the UI manager still hold when the exit handlers are
// done and the static objects' destructors begin: their meshes must hold no
// material then, for the resource manager that owns the materials may go first.
void report_what_the_ui_holds_at_exit() {
  int materials = g_ui_manager.message_text.mat != nullptr ? 1 : 0;
  for (const mesh& band : g_ui_manager.log_band_meshes) materials += band.mat != nullptr ? 1 : 0;
  int windows = 0;
  for (const auto& w : g_window_manager.windows) windows += w != nullptr ? 1 : 0;
  std::fprintf(stderr, "at exit the UI holds %d materials and %d windows\n", materials, windows);
}

// A fatal error in the middle of a game ends the process through exit, with
// exit code 255 and the message in the log; the screens and the UI's meshes
// are let go before the static objects are destroyed (in an order the
// language does not fix across files), never after the materials they use.
TEST(GameApplication, AFatalErrorLetsTheScreensGoBeforeTheStaticObjects) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  temp_home home;
  EXPECT_EXIT(
      {
        // The exit handlers run in reverse order: this one, registered before
        // the game's, runs after it.
        std::atexit(report_what_the_ui_holds_at_exit);
        game_application app;
        app.set_window(std::make_unique<platform::null_window>());
        if (app.attach_graphics(std::make_unique<gpu::null_system>()) != 0 || app.create_window() != 0 ||
            app.initialise() != 0)
          std::_Exit(3);
        g_ui_manager.message_text.set_material(g_resource_manager.get_material(ruv_string("default")));
        if (g_ui_manager.message_text.mat == nullptr || g_window_manager.window(window_id::load) == nullptr)
          std::_Exit(4);
        ruv_error("Unable to open %s", "troops.txt");
      },
      ::testing::ExitedWithCode(255), "at exit the UI holds 0 materials and 0 windows");
}

// A scene's ground whose manifold ends more edges at one vertex than a vertex
// lists (a fan of 40 triangles, 32 at most) says so on the game's on-screen
// message log, once, while the game runs; once the game is gone the terrain
// builder holds on to no log of it.
TEST(GameApplication, TheGroundBuildersWarningsGoToTheGamesMessageLog) {
  temp_home home;
  ground_manifold fan = test::fan_around_one_vertex(40);
  {
    game_application app;
    // The log's materials, which a module's resources would bring.
    resource_manager resources;
    test::add_message_log_materials(resources);
    g_ui_manager.messages.resources = &resources;
    const std::size_t before = g_ui_manager.messages.log_history.size();
    EXPECT_FALSE(build_collision_manifold(fan, g_terrain_generator.messages));
    ASSERT_EQ(g_ui_manager.messages.log_history.size(), before + 1);
    EXPECT_EQ(g_ui_manager.messages.log_history.back(), "WARNING: neighbour faces exceeds the maximum in manifold");
    clear_message_log(g_ui_manager.messages);
    g_ui_manager.messages.resources = nullptr;
  }
  EXPECT_EQ(g_terrain_generator.messages, nullptr);
}

// Module code answers to the program's own neighbours from the application's
// start, before any module or game: an empty game's campaign (no parties, no
// player), the idle mission (none set up) beside the windows and the tableau
// renderer. A game's campaign stands over the empty one while the game runs,
// and the test program's neighbours come back when the application goes.
TEST(GameApplication, ModuleCodeSeesTheProgramsOwnNeighboursBeforeAndBetweenGames) {
  temp_home home;
  const script_host before = current_script_host();
  {
    game_application app;
    const script_host idle = current_script_host();
    ASSERT_NE(idle.campaign, nullptr);
    EXPECT_NE(idle.campaign, before.campaign);
    EXPECT_EQ(idle.ui, &app.idle_hosts().ui());
    EXPECT_EQ(idle.campaign, &app.idle_hosts().campaign().campaign_host);
    EXPECT_NE(idle.render, before.render);
    EXPECT_EQ(idle.campaign->party_end_id(), 0);
    EXPECT_EQ(idle.campaign->player_party(), -1);
    EXPECT_EQ(idle.campaign->player_troop(), -1);
    EXPECT_EQ(idle.mission, &idle_script_hosts_access::mission_host(app.idle_hosts()));
    EXPECT_FALSE(idle.mission->has_mission());
    EXPECT_EQ(idle.mission->agent_slot_count(), 0);
    EXPECT_EQ(app.campaign(), nullptr);

    app.state_hosts->create_game(0, false);
    ASSERT_NE(app.campaign(), nullptr);
    EXPECT_EQ(current_script_host().campaign, &app.campaign()->campaign_host);
    EXPECT_EQ(current_script_host().mission, idle.mission);
    app.state_hosts->end_game();
    EXPECT_EQ(app.campaign(), nullptr);
    EXPECT_EQ(current_script_host().campaign, idle.campaign);
  }
  const script_host after = current_script_host();
  EXPECT_EQ(after.campaign, before.campaign);
  EXPECT_EQ(after.mission, before.mission);
  EXPECT_EQ(after.ui, before.ui);
  EXPECT_EQ(after.render, before.render);
  EXPECT_EQ(after.module, before.module);
}

// --- the program ---

using test::opengl_context_possible;
using test::run_program;
using test::run_program_keeping_stderr;

class Program : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(HOOFMARCH_BINARY_DIR "/app/hoofmarch")) GTEST_FAIL() << "the game is not built";
  }
  std::string env() const {
    return "XDG_DATA_HOME=" + (home.path() / "xdg").string() + " XDG_CONFIG_HOME=" + (home.path() / "config").string();
  }
  std::string data_arg() const { return "--data " + home.data().string(); }
  temp_home home;
};

TEST_F(Program, HeadlessRunLoadsTheModuleAndLeavesLogAndOptions) {
  // The first run finds no options.dat, read before the log opens: the line
  // that says so is in the log all the same.
  ASSERT_EQ(run_program(env(), data_arg() + " --headless --frames 10"), 0);
  std::string log = read_text(home.log_file());
  const std::string no_options =
      "Starting new log file.\ninit_meta_mission complete.\nUnable to find options.dat. Loading defaults\n";
  EXPECT_EQ(log.rfind(no_options, 0), 0u) << log;
  // The second run reads the options the first saved.
  // Enough frames for the module to load, the main menu to show for one, and
  // the new game to reach its menu.
  ASSERT_EQ(run_program(env(), data_arg() + " --headless --frames 17"), 0);
  log = read_text(home.log_file());
  // The program's own start makes the meta mission after the log opens (a
  // game made in this process made it before).
  const std::string program_start = std::string(kStartLog).replace(
      std::string("Starting new log file.\n").size(), 0, "init_meta_mission complete.\n");
  EXPECT_EQ(log.rfind(program_start, 0), 0u) << log;
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with(std::string(kLoadedLogEnd) + "Saving options...\n")) << log;
  EXPECT_EQ(fs::file_size(home.options_file()), static_cast<std::uintmax_t>(options_file_size));
}

// An installed game: a data folder the player cannot write to. The whole
// campaign road (a battle, a save and a load) plays, and the log and the
// settings are in the user's folder; the data folder is left as it was
// (compared file by file too, for a run as a user whom the mode bits do not
// stop).
TEST_F(Program, ReadOnlyDataFolderPlaysWithItsLogInTheUsersFolder) {
  const std::vector<std::string> before = test::folder_snapshot(home.data());
  test::set_read_only(home.data(), true);
  std::string err;
  const int status = run_program_keeping_stderr(
      env() + " XDG_DOCUMENTS_DIR=" + (home.path() / "documents").string(), data_arg() + " --headless --seed 3", err);
  test::set_read_only(home.data(), false);
  ASSERT_EQ(status, 0) << err;
  EXPECT_EQ(err.find("Unable to write the log file"), std::string::npos) << err;
  const std::string log = read_text(home.log_file());
  EXPECT_EQ(log.rfind("Starting new log file.\n", 0), 0u) << log;
  for (const char* line : {"launch complete.\n", "Loaded from ", "The road is done"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_TRUE(fs::exists(home.options_file()));
  EXPECT_EQ(test::snapshot_changes(before, test::folder_snapshot(home.data())), "");
}

TEST_F(Program, OffscreenOpenGLRunOfThreeFrames) {
  if (!opengl_context_possible()) GTEST_SKIP() << "no OpenGL context offscreen";
  ASSERT_EQ(run_program(env() + " SDL_VIDEODRIVER=offscreen", data_arg() + " --windowed --frames 3"), 0);
  // A machine without a sound card adds a line about the audio device.
  const std::string log = read_text(home.log_file());
  EXPECT_EQ(log.rfind("Starting new log file.\n", 0), 0u) << log;
  EXPECT_NE(log.find("Loading Module Resource sample_skeletons\n"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("Saving options...\n")) << log;
  EXPECT_TRUE(fs::exists(home.options_file()));
}

// Without a sound card the sound libraries explain at length why no device
// opens. The terminal stays quiet; their lines are in the log, before the
// game's own line that it goes on without sound.
TEST_F(Program, SoundLibrariesReportToTheLogNotTheTerminal) {
  if (!opengl_context_possible()) GTEST_SKIP() << "no OpenGL context offscreen";
  struct sound_case {
    const char* what;
    std::string env;
    bool sound;
  };
  const sound_case cases[] = {
      // An ALSA configuration that cannot be read fails on every machine.
      {"ALSA fails", "-u ALSOFT_LOGFILE ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=/nonexistent", false},
      {"default drivers", "-u ALSOFT_LOGFILE -u ALSOFT_DRIVERS -u SDL_AUDIODRIVER", true},
      {"null driver", "-u ALSOFT_LOGFILE ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy", true},
  };
  for (const sound_case& c : cases) {
    std::string err;
    ASSERT_EQ(run_program_keeping_stderr(c.env + " " + env() + " SDL_VIDEODRIVER=offscreen",
                                         data_arg() + " --windowed --frames 2", err),
              0)
        << c.what;
    EXPECT_EQ(err, "") << c.what;
    const std::string log = read_text(home.log_file());
    const std::size_t no_sound = log.find("Unable to open an audio device");
    if (c.sound) continue;  // the default drivers may find a card
    ASSERT_NE(no_sound, std::string::npos) << c.what << "\n" << log;
    const std::size_t library = std::min(log.find("ALSA lib "), log.find("AL lib: "));
    EXPECT_LT(library, no_sound) << c.what << "\n" << log;
  }
}

// Each refused command line says why, and where the arguments are listed.
TEST_F(Program, BadCommandLinesAreRefusedWithTheReason) {
  const fs::path bad_input = home.path() / "bad_input.txt";
  std::ofstream(bad_input) << "# keys\n5 key 17 down\n2 key 17 up\n";
  struct row {
    std::string args;
    const char* says;
    bool points_to_help = true;
  };
  const row rows[] = {
      {data_arg() + " --frames 0", "--frames needs a number from 1 to 100000000, not \"0\""},
      {data_arg() + " --frames x3", "--frames needs a number from 1 to 100000000, not \"x3\""},
      {data_arg() + " --frames", "--frames needs a number from 1 to 100000000\n"},
      {data_arg() + " --frames --headless", "--frames needs a number"},
      {data_arg() + " --fly", "unknown argument \"--fly\""},
      {data_arg() + " --module ../Sample", "\"../Sample\" is not a module name"},
      {data_arg() + " --module", "--module needs a module name"},
      {"--data", "--data needs a folder"},
      {data_arg() + " --screenshot", "--screenshot needs a file name"},
      {data_arg() + " --headless --screenshot x.png", "--screenshot needs --frames N"},
      {data_arg() + " --headless --battle-frame 0 --screenshot x.png",
       "--battle-frame needs a number from 1 to 100000000, not \"0\""},
      {data_arg() + " --headless --battle-frame 5", "--battle-frame needs --screenshot <file>"},
      {data_arg() + " --headless --map-frame 5", "--map-frame needs --screenshot <file>"},
      {data_arg() + " --headless --map-frame x --screenshot x.png", "--map-frame needs a number from 1 to 100000000"},
      {data_arg() + " --headless --battle-frame 5 --map-frame 5 --screenshot x.png",
       "--battle-frame and --map-frame both name the picture's frame"},
      {data_arg() + " --headless --pilot --input " + bad_input.string(), "--pilot and --input both play the game"},
      {"--data " + (home.path() / "missing").string() + " --headless --frames 1", "cannot enter the data folder",
       false},
      {data_arg() + " --seed -1", "--seed needs a number from 0 to 4294967295, not \"-1\""},
      {data_arg() + " --seed 4294967296", "--seed needs a number from 0 to 4294967295, not \"4294967296\""},
      {data_arg() + " --seed 12x", "--seed needs a number from 0 to 4294967295, not \"12x\""},
      {data_arg() + " --seed", "--seed needs a number from 0 to 4294967295\n"},
      {data_arg() + " --headless --input", "--input needs a recorded input file"},
      {data_arg() + " --headless --input " + (home.path() / "none.txt").string(), "cannot read the input file",
       false},
      {data_arg() + " --headless --input " + bad_input.string(), "bad_input.txt, line 3: the events must come in frame order",
       false},
  };
  for (const row& r : rows) {
    std::string err;
    EXPECT_EQ(test::run_program_keeping_stderr(env(), r.args, err), 2) << r.args;
    EXPECT_NE(err.find(r.says), std::string::npos) << r.args << "\n" << err;
    EXPECT_EQ(err.find("hoofmarch --help lists the arguments") != std::string::npos, r.points_to_help)
        << r.args << "\n" << err;
  }
  EXPECT_FALSE(fs::exists(home.log_file()));
}

TEST_F(Program, HeadlessRunsWithTheSameSeedAndInputWriteTheSameLog) {
  // Keys held and let go, the mouse moved and clicked, over the start-up and
  // into the game.
  const fs::path input = home.path() / "keys.txt";
  std::ofstream(input) << "# forward, a swing, a look around\n2 key 17 down\n20 button 0 down\n21 button 0 up\n"
                          "25 move 40 -12\n30 wheel 1\n40 key 17 up\n";
  const std::string args = data_arg() + " --headless --frames 60 --seed 4242 --input " + input.string();
  // A first run writes options.dat, which the two runs compared then read.
  ASSERT_EQ(run_program(env(), args), 0);
  ASSERT_EQ(run_program(env(), args), 0);
  const std::string first = read_text(home.log_file());
  // The second run has a frame-rate cap, which a run without a window does
  // not wait for and which changes nothing of what it plays.
  const fs::path config = home.path() / "xdg" / "Hoofmarch" / "ruv_config.txt";
  fs::create_directories(config.parent_path());
  std::ofstream(config) << "max_framerate = 7\n";
  ASSERT_EQ(run_program(env(), args), 0);
  const std::string second = read_text(home.log_file());
  EXPECT_NE(first.find("Switching to menu window...\n"), std::string::npos) << first;
  EXPECT_EQ(first, second);
}

TEST_F(Program, CtrlTOpensTheTerrainGeneratorOnlyInTheDevelopersMode) {
  // Ctrl+T over the new game's first menu, then Tab back to it.
  const fs::path input = home.path() / "keys.txt";
  std::ofstream(input) << "20 key 29 down\n21 key 20 down\n22 key 20 up\n22 key 29 up\n26 key 15 down\n27 key 15 up\n";
  const std::string args = data_arg() + " --headless --frames 30 --seed 5 --input " + input.string();
  const std::string opened = "Terrain generator opened over window 23.\n";
  ASSERT_EQ(run_program(env(), args), 0);
  EXPECT_EQ(read_text(home.log_file()).find(opened), std::string::npos);
  const fs::path config = home.path() / "xdg" / "Hoofmarch" / "ruv_config.txt";
  fs::create_directories(config.parent_path());
  std::ofstream(config) << "enable_edit_mode = 1\n";
  ASSERT_EQ(run_program(env(), args), 0);
  const std::string log = read_text(home.log_file());
  EXPECT_NE(log.find(opened), std::string::npos) << log;
}

TEST_F(Program, CtrlShiftVReloadsTheLayoutVariablesOnlyInTheDevelopersMode) {
  const fs::path input = home.path() / "keys.txt";
  std::ofstream(input) << "20 key 29 down\n20 key 42 down\n21 key 47 down\n22 key 47 up\n22 key 42 up\n22 key 29 up\n";
  const std::string args = data_arg() + " --headless --frames 26 --seed 5 --input " + input.string();
  const std::string reloaded = "Menu variables are loaded...\n";
  ASSERT_EQ(run_program(env(), args), 0);
  EXPECT_EQ(read_text(home.log_file()).find(reloaded), std::string::npos);
  const fs::path config = home.path() / "xdg" / "Hoofmarch" / "ruv_config.txt";
  fs::create_directories(config.parent_path());
  std::ofstream(config) << "enable_edit_mode = 1\n";
  ASSERT_EQ(run_program(env(), args), 0);
  const std::string log = read_text(home.log_file());
  EXPECT_NE(log.find(reloaded), std::string::npos) << log;
}

TEST_F(Program, HeadlessRunWithoutInputPlaysTheCampaignRoadTheSameEachTime) {
  // No recorded keys: the run starts the game, which makes the character
  // (the saving question, the points, the face) and puts the party on the
  // world map, from where it rides for the looter band; their meeting's fight
  // is fought to its end, the debrief is done, the result menu leads back to
  // the world map, the game is saved from the in-game menu and loaded from the
  // main menu, and the party travels on.
  const std::string args = data_arg() + " --headless --seed 3";
  // Each run is a player's first: a new game takes the first free save slot,
  // so the saves of the run before would move it on.
  const fs::path saves = home.path() / "documents" / "Hoofmarch Savegames";
  ASSERT_EQ(run_program(env(), args), 0);
  fs::remove_all(saves);
  std::string err;
  ASSERT_EQ(run_program_keeping_stderr(env(), args, err), 0);
  EXPECT_EQ(err, "");
  const std::string first = read_text(home.log_file());
  fs::remove_all(saves);
  ASSERT_EQ(run_program(env(), args), 0);
  const std::string second = read_text(home.log_file());
  EXPECT_EQ(first, second);
  // No menu comes between the made character and the map: the party sets
  // out at once.
  std::size_t menu = first.find("Switching to menu window...\n");
  for (const char* line : {"Starting the game: the character comes first.\n", "Answering \"", "The character is made: ",
                           "Randomising the face.\n", "The face is done.\n", "Travelling toward Looter Band.\n",
                           "Game menu 6: "}) {
    const std::size_t next = first.find(line, menu);
    ASSERT_NE(next, std::string::npos) << "no \"" << line << "\" after:\n" << first.substr(menu);
    menu = next;
  }
  EXPECT_EQ(first.find("Game menu ", first.find("The face is done.\n")), menu) << first;
  const std::size_t option = first.find("Taking the game menu's option ", menu);
  const std::size_t setup = first.find("begin_setup\n", option);
  const std::size_t over = first.find("Mission over: team 0: ", setup);
  const std::size_t result = first.find("Game menu 5: The battle is over.", over);
  EXPECT_NE(menu, std::string::npos) << first;
  EXPECT_NE(option, std::string::npos) << first;
  EXPECT_NE(setup, std::string::npos) << first;
  EXPECT_NE(over, std::string::npos) << first;
  EXPECT_NE(result, std::string::npos) << first;
  EXPECT_EQ(first.find("SCRIPT ERROR"), std::string::npos) << first;
  EXPECT_EQ(first.find("WARNING"), std::string::npos) << first;
  EXPECT_TRUE(first.ends_with("Saving options...\n")) << first;

  // The result menu reads the parties after the battle's results were
  // applied: each side's men lost and wounded are the mission's killed and
  // knocked out, and the player's party of seven (the player, his two
  // crossbowmen and four men of the new game) keeps the rest standing.
  ASSERT_NE(over, std::string::npos);
  ASSERT_NE(result, std::string::npos);
  int standing[2] = {}, wounded[2] = {}, killed[2] = {}, fled[2] = {};
  ASSERT_EQ(std::sscanf(first.c_str() + over,
                        "Mission over: team 0: %d standing, %d wounded, %d killed, %d fled; team 1: %d standing, "
                        "%d wounded, %d killed, %d fled",
                        &standing[0], &wounded[0], &killed[0], &fled[0], &standing[1], &wounded[1], &killed[1],
                        &fled[1]),
            8)
      << first.substr(over);
  EXPECT_EQ(standing[0] + wounded[0] + killed[0] + fled[0], 7) << first.substr(over);
  EXPECT_EQ(standing[1] + wounded[1] + killed[1] + fled[1], 5) << first.substr(over);
  // The battle is fought until one side has nobody standing on the field,
  // not to a time limit. Men who fled stay in their parties.
  EXPECT_TRUE(standing[0] == 0 || standing[1] == 0) << first.substr(over);
  const std::string expected_menu = "Game menu 5: The battle is over. Your men: " + std::to_string(killed[0]) +
                                    " lost, " + std::to_string(wounded[0]) + " wounded, " +
                                    std::to_string(7 - killed[0] - wounded[0]) + " still standing. The enemy: " +
                                    std::to_string(killed[1]) + " lost, " + std::to_string(wounded[1]) + " wounded.\n";
  EXPECT_EQ(first.substr(result, expected_menu.size()), expected_menu);

  // The campaign half of the road, in its order.
  std::size_t at = result;
  for (const char* line : {"Saving the game from the in-game menu: day ", "Savegame succeded...\n",
                           "Loading slot 0.\n", "Loading tracks\n", "launch complete.\n", "Loaded from slot 0: day ",
                           "Travelling on toward ", "The road is done.\n"}) {
    const std::size_t next = first.find(line, at);
    ASSERT_NE(next, std::string::npos) << "no \"" << line << "\" after:\n" << first.substr(at);
    at = next;
  }
  // The loaded game's calendar is the saved one's.
  const auto after = [&first](const std::string& head) {
    const std::size_t from = first.find(head);
    if (from == std::string::npos) return std::string();
    return first.substr(from + head.size(), first.find('\n', from) - from - head.size());
  };
  const std::string saved_day = after("Saving the game from the in-game menu: ");
  const std::string loaded_day = after("Loaded from slot 0: ");
  EXPECT_NE(saved_day, "");
  EXPECT_EQ(saved_day, loaded_day);
  EXPECT_TRUE(fs::exists(home.path() / "documents" / "Hoofmarch Savegames" / "Sample" / "sg00.sav"));
}

// A module whose first menu's option calls a script it does not have (99;
// the sample has 37): taking the option twice writes one line naming the
// option's block and the script, the option does nothing, and the game goes
// on to the next option taken (the lord's talk, window 16).
TEST_F(Program, AScriptCallToAMissingScriptIsToldOnceAndTheGameGoesOn) {
  const fs::path menus = home.data() / "Modules" / "Sample" / "menus.txt";
  std::string text = read_text(menus);
  const std::string help = "start_help 0 Read_how_this_sample_plays 1 2060 1 11 .";
  const std::size_t at = text.find(help);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, help.size(), "start_help 0 Read_how_this_sample_plays 2 1 1 99 2060 1 11 .");
  std::ofstream(menus, std::ios::binary) << text;
  // "Read how this sample plays" (the first menu's seventh option) twice,
  // then "Meet Lord Aldric's retinue on the road" (its eighth).
  const fs::path input = home.path() / "missing_script.txt";
  std::ofstream(input) << "60 move 636 848\n61 button 0 down\n62 button 0 up\n"
                          "120 button 0 down\n121 button 0 up\n"
                          "180 move 0 56\n181 button 0 down\n182 button 0 up\n";
  ASSERT_EQ(run_program(env(), data_arg() + " --headless --seed 3 --input " + input.string()), 0);
  const std::string log = read_text(home.log_file());
  const std::string line =
      "SCRIPT ERROR: menu start_game_0 item start_help consequence calls script 99, which does not exist (the module "
      "has 40 scripts); the rest of the block is skipped. LINE NO: 0\n";
  const std::size_t told = log.find(line);
  ASSERT_NE(told, std::string::npos) << log;
  EXPECT_EQ(log.find(line, told + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("SCRIPT ERROR", told + 1), std::string::npos) << log;
  EXPECT_NE(log.find("Window 16 on top.", told), std::string::npos) << log;
  EXPECT_NE(log.find("The recorded input is played out.", told), std::string::npos) << log;
}

TEST_F(Program, HelpListsEveryArgument) {
  for (const char* flag : {"--help", "-h"}) {
    std::string out;
    EXPECT_EQ(test::run_program_keeping_output(env(), flag, out), 0);
    for (const char* argument : {"--data <dir>", "--generated <dir>", "--module <name>", "--headless", "--windowed",
                                 "--frames N", "--screenshot <file>", "--seed N", "--input <file>", "--help",
                                 "--pilot", "--battle-frame N", "--map-frame N",
                                 "ruv_config.txt"})
      EXPECT_NE(out.find(argument), std::string::npos) << flag << " lacks " << argument << "\n" << out;
  }
  EXPECT_FALSE(fs::exists(home.log_file()));
}

// Settings that cannot be saved and a log that cannot be written are told in
// the log (where there is one) and as a warning, and the run still ends well.
TEST_F(Program, UnwritableSettingsFolderAndLogAreReported) {
  // A file where the settings folder should be.
  fs::create_directories(home.path() / "xdg");
  std::ofstream(home.path() / "xdg" / "Hoofmarch") << "not a folder";
  std::string err;
  ASSERT_EQ(test::run_program_keeping_stderr(env(), data_arg() + " --headless --frames 2", err), 0) << err;
  const std::string options_path = (home.path() / "xdg" / "Hoofmarch" / "options.dat").string();
  EXPECT_NE(err.find("[RUV WARNING] Unable to save options to " + options_path), std::string::npos) << err;
  // The log lies in the same folder, so there is none, and none in the data
  // folder either.
  EXPECT_NE(err.find("[RUV WARNING] Unable to write the log file " + home.log_file().string()), std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(home.data() / "ruv_log.txt"));

  // A folder where the log file should be.
  fs::remove(home.path() / "xdg" / "Hoofmarch");
  fs::remove(home.log_file());
  fs::create_directories(home.log_file());
  ASSERT_EQ(test::run_program_keeping_stderr(env(), data_arg() + " --headless --frames 2", err), 0) << err;
  EXPECT_NE(err.find("[RUV WARNING] Unable to write the log file " + (home.log_file()).string()),
            std::string::npos)
      << err;
  EXPECT_TRUE(fs::exists(home.options_file()));
}

// The picture of the last frame: written where asked, or the run fails and
// says so.
TEST_F(Program, ScreenshotOfTheLastFrame) {
  const fs::path shot = home.path() / "shot.png";
  std::string err;
  ASSERT_EQ(test::run_program_keeping_stderr(env(), data_arg() + " --headless --frames 2 --screenshot " + shot.string(),
                                             err),
            0)
      << err;
  const std::optional<hm::test::png_picture> p = hm::test::read_png(shot.string());
  ASSERT_TRUE(p);
  EXPECT_GT(p->width, 0);
  EXPECT_NE(read_text(home.log_file()).find("Screenshot written to " + shot.string() + "\n"),
            std::string::npos);

  const fs::path nowhere = home.path() / "no_such_folder" / "shot.png";
  EXPECT_EQ(test::run_program_keeping_stderr(env(), data_arg() + " --headless --frames 2 --screenshot " +
                                                         nowhere.string(),
                                             err),
            1);
  EXPECT_NE(err.find("could not write the screenshot " + nowhere.string()), std::string::npos) << err;
}

// Ctrl+Insert in any screen: the drawn frame goes to the module's folder of
// "Hoofmarch Screenshots" in the documents folder, under the first number no
// earlier picture has.
TEST_F(Program, CtrlInsertSavesTheFrameUnderTheNextFreeNumber) {
  const fs::path folder = home.path() / "documents" / "Hoofmarch Screenshots" / "Sample";
  fs::create_directories(folder);
  std::ofstream(folder / "hoofmarch1.bmp") << "earlier";
  std::ofstream(folder / "hoofmarch2.bmp") << "earlier";
  const fs::path input = home.path() / "keys.txt";
  // Insert alone, then with Ctrl held, over the loading and the first menu.
  std::ofstream(input) << "3 key 210 down\n4 key 210 up\n10 key 157 down\n11 key 210 down\n12 key 210 up\n"
                          "12 key 157 up\n";
  std::string err;
  ASSERT_EQ(run_program_keeping_stderr("XDG_DOCUMENTS_DIR=" + (home.path() / "documents").string() + " " + env(),
                                       data_arg() + " --headless --frames 16 --seed 3 --input " + input.string(), err),
            0)
      << err;
  const fs::path shot = folder / "hoofmarch3.bmp";
  const std::string bytes = read_text(shot);
  launcher_picture p;
  std::string error;
  ASSERT_TRUE(read_bmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), p, error))
      << "no picture at " << shot << ": " << error;
  EXPECT_GT(p.width, 0);
  EXPECT_GT(p.height, 0);
  EXPECT_EQ(read_text(folder / "hoofmarch1.bmp"), "earlier");
  EXPECT_EQ(read_text(folder / "hoofmarch2.bmp"), "earlier");
  EXPECT_FALSE(fs::exists(folder / "hoofmarch4.bmp"));
  EXPECT_NE(read_text(home.log_file()).find("Screenshot written to " + shot.string() + "\n"),
            std::string::npos);
}

// The picture of a battle frame: the run plays into the battle by itself and
// ends with the picture, before the battle's end.
TEST_F(Program, ScreenshotOfABattleFrame) {
  const fs::path shot = home.path() / "battle.png";
  std::string err;
  ASSERT_EQ(test::run_program_keeping_stderr(
                env(), data_arg() + " --headless --seed 7 --battle-frame 10 --screenshot " + shot.string(), err),
            0)
      << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(hm::test::read_png(shot.string()));
  const std::string log = read_text(home.log_file());
  const std::size_t setup = log.find("end_setup\n");
  ASSERT_NE(setup, std::string::npos) << log;
  EXPECT_NE(log.find("Screenshot written to " + shot.string() + "\n", setup), std::string::npos) << log;
  EXPECT_EQ(log.find("Mission over"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("Saving options...\n")) << log;
}

// The pilot in a window goes the player's way: the launcher opens and its Play
// button is pressed with the mouse, the intro movies come (none in the data
// folder: the start says so and goes on), then the battle. The launcher's
// Play remembers the module as a player's does; its first-run probe of the
// offscreen surface is no player's display and stays out of ruv_config.txt.
TEST_F(Program, TheWindowPilotGoesThroughTheLauncherAndTheIntroMovies) {
  if (!opengl_context_possible()) GTEST_SKIP() << "no OpenGL context offscreen";
  const fs::path settings = home.path() / "config" / "Hoofmarch" / "settings.txt";
  const fs::path config = home.path() / "xdg" / "Hoofmarch" / "ruv_config.txt";
  fs::create_directories(settings.parent_path());
  fs::create_directories(config.parent_path());
  std::ofstream(settings) << "last_module = Gone\n";
  std::ofstream(config) << "first_time = 1\ntexture_detail = 50\n";
  const fs::path shot = home.path() / "battle.png";
  std::string err;
  ASSERT_EQ(test::run_program_keeping_stderr(env() + " SDL_VIDEODRIVER=offscreen",
                                             data_arg() + " --windowed --pilot --seed 7 --battle-frame 5 --screenshot " +
                                                 shot.string(),
                                             err),
            0)
      << err;
  const std::string log = read_text(home.log_file());
  const std::size_t play = log.find("The pilot pressed Play in the launcher: Sample\n");
  const std::size_t movie = log.find("Intro movie vellacor.bik is not there; skipped.\n");
  const std::size_t module = log.find("Loading Module Resource");
  const std::size_t setup = log.find("end_setup\n");
  ASSERT_NE(play, std::string::npos) << log;
  ASSERT_NE(movie, std::string::npos) << log;
  EXPECT_LT(play, movie) << log;
  EXPECT_LT(movie, module) << log;
  EXPECT_LT(module, setup) << log;
  EXPECT_TRUE(hm::test::read_png(shot.string()));
  EXPECT_EQ(read_text(settings), "last_module = Sample\n");
  EXPECT_EQ(read_text(config), "first_time = 1\ntexture_detail = 50\n");
}

// The picture of a world map frame: the run makes the character, which puts
// the party on the map, and ends with the picture before the party sets out.
TEST_F(Program, ScreenshotOfAMapFrame) {
  const fs::path shot = home.path() / "map.png";
  std::string err;
  ASSERT_EQ(test::run_program_keeping_stderr(
                env(), data_arg() + " --headless --seed 7 --map-frame 10 --screenshot " + shot.string(), err),
            0)
      << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(hm::test::read_png(shot.string()));
  const std::string log = read_text(home.log_file());
  const std::size_t made = log.find("The face is done.");
  ASSERT_NE(made, std::string::npos) << log;
  EXPECT_NE(log.find("Screenshot written to " + shot.string() + "\n", made), std::string::npos) << log;
  EXPECT_EQ(log.find("Travelling toward"), std::string::npos) << log;
  EXPECT_EQ(log.find("Mission over"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("Saving options...\n")) << log;
}

// SIGTERM (or Ctrl+C) in the middle of a battle without a window ends the run
// through its clean-up, as closing the window does: exit status 0, nothing on
// standard error, the options saved.
TEST_F(Program, ATermSignalInTheMiddleOfABattleEndsTheRunCleanly) {
  const std::string log_file = (home.log_file()).string();
  // The game runs in the background until its log says the battle is set up.
  const std::string redirect = ">/dev/null 2>@ & pid=$!; i=0; until grep -q '^end_setup' " + log_file +
                               " 2>/dev/null || [ $i -ge 1200 ]; do sleep 0.01; i=$((i+1)); done; "
                               "kill -TERM $pid; wait $pid";
  std::string err;
  EXPECT_EQ(test::run_program_capturing(env(), data_arg() + " --headless --seed 7", redirect, err), 0);
  EXPECT_EQ(err, "");
  const std::string log = read_text(home.log_file());
  EXPECT_NE(log.find("end_setup\n"), std::string::npos) << log;
  // Stopped before the battle's end.
  EXPECT_EQ(log.find("Mission over"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("Saving options...\n")) << log;
  EXPECT_TRUE(fs::exists(home.options_file()));
}

// A start from an empty data folder says the folder is not a data folder.
TEST_F(Program, EmptyDataFolderNamesTheFileItLacks) {
  std::string out;
  const fs::path empty = home.path() / "empty";
  fs::create_directories(empty);
  EXPECT_NE(test::run_program_keeping_output(env(), "--data " + empty.string() + " --headless --frames 1", out), 0);
  EXPECT_NE(out.find("no Data/font_data.xml in \"" + empty.string() + "\": is this a Hoofmarch data folder?"),
            std::string::npos)
      << out;
}

// The module comes from the command line, else from the last one played while
// its folder exists; a missing module ends the start-up with a fatal error
// (module.ini is read in the second frame).
TEST_F(Program, ModuleChoice) {
  fs::create_directories(home.data() / "Modules" / "Empty");
  // The message lists the modules there are (a folder without module.ini is none).
  std::string out;
  EXPECT_NE(test::run_program_keeping_output(env(), data_arg() + " --headless --frames 1 --module Gone", out), 0);
  // The log too reads the paths with this system's separators.
  EXPECT_NE(read_text(home.log_file()).find("ERROR: Unable to find module folder Modules/Gone/ (modules: Sample)"),
            std::string::npos);
  // On the terminal the paths read with this system's separators, once.
  EXPECT_NE(out.find("Unable to find module folder Modules/Gone/ (modules: Sample)"), std::string::npos) << out;
  EXPECT_NE(run_program(env(), data_arg() + " --headless --frames 2 --module Empty"), 0);
  EXPECT_NE(read_text(home.log_file()).find("ERROR: Unable to find module info file"), std::string::npos);

  fs::create_directories(home.path() / "config" / "Hoofmarch");
  std::ofstream(home.path() / "config" / "Hoofmarch" / "settings.txt") << "last_module = Empty\n";
  EXPECT_NE(run_program(env(), data_arg() + " --headless --frames 2"), 0);
  EXPECT_NE(read_text(home.log_file()).find("ERROR: Unable to find module info file"), std::string::npos);
  EXPECT_EQ(run_program(env(), data_arg() + " --headless --frames 1 --module Sample"), 0);
  std::ofstream(home.path() / "config" / "Hoofmarch" / "settings.txt") << "last_module = Gone\n";
  EXPECT_EQ(run_program(env(), data_arg() + " --headless --frames 1"), 0);
}

}  // namespace
