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
//   <frame> tool <label>            a click on the tool-window control (button,
//                                   radio button, check box) of that label
//   <frame> tool <label> = <value>  a value for the control of that label (a
//                                   slider's number, a field's text, a list's
//                                   or a drop-down's item by text or number)
//   0 config <key> <value>          a setting of ruv_config.txt the recording
//                                   needs (enable_edit_mode, debug_mode...),
//                                   for this run only: never saved
// Events must come in frame order; settings, at frame 0, before them. A key
// stays down until its "up". Labels are the controls' own, spaces included
// ("Edit AI Mesh", "Invert##X"); a tool line no control takes in its frame
// does nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/tool_window.h"

namespace hm {

struct recorded_input_event {
  enum class kind : std::uint8_t { key, button, move, wheel, tool_click, tool_value };
  std::uint32_t frame = 0;
  kind what = kind::key;
  // The key code or button; the movement or notches.
  std::int32_t code = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  bool down = false;
  // A tool line's control label and value.
  std::string label = {};
  std::string value = {};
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

// Parses a recorded input file's text; false (with the first fault) for a
// line that is not one of the forms above, a value out of its range or a
// frame before the one of the line above.
bool parse_recorded_input(std::string_view text, std::vector<recorded_input_event>& out,
                          recorded_input_error& error);
// The same, with the file's settings (each key once; a key that is not one
// of ruv_config.txt's is refused with its line).
bool parse_recorded_input(std::string_view text, std::vector<recorded_input_event>& out,
                          std::vector<recorded_setting>& settings, recorded_input_error& error);

class recorded_input final : public platform::tool_input_source {
 public:
  explicit recorded_input(std::vector<recorded_input_event> events);

  // Applies the events of every frame up to and including `frame`; the
  // devices' next reads show them.
  void advance_to(std::uint32_t frame);
  // Whether events are left for later frames.
  bool finished() const { return next_ >= events_.size(); }
  // The frame of the last event (0 without events).
  std::uint32_t last_frame() const { return events_.empty() ? 0 : events_.back().frame; }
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

  std::vector<recorded_input_event> events_;
  std::size_t next_ = 0;
  std::vector<recorded_input_event> tool_lines_;
  replayed_keyboard keyboard_;
  replayed_mouse mouse_;
};

}  // namespace hm
