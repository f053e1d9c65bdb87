// The screens a player meets in play, drawn where the recorded play of
// data/inputs/ leaves them: the game application on an offscreen OpenGL
// window of 1920 x 1080 replays a recording (the game's frames stepped
// without drawing, as fast as they go), and at the moment play shows the
// screen it is drawn at 1280 x 800 and at 1920 x 1080 and looked at with the
// window check's eyes (drawn_window_check.h), the ones on the drawn pixels
// among them. Its pictures join the window gallery as play_<name>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "../../widgets/support/drawn_window_check.h"
#include "../../widgets/support/drawing_path_check.h"
#include "shell/support/offscreen_game.h"
#include "shell/support/recorded_file.h"
#include "../support/shell_test_support.h"
#include "engine/app/recorded_input.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "engine/settings/ruv_config.h"
#include "widgets/windows/game_window.h"
#include "platform/gpu/gl_system.h"
#include "platform/png_file.h"
#include "platform/window/window.h"
#include "render/entity/render_view.h"
#include "render/view/interface_view.h"
#include "render/view/message_log.h"
#include "render/view/scene_view.h"
#include "mission/records/mission.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"
#include "engine/resource/mesh.h"
#include "script/ops/encounter.h"
#include "shell/state/application_hosts.h"
#include "screens/conversation/conversation_window.h"
#include "shell/game_application.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/screen_drawing.h"
#include "widgets/windows/window_manager.h"

namespace hm {
namespace {

using test::window_size;
// The game's window is the larger of the two.
constexpr const auto& sizes = test::player_window_sizes;
// The window the recordings were made in: their pointer moves are pixels of it.
constexpr window_size recorded_in{1904, 1010};

// Faults the game still shows in play, each by the screen and the opening
// words of what the eyes find there. A row whose fault no longer shows
// fails the check, so that the list never hides a fault come back. None
// shows now on either path.
std::vector<test::known_fault> known_in_play(test::drawing_path) { return {}; }

class WindowCheckInPlay : public testing::Test {
 protected:
  // Frames from the first to the new game's first menu, as a run without a
  // person goes there.
  static constexpr std::uint32_t frames_to_the_first_menu = 8 + 1 + 8;

  static void SetUpTestSuite() {
    home = new test::temp_home();
    platform::set_clock_source(&clock);
    app_timer(app_timer_reset);
    // The game draws on the run's path from its start, as the launcher's
    // setting has it (HOOFMARCH_DRAWING_PATH=fixed_function: the ctest entry
    // of this suite's run without shaders).
    settings_found = new ruv_config(g_ruv_config);
    test::take_drawing_path_settings(path);
    app = test::start_offscreen_gl_game(static_cast<std::int32_t>(sizes[1].width),
                                        static_cast<std::int32_t>(sizes[1].height));
    if (!app) return;
    for (std::uint32_t i = 0; i < frames_to_the_first_menu; ++i) step();
  }
  static void TearDownTestSuite() {
    // The textures a play made on the device (the pictures' targets among
    // them) let go of it before it goes, as the game's own ending does: the
    // resource manager outlives the game and would free them at exit, with
    // no device left.
    if (app) {
      app->invalidate_device_objects();
      app->delete_device_objects();
    }
    delete app;
    app = nullptr;
    platform::set_clock_source(nullptr);
    delete home;
    home = nullptr;
    if (settings_found) g_ruv_config = *settings_found;
    delete settings_found;
    settings_found = nullptr;
  }
  void SetUp() override {
    if (!app) GTEST_SKIP() << "no OpenGL window on this machine";
  }

  // One frame of the game without drawing it: the pictures are drawn when
  // they are due.
  static void step() {
    clock.now += 20'000;
    app->frame_move();
  }

  // A new game at its first menu, as a run with seed 3 starts one.
  static void new_game() {
    app->leave_game();
    // A fresh run's log is empty: the last play's lines are not its own.
    clear_message_log(g_ui_manager.messages);
    g_meta_mission = meta_mission_words{};
    app->forget_world_map();
    random_seed(3);
    app->start_new_game();
    for (int i = 0; i < 40 && g_window_manager.top_id() != window_id::game_menu; ++i) step();
  }

  // One frame of the game as its window runs it: moved, drawn and presented.
  static void drawn_step() {
    clock.now += 20'000;
    ASSERT_EQ(app->render_3d_environment(), 0);
  }

  // Plays the recording from a new game's first menu to its end, its pointer
  // moves made for this window's size; watch runs after every frame. With
  // `drawn`, every frame is drawn as the game's window draws it; otherwise
  // the frames are only moved, and a picture is drawn when it is due.
  static bool replay(const std::string& file, const std::function<void()>& watch, bool drawn = false) {
    std::vector<recorded_input_event> events;
    std::vector<recorded_setting> settings;
    if (!test::read_recording(file, events, &settings)) return false;
    // The recording's settings hold for its run alone, from its new game on.
    const ruv_config kept_config = g_ruv_config;
    struct put_back {
      const ruv_config& kept;
      ~put_back() { g_ruv_config = kept; }
    } config_put_back{kept_config};
    for (const recorded_setting& s : settings) set_ruv_config_for_run(g_ruv_config, s.key, s.value);
    new_game();
    if (g_window_manager.top_id() != window_id::game_menu) return false;
    for (recorded_input_event& e : events) {
      e.frame += app->frame_counter - frames_to_the_first_menu;
      if (e.what == recorded_input_event::kind::move) {
        e.dx = e.dx * static_cast<std::int32_t>(sizes[1].width) / static_cast<std::int32_t>(recorded_in.width);
        e.dy = e.dy * static_cast<std::int32_t>(sizes[1].height) / static_cast<std::int32_t>(recorded_in.height);
      }
    }
    app->replayed_pointer_x = app->replayed_pointer_y = 0;
    app->fixed_frame_time = game_application::headless_frame_time;
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
    for (int i = 0; i < 60000 && !app->recorded()->finished(); ++i) {
      if (drawn)
        drawn_step();
      else
        step();
      watch();
    }
    const bool finished = app->recorded()->finished();
    app->use_recorded_input(nullptr);
    app->fixed_frame_time = 0.0f;
    return finished;
  }

  // The open screen drawn at both sizes as the game draws its frame, its
  // picture into the gallery, and what the window check finds on it. With
  // `since`, the lines of the log that stood already then are not the
  // screen's own text: a screen showing nothing else shows only its buttons;
  // with `until` too, neither are those said after it.
  static void check_screen(const char* name, bool shows_log = true, bool has_text = true,
                           const test::log_lines_then* since = nullptr,
                           const test::log_lines_then* until = nullptr) {
    // What a screen's build asked of the device is made first, as the
    // game's own frame does.
    ASSERT_EQ(app->render(), 0);
    for (const window_size& size : sizes) {
      const std::uint32_t width = size.width, height = size.height;
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(width) + "x" + std::to_string(height) + " on " +
                   test::path_name(path));
      render_view view;
      const int log_meshes = draw_screens(*app->device, view, width, height, game_application::clear_color);
      std::vector<std::uint32_t> shown, bare;
      EXPECT_EQ(app->device->read_back_buffer(0, 0, width, height, shown), platform::gpu::result::ok);
      view.destroy();
      {
        test::texts_hidden hidden;
        render_view bare_view;
        draw_screens(*app->device, bare_view, width, height, game_application::clear_color);
        EXPECT_EQ(app->device->read_back_buffer(0, 0, width, height, bare), platform::gpu::result::ok);
        bare_view.destroy();
      }
      const std::filesystem::path gallery = test::gallery_folder(width, height, path);
      std::error_code ignored;
      std::filesystem::create_directories(gallery, ignored);
      platform::write_argb_png((gallery / ("play_" + std::string(name) + ".png")).string(), static_cast<int>(width),
                               static_cast<int>(height), shown);
      if (shows_log) {
        EXPECT_GT(log_meshes, 0) << name << " does not show the message log";
      }
      std::vector<std::string> found = test::check_drawn_screen();
      for (std::string& f : check_own_pixels(since, until, shown, bare, width, height, has_text))
        found.push_back(std::move(f));
      const std::string shader_picture =
          test::gallery_folder(width, height, test::drawing_path::shaders) + "/play_" + name + ".png";
      for (std::string& f : test::check_drawing_path(path, shown, bare, width, height, shader_picture))
        found.push_back(std::move(f));
      std::string listed;
      for (const std::string& f : found) {
        if (test::is_known(known_in_play(path), name, f)) {
          known_seen.push_back(std::string(name) + ": " + f);
          continue;
        }
        listed += "\n  " + f;
      }
      EXPECT_TRUE(listed.empty()) << name << " at " << width << "x" << height << " on " << test::path_name(path)
                                  << ":" << listed;
    }
  }

  // The eyes on the pixels, reading as the screen's own text only what was
  // said since `since` (everything without it).
  static std::vector<std::string> check_own_pixels(const test::log_lines_then* since,
                                                   const test::log_lines_then* until,
                                                   const std::vector<std::uint32_t>& shown,
                                                   const std::vector<std::uint32_t>& bare, std::uint32_t width,
                                                   std::uint32_t height, bool has_text) {
    const std::vector<test::drawn_item> items = test::drawn_items();
    if (!since) return test::check_drawn_pixels(items, shown, bare, width, height, has_text);
    // The contrast is read on every line drawn; whether the screen reads at
    // all, on its own lines alone.
    std::vector<std::string> found = test::check_drawn_pixels(items, shown, bare, width, height, false);
    if (has_text) {
      const std::vector<test::drawn_item> own =
          until ? test::said_between(items, *since, *until) : test::said_since(items, *since);
      for (std::string& f : test::check_drawn_pixels(own, shown, bare, width, height, true))
        if (f == test::finding::only_buttons) found.push_back(std::move(f));
    }
    return found;
  }

  // The path this run draws on, and the settings it found.
  static inline const test::drawing_path path = test::drawing_path_of_run();
  static inline ruv_config* settings_found = nullptr;
  // What the eyes found on a known fault (below) in this suite's run.
  static inline std::vector<std::string> known_seen;
  static inline test::temp_home* home = nullptr;
  static inline test::manual_clock clock;
  static inline game_application* app = nullptr;
};

// The game's log names the path that draws its frames from the start, so
// that a picture of a scene can be told apart by the path that drew it.
TEST_F(WindowCheckInPlay, TheLogNamesTheDrawingPath) {
  const std::string log = test::read_text(home->log_file());
  const std::string line = path == test::drawing_path::shaders
                               ? "Drawing path: shaders.\n"
                               : "Drawing path: fixed function (no vertex or pixel shaders).\n";
  const std::size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log.substr(0, 2000);
  // Before the module's resources load.
  EXPECT_LT(at, log.find("Loading Module Resource")) << log.substr(0, 2000);
}

// The battle against Lord Aldric's retinue, the first time the log tells of
// a man knocked down (a white line over the sunlit field); then its debrief,
// read for twelve seconds as a player reads it before Done: the lines the
// battle's end left stand readable on its parchment.
TEST_F(WindowCheckInPlay, TheRetinueBattleAndItsDebrief) {
  bool battle_drawn = false;
  // The log as the mission's first frame left it: what the menus said
  // before stands there, moved in from the waiting messages.
  std::unique_ptr<test::log_lines_then> battle_began;
  int mission_frames = 0;
  ASSERT_TRUE(replay("meeting_battle.txt", [&] {
    if (g_window_manager.top_id() == window_id::mission_screen && ++mission_frames == 2)
      battle_began = std::make_unique<test::log_lines_then>(test::log_lines_now());
    if (battle_drawn || g_window_manager.top_id() != window_id::mission_screen) return;
    if (g_ui_manager.message_log_lines().size() < 2) return;
    // The device objects made anew before the picture, as a build of the
    // battle's screen or a grown buffer has them now and then: the frame
    // after it shows the field as every other frame does.
    g_scene_view.device_objects_stale = true;
    check_screen("battle");
    battle_drawn = true;
  }));
  EXPECT_TRUE(battle_drawn) << "the battle's log never told of two things";
  ASSERT_EQ(g_window_manager.top_id(), window_id::debrief);
  for (int i = 0; i < 720; ++i) step();
  ASSERT_EQ(g_window_manager.top_id(), window_id::debrief);
  ASSERT_TRUE(battle_began);
  check_screen("debrief_after_the_retinue", true, true, battle_began.get());
}

// The first menu's battle against the looter band, fought to its end: its
// debrief ten seconds after it opened (the recording presses Done later).
TEST_F(WindowCheckInPlay, TheDebriefAfterTheLooterBand) {
  int debrief_frames = 0;
  // The log as the mission's first frame left it: what the menus said
  // before stands there, moved in from the waiting messages.
  std::unique_ptr<test::log_lines_then> battle_began;
  int mission_frames = 0;
  ASSERT_TRUE(replay("first_battle_ride_on.txt", [&] {
    if (g_window_manager.top_id() == window_id::mission_screen && ++mission_frames == 2)
      battle_began = std::make_unique<test::log_lines_then>(test::log_lines_now());
    if (g_window_manager.top_id() != window_id::debrief) return;
    if (++debrief_frames == 600) check_screen("debrief_after_the_looters", true, true, battle_began.get());
  }));
  EXPECT_GE(debrief_frames, 600) << "the debrief stood for " << debrief_frames << " frames";
}

// The coals of every brazier of the open scene: the colours of the highest
// face's vertices of each brazier_a mesh (its pan's top, facing up), as drawn.
std::vector<std::uint32_t> brazier_coal_colours() {
  std::vector<std::uint32_t> out;
  if (!current_mission || !current_mission->scene) return out;
  for (const auto* list : {&current_mission->scene->active_entities, &current_mission->scene->pending_entities})
    for (const auto& e : *list)
      for (const auto& m : e->meshes) {
        if (!m || !m->name.equals_cstr("brazier_a")) continue;
        const auto& points = m->get_points();
        float top = -1e30f;
        for (const mesh_point& p : points) top = std::max(top, p.position.z);
        for (std::size_t i = 0; i < m->get_vertices().size(); ++i) {
          const mesh_vertex& v = m->get_vertices()[i];
          if (points[static_cast<std::size_t>(v.point)].position.z > top - 1e-4f && v.normal.z > 0.9f)
            out.push_back(m->drawn().color(i));
        }
      }
  return out;
}

// The walk through the village and the visit to the tavern: the lane with
// its cottages, the tavern's house and the villager, and the tavern's room
// with the farmer by its braziers, each pictured a little after the walk
// began; and the screen each walk leaves the player on, a second on: a walk among neutral
// folk has no battle to report, and that screen shows text of its own, not
// only a Done over what was said before the walk (a walk's own lines are
// what it said from its first frame to its last: the lane's quick save).
TEST_F(WindowCheckInPlay, TheVillageWalksAndTheScreensAfterThem) {
  // The player has stood a second where the walk set him down.
  constexpr int frames_into_a_walk = 50;
  std::unique_ptr<test::log_lines_then> began, ended;
  int walks = 0, mission_frames = 0, after_frames = 0, after = -1;
  std::vector<int> afters;
  std::vector<std::uint32_t> coals;
  ASSERT_TRUE(replay("village_walk.txt", [&] {
    const int top = g_window_manager.top_id();
    if (top == window_id::mission_screen) {
      // A new walk, or the same one back from its talk.
      if (after >= 0) {
        after = -1;
        mission_frames = after_frames = 0;
      }
      if (++mission_frames == 2) began = std::make_unique<test::log_lines_then>(test::log_lines_now());
      ended = std::make_unique<test::log_lines_then>(test::log_lines_now());
      if (mission_frames == frames_into_a_walk && walks < 2) {
        check_screen(walks == 0 ? "village_lane" : "tavern");
        if (walks == 1) coals = brazier_coal_colours();
      }
      return;
    }
    // A talk in the lane is part of the walk; what follows its end is a
    // debrief, a menu or the map.
    const bool walk_over = top == window_id::debrief || top == window_id::game_menu || top == window_id::world_map;
    if (!began || (after < 0 && !walk_over)) return;
    if (after < 0) {
      after = top;
      afters.push_back(top);
      ++walks;
    }
    if (top != after) return;
    if (++after_frames != 60) return;
    const std::string name = "after_walk_" + std::to_string(walks);
    check_screen(name.c_str(), top == window_id::debrief, true, began.get(), ended.get());
  }));
  ASSERT_EQ(afters.size(), 2u) << "the recording walks through the lane and the tavern";
  for (const int screen : afters) EXPECT_NE(screen, window_id::debrief) << "a walk ended in a debrief";
  // The lane as drawn without shaders passed against the shader path's
  // picture above; with one house at its side drawn white (a hundredth of
  // the frame at its right edge, where a cottage stands, across the edges
  // of the tiles the frame is compared in), painted into a copy of its
  // picture, it does not.
  if (path == test::drawing_path::fixed_function) {
    for (const window_size& size : sizes) {
      const std::uint32_t w = size.width, h = size.height;
      const std::string file = "/play_village_lane.png";
      const std::vector<std::uint32_t> shaders =
          test::read_gallery_picture(test::gallery_folder(w, h, test::drawing_path::shaders) + file, w, h);
      std::vector<std::uint32_t> white_house = test::read_gallery_picture(test::gallery_folder(w, h, path) + file, w, h);
      ASSERT_FALSE(shaders.empty() || white_house.empty()) << "the lane's pictures at " << w << "x" << h;
      for (std::uint32_t y = h * 360 / 1000; y < h * 476 / 1000; ++y)
        for (std::uint32_t x = w - w * 86 / 1000; x < w; ++x) white_house[std::size_t{y} * w + x] = 0xFFFFFFFFu;
      const std::vector<std::string> found = test::check_colours_kept(shaders, white_house, w, h);
      const std::string in_a_part = std::string(test::finding::colours_differ) + " in a part of the frame";
      EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                              [&](const std::string& f) { return f.rfind(in_a_part, 0) == 0; }))
          << "a white house in the lane at " << w << "x" << h << " passes";
    }
  }
  // Without shaders the tavern's braziers carry their light in their
  // colours, their own fires' with it, though each fire is lit by its
  // prop's trigger after the prop took its light. A coal's top corner
  // stands 0.03 under its fire and 0.24 off it each way: 0.341 away
  // (0.1161 squared), at an incidence of 0.03 / 0.341 = 0.088, so it takes
  // (0.9 x 0.088 + 0.1) / 0.1161 = 1.54 of the fire's (1, 0.55, 0.2): full
  // red, and green at least 0.85^(1 / 2.2) of full (237 of 255), where the
  // room's ambient and lamps alone leave both under a half.
  if (path == test::drawing_path::fixed_function) {
    ASSERT_EQ(coals.size(), 8u) << "two braziers, four corners of each coal's top";
    for (const std::uint32_t c : coals) {
      EXPECT_EQ((c >> 16) & 0xFFu, 255u) << std::hex << c;
      EXPECT_GE((c >> 8) & 0xFFu, 236u) << std::hex << c;
    }
  }
}

// Lord Aldric's talk after a round of the campaign as a player plays it:
// the world map, Eastford ridden into from it, the merchant's talk and
// trade, the village's lane and tavern, back to the town and its first
// menu. Every frame of the play is drawn as the game's window draws it, so
// that whatever drawing the map, the trade, the lane and the tavern leaves
// behind is there when the talk is drawn. His picture, a second into his
// greeting and a second into his next line, shows him standing on the
// village's ground, as it does in a fresh game, not a flat sky: no one
// colour fills two thirds of the picture, nor of its lower half, where he
// and the ground stand.
TEST_F(WindowCheckInPlay, LordAldricsTalkAfterTheMapAndTheVillageShowsHimOnTheGround) {
  std::string line;
  int line_frames = 0;
  std::vector<std::string> pictured;
  const auto watch = [&] {
    const auto* talk = dynamic_cast<const conversation_window*>(g_window_manager.top());
    if (!talk || !talk->partner_view || !talk->utterer_name_label || !talk->partner_label) return;
    if (std::string(talk->utterer_name_label->text.view()) != "Lord Aldric") return;
    const std::string now(talk->partner_label->text.view());
    if (now != line) {
      line = now;
      line_frames = 0;
    }
    if (++line_frames != 60) return;
    const std::string name = pictured.empty() ? "play_lord_after_the_map" : "play_lord_after_the_map_next_line";
    pictured.push_back(line);
    for (const window_size& size : sizes) {
      SCOPED_TRACE(name + " at " + std::to_string(size.width) + "x" + std::to_string(size.height) + " on " +
                   test::path_name(path));
      render_view view;
      draw_screens(*app->device, view, size.width, size.height, game_application::clear_color);
      std::vector<std::uint32_t> shown;
      EXPECT_EQ(app->device->read_back_buffer(0, 0, size.width, size.height, shown), platform::gpu::result::ok);
      view.destroy();
      const std::filesystem::path gallery = test::gallery_folder(size.width, size.height, path);
      std::error_code ignored;
      std::filesystem::create_directories(gallery, ignored);
      platform::write_argb_png((gallery / (name + ".png")).string(), static_cast<int>(size.width),
                               static_cast<int>(size.height), shown);
      const widget& v = *talk->partner_view;
      const view_rectangle r = interface_area_pixels(v.absolute_position.x, v.absolute_position.y, v.size.x,
                                                     v.size.y, size.width, size.height);
      std::map<std::uint32_t, int> colours, lower_colours;
      int pixels = 0, lower = 0;
      for (std::uint32_t y = r.y; y < r.y + r.height && y < size.height; ++y)
        for (std::uint32_t x = r.x; x < r.x + r.width && x < size.width; ++x) {
          const std::uint32_t c = shown[std::size_t{y} * size.width + x] & 0xFFFFFFu;
          ++colours[c];
          ++pixels;
          if (y >= r.y + r.height / 2) {
            ++lower_colours[c];
            ++lower;
          }
        }
      ASSERT_GT(pixels, 0);
      int most = 0, most_lower = 0;
      for (const auto& [c, n] : colours) most = std::max(most, n);
      for (const auto& [c, n] : lower_colours) most_lower = std::max(most_lower, n);
      EXPECT_LT(most, pixels * 2 / 3) << "one colour fills " << most << " of the picture's " << pixels << " pixels";
      EXPECT_LT(most_lower, lower * 2 / 3) << "one colour fills " << most_lower << " of the lower half's " << lower;
    }
  };
  ASSERT_TRUE(replay("map_town_village_then_lord.txt", watch, true));
  const std::vector<std::string> lines{"Lord Aldric looks you over. Speak, traveller.",
                                       "The looters grow bold on the road. Keep your blade close."};
  EXPECT_EQ(pictured, lines) << "Lord Aldric's greeting and his next line each stand for a second";
}

// The windows a player meets, by id: the picture's name, and whether the
// window has text of its own beyond its buttons' labels (a menu of buttons
// or of save slots has none).
struct play_screen {
  int id;
  const char* name;
  bool has_text;
};
constexpr play_screen play_screens[] = {
    {window_id::message_box, "message_box", true},
    {window_id::choice, "choice", true},
    {window_id::in_game_menu, "in_game_menu", false},
    {window_id::meeting, "meeting", true},
    {window_id::world_map, "world_map", true},
    {window_id::inventory, "inventory", true},
    {window_id::party_name, "party_name", true},
    {window_id::party, "party", true},
    {window_id::quests, "quests", false},
    {window_id::character, "character", true},
    {window_id::conversation, "conversation", true},
    {window_id::factions, "factions", true},
    {window_id::options, "options", true},
    {window_id::video_options, "video_options", true},
    {window_id::controls, "controls", true},
    {window_id::save_load, "save_load", false},
    {window_id::terrain_generator, "terrain_generator", true},
    {window_id::game_menu, "game_menu", true},
    // The sample's statistics script writes no line.
    {window_id::character_export, "character_export", false},
    {window_id::game_log, "game_log", true},
    {window_id::note, "notes", true},
    {window_id::face_gen, "face_generator", true},
    // The module's own screen, the camp's head count: its lines are the
    // module's text buttons, so the screen has no text beside them.
    {window_id::presentation, "presentation", false},
};

// How long a window stands before it is pictured: its build's fades are
// over, as a player first reads it (some windows a recording passes through
// stand little longer).
constexpr int frames_before_reading = 20;
// And again, where it stands that long, after a player has read it a while
// (the pointer on a choice, what the first clicks changed).
constexpr int frames_read = 60;

// A recording and the windows it pictures: each the first time it has
// stood a little (and as "<name>_read" the first time it has stood a while),
// the inventory and the party window once in each of their modes (the own
// inventory, a chest, a merchant's goods; the own party, the men to hire, the
// prisoners to sell). Each window is pictured by one recording alone, so that
// its picture in the gallery is that one's; a recording that pictures none
// is still played to its end. A recording added here is a test of its own
// (a process of its own under ctest, so that the runs spread over the cores).
struct play_row {
  const char* file;
  // The part of the recording's windows the row pictures, where it has
  // more than one (the pictures of a recording take longer than its play,
  // and a row a test of its own).
  const char* part;
  std::vector<std::string> windows;
};

void PrintTo(const play_row& r, std::ostream* out) { *out << r.file << " " << r.part; }

const std::vector<play_row>& play_rows() {
  static const std::vector<play_row> rows = {
      {"new_character.txt", "menus", {"game_menu", "choice", "message_box", "character", "character_read"}},
      {"new_character.txt", "face_and_map", {"face_generator", "face_generator_read", "world_map", "world_map_read"}},
      {"world_map.txt", "talk",
       {"conversation", "conversation_read", "meeting", "meeting_read", "quests", "quests_read"}},
      {"world_map.txt", "inventory_and_party", {"inventory", "inventory_read", "party", "party_read"}},
      {"inventory_outfit.txt", "", {}},
      {"merchant_and_chest.txt", "menus_and_goods",
       {"game_menu_read", "message_box_read", "inventory_2", "inventory_2_read"}},
      {"merchant_and_chest.txt", "chest", {"inventory_1", "inventory_1_read"}},
      {"merchant_hire.txt", "", {"party_3", "party_3_read"}},
      {"party_talk.txt", "", {}},
      {"notes_and_links.txt", "", {"game_log", "notes", "notes_read"}},
      {"options_lists_and_keys.txt", "options", {"options", "options_read", "controls", "controls_read"}},
      {"options_lists_and_keys.txt", "video", {"video_options", "video_options_read"}},
      {"save_slots.txt", "", {"in_game_menu", "save_load", "save_load_read"}},
      {"terrain_from_map.txt", "", {"terrain_generator", "terrain_generator_read"}},
      {"character_export.txt", "", {}},
      {"map_party_menu.txt", "", {}},
      {"camp_tally.txt", "", {"presentation", "presentation_read"}},
      {"party_prisoners_and_upgrades.txt", "", {}},
  };
  return rows;
}

// The windows every player meets in a new game's first hour are pictured
// by one recording or another, and no window by two.
TEST(WindowCheckInPlayRecordings, PictureEveryWindowOfAPlayersFirstHourOnce) {
  std::map<std::string, std::string> by;
  for (const play_row& r : play_rows())
    for (const std::string& w : r.windows) EXPECT_TRUE(by.emplace(w, r.file).second) << w << " is pictured twice";
  for (const char* name : {"game_menu", "character", "choice", "face_generator", "world_map", "inventory", "party",
                           "conversation", "notes", "options", "save_load", "in_game_menu"})
    EXPECT_TRUE(by.count(name)) << name << " is never pictured";
}

class WindowCheckInPlayEach : public WindowCheckInPlay, public testing::WithParamInterface<play_row> {};

TEST_P(WindowCheckInPlayEach, PicturesTheWindowsItReaches) {
  const play_row& row = GetParam();
  const std::set<std::string> wanted(row.windows.begin(), row.windows.end());
  std::set<std::string> pictured;
  int shown_id = -1;
  std::int32_t shown_mode = -1;
  int stood = 0;
  test::log_lines_then opened;
  EXPECT_TRUE(replay(row.file, [&] {
    const game_window* top = g_window_manager.top();
    const int id = g_window_manager.top_id();
    const std::int32_t mode = top ? top->mode : 0;
    if (id != shown_id || mode != shown_mode) {
      shown_id = id;
      shown_mode = mode;
      stood = 0;
    }
    // The log as the window's first frame left it, with what was waiting
    // to be said moved in.
    if (++stood == 2) opened = test::log_lines_now();
    if (stood != frames_before_reading && stood != frames_read) return;
    for (const play_screen& p : play_screens) {
      if (p.id != id) continue;
      std::string name = p.name;
      if ((id == window_id::inventory || id == window_id::party) && mode != 0) name += "_" + std::to_string(mode);
      if (stood == frames_read) name += "_read";
      if (!wanted.count(name) || pictured.count(name)) return;
      pictured.insert(name);
      check_screen(name.c_str(), false, p.has_text, &opened);
      return;
    }
  })) << row.file << " did not play to its end";
  std::vector<test::known_fault> known_here;
  for (const test::known_fault& k : known_in_play(path))
    if (wanted.count(k.screen)) known_here.push_back(k);
  for (const std::string& gone : test::known_faults_gone(known_here, known_seen)) ADD_FAILURE() << gone;
  for (const std::string& name : wanted) EXPECT_TRUE(pictured.count(name)) << name << " was never pictured";
}

std::string recording_name(const std::string& file, const std::string& part) {
  std::string name = file.substr(0, file.rfind('.')) + (part.empty() ? "" : "_" + part);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachRecording, WindowCheckInPlayEach, testing::ValuesIn(play_rows()),
                         [](const testing::TestParamInfo<play_row>& info) {
                           return recording_name(info.param.file, info.param.part);
                         });

}  // namespace
}  // namespace hm
