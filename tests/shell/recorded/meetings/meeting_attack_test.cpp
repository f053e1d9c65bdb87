// The meeting window's attack played by the running game: the choice draws
// among its outcomes without a fight, weighted by the player's side's
// advantage, and an outcome drawn lets the met party go without a battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "campaign/game/campaign_game.h"
#include "campaign/party/party.h"
#include "module/loading/game.h"
#include "script/ops/encounter.h"
#include "screens/meeting/meeting_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class MeetingAttack : public test::recorded_outcome {
 protected:
  static int troop_index(const char* id) {
    for (std::size_t t = 0; t < g_game->troops.size(); ++t)
      if (g_game->troops[t].id.equals_cstr(id)) return static_cast<int>(t);
    ADD_FAILURE() << id;
    return -1;
  }
};

// meeting_attack_gives_way.txt leaves Lord Aldric's talk and attacks from
// the meeting. The attack (kind 7) draws an outcome: the drawn entry weighs
// something at the encounter's advantage and lets the retinue go, so the
// debrief comes over the meeting instead of the battle's briefing, and
// Enter leads back to the map. Nobody fought: the player still has his four
// farmers, the retinue its lord and four swordsmen, and the retinue is no
// longer met.
TEST_F(MeetingAttack, AnOutcomeDrawnForTheAttackLetsTheRetinueGoWithoutABattle) {
  const std::int32_t retinue = 7;
  std::vector<int> windows;
  ASSERT_TRUE(replay("meeting_attack_gives_way.txt", [&] {
    const int top = g_window_manager.top_id();
    if (windows.empty() || windows.back() != top) windows.push_back(top);
  }));
  ASSERT_GE(g_meta_mission.chosen_entry, 0);
  const meeting_outcome_record& attack = g_meta_mission.meeting_outcomes[7];
  ASSERT_LT(g_meta_mission.chosen_entry, static_cast<std::int32_t>(attack.entries.size()));
  const meeting_outcome_entry& drawn = attack.entries[static_cast<std::size_t>(g_meta_mission.chosen_entry)];
  EXPECT_EQ(drawn.party, retinue);
  EXPECT_GT(meeting_entry_weight(g_meta_mission, drawn.flags), 0);

  const auto after_meeting = std::find(windows.begin(), windows.end(), window_id::meeting);
  ASSERT_NE(after_meeting, windows.end());
  EXPECT_EQ(std::vector<int>(after_meeting, windows.end()),
            (std::vector<int>{window_id::meeting, window_id::debrief, window_id::world_map}));

  campaign_state& st = app->campaign()->state;
  const party* mine = st.find_party(st.player_party);
  const party* his = st.find_party(retinue);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(his, nullptr);
  EXPECT_EQ(members_of(*mine, troop_index("trp_farmer")), 4);
  EXPECT_EQ(members_of(*his, troop_index("trp_swordsman")), 4);
  EXPECT_EQ(members_of(*his, troop_index("trp_lord")), 1);
  EXPECT_EQ(g_meta_mission.encounter.first_party, -1);
  EXPECT_EQ(g_meta_mission.encounter.second_party, -1);
}

}  // namespace
