#pragma once
// The table of the thirty game windows: the class of each window id.
#include "widgets/windows/window_manager.h"

namespace hm {

// Makes the thirty window objects of the manager, in their fixed order (once,
// before any window shows); a failed allocation leaves an id empty. The
// windows a later layer provides are installed over them with install.
void create_game_windows(window_manager& manager);

}  // namespace hm
