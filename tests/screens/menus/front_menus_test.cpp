// The main and in-game menus: the menu colour from the module settings, the
// button places with and without custom battles, the restore button without
// a saved game, the save entries while the game forbids saving, and the
// sample module's credits behind the Credits button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/stream.h"
#include "engine/core/timer.h"
#include "module/base/module_settings.h"
#include "module/base/module_text.h"
#include "module/records/presentation_table.h"
#include "module/text/string_table.h"
#include "platform/input/input.h"
#include "script/support/fake_script_host.h"
#include "screens/menus/front_menus.h"
#include "screens/menus/menu_window_host.h"
#include "engine/core/log.h"
#include "screens/support/stand_in_menu_host.h"
#include "widgets/support/ui_test_support.h"
#include "widgets/windows/window_manager.h"
#include "widgets/windows/window_ui_host.h"
#include "screens/window_table/window_table.h"

namespace hm {
namespace {

class save_host final : public test::stand_in_menu_host {
 public:
  bool saving_blocked() const override { return blocked; }
  std::int32_t save_slot_word() const override { return slots; }
  std::int32_t latest_save_slot() const override { return latest; }
  void prepare_launch(std::int32_t mode, std::int32_t) override { launched = mode; }
  bool blocked = false;
  std::int32_t slots = 0;
  std::int32_t latest = -1;
  std::int32_t launched = -5;
};

class FrontMenus : public test::ui_test {
 protected:
  void SetUp() override {
    test::ui_test::SetUp();
    g_module_settings.set_defaults();
    create_game_windows(g_window_manager);
  }
  void TearDown() override {
    end_running_presentation();
    g_window_manager.destroy_game_windows();
    g_module_settings.set_defaults();
    test::ui_test::TearDown();
  }
  main_menu_window& main_menu() {
    g_window_manager.set_window(window_id::main_menu);
    return *dynamic_cast<main_menu_window*>(g_window_manager.window(window_id::main_menu));
  }
  save_host host;
  scoped_menu_window_host installed{host};
};

TEST_F(FrontMenus, ColourChannelsAreHeldBelowFullStrength) {
  g_module_settings.main_menu_font_color_red = 300;
  g_module_settings.main_menu_font_color_green = -5;
  g_module_settings.main_menu_font_color_blue = 254;
  EXPECT_EQ(main_menu_text_colour(), 0xFFFE00FEu);
  g_module_settings.main_menu_font_color_red = 255;
  g_module_settings.main_menu_font_color_green = 0;
  g_module_settings.main_menu_font_color_blue = 16;
  EXPECT_EQ(main_menu_text_colour(), 0xFFFE0010u);
}

TEST_F(FrontMenus, CustomBattlesMoveTheUpperButtonsCloserAndUp) {
  struct row {
    int quick;
    float tutorial, new_game, restore, options;
    bool custom;
  };
  const row rows[] = {
      {0, 0.4f, 0.32f, 0.24f, 0.16f, false},
      {1, 0.38f, 0.32f, 0.26f, 0.14f, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.quick);
    g_module_settings.enable_quick_battles = r.quick;
    main_menu_window& m = main_menu();
    EXPECT_NEAR(m.tutorial_button->local_position.y, r.tutorial, 1e-6f);
    EXPECT_NEAR(m.new_game_button->local_position.y, r.new_game, 1e-6f);
    EXPECT_NEAR(m.restore_button->local_position.y, r.restore, 1e-6f);
    EXPECT_NEAR(m.options_button->local_position.y, r.options, 1e-6f);
    EXPECT_NEAR(m.credits_button->local_position.y, 0.08f, 1e-6f);
    EXPECT_EQ(m.custom_battle_button != nullptr, r.custom);
    if (r.custom) {
      EXPECT_NEAR(m.custom_battle_button->local_position.y, 0.2f, 1e-6f);
    }
    // No saved game: the restore button is there, disabled.
    EXPECT_TRUE(m.restore_button->is_disabled());
  }
}

TEST_F(FrontMenus, NewGameStartsTheLaunchAndExitAsksToQuit) {
  host.latest = 2;
  main_menu_window& m = main_menu();
  EXPECT_FALSE(m.restore_button->is_disabled());
  // Both clicked: the first in order acts, the other waits.
  m.new_game_button->raise_event(ui_event::clicked);
  m.exit_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  EXPECT_EQ(host.launched, 0);
  EXPECT_EQ(g_window_manager.top_id(), window_id::launch);
  EXPECT_FALSE(host.quit_requested);

  main_menu_window& again = main_menu();
  again.exit_button->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  EXPECT_TRUE(host.quit_requested);
}

// A menu window that asks before the application installed its host ends the
// program with a clear error instead of reaching through nothing.
TEST(MenuWindowHost, AskingWithoutAHostIsAFatalError) {
  menu_window_host* installed = set_menu_window_host(nullptr);
  {
    scoped_fatal_throw throws;
    EXPECT_THROW(current_menu_host(), fatal_error);
  }
  set_menu_window_host(installed);
}

TEST_F(FrontMenus, SaveEntriesFollowTheSlotsAndTheNoSaveFlag) {
  auto& w = *dynamic_cast<in_game_menu_window*>(g_window_manager.window(window_id::in_game_menu));
  g_window_manager.set_window(window_id::in_game_menu);
  EXPECT_EQ(w.save_button, nullptr);
  EXPECT_FALSE(w.save_and_exit_button->is_disabled());

  host.slots = 1;
  host.blocked = true;
  g_window_manager.set_window(window_id::in_game_menu);
  ASSERT_NE(w.save_button, nullptr);
  EXPECT_TRUE(w.save_and_exit_button->is_disabled());
  // Every entry that writes a save is held back; leaving without one is not.
  EXPECT_TRUE(w.save_button->is_disabled());
  EXPECT_TRUE(w.save_as_button->is_disabled());
  EXPECT_FALSE(w.quit_button->is_disabled());
  EXPECT_NEAR(w.quit_button->local_position.y, 0.08f, 1e-6f);
}

// The warrior beside the in-game menu's buttons is drawn from the game's own
// generator, so a run given a seed takes the same draws in a window and
// without one: the menu takes one draw (seed 12345 gives 7584, 7584 / 15817
// = 0.48, the second warrior).
TEST_F(FrontMenus, TheInGameMenuDrawsItsWarriorFromTheGamesGenerator) {
  auto& w = *dynamic_cast<in_game_menu_window*>(g_window_manager.window(window_id::in_game_menu));
  ASSERT_EQ(w.random, nullptr);
  random_seed(12345);
  g_window_manager.set_window(window_id::in_game_menu);
  EXPECT_EQ(random_state(), 12345u * 214013u + 2531011u);
  EXPECT_STREQ(in_game_menu_picture(7584), "pic_hoofmarch_warrior_2");
}

// The sample module's credits: Credits opens the second presentation window
// on the module's credits presentation, whose lines stay shown however long
// the player reads, until Escape or the Back button returns to the main menu.
TEST_F(FrontMenus, TheSampleCreditsShowTheirLinesUntilEscapeOrBack) {
  test::fake_script_host script;
  window_ui_host ui;
  {
    script_host h = current_script_host();
    h.ui = &ui;
    set_script_host(h);
  }
  text_reader presentations;
  ASSERT_TRUE(presentations.open(HOOFMARCH_DATA_DIR "/Modules/Sample/presentations.txt"));
  load_presentations(g_presentation_table, presentations);
  text_reader strings;
  ASSERT_TRUE(strings.open(HOOFMARCH_DATA_DIR "/Modules/Sample/strings.txt"));
  read_module_header(strings);
  string_table table;
  load_module_strings(table, strings);
  for (const module_string& m : table.module_strings)
    script.module.module_string_records.push_back({std::string(m.id.view()), std::string(m.text.view())});
  script.module.module_strings = table.module_string_count();
  script.module.presentations = g_presentation_table.count();

  const std::vector<std::string> lines = {
      "Hoofmarch",
      "A medieval strategy and combat game engine.",
      "Made by the Hoofmarch developers: the engine, its tools and the Sample module.",
      "The Sample module shows what a module holds: copy it to start your own.",
      "Escape or Back returns to the main menu.",
      "Back"};
  for (const bool by_escape : {true, false}) {
    SCOPED_TRACE(by_escape ? "Escape" : "Back");
    main_menu().credits_button->raise_event(ui_event::clicked);
    g_window_manager.frame(0.02f);
    ASSERT_EQ(g_window_manager.top_id(), window_id::loading_presentation);
    presentation& credits = g_window_manager.window(window_id::loading_presentation)->hosted;
    EXPECT_EQ(g_current_presentation, &credits);
    std::vector<std::string> shown;
    for (const widget* w : credits.widgets) shown.emplace_back(w->text.view());
    EXPECT_EQ(shown, lines);
    // Each line stands on one line of its own, left of the screen's middle.
    for (std::size_t i = 0; i + 1 < credits.widgets.size(); ++i) {
      EXPECT_NEAR(credits.widgets[i]->local_position.x, 0.15f, 1e-6f);
      EXPECT_LT(credits.widgets[i]->size.y, 0.05f) << shown[i];
    }

    // A minute of reading changes nothing.
    advance_clock(0, 60.0f);
    g_window_manager.frame(0.02f);
    ASSERT_EQ(g_window_manager.top_id(), window_id::loading_presentation);
    // Other clicks than Back's (a line of text) leave the credits shown.
    credits.widgets[1]->raise_event(ui_event::clicked);
    advance_clock(0, 0.02f);
    g_window_manager.frame(0.02f);
    ASSERT_EQ(g_window_manager.top_id(), window_id::loading_presentation);

    if (by_escape) {
      script.engine.keys_down[platform::key::escape] = true;
    } else {
      credits.widgets.back()->raise_event(ui_event::clicked);
    }
    advance_clock(0, 0.02f);
    g_window_manager.frame(0.02f);
    script.engine.keys_down[platform::key::escape] = false;
    EXPECT_EQ(g_window_manager.top_id(), window_id::main_menu);
  }
  g_presentation_table = presentation_table{};
}

}  // namespace
}  // namespace hm
