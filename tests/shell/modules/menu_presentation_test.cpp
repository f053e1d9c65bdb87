// The sample with the first menu and a presentation of
// tests/modules/menu_presentation/: the condition of the first menu's first
// option asks for the presentation over the menu (operation 901, in the
// menu's context), and the presentation's load block makes a text and a text
// button. The text gets its alpha (0x80), its highlight colour (0x123456)
// and highlight alpha (0x20), a second text and a frame for its meshes at
// (0.3, 0.4); the button has its
// colour, alpha, highlight colour and alpha, size and position animated over
// half a second. The widgets' ids are kept in global variables 600 and 601,
// 602 = 1 once the block has run; a combobox's id goes to 603. The menu's own block chooses its
// background and picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/resource/mesh.h"
#include "screens/menus/game_menu_window.h"
#include "script/host/script_host.h"
#include "script/state/script_state.h"
#include "shell/support/started_game.h"
#include "widgets/presentation/presentation.h"
#include "widgets/widget/container.h"
#include "widgets/widget/widget.h"
#include "widgets/widget/widget_kinds.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class MenuPresentationModule : public test::started_game {
 protected:
  static void SetUpTestSuite() { start_game("menu_presentation"); }
};

TEST_F(MenuPresentationModule, TheMenusPresentationSetsAndAnimatesItsWidgets) {
  new_game();
  ASSERT_EQ(g_window_manager.top_id(), window_id::game_menu);
  ASSERT_EQ(get_global_variable(602), 1) << "the presentation's load block never ran";
  // Half a second of animation, and a little more.
  for (int i = 0; i < 40; ++i) frame();
  presentation* p = g_current_presentation;
  ASSERT_NE(p, nullptr);
  const std::int64_t first = get_global_variable(600);
  const std::int64_t second = get_global_variable(601);
  ASSERT_GE(first, 0);
  ASSERT_LT(second, static_cast<std::int64_t>(p->widgets.size()));
  const widget& w1 = *p->widgets[static_cast<std::size_t>(first)];
  const widget& w2 = *p->widgets[static_cast<std::size_t>(second)];
  // The alpha words go to the colours' top bytes, the rest kept.
  EXPECT_EQ(w1.colour >> 24, 0x80u);
  // The highlight colour's own bytes kept under the alpha set after it.
  EXPECT_EQ(w1.highlight_colour, 0x20123456u);
  ASSERT_GT(p->second_texts.size(), static_cast<std::size_t>(first));
  EXPECT_EQ(std::string(p->second_texts[static_cast<std::size_t>(first)].view()), "Made by the Hoofmarch team.");
  for (int k = 0; k < widget_mesh_slots; ++k)
    if (const mesh* m = w1.meshes[static_cast<std::size_t>(k)].get(); m && k != slot_text) {
      EXPECT_FLOAT_EQ(m->local_frame.origin.x, 0.3f) << k;
      EXPECT_FLOAT_EQ(m->local_frame.origin.y, 0.4f) << k;
    }
  // Each animation has reached its end: red at alpha 0x40, a green
  // highlight at alpha 0x10, text twice and three times as large, at
  // (0.5, 0.25).
  EXPECT_EQ(w2.colour, 0x40FF0000u);
  EXPECT_EQ(w2.highlight_colour, 0x1000FF00u);
  EXPECT_FLOAT_EQ(w2.text_scale.x, 2.0f);
  EXPECT_FLOAT_EQ(w2.text_scale.y, 3.0f);
  EXPECT_FLOAT_EQ(w2.local_position.x, 0.5f);
  EXPECT_FLOAT_EQ(w2.local_position.y, 0.25f);
}

// The load block also makes a combobox (916), its id in global 603: a
// combobox with the drop-button meshes in slots 2, 1 and 3, each a copy at
// half its height, the list's three meshes kept as they are, text 0.02 high
// at (0.02, 0.013), no text.
TEST_F(MenuPresentationModule, ThePresentationsComboboxHasTheDropButtonsLooks) {
  new_game();
  ASSERT_EQ(get_global_variable(602), 1) << "the presentation's load block never ran";
  presentation* p = g_current_presentation;
  ASSERT_NE(p, nullptr);
  const std::int64_t id = get_global_variable(603);
  ASSERT_GE(id, 0);
  ASSERT_LT(id, static_cast<std::int64_t>(p->widgets.size()));
  const widget& box = *p->widgets[static_cast<std::size_t>(id)];
  EXPECT_EQ(box.get_type(), widget_type::combobox);
  struct slot_row {
    int slot;
    const char* name;
  };
  for (const slot_row& r : {slot_row{slot_up, "button_drop"}, slot_row{slot_down, "button_drop_clicked"},
                            slot_row{slot_hover, "button_drop_hl"}}) {
    SCOPED_TRACE(r.name);
    const mesh* shown = box.get_mesh(r.slot);
    const mesh* kept = g_ui_manager.resource_mesh(r.name);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(shown, kept);
    ASSERT_FALSE(kept->get_points().empty());
    ASSERT_EQ(shown->get_points().size(), kept->get_points().size());
    for (std::size_t i = 0; i < kept->get_points().size(); ++i) {
      EXPECT_FLOAT_EQ(shown->get_points()[i].position.x, kept->get_points()[i].position.x);
      EXPECT_FLOAT_EQ(shown->get_points()[i].position.y, 0.5f * kept->get_points()[i].position.y);
    }
  }
  const auto& list = dynamic_cast<const combobox&>(box).list_meshes;
  EXPECT_EQ(list[0], g_ui_manager.resource_mesh("button_drop_child"));
  EXPECT_EQ(list[1], g_ui_manager.resource_mesh("button_drop_child_clicked"));
  EXPECT_EQ(list[2], g_ui_manager.resource_mesh("button_drop_child_hl"));
  EXPECT_NE(list[0], nullptr);
  EXPECT_FLOAT_EQ(box.text_size.x, 0.02f);
  EXPECT_FLOAT_EQ(box.text_size.y, 0.02f);
  EXPECT_FLOAT_EQ(box.text_position.x, 0.02f);
  EXPECT_FLOAT_EQ(box.text_position.y, 0.013f);
  EXPECT_TRUE(box.text.empty());
}

// The menu's own block chose the town's picture (mesh 1, "pic_town1") for
// its background and the character sheet's tableau (0) for the player as its
// picture at (0.2, 0.3): the window built after it shows both.
TEST_F(MenuPresentationModule, TheMenusBlockChoosesItsBackgroundAndPicture) {
  new_game();
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  const game_script_words& words = current_script_host().campaign->game_words();
  EXPECT_EQ(std::string(words.menu_mesh.view()), "pic_town1");
  EXPECT_EQ(words.menu_tableau, 0);
  EXPECT_EQ(words.menu_tableau_object, 0);
  ASSERT_NE(menu->root, nullptr);
  const mesh* background = menu->root->get_mesh(slot_up);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(std::string(background->name.view()), "pic_town1");
  ASSERT_NE(menu->picture_widget, nullptr);
  EXPECT_FALSE(menu->picture_widget->is_hidden());
  EXPECT_NE(menu->picture_widget->get_mesh(slot_background), nullptr);
  EXPECT_FLOAT_EQ(menu->picture_widget->local_position.x, 0.2f);
  EXPECT_FLOAT_EQ(menu->picture_widget->local_position.y, 0.3f);
}

// Left for a menu that asks for no presentation ("Read how this sample
// plays"), the window is built again without one: nothing of the first
// menu's presentation stays with it, and the menu stands on its own
// "meeting_window" background as every menu without a presentation does.
TEST_F(MenuPresentationModule, AMenuWithoutAPresentationAfterOneWithItShowsItsOwnBackground) {
  new_game();
  auto* menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->hosted.number, 4) << "the first menu's presentation is not shown";
  widget* help = nullptr;
  for (int i = 0; i < menu->option_count; ++i) {
    widget* b = menu->option_buttons[static_cast<std::size_t>(i)];
    if (b && b->text.view() == "Read how this sample plays") help = b;
  }
  ASSERT_NE(help, nullptr);
  // A click the window's own frame sees (the game's input step would clear
  // it).
  help->raise_event(ui_event::clicked);
  g_window_manager.frame(0.02f);
  for (int i = 0; i < 3; ++i) frame();
  menu = dynamic_cast<game_menu_window*>(g_window_manager.top());
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->root, nullptr);
  EXPECT_EQ(menu->hosted.number, -1);
  EXPECT_EQ(g_current_presentation, nullptr);
  const mesh* background = menu->root->get_mesh(slot_background);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(std::string(background->name.view()), "meeting_window");
}

}  // namespace
