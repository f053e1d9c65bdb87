// Every screen a player of the sample's new game meets, drawn offscreen on
// OpenGL at the two window sizes the game was tried at (1280 x 800 and
// 1920 x 1080), as the game draws it: through the game's own frame (its
// clear colour, the scene of every open window, the interface over them),
// with the figures its pictures pose and the scenes its 3D views show. What
// is drawn is looked at as a player sees it (the rules are listed in
// drawn_window_check.h: text at no size, off its box, off the screen or
// against its edge, too small to read, under another text, a control or a
// label; boxes without a ground; looks that miss their control; the message
// log over the screen's texts or under what it draws). Each screen's
// picture goes to window_gallery/<width>x<height>/ in the build folder. The
// debrief is drawn where play leaves it, after a recorded battle and walk
// (window_check_in_play_test.cpp), not from lines posted here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../mission/support/sample_battle.h"
#include "../../render/support/gl_test_device.h"
#include "../../widgets/support/drawn_window_check.h"
#include "../../widgets/support/drawing_path_check.h"
#include "../../screens/support/sample_picture_game.h"
#include "../../screens/support/drawn_map_check.h"
#include "../../screens/support/still_world_map_host.h"
#include "campaign/visibility/map_visibility.h"
#include "engine/settings/ruv_config.h"
#include "engine/text/font_details.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "screens/mission/mission_screen_window.h"
#include "module/base/module_paths.h"
#include "module/text/translation_table.h"
#include "platform/png_file.h"
#include "render/view/message_log.h"
#include "module/records/presentation_table.h"
#include "script/dialog/conversation.h"
#include "script/host/script_host.h"
#include "script/ops/encounter.h"
#include "screens/menus/briefing_windows.h"
#include "screens/meeting/meeting_window.h"
#include "screens/character/character_window.h"
#include "screens/face/face_gen_window.h"
#include "screens/inventory/inventory_window.h"
#include "screens/party/party_window.h"
#include "screens/terrain/terrain_gen_window.h"
#include "screens/world_map/world_map_window.h"
#include "shell/game_application.h"
#include "shell/windows/conversation_scene.h"
#include "shell/windows/tableau_figures.h"
#include "widgets/tableau/tableau_manager.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/screen_drawing.h"
#include "widgets/windows/standard_windows.h"
#include "widgets/windows/window_manager.h"
#include "widgets/windows/window_ui_host.h"
#include "screens/window_table/window_table.h"

namespace hm {
namespace {

struct screen {
  const char* name;
  // Opens the screen over the main menu; false when it would not open.
  std::function<bool()> open;
  // The frames it runs before it is drawn: the screens that act in their
  // first frame (the briefing sets the mission up, the loading window
  // loads) are drawn as they are built.
  int frames = 3;
  // Whether the player sees the message log here: the screens of the
  // running game that report to it (the map, the character, inventory and
  // trade, the talk, the battle and its debrief) and the game menu, whose
  // scripts speak to it; boxes opened over one of them leave it standing.
  bool shows_log = false;
  // Puts back what the opening set up for this screen alone, once it has
  // been drawn at both sizes.
  std::function<void()> after = {};
  // Whether the screen has text to show beyond its buttons' labels: not
  // the screens made of buttons (the menus, the quests' rows, the save
  // slots) nor the presentations, whose texts are their buttons.
  bool has_text = true;
};

bool open_window(int id) { return g_window_manager.set_window(id) && g_window_manager.top_id() == id; }

// The sample's merchant.
constexpr std::int32_t merchant_troop = 5;

// The character window in a step of the making of a new character; the step
// lays its box (the saving question, the tutorial) over the sheet.
bool open_character(std::int32_t creation, int box) {
  auto* w = dynamic_cast<character_window*>(g_window_manager.window(window_id::character));
  if (!w) return false;
  // A window never built before asks the saving question first.
  w->state_word = creation == creation_state::saving_policy ? 0 : 1;
  w->creation = creation;
  return g_window_manager.set_window(window_id::character) && g_window_manager.top_id() == box;
}

bool open_inventory(std::int32_t mode, std::int32_t other) {
  auto* w = dynamic_cast<inventory_window*>(g_window_manager.window(window_id::inventory));
  if (!w) return false;
  w->mode = mode;
  w->parameters[0] = other;
  w->return_window = window_id::main_menu;
  // The first trade lays its tutorial box over the window.
  return g_window_manager.set_window(window_id::inventory) &&
         (g_window_manager.top_id() == window_id::inventory || g_window_manager.top_id() == window_id::message_box);
}

// What the screens beyond the menus need of the running game: the world
// map's campaign, the battle's mission.
struct game_scenes {
  campaign_game* campaign = nullptr;
  std::unique_ptr<test::still_world_map_host> map_host;
  // The game's one mission: the battle, then the merchant's stall.
  mission battle;
  mission_start battle_start;
  bool battle_started = false;
  bool stall_started = false;
  // The talk's view of the mission's scene, as the game installs it.
  std::unique_ptr<mission_conversation_scene> talk_scene;
};
game_scenes* g_scenes = nullptr;

std::int32_t party_by_identifier(const char* identifier) {
  const party_pool& pool = g_scenes->campaign->state.parties;
  for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
    if (pool.find_active(id)->identifier.equals_cstr(identifier)) return id;
  return -1;
}

bool open_world_map() {
  auto* w = dynamic_cast<world_map_window*>(g_window_manager.window(window_id::world_map));
  if (!w) return false;
  // What the party sees from where it stands, as the campaign's time has
  // found it by the time a player looks: the towns and villages in sight
  // carry their icons and names.
  campaign_game& c = *g_scenes->campaign;
  update_map_visibility(c.state, c.map, 0.0f, false);
  w->set_host(g_scenes->map_host.get());
  return open_window(window_id::world_map);
}

// The field battle, set up once: the mission screen shows it.
bool open_battle() {
  game_scenes& s = *g_scenes;
  if (!s.battle_started) {
    s.battle_started = true;
    if (!test::start_sample_field_battle(s.battle, s.battle_start, *g_game, s.campaign->state)) return false;
    install_mission_screen(g_window_manager, [] { return &g_scenes->battle; });
  }
  return s.battle.player_agent >= 0 && open_window(window_id::mission_screen);
}

// The looter band met on the map: its party beside the player's, and the
// choices the sample's encounter offers.
bool open_meeting() {
  auto* w = dynamic_cast<meeting_window*>(g_window_manager.window(window_id::meeting));
  if (!w) return false;
  g_meta_mission.encounter.side = 0;
  g_meta_mission.encounter.first_party = party_by_identifier("p_looter_band");
  g_meta_mission.encounter.second_party = -1;
  w->meeting_item_count = 2;
  w->choice_texts[0] = ruv_string("Attack them");
  w->choice_texts[1] = ruv_string("Leave them be");
  return open_window(window_id::meeting);
}

// The briefing before a battle: the sides' troops.
bool open_briefing() {
  auto* w = dynamic_cast<mission_window*>(g_window_manager.window(window_id::mission));
  if (!w) return false;
  const game& g = *g_game;
  const std::int32_t swordsman = test::index_of_troop(g, "trp_swordsman");
  const std::int32_t looter = test::index_of_troop(g, "trp_looter");
  w->troops = {{{g.player_troop, swordsman, swordsman, swordsman}}, {{looter, looter, looter, looter, looter}}};
  g_meta_mission.mission_kind = 2;
  return open_window(window_id::mission);
}

bool open_party_name() {
  if (!open_window(window_id::world_map)) return false;
  if (game_window* w = g_window_manager.window(window_id::party_name)) w->parameters[0] = g_scenes->campaign->state.player_party;
  g_window_manager.push_window(window_id::party_name);
  return g_window_manager.top_id() == window_id::party_name;
}

// The merchant's talk at his stall, as the town's "Visit the merchant's
// stall" sets it up: the merchant stationed at the lane's entry 1, the
// stall's mission started in the lane, the talk held in its scene; with what
// the game said just before in its log: lines as long as the log takes and
// a short one.
bool open_conversation() {
  game_scenes& s = *g_scenes;
  game& g = *g_game;
  if (!s.stall_started) {
    s.stall_started = true;
    const int stall = test::index_of_template("merchant_stall");
    const int lane = test::index_of_scene(g, "scn_village_lane");
    if (stall < 0 || lane < 0) return false;
    // The menu's consequence: the lane's entries cleared, the merchant in
    // its first slot.
    script_module_host* scenes = current_script_host().module;
    if (!scenes) return false;
    for (int slot = 0; slot < scene_entry_slot_count; ++slot) scenes->set_scene_entry(lane, slot, {});
    scenes->set_scene_entry(lane, 0, {merchant_troop, scene_entry_no_value, 1});
    s.battle.clear();
    s.battle_start = {};
    reset_clocks();
    if (!start_mission(s.battle, g, s.campaign->state, stall, lane, s.battle_start)) return false;
  }
  for (const char* said : {"Lord Aldric's sergeants hand you three looters taken on the road, bound fast.",
                           "The merchant counts out your silver for the arrows: 42 silver in all.",
                           "You got 40 silver."})
    g_ui_manager.pending_messages.push(ruv_string(said), 0xFFFFFFFFu);
  start_conversation_in_scene(&s.battle, merchant_troop, -1, true);
  return g_conversation.partner_agent >= 0 && open_window(window_id::conversation);
}

// The credits the main menu shows.
bool open_credits() {
  auto* w = dynamic_cast<timed_window*>(g_window_manager.window(window_id::loading_presentation));
  if (!w) return false;
  w->presentation_number = g_presentation_table.codes[2];
  w->return_window = window_id::main_menu;
  return open_window(window_id::loading_presentation);
}

// The camp's head count, the presentation a game menu option starts in the
// background window: found by name, as module code would ask for it.
bool open_camp_tally() {
  script_campaign_host* c = current_script_host().campaign;
  if (!c) return false;
  for (int i = 0; i < g_presentation_table.count(); ++i)
    if (g_presentation_table.presentations[static_cast<std::size_t>(i)].name.view() == "prsnt_camp_tally")
      c->game_words().requested_presentation = i;
  return open_window(window_id::presentation);
}

// The terrain generator as a player sees it after "Generate Terrain": the
// generated terrain in its view.
bool open_terrain_generator_with_terrain() {
  if (!open_terrain_generator(window_id::world_map) || g_window_manager.top_id() != window_id::terrain_generator)
    return false;
  auto* w = dynamic_cast<terrain_gen_window*>(g_window_manager.top());
  if (!w || !w->generate) return false;
  w->generate->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  return true;
}

// The supply chest: an exchange of items with a troop, laid out as the loot
// after a battle is.
bool open_supply_chest() { return open_inventory(inventory_mode::exchange, test::index_of_troop(*g_game, "trp_chest")); }

// Volunteers hired in the party window: a band of farmers to take from, the
// first of them chosen, so that the joining cost and the wage show.
bool open_party_hiring() {
  auto* w = dynamic_cast<party_window*>(g_window_manager.window(window_id::party));
  script_campaign_host* c = current_script_host().campaign;
  if (!w || !c) return false;
  c->game_words().game_party_word = test::add_party_of(g_scenes->campaign->state, test::index_of_troop(*g_game, "trp_farmer"), 6);
  w->mode = party_mode::hire;
  w->return_window = window_id::main_menu;
  w->partner_troop = merchant_troop;
  if (!open_window(window_id::party) || w->entry_buttons[2].empty()) return false;
  w->entry_buttons[2][0]->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  return true;
}

// The party resting on the map (a rest a click may end): the notice that
// says so.
bool open_world_map_resting() {
  g_scenes->campaign->state.rest_time = 6.0f;
  g_scenes->campaign->state.rest_flag = 1;
  return open_world_map();
}

// The party ridden up to a town: it stands beside Eastford, the place a
// new game puts it.
bool open_world_map_at_town() {
  campaign_state& cs = g_scenes->campaign->state;
  party* player = cs.find_party(cs.player_party);
  const party* town = cs.find_party(party_by_identifier("p_town_eastford"));
  if (!player || !town) return false;
  player->position = town->position + vec3(0.6f, -0.4f, 0.0f);
  return open_world_map();
}

std::vector<screen> screens() {
  return {
      {"main_menu", [] { return open_window(window_id::main_menu); }},
      {"options", [] { return open_window(window_id::options); }},
      {"video_options", [] { return open_window(window_id::video_options); }},
      {"controls", [] { return open_window(window_id::controls); }},
      {"save_load", [] { return open_window(window_id::save_load); }, 3, false, {}, false},
      {"in_game_menu", [] { return open_window(window_id::in_game_menu); }, 3, false, {}, false},
      {"character_sheet", [] { return open_character(creation_state::none, window_id::character); }, 3, true},
      {"saving_question", [] { return open_character(creation_state::saving_policy, window_id::choice); }, 3, true},
      {"character_creation", [] { return open_character(creation_state::making, window_id::message_box); }, 3, true},
      {"face_generator",
       [] { return open_face_generator(0, window_id::character) && g_window_manager.top_id() == window_id::face_gen; }},
      {"terrain_generator", open_terrain_generator_with_terrain},
      {"quests", [] { return open_window(window_id::quests); }, 3, false, {}, false},
      {"inventory", [] { return open_inventory(inventory_mode::own, -1); }, 3, true},
      {"trade", [] { return open_inventory(inventory_mode::trade, merchant_troop); }, 3, true},
      {"supply_chest", open_supply_chest, 3, true},
      {"party", [] { return open_window(window_id::party); }},
      {"party_hiring", open_party_hiring},
      {"game_log", [] { return open_window(window_id::game_log); }},
      {"notes", [] { return open_window(window_id::note); }},
      {"factions", [] { return open_window(window_id::factions); }},
      {"character_export", [] { return open_window(window_id::character_export); }, 3, false, {}, false},
      {"game_menu", [] { return open_window(window_id::game_menu); }, 3, true},
      {"loading", [] { return open_window(window_id::load); }, 0, false, {}, false},
      {"starting_game", [] { return open_window(window_id::launch); }, 0},
      {"world_map", open_world_map, 3, true},
      {"world_map_resting", open_world_map_resting, 3, true, [] {
         g_scenes->campaign->state.rest_time = 0.0f;
         g_scenes->campaign->state.rest_flag = 0;
       }},
      {"party_name", open_party_name, 3, true},
      {"world_map_at_town", open_world_map_at_town, 3, true},
      {"meeting", open_meeting},
      {"briefing", open_briefing, 0},
      {"battle", open_battle, 3, true},
      {"conversation", open_conversation, 3, true},
      {"credits", open_credits, 3, false, {}, false},
      {"camp_tally", open_camp_tally, 3, false, {}, false},
  };
}

// What the screen's own scene shows wrong: the world map's land without its
// ground.
std::vector<std::string> check_drawn_scene(const std::vector<std::uint32_t>& shown, std::uint32_t width,
                                           std::uint32_t height) {
  const auto* map = dynamic_cast<const world_map_window*>(g_window_manager.top());
  if (!map || !g_scenes) return {};
  return test::check_map_ground(*map, *g_scenes->campaign, shown, width, height);
}

using test::window_size;
constexpr const auto& sizes = test::player_window_sizes;

// Faults the game still shows, each by the screen and the opening words of
// what the check finds there (finding:: in drawn_window_check.h). A branch
// that mends one takes its row out; a row whose fault no longer shows fails
// the check, so that the list never hides a fault come back.
// None stands now; a branch that must leave one lists it here, on the path
// it shows on.
std::vector<test::known_fault> known_on(test::drawing_path) { return {}; }

struct suite_state : test::sample_picture_game {
  font_details font;
};

// The party screen's host: the running campaign; no talk is started here.
class sample_party_host final : public party_window_host {
 public:
  explicit sample_party_host(campaign_state& c) : campaign_(c) {}
  campaign_state* campaign() override { return &campaign_; }
  void set_up_troop_conversation(std::int32_t, std::int32_t, std::int32_t) override {}

 private:
  campaign_state& campaign_;
};

// The battle's scene without the shadow passes' refresh, which a still
// picture does not need.
class quiet_services final : public mission_services {
 public:
  void refresh_shadow_passes(mission&) override {}
};

// One screen drawn at one size: its picture into the gallery, and what a
// player would find wrong in it.
// Findings of the known faults go to `known_seen` instead of failing.
// The run draws on its drawing path; the fixed-function path's pictures go to
// a folder of their own.
void check_screen(suite_state& s, const screen& sc, int number, const window_size& size,
                  std::vector<std::string>& known_seen, test::drawing_path path) {
  const std::uint32_t width = size.width, height = size.height;
  SCOPED_TRACE(std::string(sc.name) + " at " + std::to_string(width) + "x" + std::to_string(height) + " on " +
               test::path_name(path));
  // What the game said just before the screen opened stands in its log, as
  // it would for a player: a line as long as the log takes, a short one, and
  // one split in two, the first in the red the map gives the word that the
  // party has nothing to eat. A screen that shows the log must keep it off
  // its own texts and controls; one that does not must not draw it.
  clear_message_log(g_ui_manager.messages);
  g_ui_manager.messages.log_history.clear();
  g_ui_manager.pending_messages = pending_message_queue{};
  struct said_line {
    const char* text;
    std::uint32_t colour;
  };
  for (const said_line& said :
       {said_line{"Your party has nothing to eat. The men grumble and some of them speak of leaving you on the road.",
                  0xFFDD4444u},
        said_line{"You got 40 silver.", 0xFFFFFFFFu},
        said_line{"Quest taken: Deliver the merchant's letters to the lord's hall by week's end.", 0xFFFFFFFFu}})
    add_message_line(g_ui_manager.messages, ruv_string(said.text), said.colour);
  if (!sc.open()) {
    ADD_FAILURE() << sc.name << " did not open";
    return;
  }
  // A few frames: the screen's first frame does its own set-up, and the
  // scroll areas place their content as they update.
  for (int f = 0; f < sc.frames; ++f) {
    g_window_manager.frame(0.02f);
    mouse_input in;
    in.client_width = static_cast<std::int32_t>(width);
    in.client_height = static_cast<std::int32_t>(height);
    g_ui_manager.process_input(0.02f, in);
  }
  // Drawn as the game draws its frame.
  render_view interface_view;
  const int log_meshes = draw_screens(*s.device, interface_view, width, height, game_application::clear_color);
  std::vector<std::uint32_t> shown;
  EXPECT_EQ(s.device->read_back_buffer(0, 0, width, height, shown), platform::gpu::result::ok);
  interface_view.destroy();
  // The same frame without its texts: the ground each text stands on.
  std::vector<std::uint32_t> bare;
  {
    test::texts_hidden hidden;
    render_view bare_view;
    draw_screens(*s.device, bare_view, width, height, game_application::clear_color);
    EXPECT_EQ(s.device->read_back_buffer(0, 0, width, height, bare), platform::gpu::result::ok);
    bare_view.destroy();
  }
  const std::filesystem::path gallery = test::gallery_folder(width, height, path);
  // Without throwing: ctest may run this suite twice at once (its test and
  // its whole executable), one run clearing the gallery the other fills.
  std::error_code ignored;
  std::filesystem::create_directories(gallery, ignored);
  char file[64];
  std::snprintf(file, sizeof file, "%02d_%s.png", number, sc.name);
  platform::write_argb_png((gallery / file).string(), static_cast<int>(width), static_cast<int>(height), shown);
  if (sc.shows_log)
    EXPECT_GT(log_meshes, 0) << sc.name << " does not show the message log";
  else
    EXPECT_EQ(log_meshes, 0) << sc.name << " draws the message log";
  std::vector<std::string> found = test::check_drawn_screen();
  for (std::string& f : check_drawn_scene(shown, width, height)) found.push_back(std::move(f));
  for (std::string& f : test::check_drawn_pixels(test::drawn_items(), shown, bare, width, height, sc.has_text))
    found.push_back(std::move(f));
  const std::string shader_picture = test::gallery_folder(width, height, test::drawing_path::shaders) + "/" + file;
  for (std::string& f : test::check_drawing_path(path, shown, bare, width, height, shader_picture))
    found.push_back(std::move(f));
  std::string listed;
  for (const std::string& f : found) {
    if (test::is_known(known_on(path), sc.name, f)) {
      known_seen.push_back(std::string(sc.name) + ": " + f);
      continue;
    }
    listed += "\n  " + f;
  }
  EXPECT_TRUE(listed.empty()) << sc.name << " at " << width << "x" << height << " on " << test::path_name(path) << ":"
                              << listed;
}

// The sample's game loads once in a process (its resources register by
// name), so both sizes are drawn into one window as large as the larger.
// Its gallery: window_gallery/1280x800/ and window_gallery/1920x1080/.
// Its run on the fixed-function path (HOOFMARCH_DRAWING_PATH=fixed_function,
// a ctest entry of its own after this one's) draws every screen again into
// window_gallery/<size>/fixed_function/.
TEST(WindowCheck, EveryScreenAtBothSizes) {
  const test::drawing_path path = test::drawing_path_of_run();
  const ruv_config kept_config = g_ruv_config;
  test::take_drawing_path_settings(path);
  suite_state s;
  test::open_sample_picture_game(s, "window check", sizes[1].width, sizes[1].height);
  if (!s.gl) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
  // The engine's texts, then the module's over them, as the game loads them.
  load_translations("");
  load_translations(module_folder_path().view());
  // The map builds its ground's colours for the run's path, as the game's
  // map does once the device is made.
  g_scene_view.pixel_shaders = path == test::drawing_path::shaders;
  s.campaign->load_map_data();
  s.campaign->init_map();
  s.campaign->build_map_scene();
  test::attach_game_scene_view(*s.device, 15);
  // The scene view draws on the path the device was made for.
  g_scene_view.pixel_shaders = g_device_resources.hooks.pixel_shaders_in_use();
  read_font_details(s.font, "Data\\font_data.xml");
  g_ui_manager.default_font = &s.font;
  const font_details* kept_log_font = g_ui_manager.messages.font;
  g_ui_manager.messages.font = &s.font;
  create_game_windows(g_window_manager);
  sample_party_host party_host(s.campaign->state);
  if (auto* party = dynamic_cast<party_window*>(g_window_manager.window(window_id::party))) party->set_host(&party_host);
  game_scenes scenes;
  scenes.campaign = s.campaign.get();
  scenes.map_host = std::make_unique<test::still_world_map_host>(*s.campaign);
  quiet_services services;
  scenes.battle.set_services(&services);
  g_scenes = &scenes;
  // The pictures pose their figures and the talk shows its scene as the game
  // has them do.
  install_tableau_scene_host();
  g_tableau_manager.figure_builder = build_tableau_figure;
  scenes.talk_scene = std::make_unique<mission_conversation_scene>([] { return &g_scenes->battle; });
  install_conversation_windows(g_window_manager, *scenes.talk_scene);
  // Module code makes its presentations' widgets through the windows, as the
  // running game lets it.
  window_ui_host ui_host;
  script_host with_windows = current_script_host();
  with_windows.ui = &ui_host;
  const script_host before = set_script_host(with_windows);

  // Each screen at both sizes in turn: what one screen changes in the game
  // (the battle's armies) changes no earlier screen's pictures.
  int number = 0;
  std::vector<std::string> known_seen;
  for (const screen& sc : screens()) {
    ++number;
    for (const window_size& size : sizes) check_screen(s, sc, number, size, known_seen, path);
    if (sc.after) sc.after();
  }
  // The gallery holds this run's pictures only: a screen renamed or taken
  // out must not leave an old picture behind that looks current. Another
  // run of this suite at the same time writes the same names, so none of
  // its pictures is taken away.
  std::set<std::string> drawn;
  number = 0;
  for (const screen& sc : screens()) {
    char file[64];
    std::snprintf(file, sizeof file, "%02d_%s.png", ++number, sc.name);
    drawn.insert(file);
  }
  for (const window_size& size : sizes) {
    std::error_code ignored;
    const std::filesystem::path gallery = test::gallery_folder(size.width, size.height, path);
    // The pictures of screens met in play (play_*.png) are the in-play
    // check's; the other path's folder is its run's.
    for (const auto& entry : std::filesystem::directory_iterator(gallery, ignored)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_directory() && !drawn.count(name) && name.rfind("play_", 0) != 0)
        std::filesystem::remove(entry.path(), ignored);
    }
  }
  // Every known fault still shows; one that does not has been mended.
  for (const std::string& gone : test::known_faults_gone(known_on(path), known_seen)) ADD_FAILURE() << gone;
  if (!known_seen.empty()) {
    std::string listed;
    for (const std::string& f : known_seen) listed += "\n  " + f;
    std::printf("Known faults found (to be mended):%s\n", listed.c_str());
  }

  set_script_host(before);
  g_ui_manager.clear();
  if (auto* battle = dynamic_cast<mission_screen_window*>(g_window_manager.window(window_id::mission_screen)))
    battle->drawing.release();
  g_window_manager.destroy_game_windows();
  scenes.talk_scene->drawing.release();
  scenes.battle.clear();
  g_tableau_manager.figure_builder = nullptr;
  g_tableau_manager.purge_unused_instances();
  g_scenes = nullptr;
  clear_message_log(g_ui_manager.messages);
  g_ui_manager.messages.font = kept_log_font;
  g_ui_manager.default_font = nullptr;
  g_translation_table.clear();
  test::close_sample_picture_game(s);
  g_ruv_config = kept_config;
}

}  // namespace
}  // namespace hm
