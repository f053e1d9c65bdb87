#pragma once
// A keyboard and a mouse that replay a recorded input file, frame by frame,
// for runs without a person. The input state reads them like the window's
// devices, so every screen sees the recorded keys the way it sees real ones.
//
// The file is text, one event a line; blank lines and lines starting with '#'
// are skipped. Frames count from 1, the program's first frame:
//   <frame> key <code> down|up      a key by engine key code (decimal or 0x..)
//   <frame> button <0..7> down|up   a mouse button
//   <frame> move <dx> <dy>          mouse movement in relative counts
//   <frame> wheel <notches>         wheel notches (positive away from the user)
//   <frame> type <text>             characters typed, as the window delivers a
//                                   key's character: printable ASCII, all that
//                                   follows the blank after "type" (blanks
//                                   kept); Backspace and Enter are keys
//   <frame> tool <label>            a click on the tool-window control (button,
//                                   radio button, check box) of that label
//   <frame> tool <label> = <value>  a value for the control of that label (a
//                                   slider's number, a field's text, a list's
//                                   or a drop-down's item by text or number)
//   <frame> window resize <w> <h>   the window's client area dragged to that size
//   <frame> window minimize|maximize|restore
//   <frame> window focus lost|gained  the player switched to another program and back
//   <frame> device lost|regained    the graphics device taken away (another
//                                   program took the full screen) and given back
//   0 config <key> <value>          a setting of ruv_config.txt the recording
//                                   needs (enable_edit_mode, debug_mode...),
//                                   for this run only: never saved
// Events must come in frame order; settings, at frame 0, before them. A key
// stays down until its "up". Labels are the controls' own, spaces included
// ("Edit AI Mesh", "Invert##X"); a tool line no control takes in its frame
// does nothing.
//
// Keys reach the program twice, as a real key press does: in the keyboard
// device the input state reads, and as a key event of the window (with the
// modifiers held at the time), where the window's own chords act (Alt+Enter
// switches between window and full screen, Ctrl+Alt+Shift+F2 opens the
// device dialog, Alt+X closes). Window and device lines go to the host the
// program runs on, as the windowing system would deliver them. While the
// program sleeps (minimized, without the focus, its device lost) it counts
// no frames: the next window or device line then comes at once, as the
// player's next action is what wakes it. A device lost must be regained
// later in the file, or the run would wait for ever. The device dialog plays
// the tool lines of the frame whose key opened it, by the labels as shown
// ("Fullscreen mode:", "Resolution: = 800 by 600", "OK").
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/window/tool_window.h"
#include "platform/window/window.h"

namespace hm {

struct recorded_input_event {
  enum class kind : std::uint8_t { key, button, move, wheel, tool_click, tool_value, window, device, text };
  std::uint32_t frame = 0;
  kind what = kind::key;
  // The key code or button; the movement or notches.
  std::int32_t code = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  bool down = false;
  // A tool line's control label and value; a typed line's characters (value).
  std::string label = {};
  std::string value = {};
  // A window line's event as the host delivers it.
  platform::window_event host_event = {};
};

// What the window and device lines of a recording act on: the window the
// program runs in and its graphics device. The application frame is the
// program's host.
class recorded_host {
 public:
  virtual ~recorded_host() = default;
  // The event as the window's pump hands it over (a resize with the window's
  // client area already at its new size).
  virtual void deliver_window_event(const platform::window_event& event) = 0;
  // The device is lost; regained, it may be reset.
  virtual void lose_device() = 0;
  virtual void regain_device() = 0;
};

// A "0 config" line: a setting for the run.
struct recorded_setting {
  std::string key;
  std::int32_t value = 0;
  int line = 0;
};

// The first fault of a recorded input file: its line and what is wrong.
struct recorded_input_error {
  int line = 0;
  std::string message;
};

// Parses a recorded input file's text into its events and its settings
// (each key once); false (with the first fault) for a line that is not one
// of the forms above, a value out of its range, a frame before the one of
// the line above or a setting that is not one of ruv_config.txt's.
bool parse_recorded_input(std::string_view text, std::vector<recorded_input_event>& out,
                          std::vector<recorded_setting>& settings, recorded_input_error& error);

class recorded_input final : public platform::tool_input_source {
 public:
  explicit recorded_input(std::vector<recorded_input_event> events);

  // Applies the events of every frame up to and including `frame`; the
  // devices' next reads show them.
  void advance_to(std::uint32_t frame);
  // Where the window and device lines and the keys' window events go; none
  // drops them (the devices still see the keys).
  void set_host(recorded_host* host) { host_ = host; }
  // For a program that sleeps: the window and device lines of the next frame
  // that has any, at once. False when none is left.
  bool wake_host();

  // Whether events are left for later frames.
  bool finished() const { return next_ >= events_.size() && next_host_ >= host_events_.size(); }
  // The frame of the last event (0 without events).
  std::uint32_t last_frame() const {
    const std::uint32_t input = events_.empty() ? 0 : events_.back().frame;
    const std::uint32_t host = host_events_.empty() ? 0 : host_events_.back().frame;
    return input > host ? input : host;
  }
  // Adds an event after those already there, for input made while the run
  // plays (the pilot's hands). An event for a frame before the last one's is
  // moved to that frame, so the events stay in frame order.
  void add(recorded_input_event event);

  platform::keyboard_device& keyboard() { return keyboard_; }
  platform::mouse_device& mouse() { return mouse_; }

  // The tool lines of the frame advanced to, taken by the tool windows'
  // controls; those of earlier frames are dropped at each advance.
  bool take_tool_click(std::string_view label) override;
  std::optional<std::string> take_tool_value(std::string_view label) override;

 private:
  class replayed_keyboard final : public platform::keyboard_device {
   public:
    platform::input_status read_state(std::array<std::uint8_t, platform::key_code_count>& out) override;
    platform::input_status acquire() override { return platform::input_status::ok; }
    std::array<std::uint8_t, platform::key_code_count> keys{};
  };
  class replayed_mouse final : public platform::mouse_device {
   public:
    platform::input_status read_state(platform::mouse_report& report) override;
    platform::input_status acquire() override { return platform::input_status::ok; }
    platform::mouse_report pending{};
  };

  void deliver_key(const recorded_input_event& e, bool was_down);
  void deliver_to_host(const recorded_input_event& e);

  std::vector<recorded_input_event> events_;
  std::size_t next_ = 0;
  // Window and device lines, in their own order: a sleeping program takes
  // them ahead of the other lines.
  std::vector<recorded_input_event> host_events_;
  std::size_t next_host_ = 0;
  recorded_host* host_ = nullptr;
  std::vector<recorded_input_event> tool_lines_;
  replayed_keyboard keyboard_;
  replayed_mouse mouse_;
};

}  // namespace hm
