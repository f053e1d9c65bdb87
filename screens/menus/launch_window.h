#pragma once
// The screen shown while a new game starts or a saved game loads: a
// full-screen background, the logo, a status label that the start-up fills,
// and one hint chosen at random from the module's hint texts.
#include <functional>

#include "widgets/windows/game_window.h"

namespace hm {

struct launch_window_widgets {
  window_container* root = nullptr;  // owned by the UI manager once built
  widget* status_label = nullptr;
  widget* hint_label = nullptr;
  widget* logo = nullptr;
  // Start-up progress words of the frame handler.
  int step = 0;
};

// Clears the UI manager and builds the window as its only root. The hint is
// drawn from `random` (default: the runtime's generator seeded with the
// millisecond time), which is not called when the module has no hints.
void build_launch_window(launch_window_widgets& w, const std::function<int()>& random = {});

// The window of that screen (window 3); the application's loading steps
// drive it.
class launch_window : public top_level_window {
 public:
  void build() override;
  // The widgets go with the UI manager's roots.
  void leave() override;
  launch_window_widgets widgets;
};

}  // namespace hm
