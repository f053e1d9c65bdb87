#include "campaign/encounter/map_encounter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "script/ops/encounter.h"
#include "tests/campaign/support/fake_campaign.h"
#include "script/host/skill_ids.h"

namespace hm {
namespace {


struct encounter_fixture : test::campaign_fixture {
  encounter_fixture() {
    regular = world.add_regular(1);
    player_hero = world.add_hero(5, 60.0f);
    game.player_troop = player_hero;
    party& p = new_party();
    p.add_troop_stack(game, player_hero, 1, 0, 0, true);
    p.add_troop_stack(game, regular, 6, 0, 0, true);
    game.player_party = p.id;
    // Out of its grace period.
    p.spawn_timer.set_elapsed(1.0f);
    party& o = new_party();
    o.add_troop_stack(game, regular, 5, 0, 0, true);
    other = o.id;
    party& t = new_party();
    t.add_troop_stack(game, regular, 4, 0, 0, true);
    third = t.id;
  }
  party& player() { return *game.find_party(game.player_party); }
  // The party the player fights, by the side word's reading.
  static std::int32_t fought(const meta_mission_words& m) {
    return encounter_player_side(m) == 0 ? m.encounter.first_party : m.encounter.second_party;
  }
  meta_mission_words m;
  int regular = -1;
  int player_hero = -1;
  std::int32_t other = -1;
  std::int32_t third = -1;
};

// The player's party as either side of its own battle, with and without a
// menu from the module's encounter script.
TEST(MapEncounter, ThePlayersOwnBattleSetsKindPartiesFlagsAndRequests) {
  struct row {
    bool player_first;
    std::int32_t menu;
    std::int32_t kind;
    std::uint32_t flags;
    std::uint32_t mask;
  };
  const row rows[] = {
      {true, -1, 1, 0x9, 0x401},
      {true, 4, 1, 0x9, 0x400},
      {false, -1, 0, 0x5, 0x401},
      {false, 7, 0, 0x5, 0x400},
  };
  for (const row& r : rows) {
    encounter_fixture f;
    const std::int32_t p = f.game.player_party;
    const int slot = r.player_first ? f.game.create_battle_event(0, 0, p, f.other)
                                    : f.game.create_battle_event(0, 0, f.other, p);
    set_up_map_encounter(f.m, f.game, slot);
    finish_map_encounter_set_up(f.m, f.game, r.menu);
    EXPECT_EQ(f.m.encounter_kind, r.kind) << r.player_first << r.menu;
    EXPECT_EQ(f.m.encounter.first_party, f.other);
    EXPECT_EQ(f.m.encounter.second_party, -1);
    EXPECT_EQ(encounter_fixture::fought(f.m), f.other);
    EXPECT_EQ(f.m.encounter.flags, r.flags);
    EXPECT_EQ(f.m.request_mask, r.mask);
    EXPECT_EQ(f.m.encounter_event, slot);
    EXPECT_EQ(f.m.encounter_menu, r.menu);
    EXPECT_EQ(f.m.mission_kind, encounter_mission_meeting);
    EXPECT_EQ(f.m.takes_part, 1);
  }
}

// Coming upon a battle of two others: the player joins against the one side
// hostile to the player's faction, and stays out when both or neither are;
// so too when the module's encounter script chose a menu (6), which then
// asks for no conversation.
TEST(MapEncounter, ABattleOfOthersIsJoinedAgainstItsOnlyHostileSide) {
  struct row {
    bool side_2_hostile;
    bool side_1_hostile;
    std::int32_t menu;
    std::int32_t player_side;
    std::uint32_t flags;
    std::int32_t takes_part;
    std::uint32_t mask;
  };
  const row rows[] = {
      {true, false, -1, 0, 0x01, 1, 0x401},
      {false, true, -1, 1, 0x01, 1, 0x401},
      {true, true, -1, 0, 0x11, 0, 0x400},
      {false, false, -1, 0, 0x11, 0, 0x400},
      {true, false, 6, 0, 0x01, 1, 0x400},
      {false, true, 6, 1, 0x01, 1, 0x400},
      {true, true, 6, 0, 0x11, 0, 0x400},
      {false, false, 6, 0, 0x11, 0, 0x400},
  };
  for (const row& r : rows) {
    encounter_fixture f;
    f.game.find_party(f.other)->faction = 1;
    f.game.find_party(f.third)->faction = 2;
    f.world.relations[{2, 0}] = r.side_2_hostile ? -0.5f : 0.2f;
    f.world.relations[{1, 0}] = r.side_1_hostile ? -0.5f : 0.2f;
    const int slot = f.game.create_battle_event(0, 0, f.other, f.third);
    // The player clicked the battle: its party points at the event.
    f.player().map_event = slot;
    set_up_map_encounter(f.m, f.game, slot);
    EXPECT_EQ(f.m.encounter.flags, map_encounter_flag::came_upon_battle);
    EXPECT_EQ(f.m.mission_kind, encounter_mission_joined);
    finish_map_encounter_set_up(f.m, f.game, r.menu);
    const auto label = testing::Message() << r.side_2_hostile << r.side_1_hostile << " menu " << r.menu;
    EXPECT_EQ(f.m.encounter_kind, encounter_kind_battle_of_others) << label;
    EXPECT_EQ(f.m.encounter.first_party, f.third) << label;
    EXPECT_EQ(f.m.encounter.second_party, f.other) << label;
    EXPECT_EQ(encounter_player_side(f.m), r.player_side) << label;
    EXPECT_EQ(f.m.encounter.flags, r.flags) << label;
    EXPECT_EQ(f.m.takes_part, r.takes_part) << label;
    EXPECT_EQ(f.m.request_mask, r.mask) << label;
    if (r.takes_part) {
      // The one hostile side is the one fought.
      EXPECT_EQ(encounter_fixture::fought(f.m), r.side_2_hostile ? f.third : f.other) << label;
    }
  }
}

TEST(MapEncounter, GracePeriodIsTheModulesFlagOrAFreshParty) {
  encounter_fixture f;
  party& p = f.player();
  p.spawn_timer.set_elapsed(0.3f);
  EXPECT_FALSE(is_in_grace_period(p));
  p.spawn_timer.set_elapsed(0.2f);
  EXPECT_TRUE(is_in_grace_period(p));
  p.spawn_timer.set_elapsed(5.0f);
  p.flags |= 0x1000000;
  EXPECT_TRUE(is_in_grace_period(p));
  // In the encounter's flag word.
  const int slot = f.game.create_battle_event(0, 0, p.id, f.other);
  set_up_map_encounter(f.m, f.game, slot);
  finish_map_encounter_set_up(f.m, f.game, 4);
  EXPECT_EQ(f.m.encounter.flags, 0x1u | 0x2u | 0x8u);
}

TEST(MapEncounter, PreparingResetsHeroStacksAndRaisesTheMetHerosHealth) {
  encounter_fixture f;
  const int captain = f.world.add_hero(3, 20.0f);
  f.world.troops[static_cast<std::size_t>(captain)].strength = 10;
  // Only the low four bits hold the level: 0x12 reads 2.
  f.world.troops[static_cast<std::size_t>(captain)].skills[skill_ironflesh] = 0x12;
  party& enemy = *f.game.find_party(f.other);
  enemy.set_stack_count(0);
  enemy.add_troop_stack(f.game, captain, 3, 0, 2, true);
  enemy.add_troop_stack(f.game, f.regular, 7, 0, 3, true);
  party& p = f.player();
  p.stacks[0].count = 3;
  p.stacks[0].wounded = 1;
  p.stacks[1].wounded = 2;
  const int slot = f.game.create_battle_event(0, 0, p.id, f.other);
  set_up_map_encounter(f.m, f.game, slot);
  finish_map_encounter_set_up(f.m, f.game, 4);
  // Heroes go in one each and unwounded; regular stacks keep their counts.
  EXPECT_EQ(p.stacks[0].count, 1);
  EXPECT_EQ(p.stacks[0].wounded, 0);
  EXPECT_EQ(p.stacks[1].wounded, 2);
  EXPECT_EQ(enemy.stacks[0].count, 1);
  EXPECT_EQ(enemy.stacks[0].wounded, 0);
  EXPECT_EQ(enemy.stacks[1].count, 7);
  // (10 + 2 x 2 + 35) x 0.5 + 3 = 27.5: at least 27.
  EXPECT_FLOAT_EQ(f.world.troops[static_cast<std::size_t>(captain)].health, 27.0f);

  // A hero with more health keeps it.
  encounter_fixture g;
  const int healthy = g.world.add_hero(3, 40.0f);
  party& e2 = *g.game.find_party(g.other);
  e2.set_stack_count(0);
  e2.add_troop_stack(g.game, healthy, 1, 0, 0, true);
  const int slot2 = g.game.create_battle_event(0, 0, g.game.player_party, g.other);
  set_up_map_encounter(g.m, g.game, slot2);
  finish_map_encounter_set_up(g.m, g.game, 4);
  EXPECT_FLOAT_EQ(g.world.troops[static_cast<std::size_t>(healthy)].health, 40.0f);
}

TEST(MapEncounter, SeedsAreComputedForTheFirst32StacksAndMembersOnly) {
  encounter_fixture f;
  party& big = *f.game.find_party(f.other);
  big.set_stack_count(0);
  // One stack of 40, then 39 stacks of other troops (40 in all).
  big.add_troop_stack(f.game, f.regular, 40, 0, 0, true);
  for (int i = 0; i < 39; ++i) big.add_troop_stack(f.game, f.world.add_regular(0), 1, 0, 0, true);
  ASSERT_EQ(big.stack_count, 40);
  member_seed_table table;
  for (auto& row : table)
    for (std::int32_t& v : row) v = -7;
  fill_member_seed_table(table, f.game, f.other);
  EXPECT_EQ(table[0][0], f.regular * 447 + 17883 + f.other * 31671);
  EXPECT_EQ(table[0][31], f.regular * 447 + 17883 + f.other * 31671 + 31);
  EXPECT_EQ(table[31][0], big.stacks[31].troop * 447 + 17883 + f.other * 31671);
  // A stack of one has one seed; the rest stay as they were.
  EXPECT_EQ(table[31][1], -7);

  // Set up as an encounter, the seeds go to the second table and the
  // player's own (saved) seeds are left alone.
  f.game.member_seeds[0][0] = 1234;
  const int slot = f.game.create_battle_event(0, 0, f.game.player_party, f.other);
  set_up_map_encounter(f.m, f.game, slot);
  finish_map_encounter_set_up(f.m, f.game, 4);
  EXPECT_EQ(f.game.member_seeds[0][0], 1234);
  EXPECT_EQ(f.game.encounter_seeds[0][5], f.regular * 447 + 17883 + f.other * 31671 + 5);
}

}  // namespace
}  // namespace hm
