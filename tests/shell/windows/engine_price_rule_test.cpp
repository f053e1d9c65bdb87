// The town merchant's trade of data/inputs/merchant_and_chest.txt played in
// the sample with its two price scripts under other names, as a module
// without them is played: the engine's own rule prices the trade, from the
// party's trade skill (the player's, raised to 2 in the module's troops) and
// the regard of the merchant's faction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "module/loading/game.h"
#include "screens/inventory/inventory_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class EnginePriceRule : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() {
    start_game(nullptr, [](const test::temp_home& home) {
      const std::filesystem::path folder = home.data() / "Modules" / "Sample";
      std::string scripts = read(folder / "scripts.txt");
      for (const std::string name : {"game_get_item_buy_price_factor ", "game_get_item_sell_price_factor "}) {
        const std::size_t at = scripts.find("\n" + name);
        ASSERT_NE(at, std::string::npos) << name;
        scripts.replace(at + 1, name.size(), "unused_" + name.substr(std::string("game_get_").size()));
      }
      std::ofstream(folder / "scripts.txt") << scripts;
      // The player's first skill word: trade (skill 0, its low four bits) at 2.
      std::string troops = read(folder / "troops.txt");
      const std::size_t player = troops.find("\ntrp_player ");
      ASSERT_NE(player, std::string::npos);
      const std::string skills = "\n  256 65536 0 258 65536 0\n";
      const std::size_t at = troops.find(skills, player);
      ASSERT_NE(at, std::string::npos);
      ASSERT_LT(at, troops.find("\ntrp_", player + 1));
      troops.replace(at, skills.size(), "\n  258 65536 0 258 65536 0\n");
      std::ofstream(folder / "troops.txt") << troops;
    });
  }
  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static const troop& troop_named(const char* id) {
    for (const troop& t : g_game->troops)
      if (t.id.equals_cstr(id)) return t;
    ADD_FAILURE() << id;
    return g_game->troops[0];
  }
};

// The player, the party's leader and its only hero, has trade at 2: the
// party's skill is 2, and 1 more for a leader at 2 or above (s = 3). The
// commoners' regard for the player is 0.1, counted as 0.5 x 0.1 = 0.05.
// Buying: t = (1 - 0.18) x 1.25 = 1.025, f = 0.95 x 1.025 + 1 = 1.97375, and
// his arrows, a large bag (70 x 1.9, 133), cost 262.51, 263. Selling:
// t = 1.025 x 1.9 = 1.9475, f = 1 / (0.95 x 1.9475 + 1) = 1 / 2.850125, and
// the round shield (80) brings 28.07, 28. The prices shown as the pointer
// rests on each are those (the shield, once sold, is offered back at its
// price), and Leave pays 263 - 28 = 235 from the player's 300 into the
// merchant's 500.
TEST_F(EnginePriceRule, TheMerchantsTradeIsPricedByTheSkillAndTheRegardOfHisFaction) {
  std::set<std::string> shown;
  ASSERT_TRUE(replay("merchant_and_chest.txt", [&] {
    if (g_window_manager.top_id() != window_id::inventory) return;
    for (int i = 0; i < g_ui_manager.overlay_count; ++i)
      shown.insert(std::string(g_ui_manager.overlay_texts[static_cast<std::size_t>(i)].view()));
  }, [&] {
    ASSERT_EQ(troop_named("trp_player").gold, 300);
    ASSERT_EQ(troop_named("trp_merchant").gold, 500);
  }));
  EXPECT_EQ(shown.count("Price: 263"), 1u);
  EXPECT_EQ(shown.count("Sells for 28"), 1u);
  EXPECT_EQ(shown.count("Take back for 28"), 1u);
  EXPECT_EQ(troop_named("trp_player").gold, 65);
  EXPECT_EQ(troop_named("trp_merchant").gold, 735);
}

}  // namespace
