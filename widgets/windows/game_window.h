#pragma once
// A full screen of the game (or a box opened over one): a long-lived object
// that builds its widgets when opened, runs a handler each frame while it is
// the top window and lets its widgets go when left. Each window id has its
// own class; the table of thirty lives in the window manager, and the
// toolkit's own windows (the message and choice boxes, the timed windows),
// which the manager opens and closes, stand above it in standard_windows.h.
#include <cstdint>
#include <memory>

#include "engine/core/ruv_string.h"

#include "widgets/presentation/presentation.h"

namespace hm {

class binary_stream;
class widget;
class window_container;

inline constexpr int game_window_count = 30;

// The fixed window ids.
namespace window_id {
inline constexpr int message_box = 0;
inline constexpr int choice = 1;
inline constexpr int load = 2;
inline constexpr int launch = 3;
inline constexpr int main_menu = 4;
inline constexpr int in_game_menu = 5;
inline constexpr int meeting = 6;
inline constexpr int world_map = 7;
inline constexpr int inventory = 8;
inline constexpr int party_name = 9;
inline constexpr int mission = 10;
inline constexpr int debrief = 11;
inline constexpr int party = 12;
inline constexpr int quests = 13;
inline constexpr int mission_screen = 14;
inline constexpr int character = 15;
inline constexpr int conversation = 16;
inline constexpr int factions = 17;
inline constexpr int options = 18;
inline constexpr int video_options = 19;
inline constexpr int controls = 20;
inline constexpr int save_load = 21;
inline constexpr int terrain_generator = 22;
inline constexpr int game_menu = 23;
inline constexpr int character_export = 24;
inline constexpr int game_log = 25;
inline constexpr int note = 26;
inline constexpr int presentation = 27;
inline constexpr int loading_presentation = 28;
inline constexpr int face_gen = 29;
}  // namespace window_id

class game_window {
 public:
  game_window() = default;
  virtual ~game_window();
  game_window(const game_window&) = delete;
  game_window& operator=(const game_window&) = delete;

  // Taken off the window stack.
  virtual void leave() {}
  // Creates the widgets and registers the root container with the UI manager.
  virtual void build() {}
  virtual void frame(float /*seconds*/) {}
  // Queues into the renderer the 3D scene the window shows behind its
  // widgets, for a back buffer of that size (the mission screen's battle).
  virtual void queue_scene(std::uint32_t /*width*/, std::uint32_t /*height*/) {}
  // Clears a window's head-up display state (the mission screen's).
  virtual void reset_hook() {}
  virtual void write_state(binary_stream& /*s*/) {}
  virtual void read_state(binary_stream& /*s*/) {}
  // True for a window that replaces the whole stack, false for one that opens
  // over the current window.
  virtual bool is_top_level() const = 0;
  virtual bool shows_cursor() const { return true; }

  // The message box's question flag; other windows' own use.
  std::int32_t mode = 0;
  // 0 while the first build is pending; each window gives it its own use.
  std::int32_t state_word = 99;
  // The window to go back to (options, video options and controls).
  std::int32_t return_window = 0;
  std::int32_t parameters[2] = {0, 0};
  ruv_string name;
  // Owned by the UI manager once built; null when not built.
  window_container* root = nullptr;
  // The module presentation the window hosts (when it hosts one).
  hm::presentation hosted;
};

// A window opened over the current one: leaving it closes the top root at
// the end of the UI manager's input step, the widgets below stay.
class stacked_window : public game_window {
 public:
  void leave() override;
  bool is_top_level() const override { return false; }
};

// A window that replaces the stack: leaving it clears the UI manager.
class top_level_window : public game_window {
 public:
  void leave() override;
  bool is_top_level() const override { return true; }
};

// A top-level window that also forgets its root container when left.
class forgetful_window : public top_level_window {
 public:
  void leave() override;
};

// A top-level window with an editor or state sub-object that leaving frees.
// The sub-objects come with the windows' own builders; until then the
// window keeps none.
class editor_window : public top_level_window {
 public:
  void leave() override;
  std::unique_ptr<game_window> editor;
};

}  // namespace hm
