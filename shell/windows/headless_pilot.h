#pragma once
// What plays a run without a person and without recorded input: the road
// from the new game's first menu into one battle and back. In a game menu it
// takes the first shown option whose consequence starts a mission; the battle
// is fought by the agents' AI while the player's agent stands; it presses the
// debrief's "done"; and the first game menu after the battle, the battle's
// result, goes to the log ("Game menu <id>: <text>") before the run ends.
// It presses buttons with the input a player's mouse makes (the pointer moved
// onto the button, the left button pressed and let go), so the UI manager
// routes its clicks as it routes a person's.
#include <cstdint>

namespace hm {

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

class headless_pilot {
 public:
  // Looks at the top window before its frame and acts as a player would,
  // with the hands' input. True once the run has reached its end.
  bool frame(const pilot_hands& hands);

  bool battle_taken = false;
  bool finished = false;
  // A window is read for this many frames before the pilot acts on it.
  static constexpr int reading_frames = 30;

 private:
  // Queues the press of a button: the pointer onto it and the left button
  // down in the next frame, up in the one after; the window's frame sees the
  // click a frame later, and the pilot waits for it.
  bool press(const widget& button, const pilot_hands& hands);

  const void* seen_ = nullptr;
  int seen_frames_ = 0;
  // The pilot does nothing up to this frame: a press is on its way.
  std::uint32_t busy_until_ = 0;
};

}  // namespace hm
