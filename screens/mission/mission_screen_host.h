#pragma once
// What the mission screen asks beyond the mission, apart from the screen
// itself so that the screen's parts (the action prompt) reach it without the
// screen. Its default answers stand in mission_screen_window.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "screens/mission/scene_edit_mode.h"

namespace hm {

class mission;

// One line of the overlay box of text.
struct overlay_line {
  std::string text;
  float size = 0.03f;
  std::uint32_t colour = 0xFFFFFFFFu;
};

// What the screen reaches beyond the mission: the template's triggers, the
// message log, the order routine, the other screens and the campaign. What
// the engine's globals answer (the template, the message log, the game's
// current menu, the orders) has its work here; what needs the running game
// and the campaign the application's host does (the hooks without a body).
// Tests put a recording layer over the application's host.
// Filled by shell/screen_hosts.cpp (application_screen_host).
class mission_screen_host {
 public:
  virtual ~mission_screen_host();
  // Clears the trigger result, checks every trigger of the current template
  // with the event and returns the result.
  virtual std::int64_t check_template_triggers(mission& m, std::int32_t event_code);
  virtual void add_message(const std::string& text, std::uint32_t colour);
  // Replaces the overlay box's lines (none: the box is emptied) and places
  // the box.
  virtual void show_overlay(const std::vector<overlay_line>& lines, float x, float y);
  // Moves the overlay box, its lines kept, so that the middle of its lines
  // stands at x and its lower edge at y.
  virtual void place_overlay(float x, float bottom);
  // The text of a language key.
  virtual std::string text(const char* key);
  // Gives the order to the team's selected groups.
  virtual void issue_order(mission& m, int team, int order_code);
  virtual bool set_window(int id);
  virtual bool push_window(int id);
  // Serves the meta mission's requests (the next screen).
  virtual void dispatch_requests();
  // Saves the running game where the game allows it.
  virtual void quick_save() = 0;
  // The outcome applied to the campaign (mission left for another scene or
  // for good).
  virtual void apply_mission_results(mission& m) = 0;
  virtual void start_conversation(mission& m, int agent_index) = 0;
  // The target scene of a passage of the current scene; -1 for a passage
  // outside the scene's table.
  virtual std::int32_t passage_target(mission& m, int passage);
  // The game's scene count.
  virtual int scene_count();
  // The screen's height / width.
  virtual float screen_aspect();
  // Asks for mission set-up of the scene the game moves to, at that entry.
  virtual void request_mission_setup(int scene, int entry) = 0;
  // The game's next-scene word (-1 none) and next-entry word: a door and a
  // passage set them here, and so may module code run in the mission; the
  // screen moves to the scene they name and the set-up takes them.
  virtual std::int32_t next_scene();
  virtual std::int32_t next_entry();
  virtual void set_next_scene(std::int32_t scene, std::int32_t entry);
  virtual void set_next_entry(std::int32_t entry);

  // What the action prompt names and does.
  virtual std::string item_name(int kind, std::uint32_t word);
  virtual std::string troop_name(int troop);
  virtual std::string scene_name(int scene);
  virtual int riding_skill(int troop);
  // The current scene's chest count, and the troop of a chest (-1 none).
  virtual int chest_count(mission& m);
  virtual std::int32_t chest_troop(mission& m, int chest);
  // The current game menu's item count (-1 with no menu current), an item's
  // door name, and running an item's consequences; true when they named the
  // next mission's scene (and ran without a script error).
  virtual int menu_item_count();
  virtual std::string menu_item_title(int item);
  virtual bool run_menu_item(mission& m, int item);
  // Asks for the mission a menu item run from the scene set up (its
  // template, scene and entry are the game's pending jump values).
  virtual void request_menu_mission() = 0;
  // The game's rest is pending: the end of the mission goes to the rest
  // window in place of the return window.
  virtual bool rest_pending() = 0;
  // The game's quick-save block: while set, the screen opens none of the
  // game's windows and quick save does nothing.
  virtual bool quick_save_blocked() = 0;
  // The notes window is to open at a page (its kind and id), as the quest
  // key asks when the module keeps its quests as notes.
  virtual void select_note_page(std::int32_t kind, std::int32_t id) = 0;
  // The game's answer word (the answer to a question module code asked),
  // taken: its value, -1 when none waits, and from now on -1.
  virtual std::int32_t take_question_answer() = 0;
  // The presentation module code asked the game to show as a screen (its
  // request word 15), taken: the request is cleared; -1 when none was made.
  virtual std::int32_t take_requested_presentation() = 0;
  // With return window 100: the current game menu's flags (0 without one)
  // and the request that the menu be run again.
  virtual std::uint64_t current_menu_flags();
  virtual void request_menu_refresh() = 0;
  // The scene editor: entering (its selection cleared, its marker entities
  // made), one frame of it, and leaving it.
  virtual void enter_edit_mode(mission& m, edit_mode_view& view) = 0;
  virtual void edit_mode_frame(mission& m, edit_mode_view& view) = 0;
  virtual void leave_edit_mode(mission& m, edit_mode_view& view) = 0;
  // The screen is built anew: the scene editor's selection is emptied.
  virtual void forget_edit_selection() = 0;
  // The mission ends by itself: true while the scene editor holds an unsaved
  // edit of the scene and asks about it (the end waits for the answer).
  virtual bool ask_about_unsaved_scene_edits(mission& m, edit_mode_view& view) = 0;
  // Writes the edited scene back to its scene-object file; a save that fails
  // is told as below.
  virtual void save_scene(mission& m);
  // Tells the player that the scene was not saved to `path` and what went
  // wrong: a notice over the mission (the edit stays in it, unsaved), the
  // file named from the data folder, and the same sentence in the log after
  // a line with the whole path.
  void tell_scene_not_saved(const std::string& path, const std::string& problem);
};

}  // namespace hm
