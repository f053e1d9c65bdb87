#pragma once
// Window 14, the screen on which every battle and scene visit is played. Each
// frame it holds the physics lock, turns the player's keys and mouse into the
// player agent's input, steps the mission, keeps the display and the camera
// current, acts on the screen's own keys (orders, groups, the action key,
// leaving, the other screens) and starts the next screen when the mission
// ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/mission/battle_drawing.h"
#include "screens/mission/mission_hud.h"
#include "screens/mission/mission_screen_host.h"
#include "screens/mission/mission_screen_state.h"
#include "screens/mission/player_input.h"
#include "screens/mission/scene_edit_mode.h"
#include "screens/mission/screen_controls.h"
#include "widgets/windows/game_window.h"

namespace hm {

class mission;
class window_manager;

// Whether the window's presentation runs and takes the player's input (its
// flag bit 0 lets the mission keep the input and the camera).
bool presentation_blocks_input(const game_window& w);

// A line of the order list: the order's text after the name of the key that
// gives it ("F1 - ..."), from the player's bindings of the order's control.
std::string order_line_text(const std::string& order, const key_bindings& bindings, int order_control);

// The target of a passage that leads out of the scene.
inline constexpr std::int32_t passage_leaves_scene = 100000;
// A return window that hands the end to the meta mission's requests.
inline constexpr std::int32_t return_to_game_menu = 100;

class mission_screen_window final : public top_level_window {
 public:
  explicit mission_screen_window(std::function<mission*()> current);
  ~mission_screen_window() override;

  void build() override;
  void frame(float seconds) override;
  void reset_hook() override;
  // The cursor shows while a presentation that takes the mouse runs, and in
  // the scene editor, whose picks follow the pointer (the view turns there
  // only while the left button is held).
  bool shows_cursor() const override { return state.game.edit_mode != 0 || presentation_blocks_input(*this); }
  // The battle through the display's 3D view, behind the display.
  void queue_scene(std::uint32_t width, std::uint32_t height) override;

  // The host the screen plays through (null: the screen stays idle).
  void set_host(mission_screen_host* h);
  screen_input input;
  player_input_settings settings;

  mission_screen_state state;
  mission_hud_widgets hud;
  mission_scene_drawing drawing;

 private:
  std::function<mission*()> current_;
  mission_screen_host* host_ = nullptr;
};

// One frame of the screen (the window's frame slot).
void mission_screen_frame(mission& m, mission_screen_state& st, mission_hud_widgets& hud, mission_screen_host& host,
                          const screen_input& in, player_input_settings settings, float frame_time,
                          game_window& self);

// Installs window 14 into the window manager; `current` gives the mission of
// the run. False when the manager refused it.
bool install_mission_screen(window_manager& manager, std::function<mission*()> current);

}  // namespace hm
