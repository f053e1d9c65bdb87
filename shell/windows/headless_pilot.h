#pragma once
// What plays a run without a person and without recorded input: the road
// from the new game's first menu through the making of the character (the
// saving policy, every point spent, a random face), a battle, onto the world map, to
// the looter band, through whatever the meeting opens, then a save from the
// in-game menu, a load from the main menu and the journey going on. In a
// game menu it takes the option the road needs (a battle, else the way back
// to the map, else the first shown option); the battle is fought by the
// agents' AI while the player's agent stands; it presses the debrief's
// "done"; on the map it sends the player's party as a click would. Each step
// goes to the log, and every game menu's text as "Game menu <id>: <text>".
// It presses buttons with the input a player's mouse makes (the pointer moved
// onto the button, the left button pressed and let go), so the UI manager
// routes its clicks as it routes a person's.
#include <cstdint>

#include "engine/core/math.h"

namespace hm {

class world_map_window;

class campaign_game;
class game_window;
class recorded_input;
class widget;
struct game_menu;

// What the pilot plays with in a frame: the input stream its presses go into,
// the frame being moved, and the pointer and window in the window's pixels.
struct pilot_hands {
  recorded_input* input = nullptr;
  std::uint32_t frame = 0;
  int pointer_x = 0;
  int pointer_y = 0;
  int width = 0;
  int height = 0;
};

// The pixel of the window (from its top left) at the middle of the widget's
// area, for a window of the given client size.
void widget_centre_pixel(const widget& w, int width, int height, int& x, int& y);

// The first shown option of the game menu window whose consequence starts a
// mission (changes the screen to the mission); -1 for none.
int mission_option(const game_window& menu_window);
// The first shown option whose consequence goes back to the world map; -1
// for none.
int map_option(const game_window& menu_window);
// The first shown option that goes on to another game menu without a
// mission; -1 for none.
int menu_jump_option(const game_window& menu_window);
// The first shown option that starts no mission; -1 for none.
int peaceful_option(const game_window& menu_window);

// The nearest active party to the player's party, not attached to another,
// that is hostile to it (hostile) or not (!hostile); -1 for none.
std::int32_t nearest_party(const campaign_game& campaign, bool hostile);

class headless_pilot {
 public:
  // Looks at the top window before its frame and acts as a player would,
  // reading the running campaign (null when none runs) and pressing with
  // the hands' input. True once the run has reached its end.
  bool frame(campaign_game* campaign, const pilot_hands& hands);
  // While the pilot has left its game to load it again, the main menu is
  // the pilot's to leave (no new game starts by itself).
  bool plays_main_menu() const { return step_ == step::save || step_ == step::load; }

  bool battle_taken = false;
  bool finished = false;
  // A window is read for this many frames before the pilot acts on it.
  static constexpr int reading_frames = 30;
  // Frames on the map before the pilot stops waiting for the meeting on
  // the road (its party, or one that met it, never came), and frames of the
  // journey after the load.
  static constexpr int travel_frames = 3600;
  static constexpr int travel_on_frames = 1800;
  // A meeting that opens no menu is waited for this many frames.
  static constexpr int meeting_frames = 120;
  // Game menus taken in one step at most: a module whose menus lead only
  // into one another ends the run instead of going round for ever.
  static constexpr int menus_per_step = 20;
  // Presses on the character window at most: points the window never lets
  // be spent end the run instead of pressing for ever.
  static constexpr int creation_presses = 200;

 private:
  enum class step { creation, first_battle, to_map, travel, meeting, save, load, travel_on, done };
  void on_game_menu(game_window& top);
  void on_world_map(game_window& top, campaign_game* campaign);
  void on_in_game_menu(game_window& top);
  void on_main_menu(game_window& top);
  void on_save_load(game_window& top);
  void on_choice(game_window& top);
  void on_message_box(game_window& top);
  void on_character(game_window& top);
  void on_face_generator(game_window& top);
  void go_to(step s);
  void finish(const char* why);
  // Queues the press of a button: the pointer onto it and the left button
  // down in the next frame, up in the one after; the window's frame sees the
  // click a frame later, and the pilot waits for it.
  bool press(const widget& button, const pilot_hands& hands);
  // A press with this frame's hands; nothing without a button.
  void click(const widget* button);

  step step_ = step::creation;
  const void* seen_ = nullptr;
  int seen_frames_ = 0;
  int step_frames_ = 0;
  int menus_taken_ = 0;
  // The engagements on the map when the pilot set out.
  std::int32_t engagements_ = 0;
  int met_frames_ = 0;
  bool ordered_ = false;
  // The face generator's Randomise has been pressed.
  bool face_randomised_ = false;
  // The way into the game was taken from the first menu.
  bool creation_begun_ = false;
  // The party the pilot rides for: out of sight it rides to where the party
  // stands, and chases it once it comes in sight, as a player must.
  std::int32_t chased_ = -1;
  // Where the last ride toward a party out of sight was ordered to.
  vec3 ordered_point_;
  bool ride_toward(world_map_window& map, campaign_game& campaign, std::int32_t target);
  void keep_chasing(world_map_window& map, campaign_game& campaign);
  // The slot the game was saved to, and whether it is chosen in the window.
  std::int32_t slot_ = 0;
  bool slot_chosen_ = false;
  // The pilot does nothing up to this frame: a press is on its way.
  std::uint32_t busy_until_ = 0;
  // The hands of the frame being played (null outside frame()).
  const pilot_hands* hands_ = nullptr;
};

}  // namespace hm
