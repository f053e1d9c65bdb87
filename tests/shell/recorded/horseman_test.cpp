// A recording of data/inputs/ replayed by the running game in this process:
// a horseman taken on in camp rides with the party into its next battle, on
// his own horse with his lance, and fights in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "campaign/party/party.h"
#include "mission/combat/combat_actors.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/support/sample_battle.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "shell/game_application.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

class RecordedHorseman : public test::recorded_outcome {
 protected:
  static int troop_index(const char* id) { return test::index_of_troop(*g_game, id); }
};

// battle_hired_horseman.txt: a new character (300 silver) takes on the camp's
// horseman for 50 and leads his men into the first menu's battle against the
// Looter Band. The horseman (a mounted troop with a saddle horse and a lance)
// comes into the battle on the player's side on a horse of his own, rides
// (his horse moves under him), strikes looters (the blows the band takes from
// him) and stays with the party after the field is held.
TEST_F(RecordedHorseman, AHorsemanTakenOnInCampRidesIntoTheNextBattleAndFights) {
  const int horseman = troop_index("trp_horseman");
  int gold_before = -1;
  int rider = -1;
  bool spawned_mounted = false;
  bool on_his_side = false;
  bool holds_lance = false;
  vec3 first_place;
  float ridden = 0.0f;
  std::set<int> struck;
  std::vector<float> last_points(256, -1.0f);
  const bool played = replay(
      "battle_hired_horseman.txt",
      [&] {
        if (g_window_manager.top_id() != window_id::mission_screen || current_mission == nullptr) return;
        const mission& m = *current_mission;
        const agent* player = m.get_live_agent(m.player_agent);
        for (int i = 0; i < 256; ++i) {
          const agent* a = m.get_agent(i);
          if (a == nullptr) continue;
          if (rider < 0 && a->kind == agent_kind_human && a->troop == horseman) {
            rider = i;
            const agent* horse = m.get_agent(a->mount);
            spawned_mounted = horse != nullptr && horse->kind != agent_kind_human && horse->rider == i;
            on_his_side = player != nullptr && a->team == player->team;
            first_place = a->position();
          }
          // A looter's hit points taken by a blow of the horseman's.
          if (a->kind == agent_kind_human && last_points[static_cast<std::size_t>(i)] > a->hit_points &&
              rider >= 0 && a->last_attacker == rider)
            struck.insert(i);
          last_points[static_cast<std::size_t>(i)] = a->hit_points;
        }
        if (const agent* r = rider >= 0 ? m.get_agent(rider) : nullptr) {
          ridden = std::max(ridden, (r->position() - first_place).length());
          const item_kind* k = r->wielded_slots[0] >= 0
                                   ? item_kind_of(r->equipment[static_cast<std::size_t>(r->wielded_slots[0])])
                                   : nullptr;
          holds_lance = holds_lance || (k != nullptr && k->type() == item_type::polearm);
        }
      },
      [&] { gold_before = g_game->troops[static_cast<std::size_t>(troop_index("trp_player"))].gold; });
  ASSERT_TRUE(played);
  ASSERT_GE(rider, 0) << "no horseman came into the battle";
  EXPECT_TRUE(spawned_mounted);
  EXPECT_TRUE(on_his_side);
  EXPECT_TRUE(holds_lance);
  EXPECT_GT(ridden, 10.0f);
  EXPECT_FALSE(struck.empty()) << "the horseman struck no one";
  // Paid for in camp, and still with the party after the field is held.
  EXPECT_EQ(g_game->troops[static_cast<std::size_t>(troop_index("trp_player"))].gold, gold_before - 50);
  campaign_state& st = app->campaign()->state;
  EXPECT_EQ(members_of(*st.find_party(st.player_party), horseman), 1);
}

}  // namespace
