// A game menu item run from a passage in the scene, over the sample village's
// menu: whether it leads on to the mission it names, and what it leaves of
// the screen change it asked the menu for.
#include <gtest/gtest.h>

#include <string>

#include "mission/records/mission.h"
#include "screens/support/quiet_screen_host.h"
#include "module/base/module_text.h"
#include "module/records/game_menu.h"
#include "script/state/script_state.h"
#include "script/support/fake_script_host.h"

namespace hm {
namespace {

class SceneMenuItem : public ::testing::Test {
 protected:
  void SetUp() override {
    text_reader r;
    ASSERT_TRUE(r.open(HOOFMARCH_DATA_DIR "/Modules/Sample/menus.txt"));
    read_module_header(r);
    load_record_table(r, g_game_menus, "menus", load_game_menus);
    host.module.menus = static_cast<int>(g_game_menus.size());
    host.module.troops = 8;
    g_script_state.reset();
    for (std::size_t i = 0; i < g_game_menus.size(); ++i)
      if (g_game_menus[i].id == "village") village = static_cast<int>(i);
    ASSERT_GE(village, 0);
  }
  void TearDown() override { g_game_menus.clear(); }

  int item_of(const char* id) const {
    const game_menu& menu = g_game_menus[static_cast<std::size_t>(village)];
    for (int i = 0; i < menu.item_count(); ++i)
      if (menu.items[static_cast<std::size_t>(i)].id == id) return i;
    return -1;
  }

  test::fake_script_host host;
  test::quiet_screen_host screen;
  mission m;
  int village = -1;
};

TEST_F(SceneMenuItem, OnlyAnItemThatNamesTheNextSceneLeadsOn) {
  struct row {
    const char* item;
    int scenes;
    bool leads_on;
  };
  const row rows[] = {
      // The tavern's item names its scene (and asks the menu for a mission).
      {"village_tavern", 8, true},
      // Going back to the town's menu names no scene.
      {"village_back", 8, false},
      // Without the scene its first operation picks, the consequence goes
      // wrong, though it still names the scene after the error.
      {"village_tavern", 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.item) + " with " + std::to_string(r.scenes) + " scenes");
    host.module.scenes = r.scenes;
    game_script_words& words = host.campaign.words;
    words.current_menu = village;
    words.next_scene = -1;
    const int item = item_of(r.item);
    ASSERT_GE(item, 0);
    EXPECT_EQ(screen.run_menu_item(m, item), r.leads_on);
    // The consequence's jump: scene 5 with template 4. After an error the
    // scene it named is dropped, or the screen, which moves to the game's
    // next scene, would lead there all the same.
    if (r.item == std::string("village_tavern")) {
      EXPECT_EQ(words.next_scene, r.leads_on ? 5 : -1);
      EXPECT_EQ(words.next_mission_value, 4);
    }
    // Whatever screen it asked for is not left for a later window.
    EXPECT_EQ(words.screen_change_code, 0);
  }
}

}  // namespace
}  // namespace hm
