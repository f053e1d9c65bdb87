// The character window as the game opens it from the game menu: the player's
// picture stands in its layout box instead of the tableau's own corner and size.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/resource/mesh.h"
#include "script/script_host.h"
#include "shell/support/started_game.h"
#include "ui/character/character_window.h"
#include "ui/widget/widget.h"
#include "ui/windows/window_manager.h"

using namespace hm;

namespace {

class CharacterWindowPath : public test::started_game {
 protected:
  void TearDown() override { g_window_manager.set_window(window_id::game_menu); }
};

TEST_F(CharacterWindowPath, ThePlayersPictureFillsItsBoxAndNoMore) {
  game_window* w = g_window_manager.window(window_id::character);
  ASSERT_NE(w, nullptr);
  auto* sheet = dynamic_cast<character_window*>(w);
  ASSERT_NE(sheet, nullptr);
  // The player's character was made at the new game's start: the sheet
  // opens as the game menu's key opens it, not as the making of one.
  sheet->state_word = 1;
  sheet->creation = creation_state::none;
  w->parameters[0] = current_script_host().campaign->player_troop();
  w->return_window = window_id::game_menu;
  g_window_manager.set_window(window_id::character);
  frame();
  const widget* picture = sheet->picture;
  ASSERT_NE(picture, nullptr);
  ASSERT_GT(picture->size.x, 0.0f);
  ASSERT_GT(picture->size.y, 0.0f);
  const mesh* m = picture->get_mesh(slot_up);
  ASSERT_NE(m, nullptr) << "the sheet shows no picture of the player";
  ASSERT_FALSE(m->get_points().empty());
  float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
  for (const mesh_point& p : m->get_points()) {
    lo_x = std::min(lo_x, p.position.x);
    hi_x = std::max(hi_x, p.position.x);
    lo_y = std::min(lo_y, p.position.y);
    hi_y = std::max(hi_y, p.position.y);
  }
  // The quad spans the widget's box from its corner exactly.
  EXPECT_NEAR(lo_x, 0.0f, 1e-4f);
  EXPECT_NEAR(lo_y, 0.0f, 1e-4f);
  EXPECT_NEAR(hi_x, picture->size.x, 1e-4f);
  EXPECT_NEAR(hi_y, picture->size.y, 1e-4f);
}

}  // namespace
