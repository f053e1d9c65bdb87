#pragma once
// The launcher as a run without a person meets it: the panel opens and is
// played by hands that press its buttons with the mouse, as a player's hand
// would (the pointer moved onto the button, the left button pressed and, a
// frame later, let go), so that the panel's own input handling decides what
// was pressed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/dialog.h"
#include "shell/launcher/configuration.h"

namespace hm {

// Presses the controls of a panel named by their shown labels, one after the
// other. A control scrolled out of the window is brought in with the mouse
// wheel, the pointer over the panel. A control the panel does not show yet is
// waited for; after `patience` frames without reaching it the hands close the
// panel (as a player gives up).
class panel_presses final : public platform::dialog_hands {
 public:
  explicit panel_presses(std::vector<std::string> labels, std::uint32_t patience = 120);

  std::vector<platform::window_event> after_frame(const platform::dialog_frame& frame) override;

  // Frames the panel showed the hands (0: it never opened).
  std::uint32_t frames_seen() const { return frames_seen_; }
  // Presses finished (the button let go).
  std::size_t presses() const { return next_; }
  bool gave_up() const { return gave_up_; }

 private:
  std::vector<std::string> labels_;
  std::uint32_t patience_;
  std::size_t next_ = 0;
  // 0: looking for the control; 1: pointer on it; 2: button held.
  int stage_ = 0;
  int x_ = 0;
  int y_ = 0;
  std::uint32_t waited_ = 0;
  std::uint32_t frames_seen_ = 0;
  bool gave_up_ = false;
};

// What the pilot's pass through the launcher came to.
struct piloted_launch {
  // The panel opened (false where no window with a drawing context can be
  // made: the run then goes on without it).
  bool shown = false;
  // The module Play chose; empty when the panel ended otherwise.
  std::optional<std::string> module;
};

// Shows the launcher and presses its Play button.
piloted_launch pilot_launcher(std::int32_t display_memory_megabytes, std::vector<std::string> display_modes,
                              display_sample_counts sample_counts = {});

}  // namespace hm
