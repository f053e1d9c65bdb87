#pragma once
// The game application over the null window and graphics device, brought to
// the new game's first menu as a run without a person goes there. The
// engine's resources are loaded once a process, so a suite's tests share one
// game: a fixture derives from this and adds its own per-test checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "campaign/movement/party_ai.h"
#include "campaign/game/campaign_game.h"
#include "engine/app/input_state.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "platform/gpu/null_device.h"
#include "platform/window/window.h"
#include "shell/game_application.h"
#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "shell/support/offscreen_game.h"
#include "shell/support/shell_test_support.h"
#include "module/loading/game.h"
#include "screens/character/character_window.h"
#include "screens/conversation/conversation_window.h"
#include "screens/face/face_gen_window.h"
#include "screens/menus/game_menu_window.h"
#include "screens/menus/save_load_window.h"
#include "widgets/widget/widget.h"
#include "script/ops/encounter.h"
#include "shell/state/application_hosts.h"
#include "shell/state/state_dispatcher.h"
#include "widgets/windows/window_manager.h"
#include "screens/world_map/world_map_window.h"

namespace hm::test {

class started_game : public testing::Test {
 protected:
  // Frames from the first to the one that loads the module's last step, the
  // main menu's one frame, and the new game's seven steps and its switch.
  static constexpr int frames_to_the_first_menu = 8 + 1 + 8;

  static void SetUpTestSuite() { start_game(); }
  // The game started on the sample module with the files of
  // tests/modules/<own_files>/ in place of the sample's, when given.
  // `before`, when given, works on the home's data folder once the files lie
  // there and before the game starts.
  // `graphics`, when given, is the graphics system the game is started on
  // in place of the null one.
  static void start_game(const char* own_files = nullptr, const std::function<void(const temp_home&)>& before = {},
                         std::unique_ptr<platform::gpu::gpu_system> graphics = nullptr) {
    home = new temp_home();
    if (own_files) home->lay_module_files(own_files);
    if (before) before(*home);
    platform::set_clock_source(&clock);
    app_timer(app_timer_reset);
    app = new game_application();
    app->skip_main_menu = true;
    app->set_window(std::make_unique<platform::null_window>());
    if (!graphics) graphics = std::make_unique<platform::gpu::null_system>();
    ASSERT_EQ(app->attach_graphics(std::move(graphics)), 0);
    ASSERT_EQ(app->create_window(), 0);
    ASSERT_EQ(app->initialise(), 0);
    for (int i = 0; i < frames_to_the_first_menu; ++i) frame();
  }
  // The game started as start_game starts it, but in an offscreen OpenGL
  // window of the given size, to its first menu; app stays null where this
  // machine makes no OpenGL window.
  static void start_offscreen_game(std::uint32_t width, std::uint32_t height) {
    home = new temp_home();
    platform::set_clock_source(&clock);
    app_timer(app_timer_reset);
    app = start_offscreen_gl_game(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (!app) return;
    for (int i = 0; i < frames_to_the_first_menu; ++i) frame();
  }
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
    platform::set_clock_source(nullptr);
    delete home;
    home = nullptr;
  }
  // One frame of the game, the clock moved on by the given time.
  static void frame(std::int64_t microseconds = 20'000) {
    clock.now += microseconds;
    ASSERT_EQ(app->render_3d_environment(), 0);
  }

  // The player's own sheet opened from the game menu as the menu's button
  // opens it, after one frame; null when the game has no character window.
  static character_window* open_players_sheet() {
    auto* sheet = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
    if (!sheet) return nullptr;
    sheet->state_word = 1;
    sheet->creation = creation_state::none;
    sheet->parameters[0] = current_script_host().campaign->player_troop();
    sheet->return_window = window_id::game_menu;
    g_window_manager.set_window(window_id::character);
    frame();
    return sheet;
  }

  // Back to the game menu from a window the dispatcher opened (a talk, a
  // scene), the way a finished one comes back to it with nothing requested.
  static void back_to_the_game_menu() {
    frame();
    g_meta_mission.request_mask = 0;
    g_window_switch_state.launch_mode = 2;
    g_window_manager.dispatch_meta_mission_requests();
    g_window_switch_state.launch_mode = 0;
  }

  // A new game at its first menu, as a run with seed 3 starts one: the same
  // draws make the same game whatever was played before. The game's records
  // are made anew: look them up after this.
  static void new_game() {
    app->leave_game();
    // What the last play left pending (a meeting's encounter) is not the new
    // game's, as it is not a fresh run's.
    g_meta_mission = meta_mission_words{};
    // The map window keeps its camera's zoom, turn and pitch from one showing
    // to the next, across games too: a fresh run's first map has the camera
    // as the window was made, and the recordings' clicks are aimed at that.
    if (auto* map = dynamic_cast<world_map_window*>(g_window_manager.window(window_id::world_map))) {
      map->camera = map_camera{};
      map->camera_follow = true;
      map->followed_party = map->follow_on_entry = -1;
    }
    app->forget_world_map();
    random_seed(3);
    app->start_new_game();
    for (int i = 0; i < 40 && g_window_manager.top_id() != window_id::game_menu; ++i) frame();
  }
  // Takes the top game menu's shown option with this text, as a click the
  // menu window's own frame sees (the game's input step would clear it).
  static void take_option(const std::string& text) {
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < menu->option_count; ++i) {
      widget* b = menu->option_buttons[static_cast<std::size_t>(i)];
      if (b && !b->is_hidden() && std::string(b->text.view()) == text) {
        b->raise_event(ui_event::clicked);
        g_window_manager.frame(0.02f);
        return;
      }
    }
    FAIL() << "no option " << text;
  }
  // The sample's first battle, asked for as its menus ask for it: the
  // result menu of the battle before asks for it again while men still
  // stand; any other screen goes back to the first menu, whose battle option
  // is taken. Frames until the battle's screen is up.
  static void take_the_first_menus_battle() {
    static const std::string again = "Lead them into battle again.";
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    bool offered_again = false;
    for (int i = 0; menu && i < menu->option_count; ++i)
      offered_again |= std::string(menu->option_buttons[static_cast<std::size_t>(i)]->text.view()) == again;
    if (!offered_again && (!menu || menu->shown_menu_number() != 0)) {
      ASSERT_NE(app->campaign(), nullptr);
      app->campaign()->campaign_host.game_words().current_menu = 0;
      g_window_manager.set_window(window_id::game_menu);
      frame();
    }
    ASSERT_NO_FATAL_FAILURE(take_option(offered_again ? again : "Lead your men into battle"));
    for (int i = 0; i < 3000 && g_window_manager.top_id() != window_id::mission_screen; ++i) frame();
  }
  // The player's man in the first menu's battle, one frame after its screen
  // is up (his meshes are made).
  static void players_man_in_the_first_menus_battle(const agent*& man) {
    man = nullptr;
    ASSERT_NO_FATAL_FAILURE(take_the_first_menus_battle());
    ASSERT_NE(current_mission, nullptr);
    frame();
    man = current_mission->get_live_agent(current_mission->player_agent);
    ASSERT_NE(man, nullptr);
  }
  // The end of a new character's making: the face generator's Done in the
  // making opens the module's menu that follows it (the sample's puts the
  // party on the road and leaves for the map at once).
  static void end_character_making() {
    auto* face = dynamic_cast<face_gen_window*>(g_window_manager.window(window_id::face_gen));
    ASSERT_NE(face, nullptr);
    face->set_target(g_game->player_troop, window_id::character);
    face->state_word = face_gen_state::creation_running;
    g_window_manager.set_window(window_id::face_gen);
    ASSERT_NE(face->done, nullptr);
    face->done->pending_events |= ui_event::clicked;
    face->frame(0.0f);
    ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
  }
  // Opens the game window `id` in `mode` over the game menu, which it goes
  // back to, and runs the frame that builds it.
  static void open_window(int id, int mode) {
    game_window* w = g_window_manager.window(id);
    ASSERT_NE(w, nullptr);
    w->mode = mode;
    w->return_window = window_id::game_menu;
    g_window_manager.set_window(id);
    frame();
  }
  // The game left for the main menu, and its "Load a saved game" window
  // opened over it; null when the game has none.
  static save_load_window* open_load_window() {
    app->leave_game();
    g_window_manager.set_window(window_id::main_menu);
    auto* w = dynamic_cast<save_load_window*>(g_window_manager.window(window_id::save_load));
    if (!w) return nullptr;
    w->return_window = window_id::main_menu;
    g_window_manager.set_window(window_id::save_load);
    return w;
  }
  // The main menu's restore: the window in load mode, the slot chosen and
  // restored, then the launch's frames.
  static void restore_saved_game(int slot) {
    save_load_window* w = open_load_window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->slot_buttons[static_cast<std::size_t>(slot)], nullptr);
    // The clicks reach the window's own frame as the UI manager hands them on.
    w->slot_buttons[static_cast<std::size_t>(slot)]->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    w->main_button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    // The frame that ends the launch also runs the world's triggers, from
    // the same draws as the frame after the save.
    for (int i = 0; i < 10 && g_window_manager.top_id() == window_id::launch; ++i) {
      random_seed(99);
      frame();
    }
  }
  // Clicks the shown answer with this text in the talk on top, as the
  // window's own frame sees it; false when the talk shows no such answer.
  static bool answer(const char* text) {
    auto* talk = dynamic_cast<conversation_window*>(g_window_manager.top());
    if (talk == nullptr) return false;
    for (widget* b : talk->choice_buttons)
      if (b && !b->is_hidden() && std::string(b->text.view()) == text) {
        b->raise_event(ui_event::clicked);
        g_window_manager.frame(0.02f);
        return true;
      }
    return false;
  }
  // Frames until the top window is `id`, at most `limit`.
  static bool frames_until(int id, int limit) {
    for (int i = 0; i < limit && g_window_manager.top_id() != id; ++i) frame();
    return g_window_manager.top_id() == id;
  }
  // The active party with this identifier, or -1.
  static std::int32_t party_named(const campaign_state& st, const char* identifier) {
    for (std::int32_t id = st.parties.first_active_party(); id < st.parties.next_id();
         id = st.parties.next_active_party(id))
      if (st.find_party(id)->identifier.view() == identifier) return id;
    return -1;
  }

  // The way back to the map that the game's dispatcher takes after a menu
  // or an encounter (without the autosave); the map window, or null.
  static world_map_window* to_the_map() {
    if (g_window_manager.top_id() != window_id::world_map) {
      g_meta_mission.request_mask |= 0x200;
      app->state_hosts->words.no_autosave = 1;
      g_window_manager.dispatch_meta_mission_requests();
      frame();
    }
    return dynamic_cast<world_map_window*>(g_window_manager.top());
  }
  // The player's party sent onto a party a little way off, which is in
  // sight (a party out of sight is not chased).
  static bool ride_onto(std::int32_t target) {
    campaign_game* c = app->campaign();
    party* player = c ? c->state.find_party(c->state.player_party) : nullptr;
    party* band = c ? c->state.find_party(target) : nullptr;
    if (!player || !band || !c->state.place_on_map(*player, band->position.x - 0.6f, band->position.y)) return false;
    band->visibility = 1.0f;
    player->current_behaviour = behaviour::attack;
    player->current_target = target;
    apply_behaviour(*c->map.travel, *player);
    return true;
  }

  // The men of a troop among a party's members (its prisoners not counted),
  // or among its prisoners.
  static std::int32_t members_of(const party& p, int troop_id, bool prisoners = false) {
    std::int32_t n = 0;
    for (int i = 0; i < p.stack_count; ++i) {
      const troop_stack& s = p.stacks[static_cast<std::size_t>(i)];
      if (s.troop == troop_id && ((s.flags & stack_flag_prisoners) != 0) == prisoners) n += s.count;
    }
    return n;
  }
  static std::int32_t prisoners_of(const party& p, int troop_id) { return members_of(p, troop_id, true); }
  // The pieces of an item kind a troop has, worn or in its pack.
  static int count_held(const troop& t, int kind) {
    int n = 0;
    for (const item& it : t.inventory) n += it.kind == kind ? 1 : 0;
    for (const item& it : t.equipment) n += it.kind == kind ? 1 : 0;
    return n;
  }

  static inline temp_home* home = nullptr;
  static inline manual_clock clock;
  static inline game_application* app = nullptr;
};

// A key pressed in this frame (down now, up before), then let go.
struct key_press {
  explicit key_press(int code) : code_(code) {
    g_input_state.keys[code_] = 1;
    g_input_state.previous_keys[code_] = 0;
  }
  ~key_press() { g_input_state.keys[code_] = 0; }
  int code_;
};

}  // namespace hm::test
