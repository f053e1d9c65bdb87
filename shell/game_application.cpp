#include "shell/game_application.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "campaign/save/save_game.h"
#include "campaign/game/campaign_game.h"
#include "engine/app/input_state.h"
#include "engine/app/recorded_input.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/stream.h"
#include "engine/core/timer.h"
#include "engine/core/user_files.h"
#include "engine/device/device_resources.h"
#include "engine/resource/mesh.h"
#include "engine/resource/records/texture_record.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "mission/physics/physics_worker.h"
#include "mission/records/mission.h"
#include "screens/mission/mission_screen_window.h"
#include "module/base/ini_table.h"
#include "module/loading/game.h"
#include "module/loading/language_export.h"
#include "module/loading/module_loading.h"
#include "module/loading/module_script_host.h"
#include "module/loading/module_start.h"
#include "module/loading/new_game.h"
#include "module/media/music_player.h"
#include "module/records/action_table.h"
#include "module/records/script_table.h"
#include "module/text/translation_table.h"
#include "engine/core/text/text_format.h"
#include "platform/input/input.h"
#include "platform/clock.h"
#include "platform/window/dialog.h"
#include "platform/window/message_box.h"
#include "platform/settings_store.h"
#include "platform/fs.h"
#include "shell/windows/video_options_host.h"
#include "platform/input/input_keymap.h"
#include "platform/png_file.h"
#include "platform/quit_signal.h"
#include "render/shadow/reflection.h"
#include "render/shadow/render_pass_state.h"
#include "render/terrain/terrain_generator.h"
#include "render/view/interface_view.h"
#include "render/view/scene_view.h"
#include "script/debugger/debugger_window.h"
#include "script/debugger/script_debugger.h"
#include "script/ops/end_game.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "shell/screen_hosts.h"
#include "shell/state/idle_script_hosts.h"
#include "shell/vertex_pools.h"
#include "shell/device/fullscreen_mode.h"
#include "shell/device/screenshot_file.h"
#include "shell/windows/conversation_scene.h"
#include "shell/windows/start_up_window.h"
#include "shell/windows/tableau_figures.h"
#include "screens/menus/menu_window_host.h"
#include "screens/terrain/terrain_gen_window.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/widget/container.h"
#include "widgets/windows/screen_drawing.h"
#include "widgets/windows/window_manager.h"
#include "screens/window_table/window_table.h"

namespace hm {

game_application* g_game_application = nullptr;
font_details g_ui_font;

namespace {

// Module code in the menu of an encounter met a party (operation 1300) and
// so began a battle of its own: the player's party is side 1 of a battle
// against that party, apart from the battle of the encounter.
bool menu_began_its_own_battle(const campaign_state& st, const meta_mission_words& m, std::int32_t met) {
  const party* player = st.find_party(st.player_party);
  if (player == nullptr || met < 0 || player->map_event < 0 || player->map_event == m.encounter_event) return false;
  const map_event* e = st.events.get(player->map_event);
  return e != nullptr && e->state != 0 && e->type == map_event_battle && e->side_parties[0] == st.player_party &&
         e->side_parties[1] == met;
}

// The process's exit, whether main returns or a fatal error ends it in the
// middle of a frame: the meshes that the screens and the UI manager hold are
// let go while the resource manager that owns their materials still stands.
// The static objects are destroyed after this in an order the language does
// not fix across files, so none of them may be left holding another's parts.
void release_ui_meshes_at_exit() {
  g_window_manager.destroy_game_windows();
  g_ui_manager.clear();
  g_ui_manager.release_meshes();
}

}  // namespace

game_application::game_application() {
  // Registered once, after the static objects stand: it runs before their
  // destructors.
  static const bool release_at_exit = std::atexit(release_ui_meshes_at_exit) == 0;
  (void)release_at_exit;
  caption = "Hoofmarch";
  enumeration.uses_depth_buffer = true;
  show_cursor_when_fullscreen = true;
  key_down_table.fill(0);
  debug_font.construct("Arial", 9, texture_font_bold);
  g_device_resources.debug_font = &debug_font;
  messages.font = &g_ui_font;
  g_ui_manager.default_font = &g_ui_font;
  // What goes wrong while a scene's ground is built is shown to the player
  // on the screen's message log.
  g_terrain_generator.messages = &g_ui_manager.messages;
  // The program's own neighbours of the script engine answer from the start:
  // before a module, a game or a battle, module code acts on an empty world.
  script_hosts_ = std::make_unique<idle_script_hosts>();
  set_render_debug_text(&debug_text);
  debugger_ = std::make_unique<script_debugger>();
  debugger_window_ = std::make_unique<debugger_window>(*debugger_);
  state_hosts = std::make_unique<application_hosts>([this] { create_game_objects(); },
                                                    [this] { return campaign_.get(); }, g_window_manager);
  state_hosts->end_game = [this] { end_game(); };
  state_hosts->mission_services().scene_editing = [this] { return scene_editor && scene_editor->editing(); };
  menu_host_ = std::make_unique<application_menu_host>(*this);
  previous_menu_host_ = set_menu_window_host(menu_host_.get());
  screen_host_ = std::make_unique<application_screen_host>(*this);
  party_host_ = std::make_unique<application_party_host>(*this);
  map_host_ = std::make_unique<application_world_map_host>(*this);
  conversation_scene_ = std::make_unique<mission_conversation_scene>([] { return current_mission; });
  // A conversation the dispatcher sets up starts in the mission it prepared.
  state_hosts->start_conversation = [](std::int32_t partner, std::int32_t party, std::int32_t, bool from_map) {
    start_conversation_in_scene(current_mission, partner, party, from_map);
  };
  video_host_ = std::make_unique<application_video_host>(*this);
  previous_video_host_ = set_video_options_host(video_host_.get());
  // The one mission of the run; without it the game runs on and no mission
  // is set up.
  if (!current_mission) current_mission = new (std::nothrow) mission();
  g_game_application = this;
}

game_application::~game_application() {
  if (recorded_) use_recorded_input(nullptr);
  end_game();
  // The map's meshes hold materials of the resource manager as well.
  kept_map_.reset();
  state_hosts.reset();
  delete current_mission;
  current_mission = nullptr;
  script_hosts_.reset();
  if (&current_menu_host() == menu_host_.get()) set_menu_window_host(previous_menu_host_);
  if (auto* party = dynamic_cast<party_window*>(g_window_manager.window(window_id::party)))
    if (party->host == party_host_.get()) party->set_host(nullptr);
  if (auto* map = dynamic_cast<world_map_window*>(g_window_manager.window(window_id::world_map)))
    if (map->host == map_host_.get()) map->set_host(nullptr);
  if (current_video_options_host() == video_host_.get()) set_video_options_host(previous_video_host_);
  // The widgets', the log's and the overlay's meshes hold materials of the
  // resource manager.
  g_window_manager.destroy_game_windows();
  g_window_manager.show_cursor = nullptr;
  g_window_manager.dispatch_meta_mission_requests = nullptr;
  g_ui_manager.clear();
  g_ui_manager.release_meshes();
  if (g_terrain_generator.messages == &g_ui_manager.messages) g_terrain_generator.messages = nullptr;
  if (g_ui_manager.default_font == &g_ui_font) g_ui_manager.default_font = nullptr;
  if (g_device_resources.debug_font == &debug_font) {
    debug_font.destroy();
    g_device_resources.debug_font = nullptr;
  }
  g_tableau_manager.figure_builder = nullptr;
  if (render_debug_text() == &debug_text) set_render_debug_text(nullptr);
  // What this game's start-up and module loaded into the process's resource
  // tables (the engine's and the module's resource files, the pools' render
  // targets) goes with it, as it would with the process: a next game in the
  // same process loads its files afresh instead of finding them registered
  // ("attempt to reregister ..."), and no pointer into them is left behind.
  // The holders of pooled targets and of materials let go of them first:
  // the talk's scene view among them, whose reflection's view holds a
  // target of the manager's and marks it free as it goes.
  if (conversation_scene_) conversation_scene_->drawing.release();
  g_scene_view.release_particle_meshes();
  g_render_pass_state.release_targets();
  g_tableau_manager.release();
  // The terrain generator outlives the game: its last terrain's meshes hold
  // the tables' materials.
  g_terrain_generator.release_meshes();
  g_resource_manager.clear();
  if (g_game_application == this) g_game_application = nullptr;
}

void game_application::init_ui_text() {
  read_font_details(g_ui_font, "Data\\font_data.xml");
  if (g_ruv_config.show_framerate || g_ruv_config.debug_mode) add_message_line_default(messages, started_line);
}

hresult game_application::one_time_init() {
  // A run given a seed replays exactly; any other draws differ run to run.
  const std::uint32_t seed =
      random_seed_value ? *random_seed_value : static_cast<std::uint32_t>(platform::milliseconds_now());
  random_seed(seed);
  // The sounds vary from the same seed, on a sequence of their own.
  seed_sound_random(seed);
  // The log lies in the user's folder beside the settings: the data folder
  // may be an installed, read-only one, and several users may share it. A
  // folder that cannot take the log (full, or a folder in the file's place)
  // is told once; the game goes on without a log file.
  const std::string log_path = get_user_file_path("ruv_log.txt");
  if (!open_engine_log(log_path))
    ruv_warning("Unable to write the log file %s. The game goes on without it.", log_path.c_str());
  // Every battle and scene runs in the one mission the application made: a
  // start without it could only fail later, somewhere inside a battle.
  if (!current_mission) ruv_error("Unable to allocate the mission: not enough memory to start the game.");
  // After the log opens, so that a missing audio device is written to it.
  if (sound_output) start_sound_output();
  install_mesh_hooks(g_resource_manager);
  load_core_resource_files();
  // The engine's own translations; the module's follow when it loads.
  load_translations("");
  g_ui_manager.reset_timers();
  init_ui_text();
  create_game_windows(g_window_manager);
  install_windows();
  // A screen without the pointer (a battle) turns its view with the mouse:
  // the window holds the mouse there, so turning does not stop at the
  // screen's edge, and gives it back to every screen with a pointer.
  g_window_manager.show_cursor = [this](bool shown) {
    if (!window) return;
    window->show_cursor(shown);
    window->hold_mouse(!shown);
  };
  g_window_manager.dispatch_meta_mission_requests = [this] { dispatch_requests(); };
  // Module code's tableaus draw troops and horses as the battles show them.
  g_tableau_manager.figure_builder = build_tableau_figure;
  // The module's data loads one step a frame, in the loading window's frame,
  // from the first frame on.
  start_module(module_name);
  module_loaded = false;
  g_window_manager.set_window(window_id::load);
  return frame_code::ok;
}

void game_application::install_windows() {
  // The loading window (2) loads the module itself and tells the menu host
  // when it is done; the launch runs in the launch window's frame.
  install_start_up_window(g_window_manager, window_id::launch,
                          [this](start_up_window& w, float) { step_game_launch(w); });
  install_mission_screen(g_window_manager, [] { return current_mission; });
  if (auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.window(window_id::mission_screen)))
    screen->set_host(screen_host_.get());
  if (auto* party = dynamic_cast<party_window*>(g_window_manager.window(window_id::party)))
    party->set_host(party_host_.get());
  if (auto* map = dynamic_cast<world_map_window*>(g_window_manager.window(window_id::world_map)))
    map->set_host(map_host_.get());
  install_conversation_windows(g_window_manager, *conversation_scene_);
}

void game_application::module_load_finished() {
  // Resources that the module's files brought after the device was made get
  // their render-target surfaces and technique lookups.
  if (device) g_resource_manager.restore_device_textures(g_device_resources.effect.get());
  module_loaded = true;
}

void game_application::prepare_launch(std::int32_t mode, std::int32_t start_value) {
  if (game_window* w = g_window_manager.window(window_id::launch)) w->mode = mode;
  next_start_value = start_value;
  launching = false;
}

void game_application::start_new_game() {
  prepare_launch(launch_mode_value::new_game, 0);
  g_window_manager.set_window(window_id::launch);
}

void game_application::step_game_launch(game_window& launch_window) {
  // Whoever opened the launch window chose the launch in its mode word.
  if (!launching) {
    launch_state = {};
    launch_state.launch_mode = launch_window.mode;
    launch_state.start_value = next_start_value;
    // A load hands on the slot whose file it reads.
    if (launch_state.launch_mode == launch_mode_value::load_game) {
      state_hosts->loading_slot = next_start_value;
      launch_state.save_path = slot_file_path(module_name, next_start_value).string();
      launch_state.start_value = 0;
    }
    next_start_value = 0;
    launching = true;
  }
  // The call after the last step opens the game's first screen.
  const bool steps_done = launch_state.step >= launch_step_count;
  load_window_frame(*state_hosts, *state_hosts, launch_state, g_meta_mission, g_window_switch_state);
  if (steps_done) {
    launching = false;
    return;
  }
  launch_window_widgets& w = launch();
  if (w.status_label && w.status_label->text.view() != state_hosts->progress_message.view())
    w.status_label->set_text(state_hosts->progress_message);
}

void game_application::create_game_objects() {
  end_game();
  g_game = std::make_unique<game>();
  campaign_ = std::make_unique<campaign_game>(*g_game);
  campaign_->kept_map = std::move(kept_map_);
  // Module code that ends the game only asks for it; the frame carries the
  // request out where no block runs, and the game ends here.
  campaign_->campaign_host.on_destroy_game = [this] { game_ended = true; };
  campaign_->install_script_host();
  game_started = true;
  menu_return_for_map_ = -1;
  debugger_requested_ = g_ruv_config.debug_mode != 0;
  log_line("New game started.\n");
}

void game_application::dispatch_requests() {
  // Two screens may finish in one frame (a window's frame and a box over it):
  // each request gets a frame of its own screen before the next is served.
  if (dispatched_ && dispatch_frame_ == frame_counter) {
    dispatch_waiting_ = true;
    return;
  }
  dispatched_ = true;
  dispatch_frame_ = frame_counter;
  dispatch_waiting_ = false;
  // Until the world map runs, the new game's first menu stands where the map
  // would: a battle it asks for comes back to the game's current menu, the
  // way the battle of an encounter on the map comes back to the encounter's
  // menu.
  const game_window* top = g_window_manager.top();
  if (g_window_manager.top_id() == window_id::world_map) menu_return_for_map_ = -1;
  // A game started without the map (a custom battle) has only its menus,
  // opened by the dispatcher: they stand where the map would for the whole
  // game, and the party module code meets there is the enemy of their
  // battles as well.
  const bool menus_only = g_game && g_game->without_map;
  if (top && g_window_manager.top_id() == window_id::game_menu &&
      (top->return_window != return_through_dispatcher || menus_only) && campaign_) {
    const game_script_words& w = campaign_->campaign_host.game_words();
    if (top->return_window != return_through_dispatcher) {
      menu_return_for_map_ = top->return_window;
      g_window_switch_state.launch_mode = w.current_menu > 0 ? w.current_menu : -1;
    }
    // The party module code met there is the other side of the battle.
    if (w.encountered_party >= 0) {
      g_meta_mission.encounter.side = 0;
      g_meta_mission.encounter.first_party = -1;
      g_meta_mission.encounter.second_party = w.encountered_party;
    }
  } else if (top && g_window_manager.top_id() == window_id::game_menu && campaign_ &&
             (g_meta_mission.request_mask & (meta_request::menu_mission | meta_request::scene_conversation)) != 0 &&
             menu_began_its_own_battle(campaign_->state, g_meta_mission,
                                       campaign_->campaign_host.game_words().encountered_party)) {
    // A menu of an encounter on the map (a town's, a village's, or the first
    // menu one of them led back to) whose module code met another party and
    // asks for a battle or a talk in a scene: the scene is set up with that
    // party as the other side, not the one the encounter met. Its men are
    // the ones the scene's spawn records draw; with the town's garrison in
    // their place a talk with the met party's leader has nobody to show.
    g_meta_mission.encounter.side = 0;
    g_meta_mission.encounter.first_party = -1;
    g_meta_mission.encounter.second_party = campaign_->campaign_host.game_words().encountered_party;
  }
  std::uint8_t switched = 0;
  dispatch_meta_mission_requests(*state_hosts, g_meta_mission, g_window_switch_state, switched);
  // The menu the dispatcher opens again after what such a menu asked for
  // (a talk, a trade) still stands where the map would: it keeps coming
  // back where it did, so the menu it has jumped to since decides where its
  // next request ends (a talk from the first menu in the meeting).
  if (game_window* menu = g_window_manager.top(); menu && menu_return_for_map_ >= 0 &&
      g_window_manager.top_id() == window_id::game_menu && menu->return_window == return_through_dispatcher &&
      !state_hosts->words.encounter_active)
    menu->return_window = menu_return_for_map_;
  // Module code sees a mission while one of its screens is open (the
  // mission, its briefing, a conversation in its scene, the debrief over it).
  const auto& open = g_window_manager.stack;
  const bool mission_screen_open = std::any_of(open.begin(), open.end(), [](std::int32_t id) {
    return id == window_id::mission_screen || id == window_id::mission || id == window_id::conversation;
  });
  if (!mission_screen_open) state_hosts->end_mission();
}

void game_application::forget_world_map() { kept_map_.reset(); }

void game_application::end_game() {
  // The game's own words go with it: an encounter open, a jump pending or a
  // result unread when the game was left is not the next game's.
  if (state_hosts) state_hosts->words = {};
  // The break point and the loaded source are the game's: the debugger lets
  // go of them while the game's words still exist.
  if (debugger_window_) debugger_window_->close();
  if (scene_editor) scene_editor->close_dialog();
  if (debugger_) debugger_->disarm();
  debugger_requested_ = false;
  // The world map stays loaded for the rest of the run.
  if (campaign_) kept_map_ = campaign_->take_world_map();
  // The campaign reads the game's tables, and the game's tables hold
  // statement blocks and timers of this run.
  campaign_.reset();
  g_game.reset();
  game_started = false;
}

bool game_application::find_best_fullscreen_mode(bool require_hal, bool require_ref) {
  if (!graphics) return false;
  gpu::display_mode desktop;
  graphics->adapter_display_mode(0, desktop);
  fullscreen_wishes wishes;
  wishes.require_hal = require_hal;
  wishes.require_ref = require_ref;
  wishes.uses_depth_buffer = enumeration.uses_depth_buffer;
  wishes.antialiasing = g_ruv_config.antialiasing;
  wishes.sample_quality = g_ruv_config.sample_quality;
  wishes.force_vsync = g_ruv_config.force_vsync != 0;
  wishes.desktop_refresh_rate = desktop.refresh_rate;
  const std::optional<device_settings_half> half =
      choose_fullscreen_settings(enumeration, wanted_fullscreen_mode(g_ruv_config, desktop), wishes);
  if (!half) return false;
  settings.fullscreen = *half;
  return true;
}

// The device's objects: textures, shaders and technique records of the
// resource manager, render targets, and the effect.
hresult game_application::init_device_objects() {
  if (!device) return frame_code::ok;
  g_scene_view.set_up_buffers(g_ruv_config.render_buffer_size);
  g_scene_view.set_device(device.get());
  set_view_renderer(&g_scene_view);
  const hresult r = init_device_resources(g_device_resources, *device);
  // Which shadow maps the device can read as depth, asked of the adapter the
  // device was made on.
  if (graphics) {
    const device_settings_half& chosen = settings.current();
    const platform::gpu::format adapter_format =
        chosen.combination ? chosen.combination->adapter_format : chosen.display_mode.fmt;
    g_scene_view.probe_shadow_map_formats(*graphics, adapter_format, g_device_resources.hooks.pixel_shaders_in_use());
  }
  // The vertex pools are sized up front, from the settings and the module's
  // layout variables, so that the first frames do not have to grow them.
  load_game_variables();
  size_vertex_pools(g_scene_view, g_ruv_config.render_buffer_size, g_game_variables_table,
                    g_device_resources.hooks.pixel_shaders_in_use());
  return r;
}

// The scene view draws with the effect and the shaders the device resources
// make, and keeps its own buffers and vertex declarations.
hresult game_application::restore_device_objects() {
  const hresult r = restore_device_resources(g_device_resources);
  device_resources& d = g_device_resources;
  g_scene_view.pixel_shaders = d.hooks.pixel_shaders_in_use();
  g_scene_view.set_effect(d.effect ? &d.effect->get() : nullptr);
  if (d.effect && device)
    set_shadow_map_parameters(d.effect->get(), g_ruv_config.active_shadowmap_quality, device->caps().max_texture_width,
                              device->caps().max_texture_height);
  g_scene_view.render_to_depth_shader = d.render_to_depth_shader;
  g_scene_view.render_to_depth_skin_shader = d.render_to_depth_skin_shader;
  g_scene_view.render_character_shadow = d.render_character_shadow;
  g_scene_view.render_character_shadow_with_skin = d.render_character_shadow_with_skin;
  g_scene_view.restore_device_objects();
  // The tableaus' render targets came back empty: each draws itself again
  // when next shown. The sun's shadow map did too, and the next frame reads
  // it before the scene's frame would draw it again.
  g_tableau_manager.invalidate_instances();
  redraw_lost_shadow_map(g_render_pass_state);
  set_cursor_picture();
  return r;
}

void game_application::set_cursor_picture() {
  if (!device) return;
  // Data without a "cursor" texture keeps the system's pointer.
  auto* picture = static_cast<texture*>(g_resource_manager.find(texture_resource_type_id, ruv_string("cursor")));
  if (!picture) picture = static_cast<texture*>(g_resource_manager.find(texture_resource_type_id, ruv_string("cursor.dds")));
  if (!picture || !picture->loaded || picture->frames.empty() || !picture->frames[0]) return;
  auto* image = static_cast<platform::gpu::texture*>(picture->frames[0]);
  if (device->set_cursor_properties(cursor_hot_spot, cursor_hot_spot, *image) != platform::gpu::result::ok)
    log_line("WARNING: Unable to make the pointer from the texture \"cursor\".\n");
}

hresult game_application::invalidate_device_objects() {
  g_scene_view.invalidate_device_objects();
  g_scene_view.set_effect(nullptr);
  return invalidate_device_resources(g_device_resources);
}

hresult game_application::delete_device_objects() {
  // The shadow passes' targets go back to the pools with the device.
  g_render_pass_state.release_targets();
  g_scene_view.set_device(nullptr);
  if (get_view_renderer() == &g_scene_view) set_view_renderer(nullptr);
  return delete_device_resources(g_device_resources);
}

hresult game_application::frame_move() {
  ++frame_counter;
  increment_frame_counter();
  frame_time = fixed_frame_time > 0.0f ? fixed_frame_time : std::min(elapsed_time, max_frame_time);
  advance_clock(clock_real_time, frame_time);
  typed_chars.swap(pending_chars);
  pending_chars.clear();
  // A run the pilot plays gets its hands: an input stream its presses go into.
  if (piloted && !recorded_) use_recorded_input(std::make_unique<recorded_input>(std::vector<recorded_input_event>{}));
  run_ui_input();
  if (recorded_) recorded_->advance_to(frame_counter);
  update_input(frame_time);
  if (recorded_) move_replayed_pointer();
  check_developer_keys();
  check_hot_keys();
  update_music_volume(g_music_tracks, g_script_state, g_game_options.music_volume);
  update_sound();
  // A run without a person goes from the main menu into a new game, once
  // the menu was up for a frame; so does a main menu that shows no buttons
  // to leave it by. The pilot that left its game to load it again leaves
  // the main menu itself.
  if (module_loaded && !game_started && g_window_manager.top_id() == window_id::main_menu) {
    const game_window* menu = g_window_manager.top();
    // Once: a game left for the main menu stays there, whose Exit ends the
    // run, unless the pilot left it to load its save again.
    const bool pilot_loads = piloted && pilot.plays_main_menu();
    if (!pilot_loads && (skip_main_menu || !menu || !menu->root)) {
      skip_main_menu = false;
      start_new_game();
    }
  }
  if (piloted && (game_started || pilot.plays_main_menu())) {
    pilot_hands hands;
    hands.input = recorded_.get();
    hands.frame = frame_counter;
    hands.pointer_x = replayed_pointer_x;
    hands.pointer_y = replayed_pointer_y;
    if (window) window->client_size(hands.width, hands.height);
    if (pilot.frame(campaign_.get(), hands)) exit_requested = true;
  }
  // Recorded input played out in a run without a window: nobody is left to
  // end it, so it ends a while after the last event.
  if (recorded_ && !piloted && fixed_frame_time > 0.0f && recorded_->finished() &&
      frame_counter >= recorded_->last_frame() + replay_tail_frames) {
    if (!exit_requested) log_line("The recorded input is played out.\n");
    exit_requested = true;
  }
  // The top window's frame: the loading window loads the module, the launch
  // window starts the game, and the screens hand their requests to the
  // dispatcher. While a box is open over a window, only the box's runs.
  g_window_manager.frame(frame_time);
  // A replay tells which screens it went through, so that a recording can be
  // checked against the log.
  if (recorded_ && !piloted && g_window_manager.top_id() != replayed_top_) {
    replayed_top_ = g_window_manager.top_id();
    if (replayed_top_ >= 0) log_line("Window " + std::to_string(replayed_top_) + " on top.\n");
  }
  // A game ended by module code ends here, where no block is running.
  carry_out_end_game_request();
  if (game_ended) {
    game_ended = false;
    end_game();
  }
  update_debugger_window();
  if (scene_editor) scene_editor->update_dialog();
  // A request that came second in the frame before.
  if (dispatch_waiting_ && !(dispatched_ && dispatch_frame_ == frame_counter)) dispatch_requests();
  // A quit signal from outside ends the run as a closed window does.
  if (platform::quit_signal_received()) exit_requested = true;
  if (exit_requested) quit_request = 1;
  return frame_code::ok;
}

namespace {

// A developer's chord takes its key's click: the screens, whose frames come
// after, do not also see the plain key (Ctrl+Alt+L would open the game log
// besides writing the language templates). The key stays down.
bool take_click(int code) {
  if (!g_input_state.is_key_clicked(code)) return false;
  g_input_state.previous_keys[code] = g_input_state.keys[code];
  return true;
}

}  // namespace

void game_application::check_developer_keys() {
  namespace key = platform::key;
  const bool ctrl = g_input_state.is_key_down(key::left_control) || g_input_state.is_key_down(key::right_control);
  if (!ctrl) return;
  const bool shift = g_input_state.is_key_down(key::left_shift) || g_input_state.is_key_down(key::right_shift);
  const bool alt = g_input_state.is_key_down(key::left_alt) || g_input_state.is_key_down(key::right_alt);
  // Nothing is read again while the module loads or a game starts: their
  // steps fill the same tables one frame at a time.
  const bool settled = module_loaded && !launching;
  if (alt) {
    // The View commands, which the window's menu offers in every game, edit
    // mode or not.
    std::uint32_t command = 0;
    if (take_click(key::d)) command = command_debug_mode_window;
    if (take_click(key::o)) command = command_set_debug_mode_folder;
    if (take_click(key::r)) command = command_restore_module_data;
    if (take_click(key::l)) command = shift ? command_language_template_marked : command_language_template;
    if (command != 0 && settled) run_view_command(command);
    return;
  }
  // The other developer keys only in edit mode.
  if (!g_ruv_config.enable_edit_mode) return;
  if (take_click(key::f)) reload_effect_file();
  if (settled && take_click(key::m)) {
    if (shift)
      restore_animation_data();
    else
      restore_module_data();
  }
  // Ctrl+T: the terrain generator, from the game menus, which Close returns
  // to. On the world map Ctrl+T is the map's own (the position written to
  // the log, and the cheat that shows the whole map); the map opens the
  // terrain generator from its bar's Terrain button.
  const int top = g_window_manager.top_id();
  if (game_started && !launching && top == window_id::game_menu &&
      g_input_state.is_key_clicked(key::t) && open_terrain_generator(top)) {
    take_click(key::t);
    log_line("Terrain generator opened over window " + std::to_string(top) + ".\n");
  }
}

void game_application::developer_message(const std::string& line) {
  add_message_line_default(messages, ruv_string(std::string_view(line)));
  log_line(line + "\n");
}

void game_application::reload_effect_file() {
  // Without a device there is no effect to compile (it is compiled when one
  // is made).
  if (!device) return;
  // The device objects go and come back as after a lost device: the effect
  // is compiled anew (fatal "Unable to compile the effect file." when it
  // fails) and every technique record looks its techniques up in it.
  invalidate_device_objects();
  restore_device_objects();
  developer_message("Effect file recompiled.");
}

void game_application::restore_module_data() {
  reload_module_data();
  developer_message("Module data restored.");
}

void game_application::restore_animation_data() {
  load_actions();
  developer_message("Animation data restored.");
}

bool game_application::run_view_command(std::uint32_t id) {
  switch (id) {
    case command_debug_mode_window:
      // Only a game has scripts to stop in.
      if (!g_game) return true;
      debugger_requested_ = true;
      debugger_->request_afresh();
      log_line("Debug Mode Window requested.\n");
      return true;
    case command_set_debug_mode_folder: choose_debug_mode_folder(); return true;
    case command_restore_module_data: restore_module_data(); return true;
    case command_language_template: export_language_files(false); return true;
    case command_language_template_marked: export_language_files(true); return true;
    default: return false;
  }
}

void game_application::choose_debug_mode_folder() {
  std::string folder = platform::read_setting(script_debugger::folder_setting).value_or("");
  const platform::dialog_result result =
      platform::run_modal_dialog("Set Debug Mode Folder", 520, 130, [&folder](platform::dialog_ui& ui) {
        ui.text("The folder of the module system's source files:");
        ui.input_text("##folder", folder, script_debugger::max_folder_length);
        std::optional<platform::dialog_result> r;
        if (ui.button("OK")) r = platform::dialog_result::ok;
        ui.same_line();
        if (ui.button("Cancel")) r = platform::dialog_result::cancel;
        return r;
      });
  if (result != platform::dialog_result::ok) {
    log_line("Debug mode folder left as it was.\n");
    return;
  }
  const std::string stored = script_debugger::store_folder(folder);
  // An open debugger reads its lists from the new folder.
  if (debugger_window_->is_open()) {
    debugger_->clear_source();
    debugger_->open_folder(stored);
  }
  log_line("Debug mode folder set to " + stored + "\n");
}

void game_application::export_language_files(bool mark_untranslated) {
  if (!g_game) {
    log_line("Create a new game or restore a game before using this function!\n");
    platform::show_message_box("INFO", "Create a new game or restore a game before using this function!",
                               platform::message_box_icon::information);
    return;
  }
  // Into the user's folder: the data folder may be installed read-only.
  const std::string folder = get_user_file_path(language_export_folder);
  const int files = export_language_templates(mark_untranslated, g_game.get(), folder);
  const std::string text =
      mark_untranslated ? "Language Template Files Generated Under new_language directory! Non-translated texts are "
                          "marked with a {***} sign. You can use this as the search keyword."
                        : "Language Template Files Generated Under new_language directory!";
  log_line(std::to_string(files) + " language template files written.\n");
  platform::show_message_box("INFO", text, platform::message_box_icon::information);
}

void game_application::check_hot_keys() {
  namespace key = platform::key;
  const bool ctrl = g_input_state.is_key_down(key::left_control) || g_input_state.is_key_down(key::right_control);
  const bool shift = g_input_state.is_key_down(key::left_shift) || g_input_state.is_key_down(key::right_shift);
  if (ctrl && g_input_state.is_key_clicked(key::insert)) {
    // Taken once the frame is drawn: the picture is of what the player sees.
    screenshot_requested_ = true;
    return;
  }
  if (g_ruv_config.enable_edit_mode && ctrl && shift && take_click(key::v)) reload_layout_variables(false);
}

void game_application::reload_layout_variables(bool forced) {
  if (!forced && !g_ruv_config.enable_edit_mode) return;
  load_game_variables();
  if (forced) return;
  const int top = g_window_manager.top_id();
  if (top >= 0) g_window_manager.set_window(top);
  add_message_line_default(messages, "Menu variables are loaded...");
  log_line("Menu variables are loaded...\n");
}

void game_application::take_screenshot() {
  screenshot_requested_ = false;
  bool written = false;
  std::string file;
  const std::filesystem::path folder = screenshot_folder(platform::documents_folder(), module_name);
  const std::filesystem::path path = folder.empty() ? folder : next_screenshot_file(folder, screenshot_counter);
  if (!path.empty() && device) {
    file = path.string();
    const gpu::surface_desc& bb = back_buffer_desc;
    std::vector<std::uint32_t> argb;
    written = device->read_back_buffer(0, 0, bb.width, bb.height, argb) == gpu::result::ok &&
              write_argb_bmp(file, static_cast<int>(bb.width), static_cast<int>(bb.height), argb);
  }
  if (written) {
    const std::string line =
        format_text(g_translation_table.get_string_by_id("ui_screenshot_taken_to_value").c_str(), {file});
    add_message_line_default(messages, ruv_string(std::string_view(line)));
    log_line("Screenshot written to " + file + "\n");
  } else {
    add_message_line_default(messages, g_translation_table.get_string_by_id("ui_screenshot_failed"));
    log_line("Unable to write the screenshot " + (file.empty() ? folder.string() : file) + "\n");
  }
}

void game_application::update_debugger_window() {
  if (!g_game || !debugger_requested_) {
    if (debugger_window_->is_open()) debugger_window_->close();
    return;
  }
  // A run without a display cannot show it; a window the user closed stays
  // closed for this game.
  if (!debugger_window_->is_open()) {
    if (!debugger_window_->open()) {
      debugger_requested_ = false;
    } else {
      log_line("Debug Mode Window opened.\n");
      // The debugger's window stands beside the game: the game keeps the
      // focus and the keyboard, and does not pause.
      if (window) window->raise_and_focus();
    }
  } else if (!debugger_window_->frame()) {
    debugger_requested_ = false;
    log_line("Debug Mode Window closed.\n");
  }
}

hresult game_application::render() {
  if (!device) return frame_code::ok;
  // Asked for between two frames (a screen's build): the device objects are
  // made anew before this frame draws. A pool that grows while drawing is
  // seen to by the scene view's own fill.
  if (g_scene_view.device_objects_stale) {
    g_scene_view.device_objects_stale = false;
    invalidate_device_objects();
    restore_device_objects();
  }
  ++render_counter;
  const gpu::surface_desc& bb = back_buffer_desc;
  // Screens without a scene behind their widgets show the clear colour.
  log_meshes_drawn = draw_screens(*device, interface_view, bb.width, bb.height, clear_color);
  draw_overlay_texts();
  if (screenshot_requested_) take_screenshot();
  // The drawn frame's depth where the sun stands, for the next frame's flare.
  g_render_pass_state.finish_view_depth(*device);
  debug_text.clear();
  if (g_window_manager.top_id() == window_id::mission_screen) ++battle_frames_drawn;
  if (g_window_manager.top_id() == window_id::world_map) ++map_frames_drawn;
  if (screenshot_battle_frame != 0 || screenshot_map_frame != 0) {
    const bool due = screenshot_battle_frame != 0 ? battle_frames_drawn == screenshot_battle_frame
                                                  : map_frames_drawn == screenshot_map_frame;
    if (due && !screenshot_path.empty()) {
      write_screenshot();
      quit_request = 1;
    }
  } else if (frame_limit != 0 && render_counter >= frame_limit) {
    if (!screenshot_path.empty()) write_screenshot();
    quit_request = 1;
  }
  if (frame_limit != 0 && render_counter >= frame_limit) quit_request = 1;
  return frame_code::ok;
}

void game_application::write_screenshot() {
  const gpu::surface_desc& bb = back_buffer_desc;
  std::vector<std::uint32_t> argb;
  screenshot_written =
      device->read_back_buffer(0, 0, bb.width, bb.height, argb) == gpu::result::ok &&
      platform::write_argb_png(screenshot_path, static_cast<int>(bb.width), static_cast<int>(bb.height), argb);
  log_line((screenshot_written ? "Screenshot written to " : "Unable to write the screenshot ") + screenshot_path +
           "\n");
}

void game_application::move_replayed_pointer() {
  int width = 0, height = 0;
  if (window) window->client_size(width, height);
  replayed_pointer_x = std::clamp(replayed_pointer_x + static_cast<int>(std::lround(g_input_state.mouse_dx)), 0,
                                  std::max(width - 1, 0));
  replayed_pointer_y = std::clamp(replayed_pointer_y + static_cast<int>(std::lround(g_input_state.mouse_dy)), 0,
                                  std::max(height - 1, 0));
}

void game_application::run_ui_input() {
  mouse_input input;
  input.records = mouse_records_from_input(g_input_state);
  input.move_x = g_input_state.mouse_dx;
  input.move_y = g_input_state.mouse_dy;
  if (window) {
    window->cursor_position(input.cursor_x, input.cursor_y);
    window->client_size(input.client_width, input.client_height);
  }
  // Replayed input moves a pointer of its own: the window's stays where the
  // person at the display (if any) left it.
  if (recorded_) {
    input.cursor_x = replayed_pointer_x;
    input.cursor_y = replayed_pointer_y;
  }
  g_ui_manager.typed_characters = typed_chars;
  g_ui_manager.process_input(frame_time, input);
}

launch_window_widgets& game_application::launch() {
  if (auto* w = dynamic_cast<launch_window*>(shown_window(g_window_manager, window_id::launch))) return w->widgets;
  static launch_window_widgets none;
  none = {};
  return none;
}

void game_application::draw_overlay_texts() {
  if (!g_ruv_config.show_framerate) return;
  // The scene view has closed its scene and left its passes' viewports behind.
  // A device that refuses the scene (lost, or between resets) gets no texts.
  if (device->begin_scene() != gpu::result::ok) return;
  const gpu::surface_desc& bb = back_buffer_desc;
  device->set_viewport({0, 0, bb.width, bb.height, 0.0f, 1.0f});
  auto draw = [&](std::string_view text, float y, std::uint32_t colour) {
    if (text.empty()) return;
    const std::string line(text);
    debug_font.draw_text(frame_stats_x, y, colour, line.c_str(), 0);
  };
  draw(frame_stats, frame_stats_y, frame_stats_colour);
  if (g_ruv_config.debug_mode || g_ruv_config.enable_edit_mode) {
    // One line a piece, the font's own line height apart (at least the fixed
    // step, so that the pieces never overlap).
    const float step = std::max(overlay_line_pixels, debug_font.line_height());
    float y = debug_text_y;
    std::string_view rest = debug_text;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find(';'), rest.size());
      const std::string_view piece = rest.substr(0, end);
      rest.remove_prefix(std::min(end + 1, rest.size()));
      if (piece.empty()) continue;
      draw(piece, y, debug_text_colour);
      y += step;
    }
  }
  device->end_scene();
}

void game_application::use_recorded_input(std::unique_ptr<recorded_input> input) {
  recorded_ = std::move(input);
  // A new stream starts with its pointer at the window's top left.
  replayed_pointer_x = replayed_pointer_y = 0;
  g_input_state.keyboard = recorded_ ? &recorded_->keyboard() : nullptr;
  g_input_state.mouse = recorded_ ? &recorded_->mouse() : nullptr;
  // Its tool lines are the clicks in the tool windows (the edit mode's
  // dialog, the debugger), which then open without a display.
  platform::set_tool_input_source(recorded_.get());
  // Its keys' window events and its window and device lines reach the frame
  // as the host's would.
  attach_recording(recorded_.get());
}

hresult game_application::final_cleanup() {
  // The sound goes first: nothing plays while the game and the mission go.
  stop_music_track(g_music_tracks, 0);
  stop_music_track(g_music_tracks, 1);
  stop_sound_output();
  log_line("Saving options...\n");
  if (!save_options(g_game_options)) {
    // The options of this run would be lost without a word otherwise.
    const std::string path = get_user_file_path("options.dat");
    log_line("Unable to save options to " + path + "\n");
    ruv_warning("Unable to save options to %s. The settings folder must be a folder you can write to.",
                path.c_str());
  }
  // The ragdoll worker steps the mission's physics worlds: it stops before
  // they go, also when the window closes in the middle of a battle.
  physics_worlds_worker.stop();
  // The game goes before the mission, and module code no longer sees the
  // mission once it is gone.
  end_game();
  state_hosts->end_mission();
  delete current_mission;
  current_mission = nullptr;
  // The windows' frames hold the start-up steps and the screens' state; none
  // runs again.
  g_window_manager.destroy_game_windows();
  // With the scenes gone, the particle meshes give back the materials they
  // hold: the resource manager, a global like the scene view, may free those
  // first as the process ends.
  g_scene_view.release_particle_meshes();
  engine_log().close();
  return frame_code::ok;
}

std::int64_t game_application::window_procedure(const frame_message& message) {
  switch (message.kind) {
    case frame_message_kind::set_cursor:
      if (device && windowed) {
        device->show_cursor(true);
        return 1;
      }
      break;
    case frame_message_kind::key_down:
    case frame_message_kind::key_up: {
      const int code = platform::key_code_from_sdl_scancode(message.event.scancode);
      if (code >= 0 && code < static_cast<int>(key_down_table.size()))
        key_down_table[static_cast<std::size_t>(code)] = message.kind == frame_message_kind::key_down ? 1 : 0;
      // The host sends no characters for these keys; the text boxes take
      // them as characters 8 and 13.
      if (message.kind == frame_message_kind::key_down) {
        if (code == platform::key::backspace) pending_chars.push_back(8);
        if (code == platform::key::enter || code == platform::key::keypad_enter) pending_chars.push_back(13);
      }
      break;
    }
    case frame_message_kind::character:
      pending_chars.push_back(static_cast<std::int32_t>(message.event.character));
      break;
    case frame_message_kind::command:
      // Like the keys, nothing is read again under the module's loading or a
      // game's launch.
      if (module_loaded && !launching && run_view_command(message.command)) return 0;
      break;
    default:
      break;
  }
  return application_frame::window_procedure(message);
}

}  // namespace hm
