// A module of the tests' own (tests/modules/slung_shield/) played by the
// running game: the sample with the player on foot, alone on the crest with
// his back to the looters' band, ten archers here (their entry points north
// of the crest, the player's on it facing south). battle_slung_shield.txt
// takes the first menu's battle and puts his shield on his back with the
// wheel; the archers' arrows strike it there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mission/records/agent.h"
#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "mission/support/sample_battle.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/widget/ui_manager.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class SlungShieldModule : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() { start_game("slung_shield"); }
};

// A shield on the back (not in hand 1, more than 10 points) counts against a
// missile that comes at it: the blow meets the man's armour plus the shield's
// resistance + 10, and the player is told "The missile struck the shield on
// your back." in white (0xFFFFFFFF). The shield itself takes nothing: only a
// shield in hand 1 is worn down by what it stops.
TEST_F(SlungShieldModule, ArrowsFromBehindStrikeTheShieldOnHisBackAndLeaveItWhole) {
  const int round_shield = test::index_of_item_kind("itm_round_shield");
  ASSERT_GE(round_shield, 0);
  const std::string told = "The missile struck the shield on your back.";
  int slung_frames = 0;
  int lowest_points = 1 << 20;
  int told_times = 0;
  int told_with_a_missile_from_behind = 0;
  std::size_t lines = 0;
  ASSERT_TRUE(replay("battle_slung_shield.txt", [&] {
    if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
    const mission& m = *current_mission;
    const agent* man = m.get_live_agent(m.player_agent);
    if (man == nullptr) return;
    // The frame that tells of the strike still holds its arrow, by his back
    // (an arrow flies about a metre a frame): one going his way came from
    // behind.
    bool from_behind = false;
    for (int s = m.first_live_missile(); s < m.missiles.count(); m.next_live_missile(s)) {
      const missile* mi = m.missiles.get(s);
      if (mi != nullptr && (mi->position - man->position()).length() < 2.5f &&
          dot_product(mi->direction, man->forward()) > 0.5f)
        from_behind = true;
    }

    const item& shield = man->equipment[1];
    if (man->wielded_slots[1] < 0 && shield.kind == round_shield) {
      ++slung_frames;
      lowest_points = std::min(lowest_points, shield.hit_points());
    }
    g_ui_manager.flush_pending_messages();
    const std::vector<ruv_string>& history = g_ui_manager.messages.log_history;
    for (; lines < history.size(); ++lines) {
      if (!history[lines].equals_cstr(told.c_str())) continue;
      ++told_times;
      if (from_behind && man->wielded_slots[1] < 0) ++told_with_a_missile_from_behind;
    }
  }));
  // On his back from the first seconds to the end of the battle (the farmers
  // beat the archers within two minutes), and never worn down there.
  EXPECT_GT(slung_frames, 3000);
  EXPECT_EQ(lowest_points, 200);
  ASSERT_GT(told_times, 0) << "no arrow struck the shield on his back";
  EXPECT_EQ(told_with_a_missile_from_behind, told_times);
  const message_log& log = g_ui_manager.messages;
  for (std::size_t i = 0; i < log.log_line_text.size(); ++i)
    if (log.log_line_text[i].equals_cstr(told.c_str())) {
      EXPECT_EQ(log.log_line_color[i], 0xFFFFFFFFu);
    }
}

}  // namespace
