#pragma once
// The owner of the thirty game windows (by fixed id) and of the stack of open
// window ids (last = top). set_window switches screens; a window that opens
// over another (message box, choice box, party name, debrief) is pushed and
// later popped.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "widgets/windows/game_window.h"

namespace hm {

class window_manager {
 public:
  window_manager();
  ~window_manager();
  window_manager(const window_manager&) = delete;
  window_manager& operator=(const window_manager&) = delete;

  // Replaces the object of an id (a higher layer's window, such as the
  // mission screen). Refused (false) for an id outside 0..29 or while that
  // window is open.
  bool install(int id, std::unique_ptr<game_window> w);
  // Drops every window object and the stack (the end of the run).
  void destroy_game_windows();

  // Makes window id current: ends a running presentation, resets the
  // overlay, leaves the whole stack for a top-level window, then pushes id.
  // False (nothing changes) for an id outside the table or without object.
  bool set_window(int id);
  bool push_window(int id);
  // Leaves the top window; the window below is not rebuilt.
  void pop_window();

  // The top window's frame handler (the only one that runs); the windows
  // that show the on-screen message log first move the waiting messages
  // into it.
  void frame(float seconds);
  // Every open window's scene, lowest first, for a back buffer of that size:
  // a box opened over the battle leaves the battle drawn behind it.
  void queue_scenes(std::uint32_t width, std::uint32_t height);
  // The world map, inventory, debrief, mission screen, character and
  // conversation windows.
  static bool shows_message_log(int id);
  // Those and the game menu, whose module code speaks to the log directly:
  // the screens the log is drawn on. A box opened over one of them leaves
  // the log standing beneath it; every other screen hides it, and its
  // lines wait or fade unseen.
  static bool draws_message_log(int id);
  // Shows the log while any open window draws it (or none is open, as
  // before the first screen), hides it otherwise; run at every push and pop.
  void update_message_log();

  game_window* window(int id) const;
  game_window* top() const;
  // -1 for an empty stack.
  int top_id() const { return stack.empty() ? -1 : stack.back(); }
  static bool valid_id(std::int64_t id) { return id >= 0 && id < game_window_count; }

  std::unique_ptr<game_window> windows[game_window_count];
  std::deque<std::int32_t> stack;
  // Told whether the cursor shows each time the top window changes (the
  // graphics device's cursor); may be empty. Filled by shell/game_application.cpp.
  std::function<void(bool)> show_cursor;
  // The meta mission's requests, which the timed windows run when their
  // return id is 100 (the state dispatcher's run). Filled by
  // shell/game_application.cpp.
  std::function<void()> dispatch_meta_mission_requests;
  // The presentation module code asked to show over the mission screen (-1: none).
  std::int32_t mission_presentation = -1;

  // The pointer shown or hidden (and the mouse held) as the top window asks;
  // a window whose wish changes without a switch (the mission screen's edit
  // mode) calls it itself.
  void update_cursor();
};

extern window_manager g_window_manager;

}  // namespace hm
