// A battle of data/inputs/ replayed by the running game in this process, to
// its result: a mission's end gives every troop its items back whole, before
// the result reaches the parties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"
#include "shell/support/recorded_outcome.h"

using namespace hm;

namespace {

class RecordedTroopsRefreshed : public test::recorded_outcome {};

// Where a troop keeps an item: troop, and the slot (equipment, or the
// inventory after the equipment's ten).
struct kept_item {
  int owner = -1;
  int slot = -1;
  item& in(std::vector<hm::troop>& troops) const {
    hm::troop& t = troops[static_cast<std::size_t>(owner)];
    return slot < equipment_slot::count ? t.equipment[static_cast<std::size_t>(slot)]
                                        : t.inventory[static_cast<std::size_t>(slot - equipment_slot::count)];
  }
};

// The first item of a troop (the player's, or any other's) whose type is one
// of `types`.
kept_item find_item(std::vector<troop>& troops, bool player, std::initializer_list<int> types) {
  for (int t = 0; t < static_cast<int>(troops.size()); ++t) {
    if ((t == g_game->player_troop) != player) continue;
    for (int s = 0; s < equipment_slot::count + troop_inventory_size; ++s) {
      const kept_item k{t, s};
      const item_kind* kind = k.in(troops).get_kind();
      if (k.in(troops).kind <= 0 || kind == nullptr) continue;
      for (const int type : types)
        if (kind->type() == type) return k;
    }
  }
  return {};
}

// battle_leave_area.txt: the player leaves the first menu's battle by the
// field's edge and its result follows. Before it, a troop's arrows (or other
// missiles) are shot down to 5 used and another's shield is battered to 1
// hit point; the player's own missiles and shield likewise, where he has
// them. After the result they are whole: no shot used, the shield at its
// full hit points.
TEST_F(RecordedTroopsRefreshed, AMissionsEndGivesTheTroopsTheirItemsBackWhole) {
  kept_item missiles, shield, players_missiles, players_shield;
  const bool played = replay("battle_leave_area.txt", {}, [&] {
    std::vector<troop>& troops = g_game->troops;
    missiles = find_item(troops, false, {item_type::arrows, item_type::bolts, item_type::thrown});
    shield = find_item(troops, false, {item_type::shield});
    players_missiles = find_item(troops, true, {item_type::arrows, item_type::bolts, item_type::thrown});
    players_shield = find_item(troops, true, {item_type::shield});
    for (const kept_item& k : {missiles, players_missiles}) {
      if (k.owner < 0) continue;
      item& it = k.in(troops);
      it.word = (it.word & ~0xFFu) | 5u;
    }
    for (const kept_item& k : {shield, players_shield})
      if (k.owner >= 0) k.in(troops).set_hit_points(1);
  });
  ASSERT_TRUE(played);
  ASSERT_GE(missiles.owner, 0) << "the sample module has a troop with missiles";
  ASSERT_GE(shield.owner, 0) << "and one with a shield";
  std::vector<troop>& troops = g_game->troops;
  EXPECT_EQ(missiles.in(troops).used_shots(), 0);
  EXPECT_EQ(shield.in(troops).hit_points(), shield.in(troops).get_max_hit_points());
  EXPECT_GT(shield.in(troops).hit_points(), 1);
  if (players_missiles.owner >= 0) {
    EXPECT_EQ(players_missiles.in(troops).used_shots(), 0);
  }
  if (players_shield.owner >= 0) {
    EXPECT_EQ(players_shield.in(troops).hit_points(), players_shield.in(troops).get_max_hit_points());
  }
}

}  // namespace
