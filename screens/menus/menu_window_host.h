#pragma once
// What the menu windows need of the layers above the user interface (the
// application shell, the mission, the campaign's saves): starting a game,
// quitting, setting a mission up, the encounter's result and the module's
// loading end. The application installs its own host before it makes any
// window; every hook is its to answer.
#include <cstdint>

#include "engine/core/ruv_string.h"

namespace hm {

// Filled by shell/screen_hosts.cpp (application_menu_host).
class menu_window_host {
 public:
  virtual ~menu_window_host() = default;

  // --- the game ---
  // The game's menu-result word that the state dispatcher applies to the
  // encounter (bit 0: the encounter is over). Null while no game runs.
  virtual std::int32_t* menu_result_word() = 0;
  // The campaign's part of a finished encounter (wounds, the battle, the
  // player's party) before the window goes on.
  virtual void apply_encounter_results() = 0;
  // The no-save flag of the running game (save entries disabled) and its
  // save-slot word (0: the game offers no slots of its own).
  virtual bool saving_blocked() const = 0;
  virtual std::int32_t save_slot_word() const = 0;
  // The player's answer to the new character's saving question becomes
  // that word: 0 saves only on leaving the game and by the autosave, 1 at
  // will, into slots of the player's choosing, without the autosave.
  virtual void set_save_mode(std::int32_t mode) = 0;
  // The slot of the current module's latest saved game, -1 for none.
  virtual std::int32_t latest_save_slot() const = 0;
  // Saves the running game into the slot (-1: its current slot) under the
  // name (null: the game's save name); 0 when saved. The player is told the
  // outcome.
  virtual int save_game(std::int32_t slot, const ruv_string* name) = 0;
  // Ends the running game (the main menu opens next).
  virtual void end_game() = 0;
  // The player troop's name (the default name of a new save).
  virtual ruv_string player_name() const = 0;
  // Brings the game's average difficulty up to date before it is left.
  virtual void update_difficulty() = 0;

  // --- the front end ---
  // The launch window (3) started in mode 0 new game, 2 custom battle or 3
  // tutorial, with the argument the launch hands on; the window is switched
  // to by the caller.
  virtual void prepare_launch(std::int32_t mode, std::int32_t argument) = 0;
  // The player chose to quit: the application ends after this frame.
  virtual void request_quit() = 0;
  // The module's loading steps are done: device objects of what the files
  // brought are made; the main menu opens next.
  virtual void module_loaded() = 0;

  // --- the mission ---
  // Sets the mission up with the serial number (the mission window's frame).
  virtual void set_up_mission(std::int32_t serial) = 0;
};

// The host in force; a window asking before the application installed one
// is a fault of the program's start, and ends it with a clear error.
menu_window_host& current_menu_host();
// Installs a host (null: none); returns the previous one.
menu_window_host* set_menu_window_host(menu_window_host* host);

// Installs a host for its lifetime and puts the previous one back.
class scoped_menu_window_host {
 public:
  explicit scoped_menu_window_host(menu_window_host& host) : previous_(set_menu_window_host(&host)) {}
  ~scoped_menu_window_host() { set_menu_window_host(previous_); }
  scoped_menu_window_host(const scoped_menu_window_host&) = delete;
  scoped_menu_window_host& operator=(const scoped_menu_window_host&) = delete;

 private:
  menu_window_host* previous_;
};

}  // namespace hm
