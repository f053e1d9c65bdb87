// The pilot and recorded input press buttons the way a player's mouse does:
// the pointer moved onto the button, the button pressed and let go, the
// click routed by the UI manager to the widget under the pointer.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "script/ops/encounter.h"
#include "engine/app/recorded_input.h"
#include "shell/game_application.h"
#include "shell/support/started_game.h"
#include "shell/windows/headless_pilot.h"
#include "module/loading/game.h"
#include "module/troops/troop.h"
#include "screens/menus/game_menu_window.h"
#include "widgets/widget/widget.h"
#include "widgets/windows/window_manager.h"
#include "support/recorded_events.h"

using namespace hm;

namespace {

TEST(WidgetCentrePixel, IsTheMiddleOfTheWidgetsAreaCountedFromTheWindowsTopLeft) {
  // UI space runs x 0..1 to the right and y 0..0.75 upwards.
  struct row {
    float x, y, w, h;
    int width, height;
    int px, py;
  };
  const row rows[] = {
      // A button across the middle: its centre (0.5, 0.42) is 56 % of the
      // height up, 44 % of it (330 of 750 pixels) down from the top.
      {0.25f, 0.375f, 0.5f, 0.09f, 1000, 750, 500, 330},
      // The same button in a wider, flatter window.
      {0.25f, 0.375f, 0.5f, 0.09f, 1904, 1010, 952, 444},
      // Half outside the right and bottom edges: the pixel stays inside the window.
      {0.9f, -0.1f, 0.2f, 0.1f, 800, 600, 799, 599},
  };
  for (const row& r : rows) {
    widget w;
    w.set_position({r.x, r.y});
    w.set_size({r.w, r.h});
    w.absolute_position = {r.x, r.y};
    int x = -1, y = -1;
    widget_centre_pixel(w, r.width, r.height, x, y);
    EXPECT_EQ(x, r.px) << r.x << " " << r.y;
    EXPECT_EQ(y, r.py) << r.x << " " << r.y;
  }
}

class PilotPath : public test::started_game {
 protected:
  void SetUp() override {
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(g_window_manager.stack, std::deque<std::int32_t>{window_id::game_menu});
  }
  static game_menu_window* menu() { return dynamic_cast<game_menu_window*>(g_window_manager.top()); }
  static widget* option(std::size_t shown) { return menu() ? menu()->option_buttons[shown] : nullptr; }
};

TEST_F(PilotPath, AReplayedClickLandsOnTheButtonUnderThePointerOnly) {
  // "Review your party", the sixth option of the sample's first menu.
  widget* party = option(5);
  ASSERT_NE(party, nullptr);
  int width = 0, height = 0;
  app->window->client_size(width, height);
  int x = 0, y = 0;
  widget_centre_pixel(*party, width, height, x, y);
  const std::uint32_t f = app->frame_counter + 1;
  // Pushed far past the top left first: the pointer stops at the window's
  // corner, so the next move places it exactly. A click beside the options
  // (on the menu's text) opens nothing; the one on the option does.
  const std::string text = std::to_string(f) + " move -100000 -100000\n" + std::to_string(f + 1) + " move " +
                           std::to_string(x) + " 5\n" + std::to_string(f + 2) + " button 0 down\n" +
                           std::to_string(f + 3) + " button 0 up\n" + std::to_string(f + 5) + " move 0 " +
                           std::to_string(y - 5) + "\n" + std::to_string(f + 6) + " button 0 down\n" +
                           std::to_string(f + 7) + " button 0 up\n";
  std::vector<recorded_input_event> events;
  recorded_input_error error;
  ASSERT_TRUE(test::parse_recorded_events(text, events, error)) << error.message;
  app->use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
  // Five frames: the first click's release reaches the UI in the fifth.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(app->replayed_pointer_x, x);
  EXPECT_EQ(app->replayed_pointer_y, 5);
  EXPECT_EQ(g_window_manager.top_id(), window_id::game_menu);
  for (int i = 0; i < 4 && g_window_manager.top_id() == window_id::game_menu; ++i) frame();
  EXPECT_EQ(app->replayed_pointer_y, y);
  EXPECT_EQ(g_window_manager.top_id(), window_id::party);
  app->use_recorded_input(nullptr);
  g_window_manager.set_window(window_id::game_menu);
}

TEST_F(PilotPath, ThePilotMakesTheCharacterThenRidesOutAndAttacksWithTheMouse) {
  // The pilot starts the game, which makes the character: the saving
  // question, the character window until Done may be pressed, the face
  // generator, and the menu after creation, which leaves for the map at once.
  // There the pilot rides for the looter band; their meeting's menu offers
  // the fight first, which the pilot takes by pointing at it and clicking.
  // A new game as a run with seed 3 starts one: where the pilot finds the
  // band depends on the draws made before, as the program's road does.
  app->leave_game();
  g_meta_mission = meta_mission_words{};
  app->forget_world_map();
  random_seed(3);
  app->start_new_game();
  ASSERT_TRUE(frames_until(window_id::game_menu, 40));
  ASSERT_NE(g_game, nullptr);
  const troop before = g_game->troops[0];
  app->piloted = true;
  app->fixed_frame_time = game_application::headless_frame_time;
  std::vector<int> windows;
  int x = -1, y = -1;
  for (int frames = 0; g_window_manager.top_id() != window_id::mission_screen && frames < 6000; ++frames) {
    frame();
    const int top = g_window_manager.top_id();
    if (windows.empty() || windows.back() != top) windows.push_back(top);
    if (x < 0 && menu() && menu()->root && menu()->shown_menu_number() == 6 && option(0)) {
      int width = 0, height = 0;
      app->window->client_size(width, height);
      widget_centre_pixel(*option(0), width, height, x, y);
      EXPECT_EQ(std::string(option(0)->text.view()), "Attack them");
    }
  }
  const std::vector<int> road = {window_id::game_menu,   window_id::choice,       window_id::character,
                                 window_id::message_box, window_id::character,    window_id::face_gen,
                                 window_id::message_box, window_id::face_gen,     window_id::game_menu,
                                 window_id::world_map,   window_id::game_menu,    window_id::mission_screen};
  EXPECT_EQ(windows, road);
  // Done was pressed, so every point was spent as the window demands, and
  // the face the generator made is the troop's.
  const troop& made = g_game->troops[0];
  EXPECT_EQ(made.attribute_points, 0);
  EXPECT_EQ(made.skill_points, 0);
  EXPECT_LT(made.proficiency_points, 6);
  EXPECT_GT(before.attribute_points + before.skill_points, 0);
  EXPECT_NE(made.face_code_1, before.face_code_1);
  // The fight was taken where its button stood.
  ASSERT_GE(x, 0);
  EXPECT_EQ(app->replayed_pointer_x, x);
  EXPECT_EQ(app->replayed_pointer_y, y);
  EXPECT_EQ(g_window_manager.top_id(), window_id::mission_screen);
  // The pilot waits for the battle; it does not read the menu's result yet.
  EXPECT_FALSE(app->pilot.finished);
}

}  // namespace
