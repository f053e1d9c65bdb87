#pragma once
// The one application object of the run: the application frame with the
// game's hooks. Frame move counts the frame, advances the real-time clock,
// takes the typed character, runs the UI manager's input step, the input
// state, music and sound, then the top window's frame (the start-up screens
// load the module and launch the game there; the screens hand their requests
// to the state dispatcher), and last a dispatch that had to wait for this
// frame. Render clears the frame and has the scene view draw the interface's
// view: the UI manager's widgets and message log and, while show_framerate is
// on, the frame rate and debug lines; the clean-up saves the options.
#include <array>
#include <vector>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/application_frame.h"
#include "engine/text/font_details.h"
#include "engine/text/texture_font.h"
#include "render/view/interface_view.h"
#include "render/view/message_log.h"
#include "render/entity/render_view.h"
#include "script/host/script_host.h"
#include "shell/state/application_hosts.h"
#include "shell/state/game_services.h"
#include "shell/windows/headless_pilot.h"
#include "widgets/widget/ui_manager.h"
#include "screens/menus/launch_window.h"

namespace hm {
class menu_window_host;
}

namespace hm {

class campaign_game;
struct kept_world_map;
class game_window;
class recorded_input;
class debugger_window;
class script_debugger;
class idle_script_hosts;
class application_menu_host;
class application_screen_host;
class scene_edit_mode;
class application_party_host;
class application_world_map_host;
class mission_conversation_scene;
class video_options_host;

class game_application : public application_frame, public game_services {
 public:
  game_application();
  ~game_application() override;

  hresult one_time_init() override;
  // The full-screen settings from ruv_config's display size, colour depth,
  // antialiasing and vsync, over what the graphics system listed.
  bool find_best_fullscreen_mode(bool require_hal, bool require_ref) override;
  hresult init_device_objects() override;
  hresult restore_device_objects() override;
  // The pointer takes the texture "cursor" for its picture, its hot spot one
  // pixel in, when the data has one.
  void set_cursor_picture();
  static constexpr std::uint32_t cursor_hot_spot = 1;
  hresult invalidate_device_objects() override;
  hresult delete_device_objects() override;
  hresult frame_move() override;
  hresult render() override;
  hresult final_cleanup() override;
  std::int64_t window_procedure(const frame_message& message) override;

  // Rendered frames after which the window closes (0: no limit); runs without a
  // person use it.
  std::uint32_t frame_limit = 0;
  // When set, the last frame of frame_limit is written there as a PNG picture
  // before the window closes, and screenshot_written tells whether it was.
  std::string screenshot_path;
  bool screenshot_written = false;
  // When above 0, the picture is of the battle instead: the frame-th frame
  // drawn while the mission screen is the top window, after which the window
  // closes (a run without a display shows what the battle looks like).
  std::uint32_t screenshot_battle_frame = 0;
  // The same for the world map: the frame-th frame drawn with the world map
  // on top.
  std::uint32_t screenshot_map_frame = 0;
  // Whether the one-time initialisation opens the real audio output (runs
  // without a person stay silent).
  bool sound_output = false;
  // When set, the frame's quit flag is raised at the end of the frame move.
  bool exit_requested = false;
  // The module the one-time initialisation chooses (chosen at program start);
  // its data loads one step a frame behind the loading window (window 2).
  std::string module_name = "Sample";
  // Set once every loading step ran; the main menu opens in the same frame.
  bool module_loaded = false;
  // Runs without a person (headless, or a recorded input that starts in the
  // game) leave the main menu for a new game as soon as it is up.
  bool skip_main_menu = false;
  // A run without a person and without recorded input is played by the
  // pilot: the first game menu's battle, the world map and the meeting on
  // the road, a save and a load, and the journey on, which ends the run.
  bool piloted = false;
  headless_pilot pilot;
  // When above 0, every frame moves by this time step whatever the machine's
  // speed, so that a run's log depends on its frames alone.
  float fixed_frame_time = 0.0f;
  // The time step of a run without a window: sixty frames a second of game
  // time, however fast the machine runs them.
  static constexpr float headless_frame_time = 1.0f / 60.0f;
  // A recorded keyboard and mouse that replace the window's devices (runs
  // without a person); null for the window's own.
  void use_recorded_input(std::unique_ptr<recorded_input> input);
  recorded_input* recorded() const { return recorded_.get(); }
  // The pointer the replayed mouse moves, in the window's pixels from its top
  // left (it starts there and stays inside the window): the UI manager's
  // pointer while input is replayed.
  int replayed_pointer_x = 0;
  int replayed_pointer_y = 0;
  // A run without a window whose recorded input is played out ends this many
  // frames (five seconds) after the last event.
  static constexpr std::uint32_t replay_tail_frames = 300;
  // The random source's seed; without one the one-time initialisation seeds
  // it from the clock.
  std::optional<std::uint32_t> random_seed_value;
  // Set when a new game is set up.
  bool game_started = false;
  // The game's start-up, one step a frame in the launch window's frame, while
  // `launching` is set; then the game's first screen.
  game_launch launch_state;
  bool launching = false;
  std::int32_t next_start_value = 0;
  // Starts a new game: the launch window opens in new-game mode (what the
  // main menu's new-game button does).
  void start_new_game();
  // The next launch's start value (the launch window's mode word chooses
  // the launch; whoever opens it may hand a value on first).
  void prepare_launch(std::int32_t mode, std::int32_t start_value) override;
  // The module's loading steps are done (the loading window's frame ran the
  // last): the device objects of what the files brought, then the main menu.
  void module_load_finished() override;
  // The game, the mission and the window switches as the state dispatcher
  // and the start-up see them.
  std::unique_ptr<application_hosts> state_hosts;
  // The scene editor the program made (it sits above the shell); null runs
  // without one. Its dialog is kept in step once a frame.
  scene_edit_mode* scene_editor = nullptr;
  // The running game's campaign (null while no game runs).
  campaign_game* campaign() const override { return campaign_.get(); }
  // What module code sees while no game or battle runs.
  idle_script_hosts& idle_hosts() { return *script_hosts_; }
  // Ends the running game (leaving it for the main menu).
  void leave_game() override { end_game(); }
  // As a fresh run starts: the next game reads the world map and builds its
  // ground anew, drawing its trees' places (a game meant to play as the
  // first of a run).
  void forget_world_map();
  application_hosts* hosts() const override { return state_hosts.get(); }
  void request_exit() override { exit_requested = true; }
  const platform::gpu::surface_desc& back_buffer() const override { return back_buffer_desc; }
  scene_edit_mode* edit_mode() const override { return scene_editor; }
  // Serves the meta mission's next request (the screens call it when their
  // work for the moment is done). One request a frame: a second call in the
  // same frame waits for the end of the next frame move.
  void dispatch_requests();
  bool dispatch_waiting() const { return dispatch_waiting_; }
  // The launch window's widgets (window 3 of the window manager; all null
  // before it is built or without the window table); its status label
  // follows the launch's progress text.
  launch_window_widgets& launch();

  // The developer's View commands, which the window procedure carries out
  // when a command message names them; while "enable_edit_mode" is on the
  // keys Ctrl+Alt+D, O, R, L and Ctrl+Alt+Shift+L give them too (a window
  // of this system has no menu bar).
  static constexpr std::uint32_t command_debug_mode_window = 40022;
  static constexpr std::uint32_t command_set_debug_mode_folder = 40024;
  static constexpr std::uint32_t command_restore_module_data = 40026;
  static constexpr std::uint32_t command_language_template = 40027;
  static constexpr std::uint32_t command_language_template_marked = 40028;
  // Carries out a View command; false for an id that is none of them.
  bool run_view_command(std::uint32_t id);
  // Whether the game asked for the script debugger's window.
  bool debugger_requested() const { return debugger_requested_; }
  // The developer keys' reloads: the effect file compiled again (a failure
  // is fatal, as at start), the Data files and the module's text files, the
  // actions alone. Each tells the message log.
  void reload_effect_file();
  void restore_module_data();
  void restore_animation_data();

  // The number of the last screenshot of the run (0: none yet).
  std::int32_t screenshot_counter = 0;
  // Reads the module's layout variables again; unless forced (and only while
  // "enable_edit_mode" is on), the top window is built again with them and
  // the message log says so.
  void reload_layout_variables(bool forced);

  std::uint32_t frame_counter = 0;   // frames moved
  std::uint32_t render_counter = 0;  // frames rendered
  std::uint32_t battle_frames_drawn = 0;  // of them with the mission screen on top
  std::uint32_t map_frames_drawn = 0;     // of them with the world map on top
  // 1 while the key (by engine key code) is down.
  std::array<std::uint8_t, 256> key_down_table{};
  // The characters typed since the last frame move, in the order typed
  // (Backspace and Enter as 8 and 13): the next frame move hands them all
  // on, so that typing faster than the frames come loses none.
  std::vector<std::int32_t> pending_chars;
  std::vector<std::int32_t> typed_chars;  // the characters typed this frame
  float frame_time = 0.0f;       // this frame's time step

  // The on-screen message log (the UI manager's, laid out with g_ui_font) and
  // the interface's view that the scene view draws the widgets and the log
  // in, over the scene.
  message_log& messages = g_ui_manager.messages;
  render_view interface_view;
  // The developer's font ("Arial", 9, bold, a host font the device resources
  // paint into a glyph texture): the frame rate and the debug lines are drawn
  // with it over the finished frame.
  texture_font debug_font;
  // The engine's debug text: pieces separated by ';', drawn under the frame
  // rate while debug_mode or enable_edit_mode is on; collected anew each frame.
  std::string debug_text;
  // What the last render drew: message-log meshes.
  int log_meshes_drawn = 0;

  // Where the debug-font texts are drawn, in pixels from the top left, the
  // least line height in pixels and their colours.
  static constexpr float frame_stats_x = 2.0f;
  static constexpr float frame_stats_y = 0.0f;
  static constexpr float debug_text_y = 40.0f;
  static constexpr float overlay_line_pixels = 14.0f;
  static constexpr std::uint32_t frame_stats_colour = 0xFFFFFF00;
  static constexpr std::uint32_t debug_text_colour = 0xFF64FF64;
  // The developer line the log starts with while show_framerate or debug_mode is on.
  static constexpr const char* started_line = "Hoofmarch started.";

  // The colour the frame is cleared to.
  static constexpr std::uint32_t clear_color = 0xFF302010;
  // A frame step never exceeds this, however long the frame took.
  static constexpr float max_frame_time = 0.1f;

 private:
  // Reads the UI font's data and starts the message log.
  void init_ui_text();
  // The UI manager's input step with this frame's mouse and character.
  void run_ui_input();
  // Moves the replayed pointer by the frame's mouse movement.
  void move_replayed_pointer();
  // Draws the frame rate and the debug lines with the debug font over the
  // drawn frame, while show_framerate is on.
  void draw_overlay_texts();
  // One step of the game's launch (the launch window's frame).
  void step_game_launch(game_window& launch_window);
  // Puts the game's launch into the launch window's frame, and the
  // application's hosts behind the menu windows and the mission screen.
  void install_windows();
  // The game object and its campaign, a running game ended first.
  void create_game_objects();
  // The back buffer into screenshot_path.
  void write_screenshot();

  // The script engine's neighbours while no game or battle runs (the
  // windows' message list among them); a game's campaign and a battle's
  // mission stand over them.
  std::unique_ptr<idle_script_hosts> script_hosts_;
  // Destroys the running game's campaign and then the game object.
  void end_game();

  // The running game's campaign: its parties and the script engine's campaign
  // neighbour; null while no game runs.
  std::unique_ptr<campaign_game> campaign_;
  // The world map the last game left, for the run's next game.
  std::unique_ptr<kept_world_map> kept_map_;
  // Set when module code ended the game; the frame then destroys it.
  bool game_ended = false;
  std::unique_ptr<recorded_input> recorded_;
  // The top window the replay last logged.
  int replayed_top_ = -1;
  // What the menu windows and the mission screen reach beyond the interface.
  std::unique_ptr<application_menu_host> menu_host_;
  menu_window_host* previous_menu_host_ = nullptr;
  std::unique_ptr<application_screen_host> screen_host_;
  std::unique_ptr<application_party_host> party_host_;
  std::unique_ptr<application_world_map_host> map_host_;
  // The conversation window's scene: the running mission.
  std::unique_ptr<mission_conversation_scene> conversation_scene_;
  std::unique_ptr<video_options_host> video_host_;
  video_options_host* previous_video_host_ = nullptr;
  // The frame of the last dispatch, and a request that waits for the next.
  std::uint32_t dispatch_frame_ = 0;
  bool dispatched_ = false;
  bool dispatch_waiting_ = false;
  // Where the game menu that stands where the world map would (the new
  // game's first menus, a menu opened from the map's bar) comes back to; -1
  // when no such menu is open.
  std::int32_t menu_return_for_map_ = -1;

  // The script debugger and its window beside the game's. With debug_mode on,
  // every game asks for it (until the user closes it); it closes with the
  // game.
  std::unique_ptr<script_debugger> debugger_;
  std::unique_ptr<debugger_window> debugger_window_;
  bool debugger_requested_ = false;
  // The developer keys (while "enable_edit_mode" is on).
  void check_developer_keys();
  // A developer line: into the message log and the engine's log.
  void developer_message(const std::string& line);
  // The language templates of the running game, told in a box.
  void export_language_files(bool mark_untranslated);
  // The module system's folder the script debugger reads, asked in a panel.
  void choose_debug_mode_folder();
  // The keys of every screen: Ctrl+Insert asks for a screenshot of the
  // frame about to be drawn; Ctrl+Shift+V reloads the layout variables
  // while "enable_edit_mode" is on.
  void check_hot_keys();
  bool screenshot_requested_ = false;
  // The drawn frame into the next free file of the module's screenshot
  // folder, told in the message log.
  void take_screenshot();
  // Opens, draws or closes the debugger's window as the game asks.
  void update_debugger_window();
};

// The UI font: the game's bitmap font that text meshes are laid out with, read
// from "Data\\font_data.xml" at the one-time initialisation.
extern font_details g_ui_font;

extern game_application* g_game_application;

}  // namespace hm
