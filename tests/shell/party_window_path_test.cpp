// The party window's buttons answer a player's mouse: the pointer moved onto
// the button, pressed and let go, the press routed by the UI manager through
// the window's panels to the button under the pointer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "shell/game_application.h"
#include "shell/support/started_game.h"
#include "shell/windows/headless_pilot.h"
#include "campaign/game/campaign_game.h"
#include "engine/resource/mesh.h"
#include "module/loading/game.h"
#include "ui/party/party_window.h"
#include "ui/widget/widget.h"
#include "ui/windows/window_manager.h"

using namespace hm;

namespace {

class PartyWindowPath : public test::started_game {
 protected:
  void SetUp() override { ASSERT_NE(app, nullptr); }
  void TearDown() override {
    app->use_recorded_input(nullptr);
    g_window_manager.set_window(window_id::game_menu);
  }
  static party_window* window() { return dynamic_cast<party_window*>(g_window_manager.top()); }
  static campaign_state& state() { return app->campaign()->state; }
  static party& player() { return *state().find_party(state().player_party); }

  // Moves the pointer onto the widget's middle and presses and lets go the
  // left button there, then runs the frames the click needs to arrive.
  static void click(const widget* w) {
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0;
    app->window->client_size(width, height);
    int x = 0, y = 0;
    widget_centre_pixel(*w, width, height, x, y);
    const std::uint32_t f = app->frame_counter + 1;
    const std::string text = std::to_string(f) + " move -100000 -100000\n" + std::to_string(f + 1) + " move " +
                             std::to_string(x) + " " + std::to_string(y) + "\n" + std::to_string(f + 2) +
                             " button 0 down\n" + std::to_string(f + 3) + " button 0 up\n";
    std::vector<recorded_input_event> events;
    recorded_input_error error;
    ASSERT_TRUE(parse_recorded_input(text, events, error)) << error.message;
    app->use_recorded_input(std::make_unique<recorded_input>(std::move(events)));
    for (int i = 0; i < 6; ++i) frame();
    app->use_recorded_input(nullptr);
  }

  // Opens the party window as the world map's party control does (mode 0).
  static void open_party_control() {
    ASSERT_NO_FATAL_FAILURE(open_window(window_id::party, 0));
    ASSERT_NE(window(), nullptr);
  }
  static widget* member_entry(int i) {
    const auto& entries = window()->entry_buttons[0];
    return static_cast<std::size_t>(i) < entries.size() ? entries[static_cast<std::size_t>(i)] : nullptr;
  }
};

TEST_F(PartyWindowPath, DisbandTalkAndUpgradeAnswerTheMouse) {
  party& p = player();
  open_party_control();
  // The sample's party: the player, two crossbowmen, four farmers (who
  // upgrade to swordsmen); each member stack shows as the entry of its index.
  ASSERT_EQ(p.stack_count, 3);
  const int crossbowmen = p.stacks[1].count;
  const int farmer = p.stacks[2].troop;
  const int farmers = p.stacks[2].count;
  ASSERT_GE(crossbowmen, 2);
  ASSERT_GE(farmers, 2);

  // Disband sends one man of the chosen stack away.
  click(member_entry(1));
  ASSERT_EQ(window()->model->selected_stack(), 1);
  ASSERT_EQ(std::string(window()->move_button->text.view()), "Disband");
  click(window()->move_button);
  EXPECT_EQ(p.stacks[1].count, crossbowmen - 1);

  // Upgrade: one ready farmer becomes his first upgrade troop, in a stack of
  // his own after the others.
  ASSERT_NE(g_game->find_troop(farmer), nullptr);
  const int upgraded = g_game->find_troop(farmer)->upgrade_troop_1;
  ASSERT_GT(upgraded, 0);
  p.stacks[2].ready_to_upgrade = 1;
  click(member_entry(2));
  ASSERT_EQ(window()->model->selected_stack(), 2);
  ASSERT_TRUE(window()->upgrade_buttons[0]->is_active());
  click(window()->upgrade_buttons[0]);
  EXPECT_EQ(p.stacks[2].troop, farmer);
  EXPECT_EQ(p.stacks[2].count, farmers - 1);
  ASSERT_EQ(p.stack_count, 4);
  EXPECT_EQ(p.stacks[3].troop, upgraded);
  EXPECT_EQ(p.stacks[3].count, 1);

  // The troop's picture stays inside its box on the info panel: the right
  // half of the window keeps its lists.
  click(member_entry(2));
  ASSERT_NE(window()->picture, nullptr);
  const widget& picture = *window()->picture;
  EXPECT_NEAR(picture.size.x, 0.1f, 1e-4f);
  EXPECT_NEAR(picture.size.y, 0.12f, 1e-4f);
  if (mesh* m = picture.get_mesh(slot_background)) {
    for (const mesh_point& q : m->get_points()) {
      EXPECT_LE(q.position.x, 0.1f + 1e-4f);
      EXPECT_LE(q.position.y, 0.12f + 1e-4f);
    }
  }

  // Talk opens the conversation with the chosen man.
  ASSERT_TRUE(window()->talk_button->is_active());
  click(window()->talk_button);
  EXPECT_EQ(g_window_manager.top_id(), window_id::conversation);
}

}  // namespace
