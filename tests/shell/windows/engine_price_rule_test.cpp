// The town merchant's trade of data/inputs/merchant_and_chest.txt played in
// the sample with its two price scripts under other names, as a module
// without them is played: the engine's own rule prices the trade, from the
// party's trade skill and the regard of the merchant's faction.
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
      const std::filesystem::path scripts = home.data() / "Modules" / "Sample" / "scripts.txt";
      std::ifstream in(scripts);
      std::stringstream text;
      text << in.rdbuf();
      in.close();
      std::string s = text.str();
      for (const std::string name : {"game_get_item_buy_price_factor ", "game_get_item_sell_price_factor "}) {
        const std::size_t at = s.find("\n" + name);
        ASSERT_NE(at, std::string::npos) << name;
        s.replace(at + 1, name.size(), "unused_" + name.substr(std::string("game_get_").size()));
      }
      std::ofstream(scripts) << s;
    });
  }
  static const troop& troop_named(const char* id) {
    for (const troop& t : g_game->troops)
      if (t.id.equals_cstr(id)) return t;
    ADD_FAILURE() << id;
    return g_game->troops[0];
  }
};

// No trade skill (s = 0) and the commoners' regard for the player at 0.1,
// counted as 0.5 x 0.1 = 0.05. Buying: t = 1.25, f = 0.95 x 1.25 + 1 =
// 2.1875, and his arrows (70) cost 70 x 2.1875 = 153.1, 153. Selling: t =
// 1.25 x 1.9 = 2.375, f = 1 / (0.95 x 2.375 + 1) = 1 / 3.25625, and the
// round shield (80) brings 24.57, rounded up to 25 (its fraction is above
// one half). The prices shown as the pointer rests on each are those, and
// Leave pays 153 - 25 = 128 from the player's 300 into the merchant's 500.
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
  EXPECT_EQ(shown.count("Price: 153"), 1u);
  EXPECT_EQ(shown.count("Sells for 25"), 1u);
  EXPECT_EQ(troop_named("trp_player").gold, 172);
  EXPECT_EQ(troop_named("trp_merchant").gold, 628);
}

}  // namespace
