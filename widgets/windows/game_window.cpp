/*
 * Defines how each window kind lets go of its widgets when left: a stacked window flags the top
 * root to close, and a top-level window clears the UI manager.
 */
#include "widgets/windows/game_window.h"

#include "widgets/widget/ui_manager.h"

namespace hm {

game_window::~game_window() = default;

void stacked_window::leave() { g_ui_manager.close_top_root = 1; }

void top_level_window::leave() { g_ui_manager.clear(); }

void forgetful_window::leave() {
  g_ui_manager.clear();
  root = nullptr;
}

void editor_window::leave() {
  g_ui_manager.clear();
  editor.reset();
}

}  // namespace hm
