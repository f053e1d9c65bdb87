// A game menu longer than its list, played from data/inputs/help_topics.txt
// in this process as a headless run plays it: the wheel over the list moves
// the options a player sees, the wheel over the text moves the text, and an
// option brought up by the wheel is taken as any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module/records/game_menu.h"
#include "screens/menus/game_menu_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/container.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedMenuScroll : public test::recorded_outcome {
 protected:
  static int menu_named(const char* id) {
    for (std::size_t m = 0; m < g_game_menus.size(); ++m)
      if (g_game_menus[m].id == id) return static_cast<int>(m);
    ADD_FAILURE() << id;
    return -1;
  }
};

// Where the help menu's options and text are drawn in one frame.
struct drawn_menu {
  std::vector<float> option_y;  // each shown option's lower edge on the screen
  float text_y = 0.0f;
  float list_bottom = 0.0f, list_top = 0.0f;  // the part of the list a player sees
  bool operator==(const drawn_menu& o) const { return option_y == o.option_y && text_y == o.text_y; }
};

bool seen(const drawn_menu& d, int option) {
  const float y = d.option_y[static_cast<std::size_t>(option)];
  return y >= d.list_bottom - 1e-4f && y + 0.04f <= d.list_top + 1e-4f;
}

// The help has twelve options, 0.04 high each: a list 0.48 high in a view of
// 0.36 (from 0.02 up, on a root 0.001 below the screen's corner), so nine
// show. It opens at its top, from its first frame: "Back to the first menu"
// at the view's top (0.019 + 0.36 - 0.04 = 0.339) and the last three below
// the view. Each notch of the wheel moves the handle (0.36 x 0.36 / 0.48 =
// 0.27 of a 0.36 bar) by 120 x 0.0005 x 0.27 / 0.36 = 0.045, half the bar's
// free 0.09: two take the list to its foot, every option 0.12 higher, the
// last three in view and the first three above it. The last, taken there,
// tells its topic in the log. The wheel over the menu's text (which fits its
// box) leaves the list alone; two notches back over the list put it where
// it opened, and Back, taken, leaves for the first menu.
TEST_F(RecordedMenuScroll, TheWheelBringsTheOptionsBelowTheListIntoViewAndTheyAreTaken) {
  const int help = menu_named("how_to_play");
  const int first = menu_named("start_game_0");
  std::vector<drawn_menu> states;
  bool topic_told = false;
  ASSERT_TRUE(replay("help_topics.txt", [&] {
    auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
    if (!menu || menu->shown_menu_number() != help || !menu->option_panel) return;
    drawn_menu d;
    for (int i = 0; i < menu->option_count; ++i)
      d.option_y.push_back(menu->option_buttons[static_cast<std::size_t>(i)]->absolute_position.y);
    d.text_y = menu->text_widget->absolute_position.y;
    d.list_bottom = menu->option_panel->absolute_position.y;
    d.list_top = d.list_bottom + menu->option_panel->size.y;
    if (states.empty() || !(states.back() == d)) states.push_back(d);
    for (const ruv_string& line : g_ui_manager.messages.log_line_text)
      if (std::string(line.view()).find("Escape opens the game's menu: save there") == 0) topic_told = true;
  }));
  // As it opened, half way, at its foot, and back at its top.
  ASSERT_EQ(states.size(), 4u);
  const drawn_menu& opened = states[0];
  ASSERT_EQ(opened.option_y.size(), 12u);
  EXPECT_NEAR(opened.list_bottom, 0.019f, 1e-4f);
  EXPECT_NEAR(opened.list_top, 0.379f, 1e-4f);
  EXPECT_NEAR(opened.option_y[0], 0.339f, 1e-4f);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(seen(opened, i), i < 9) << "option " << i + 1 << " as the menu opened";
  EXPECT_NEAR(states[1].option_y[0], 0.339f + 0.06f, 1e-4f);

  const drawn_menu& at_foot = states[2];
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(at_foot.option_y[static_cast<std::size_t>(i)], opened.option_y[static_cast<std::size_t>(i)] + 0.12f,
                1e-4f);
    EXPECT_EQ(seen(at_foot, i), i >= 3) << "option " << i + 1 << " with the list at its foot";
  }
  EXPECT_FLOAT_EQ(at_foot.text_y, opened.text_y);
  EXPECT_TRUE(topic_told) << "the last option, brought into view, was not taken";

  EXPECT_EQ(states[3].option_y, opened.option_y);
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->shown_menu_number(), first);
}

}  // namespace
