#pragma once
// Modal panels drawn in immediate mode in a window of their own (the device
// settings, and later the launcher, configuration and developer dialogs). A
// panel is a function that lays out its controls each frame and returns a
// result when the user ends it.
//
// Panels open only when enabled: the program enables them when a person can
// see the screen. Tests and headless runs never enable them, and a panel then
// ends at once with cancel.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace hm::platform {

void set_dialogs_enabled(bool enabled);
bool dialogs_enabled();

// What a panel draws with. Labels may carry a "&" before the mnemonic letter; it
// is not shown.
class dialog_ui {
 public:
  virtual ~dialog_ui() = default;
  virtual void group(const char* label) = 0;
  // A drop-down list; true when the user picked an item (selected then holds it).
  virtual bool combo(const char* label, const std::vector<std::string>& items, int& selected, bool enabled) = 0;
  // A radio button; true when the user clicked it.
  virtual bool radio(const char* label, bool checked, bool enabled) = 0;
  virtual bool button(const char* label) = 0;
  virtual void same_line() = 0;
  virtual void separator() = 0;
  // A line of text that tells the user something (wrapped to the panel).
  virtual void note(const std::string& text) = 0;
  // A plain line of text.
  virtual void text(const std::string& text) = 0;
  // A check box; true when the user changed it.
  virtual bool checkbox(const char* label, bool& checked) = 0;
  // A track bar over low..high, showing the value held to the range; true
  // when the user moved it, and only then is the value written: it then lies
  // in the range, also when the user typed a number into the bar.
  virtual bool slider_int(const char* label, int& value, int low, int high) = 0;
  // A number field; true when the user left it (the value then holds what was
  // typed; the caller checks it).
  virtual bool input_int(const char* label, int& value) = 0;
  // A one-line text field of at most max_length characters; true when its
  // text changed (text then holds it).
  virtual bool input_text(const char* label, std::string& text, std::size_t max_length) = 0;
  // A picture of width x height pixels, 0xAARRGGBB with rows from the top
  // (nothing when the list holds fewer).
  virtual void picture(const std::vector<std::uint32_t>& pixels, int width, int height) = 0;
};

enum class dialog_result { ok, cancel };

using dialog_builder = std::function<std::optional<dialog_result>(dialog_ui&)>;

// A control of a panel as its last frame laid it out: its label as shown,
// its place in the panel window's pixels, and the width its label's text
// takes in the panel's font (a button narrower than that cuts its label).
struct dialog_control {
  std::string label;
  rect place;
  int text_width = 0;
};

// What a frame of a panel showed: its controls (also those scrolled out of
// the window), the window's client size, where the window stands on the
// screen and the usable area of the display it stands on, and, when the
// hands ask for it, the frame's picture.
struct dialog_frame {
  std::vector<dialog_control> controls;
  int width = 0;
  int height = 0;
  rect window;
  rect display;
  // 0xAARRGGBB, width x height, rows from the top.
  std::vector<std::uint32_t> picture;
};

// Input for a panel in place of a person's hands, for runs without one. After
// each frame they see the controls where that frame put them and answer with
// the input events of the panel's window before the next frame (the pointer
// moved, a mouse button pressed or let go, the wheel turned, a key pressed or
// let go with the modifiers it is held with, a character typed, a close).
// The events go into the window system's queue and reach the panel as a
// person's would.
// Filled by shell/launcher/launcher_pilot.cpp (the pilot's hands).
class dialog_hands {
 public:
  virtual ~dialog_hands() = default;
  virtual std::vector<window_event> after_frame(const dialog_frame& frame) = 0;
  // Whether the next frame's picture is read back for them.
  virtual bool wants_picture() const { return false; }
};

// Runs a panel until the builder returns a result or the panel's window is
// closed (cancel). Cancel at once when panels are disabled or cannot open.
// With hands a panel opens where a window can be made at all, also without a
// display (the offscreen driver), and is played by them.
dialog_result run_modal_dialog(const std::string& title, int width, int height, const dialog_builder& build,
                               dialog_hands* hands = nullptr);

// The label as shown: the mnemonic marker "&" removed ("&&" stays one "&").
std::string dialog_label_text(const char* label);

}  // namespace hm::platform
