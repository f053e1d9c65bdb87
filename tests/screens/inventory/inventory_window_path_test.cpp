// The inventory window as the game builds it from the sample's layout: its
// texts take one line each and its character picture stays in its own box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/resource/mesh.h"
#include "shell/support/started_game.h"
#include "screens/inventory/inventory_window.h"
#include "widgets/layout/layout_variables.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class InventoryWindowPath : public test::started_game {
 protected:
  void TearDown() override { g_window_manager.set_window(window_id::game_menu); }
};

// The lowest and highest y of a widget's drawn text, in the window's space.
void text_rows(const widget& w, float& lo, float& hi) {
  lo = 1e9f;
  hi = -1e9f;
  for (int k = 0; k < widget_mesh_slots; ++k) {
    const mesh* m = w.get_mesh(k);
    if (!m || m->material_name.view() != "ui_font") continue;
    for (const mesh_point& p : m->get_points()) {
      lo = std::min(lo, w.absolute_position.y + p.position.y);
      hi = std::max(hi, w.absolute_position.y + p.position.y);
    }
  }
}

TEST_F(InventoryWindowPath, ArmourLinesStackWithoutOverlapAndThePictureKeepsItsBox) {
  ASSERT_NO_FATAL_FAILURE(open_window(window_id::inventory, 0));
  auto* inv = dynamic_cast<inventory_window*>(g_window_manager.top());
  ASSERT_NE(inv, nullptr);

  // Head, body, leg armour and the encumbrance: each one line, each under
  // the one before, none reaching into another.
  const float step = get_layout_variable_float("inv_t_armor_y_a");
  ASSERT_GT(step, 0.0f);
  float previous_lo = 1e9f;
  for (widget* t : inv->armour_texts[0]) {
    ASSERT_NE(t, nullptr);
    ASSERT_FALSE(std::string(t->text.view()).empty());
    float lo = 0.0f, hi = 0.0f;
    text_rows(*t, lo, hi);
    ASSERT_LT(lo, hi) << t->text.view();
    EXPECT_LE(hi - lo, step) << t->text.view() << " takes more than one line";
    EXPECT_LE(hi, previous_lo + 1e-4f) << t->text.view() << " overlaps the line above";
    previous_lo = lo;
  }

  // The message log's column at the lower left ends short of Leave, and its
  // lines stop under the left side's gold, however long a line is.
  ASSERT_GT(g_ui_manager.message_log_width, 0.0f) << "the log's lines may run under Leave";
  EXPECT_LT(g_ui_manager.message_log_x + g_ui_manager.message_log_width, inv->leave_button->absolute_position.x);
  ASSERT_GT(g_ui_manager.message_log_top, 0.0f) << "the log's lines may rise over the slots";
  EXPECT_LT(g_ui_manager.message_log_top, inv->gold_texts[1]->absolute_position.y);

  // The player's picture covers its layout box and nothing beside it.
  const widget* picture = inv->character_pictures[0];
  ASSERT_NE(picture, nullptr);
  if (const mesh* m = picture->get_mesh(slot_background)) {
    for (const mesh_point& p : m->get_points()) {
      EXPECT_GE(p.position.x, -1e-5f);
      EXPECT_GE(p.position.y, -1e-5f);
      EXPECT_LE(p.position.x, picture->size.x + 1e-5f);
      EXPECT_LE(p.position.y, picture->size.y + 1e-5f);
    }
  }
}

}  // namespace
