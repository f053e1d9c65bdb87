#pragma once
// The application's answers to what the menu windows and the mission screen
// ask of the layers above them: the game's words, the launch, quitting, the
// mission's set-up and results, and the way from a finished mission through
// the debrief back to the game's menus.
#include <cstdint>

#include "screens/mission/mission_screen_window.h"
#include "screens/menus/menu_window_host.h"
#include "screens/party/party_window.h"
#include "screens/world_map/world_map_window.h"

namespace hm {

class game_services;

class application_menu_host final : public menu_window_host {
 public:
  explicit application_menu_host(game_services& app) : app_(app) {}

  // The dispatcher's menu-result word; null while no game runs.
  std::int32_t* menu_result_word() override;
  // A finished encounter's result, when one waits to be applied.
  void apply_encounter_results() override;
  void prepare_launch(std::int32_t mode, std::int32_t argument) override;
  void request_quit() override;
  void module_loaded() override;
  void set_up_mission(std::int32_t serial) override;
  // The game's quick-save block flag, and its save-mode word (the slots are
  // offered when it is not 0).
  bool saving_blocked() const override;
  std::int32_t save_slot_word() const override;
  // The saving question's answer, kept where the dispatcher, the in-game
  // menu and the save read it.
  void set_save_mode(std::int32_t mode) override;
  // The newest slot file of the module.
  std::int32_t latest_save_slot() const override;
  int save_game(std::int32_t slot, const ruv_string* name) override;
  void end_game() override;
  ruv_string player_name() const override;
  void update_difficulty() override;

 private:
  game_services& app_;
};

class application_screen_host final : public mission_screen_host {
 public:
  explicit application_screen_host(game_services& app) : app_(app) {}

  // The mission's outcome reaches the campaign's troops and parties, and the
  // log gets each team's count of agents standing, wounded and killed; the
  // debrief follows.
  void apply_mission_results(mission& m) override;
  // The screen hands over every frame: only a request other than the game
  // menu's (which waits for the mission's end) is served, so that the
  // mission runs on until it ends or asks for another screen.
  void dispatch_requests() override;
  // The mission set-up of the scene the player moves to; no debrief between.
  void request_mission_setup(int scene, int entry) override;
  // The mission a menu item run from the scene asked for, from the game's
  // pending jump values; no debrief between either.
  void request_menu_mission() override;
  // The line goes to the message log, and to the engine's log, so that a
  // run without a window shows what the player ordered and did.
  void add_message(const std::string& text, std::uint32_t colour) override;
  // The back buffer's height over its width.
  float screen_aspect() override;
  // Saves the running game into its current slot.
  void quick_save() override;
  // The scene editor the program handed to the application, when there is
  // one; without it the edit mode shows the screen's markers only (the
  // screen makes them) and the save writes the mission's props back.
  void enter_edit_mode(mission& m, edit_mode_view& view) override;
  void edit_mode_frame(mission& m, edit_mode_view& view) override;
  void leave_edit_mode(mission& m, edit_mode_view& view) override;
  bool ask_about_unsaved_scene_edits(mission& m, edit_mode_view& view) override;
  void forget_edit_selection() override;
  void save_scene(mission& m) override;
  // The talk with the agent's troop starts in this mission's scene; the
  // game's conversation troop is that troop.
  void start_conversation(mission& m, int agent_index) override;
  // The campaign's rest is under way (a rest time left and its flag set).
  bool rest_pending() override;
  bool quick_save_blocked() override;
  void select_note_page(std::int32_t kind, std::int32_t id) override;
  std::int32_t take_question_answer() override;
  std::int32_t take_requested_presentation() override;
  // The game menu is asked for again once the mission hands back.
  void request_menu_refresh() override;

 private:
  game_services& app_;
  // Set by the results of a mission that ended; its debrief is asked for
  // when the screen hands over.
  bool ended_ = false;
  // Whether the mission that ended set the player's side against an enemy.
  bool battle_ = false;
};

// The party screen's campaign and its conversations with the player's troops.
class application_party_host final : public party_window_host {
 public:
  explicit application_party_host(game_services& app) : app_(app) {}
  campaign_state* campaign() override;
  // Through the state dispatcher's conversation set-up, as a talk with a
  // troop of the player's party.
  void set_up_troop_conversation(std::int32_t troop, std::int32_t party, std::int32_t kind) override;

 private:
  game_services& app_;
};

// The world map's campaign, and its time each frame: the player's party's
// order chooses the time mode (travelling runs the clock, Space holds the
// party and waits, Ctrl with it ten times faster, a rest runs as it is), and
// campaign time moves every party and runs the module's triggers.
class application_world_map_host final : public world_map_host {
 public:
  explicit application_world_map_host(game_services& app) : app_(app) {}
  campaign_game* campaign() override;
  bool start_player_encounter() override;
  void advance(float seconds) override;
  void quick_save() override;
  void set_up_conversation(std::int32_t troop, std::int32_t seed, std::int32_t party, std::int32_t kind) override;
  void forget_edit_selection() override;

 private:
  game_services& app_;
};

// The line the log gets for a mission's end: per team that fielded agents,
// "team <t>: <n> standing, <n> wounded, <n> killed", joined by "; ".
std::string mission_casualty_line(const mission& m);

}  // namespace hm
