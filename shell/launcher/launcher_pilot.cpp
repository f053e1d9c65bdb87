/*
 * Drives the launcher panel from code by feeding it mouse events between frames. panel_presses is
 * a small state machine over the labels to press. Each press takes three frames (pointer moved,
 * button down, button up), and frames spent finding or scrolling to a control count against
 * patience. pilot_launcher runs the real launcher with hands that press only Play, and uses
 * frames_seen to report whether the panel ever drew.
 */
#include "shell/launcher/launcher_pilot.h"

#include <utility>

#include "engine/core/log.h"
#include "module/text/translation_table.h"
#include "shell/launcher/launcher_dialog.h"

namespace hm {

panel_presses::panel_presses(std::vector<std::string> labels, std::uint32_t patience)
    : labels_(std::move(labels)), patience_(patience) {}

std::vector<platform::window_event> panel_presses::after_frame(const platform::dialog_frame& frame) {
  ++frames_seen_;
  std::vector<platform::window_event> out;
  // Once every label is pressed or the hands have given up, frames are still counted but no events
  // are sent.
  if (next_ >= labels_.size() || gave_up_) return out;
  platform::window_event e;
  e.button = 0;
  if (stage_ == 0) {
    const platform::dialog_control* found = nullptr;
    for (const platform::dialog_control& c : frame.controls)
      if (c.label == labels_[next_]) {
        found = &c;
        break;
      }
    // waited_ counts every searching frame, scrolling ones included; with patience 120 the 121st
    // such frame closes the panel, and that close is sent once.
    if (++waited_ > patience_) {
      gave_up_ = true;
      e.kind = platform::window_event_kind::close;
      out.push_back(e);
      return out;
    }
    if (!found) return out;
    const int x = (found->place.left + found->place.right) / 2;
    const int y = (found->place.top + found->place.bottom) / 2;
    // Only the vertical position is checked; a control whose centre lies inside the window is
    // pressed where it is.
    if (y < 0 || y >= frame.height) {
      // Out of sight: the wheel turned over the panel's middle, toward the
      // user to bring a control below into view, away for one above.
      e.kind = platform::window_event_kind::mouse_move;
      e.x = frame.width / 2;
      e.y = frame.height / 2;
      out.push_back(e);
      e.kind = platform::window_event_kind::mouse_wheel;
      e.dy = y < 0 ? 1 : -1;
      out.push_back(e);
      return out;
    }
    // The centre is kept for the down and up events of the next two frames.
    x_ = x;
    y_ = y;
    e.kind = platform::window_event_kind::mouse_move;
    stage_ = 1;
  } else if (stage_ == 1) {
    e.kind = platform::window_event_kind::mouse_button_down;
    stage_ = 2;
  } else {
    e.kind = platform::window_event_kind::mouse_button_up;
    stage_ = 0;
    waited_ = 0;
    // Only the release finishes a press, and it resets the wait for the next label.
    ++next_;
  }
  e.x = x_;
  e.y = y_;
  out.push_back(e);
  return out;
}

piloted_launch pilot_launcher(std::int32_t display_memory_megabytes, std::vector<std::string> display_modes,
                              display_sample_counts sample_counts) {
  // The translated text is passed through dialog_label_text so that it can equal a control's label
  // as the frame reports it.
  const std::string play = platform::dialog_label_text(
      std::string(g_translation_table.get_string_by_id("ui_play").view()).c_str());
  panel_presses hands({play});
  piloted_launch out;
  out.module = run_launcher(display_memory_megabytes, std::move(display_modes), std::move(sample_counts), &hands);
  out.shown = hands.frames_seen() > 0;
  if (!out.shown)
    log_line("The launcher cannot open here (no window with a drawing context); going on without it.\n");
  else if (out.module)
    log_line("The pilot pressed Play in the launcher: " + *out.module + "\n");
  else
    log_line("The launcher ended without Play.\n");
  return out;
}

}  // namespace hm
