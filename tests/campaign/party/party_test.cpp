/*
 * Checks how a party keeps its troop stacks and what it reads from them. Adding merges into an
 * existing stack and keeps member stacks ahead of prisoner stacks. Counts saturate instead of
 * wrapping, and the stack, companion and prisoner limits hold. Kind masks filter counting, and
 * removal shifts the player's member seeds. Further tests cover party skill, experience turning
 * into upgrade readiness, strength, visibility, reset, relations and the root of attachment. Each
 * test adds troops to the fixture's world, makes parties with new_party and inspects them through
 * the party and the game.
 */
#include "campaign/party/party.h"

#include <gtest/gtest.h>

#include <limits>

#include "campaign/movement/party_ai.h"
#include "campaign/support/fake_campaign.h"
#include "module/base/module_settings.h"

namespace hm {
namespace {

using test::campaign_fixture;
using test::fake_troop;
using stacks = std::vector<std::array<int, 3>>;

// Joins gtest with campaign_fixture, whose world, game and new_party every test below uses.
class PartyTest : public ::testing::Test, public campaign_fixture {};

TEST_F(PartyTest, NewMemberStacksGoBeforePrisonersAndReturnTheirFinalIndex) {
  const int a = world.add_regular();
  const int b = world.add_regular();
  const int c = world.add_regular();
  party& p = new_party();
  // The first member stack of an empty party lands at index 0.
  EXPECT_EQ(p.add_troop_stack(game, a, 4, 0, 0, true), 0);
  // The same troop as prisoners gets its own stack after the members.
  EXPECT_EQ(p.add_troop_stack(game, a, 5, stack_flag_prisoners, 0, true), 1);
  EXPECT_EQ(p.add_troop_stack(game, b, 2, stack_flag_prisoners, 0, true), 2);
  // A new member troop is appended at 3 and moves in front of both prisoner
  // stacks: the result names where it stands now.
  const int index = p.add_troop_stack(game, c, 7, 0, 1, true);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(p.stacks[index].troop, c);
  // Each entry is troop, count, and a third value that is 1 for prisoner stacks here.
  EXPECT_EQ(stacks_of(p), (stacks{{a, 4, 0}, {c, 7, 0}, {a, 5, 1}, {b, 2, 1}}));
  // Adding to an existing stack adds count and wounded.
  EXPECT_EQ(p.add_troop_stack(game, c, 3, 0, 2, true), 1);
  EXPECT_EQ(p.stacks[1].count, 10);
  EXPECT_EQ(p.stacks[1].wounded, 3);
  // Members 4 + 10 = 14 in two stacks, prisoners 5 + 2 = 7 in two stacks.
  EXPECT_EQ(p.count_members(), 14);
  EXPECT_EQ(p.count_member_stacks(), 2);
  EXPECT_EQ(p.count_prisoners(), 7);
  EXPECT_EQ(p.count_prisoner_stacks(), 2);
  // Nothing to add, a bad troop or a negative count change nothing.
  EXPECT_EQ(p.add_troop_stack(game, a, 0, 0, 0, true), 0);
  EXPECT_EQ(p.add_troop_stack(game, 99, 1, 0, 0, true), -1);
  EXPECT_EQ(p.add_troop_stack(game, a, -3, 0, 0, true), -1);
  EXPECT_EQ(p.count_members(), 14);
}

TEST_F(PartyTest, CountsStopAtTheLargestCountInsteadOfWrapping) {
  constexpr int most = 2147483647;
  const int a = world.add_regular();
  const int b = world.add_regular();
  party& p = new_party();
  EXPECT_EQ(p.add_troop_stack(game, a, most, 0, most, true), 0);
  // A second full-size add onto stack 0 leaves count and wounded pinned at the largest int, not
  // wrapped negative.
  EXPECT_EQ(p.add_troop_stack(game, a, most, 0, most, true), 0);
  EXPECT_EQ(p.stacks[0].count, most);
  EXPECT_EQ(p.stacks[0].wounded, most);
  // add_troops saturates the same way and still reports stack 0.
  EXPECT_EQ(p.add_troops(game, a, 5, 0), 0);
  EXPECT_EQ(p.stacks[0].count, most);
  // Sums over stacks, too.
  EXPECT_EQ(p.add_troop_stack(game, b, most, 0, 0, true), 1);
  EXPECT_EQ(p.add_troop_stack(game, a, most, stack_flag_prisoners, 0, true), 2);
  EXPECT_EQ(p.add_troop_stack(game, b, most, stack_flag_prisoners, 0, true), 3);
  // Two member stacks of the largest count each sum to the largest count, not to a wrapped value.
  EXPECT_EQ(p.count_members(), most);
  EXPECT_EQ(p.count_prisoners(), most);
  EXPECT_EQ(p.count_members_of_kind(game, 0), most);
  EXPECT_EQ(p.count_members_of_kind(game, kind_able_only), most);  // b's stack, unwounded
  party_troop_totals totals;
  // The game-level count over the party and its attachments clamps its totals the same way.
  game.count_party_troops_with_attached(p.id, totals);
  EXPECT_EQ(totals.members, most);
  EXPECT_EQ(totals.prisoners, most);
  // With this many men the visibility factor sits at its top value of 1.
  EXPECT_FLOAT_EQ(p.get_visibility_factor(game), 1.0f);
}

TEST_F(PartyTest, StackLimitAndCompanionLimits) {
  party& p = new_party();
  // Fills every one of the party_max_stacks slots, each add returning the next index.
  for (int i = 0; i < party_max_stacks; ++i) {
    const int t = world.add_regular();
    ASSERT_EQ(p.add_troop_stack(game, t, 1, 0, 0, true), i);
  }
  EXPECT_EQ(p.stack_count, 512);
  EXPECT_GE(p.stacks.size(), 512u);
  const int extra = world.add_regular();
  // changed is cleared first so the refused add can be seen to set it.
  p.changed = 0;
  // A new troop past 512 stacks is refused and the stack count stays put.
  EXPECT_EQ(p.add_troop_stack(game, extra, 1, 0, 0, true), -1);
  EXPECT_EQ(p.changed, 1);
  EXPECT_EQ(p.stack_count, 512);
  // A troop it has still joins its stack.
  EXPECT_EQ(p.add_troop_stack(game, 0, 2, 0, 0, true), 0);

  // Under flag 0x100000 the leader's leadership sets the room:
  // 2 x 5 + 5 + 1 = 16 companions, prisoner management 1 x 5 = 5 prisoners.
  fake_troop leader;
  leader.flags = troop_flag::hero;
  leader.skills[1] = 2;
  leader.skills[2] = 1;
  leader.companion_bonus = 1;
  const int hero = world.add(leader);
  party& q = new_party();
  q.flags = party_flag_limits;
  // The last argument false makes the add obey the limits; the hero alone takes 1 of the 16
  // companion places.
  ASSERT_EQ(q.add_troop_stack(game, hero, 1, 0, 0, false), 0);
  EXPECT_EQ(q.get_companion_limit(game), 16);
  EXPECT_EQ(q.get_prisoner_limit(game), 5);
  // 1 hero + 15 = 16 fills the companion limit, so one more is refused.
  EXPECT_EQ(q.add_troop_stack(game, extra, 15, 0, 0, false), 1);
  EXPECT_EQ(q.add_troop_stack(game, extra, 1, 0, 0, false), -1);
  // The same add with the last argument true goes past the limit into stack 1.
  EXPECT_EQ(q.add_troop_stack(game, extra, 1, 0, 0, true), 1);
  // 5 prisoners fill the prisoner limit of 5; the sixth is refused.
  EXPECT_EQ(q.add_troop_stack(game, extra, 5, stack_flag_prisoners, 0, false), 2);
  EXPECT_EQ(q.add_troop_stack(game, extra, 1, stack_flag_prisoners, 0, false), -1);
}

TEST_F(PartyTest, KindMasks) {
  // The second argument is the hero's health: 50 leaves him able, 1 marks the wounded hero.
  const int player = world.add_hero(5, 50.0f);
  const int wounded_hero = world.add_hero(5, 1.0f);
  const int regular = world.add_regular();
  // Naming the first stack's troop as the player makes kind_not_player and kind_not_leader both
  // drop stack 0.
  game.player_troop = player;
  party& p = new_party();
  p.add_troop_stack(game, player, 1, 0, 0, true);
  p.add_troop_stack(game, wounded_hero, 1, 0, 0, true);
  p.add_troop_stack(game, regular, 10, 0, 3, true);
  p.add_troop_stack(game, regular, 4, stack_flag_prisoners, 0, true);
  struct kind_case {
    int mask;
    std::array<int, 4> per_stack;
  };
  // Per-stack counts expected for each mask; kind_able_only drops the 3 wounded regulars, 10 - 3 =
  // 7, and the raw 0x134 expects the same counts as the named combination after it.
  const kind_case cases[] = {
      {0, {1, 1, 10, 4}},
      {kind_not_player, {0, 1, 10, 4}},
      {kind_not_leader, {0, 1, 10, 4}},
      {kind_not_hero, {0, 0, 10, 4}},
      {kind_not_wounded_hero, {1, 0, 10, 4}},
      {kind_not_regular, {1, 1, 0, 0}},
      {kind_not_prisoner, {1, 1, 10, 0}},
      {kind_able_only, {1, 1, 7, 4}},
      {0x134, {0, 0, 7, 0}},
      {kind_able_only | kind_not_prisoner | kind_not_hero, {0, 0, 7, 0}},
  };
  for (const kind_case& c : cases) {
    int total = 0;
    for (int i = 0; i < 4; ++i) {
      // The streamed mask and stack index name the failing case.
      EXPECT_EQ(p.count_stack_members_of_kind(game, i, c.mask), c.per_stack[i]) << c.mask << " stack " << i;
      total += c.per_stack[i];
    }
    // The party-wide count must equal the sum of the per-stack counts.
    EXPECT_EQ(p.count_members_of_kind(game, c.mask), total) << c.mask;
  }
  // The member counted 3rd (from 0) under 0x134 stands in stack 2; past the
  // end there is none.
  EXPECT_EQ(p.find_stack_of_member(game, 3, 0x134), 2);
  // Under mask 0 the stacks hold 1, 1, 10 and 4, so member 1 is the wounded hero's stack and 16 =
  // 1 + 1 + 10 + 4 is one past the last member.
  EXPECT_EQ(p.find_stack_of_member(game, 1, 0), 1);
  EXPECT_EQ(p.find_stack_of_member(game, 16, 0), -1);
}

TEST_F(PartyTest, RemovingStacksKeepsTheVectorAndShiftsThePlayersSeeds) {
  const int a = world.add_regular();
  const int b = world.add_regular();
  const int c = world.add_regular();
  party& p = new_party();
  p.add_troop_stack(game, a, 3, 0, 0, true);
  p.add_troop_stack(game, b, 2, 0, 2, true);
  p.add_troop_stack(game, c, 1, 0, 0, true);
  // One seed row per stack slot, row i starting at 100 + i so shifts show.
  member_seed_table seeds = {};
  for (int i = 0; i < 32; ++i) seeds[i][0] = 100 + i;
  // Removing 1 of 2 keeps the stack and returns false; wounded falls with the count from 2 to 1.
  EXPECT_FALSE(p.remove_troops_from_stack(1, 1, &seeds, true));
  EXPECT_EQ(p.stacks[1].count, 1);
  EXPECT_EQ(p.stacks[1].wounded, 1);
  // Removing all 3 men empties stack 0, which is taken out and returns true.
  EXPECT_TRUE(p.remove_troops_from_stack(0, 3, &seeds, false));
  EXPECT_EQ(stacks_of(p), (stacks{{b, 1, 0}, {c, 1, 0}}));
  // The vector keeps its 32 slots and the vacated slot gets troop -1.
  EXPECT_EQ(p.stacks.size(), 32u);
  EXPECT_EQ(p.stacks[2].troop, -1);
  // Seed rows below the new count move down one place: row 0 takes 101 and row 1 takes 102.
  EXPECT_EQ(seeds[0][0], 101);
  EXPECT_EQ(seeds[1][0], 102);
  EXPECT_EQ(seeds[2][0], 102);  // beyond the new count: left as it was
  // remove_stack returns the removed stack and drops stack_count, again without shrinking the
  // vector.
  const troop_stack removed = p.remove_stack(1);
  EXPECT_EQ(removed.troop, c);
  EXPECT_EQ(p.stack_count, 1);
  EXPECT_EQ(p.stacks.size(), 32u);
}

TEST_F(PartyTest, RemoveEmptyStacksAndClamp) {
  const int a = world.add_regular();
  const int b = world.add_regular();
  party& p = new_party();
  p.add_troop_stack(game, a, 3, 0, 0, true);
  p.add_troop_stack(game, b, 2, 0, 0, true);
  p.stacks[0].count = 0;
  p.stacks[1].wounded = 5;
  p.stacks[1].ready_to_upgrade = 9;
  // The empty stack 0 is dropped and stack 1 moves to 0 with wounded 5 and ready_to_upgrade 9 both
  // clamped to its count of 2.
  game.remove_empty_party_stacks(p.id);
  EXPECT_EQ(stacks_of(p), (stacks{{b, 2, 0}}));
  EXPECT_EQ(p.stacks[0].wounded, 2);
  EXPECT_EQ(p.stacks[0].ready_to_upgrade, 2);
}

TEST_F(PartyTest, PartySkillIsTheBestAbleHeroPlusTheLeadersBonus) {
  fake_troop leader;
  leader.flags = troop_flag::hero;
  leader.skills[11] = 3;
  fake_troop expert = leader;
  expert.skills[11] = 6;
  fake_troop wounded = leader;
  wounded.skills[11] = 9;
  wounded.health = 1.0f;
  const int l = world.add(leader);
  const int e = world.add(expert);
  const int w = world.add(wounded);
  party& p = new_party();
  p.add_troop_stack(game, l, 1, 0, 0, true);
  p.add_troop_stack(game, e, 1, 0, 0, true);
  p.add_troop_stack(game, w, 1, 0, 0, true);
  // The wounded hero's 9 is ignored; the best able hero has 6, and the leader's 3 adds a bonus of
  // 1, giving 7.
  EXPECT_EQ(p.get_skill_level(game, 11), 7);
  world.troops[l].skills[11] = 10;
  // Now the leader is also the best hero: 10 plus a leader bonus of 4 gives 14.
  EXPECT_EQ(p.get_skill_level(game, 11), 14);
  // A wounded leader adds nothing; a prisoner hero does not count.
  world.troops[l].health = 1.0f;
  // The leader is wounded, so the expert's 6 stands alone.
  EXPECT_EQ(p.get_skill_level(game, 11), 6);
  p.stacks[1].flags = stack_flag_prisoners;
  // With the expert a prisoner and both other heroes wounded, no able hero is left and the level
  // is 0.
  EXPECT_EQ(p.get_skill_level(game, 11), 0);
}

TEST_F(PartyTest, ExperienceMakesTroopsReadyToUpgrade) {
  // Levels 60 and 63 share a threshold, and a negative level reads the same threshold as level 0.
  EXPECT_EQ(upgrade_threshold(0), 38);
  EXPECT_EQ(upgrade_threshold(60), upgrade_threshold(63));
  EXPECT_EQ(upgrade_threshold(-4), 38);
  const int recruit = world.add_regular(0, 5);
  const int veteran = world.add_regular(63, 7);
  const int dead_end = world.add_regular(0, 0);
  const int hero = world.add_hero();
  party& p = new_party();
  p.add_troop_stack(game, recruit, 2, 0, 0, true);
  p.add_troop_stack(game, dead_end, 5, 0, 0, true);
  p.add_troop_stack(game, hero, 1, 0, 0, true);
  p.add_troop_stack(game, veteran, 1, 0, 0, true);
  party& q = new_party();
  q.add_troop_stack(game, recruit, 5, 0, 0, true);

  // 100 xp makes 100 / 38 = 2 men ready, which is the whole stack of 2, so the pool is emptied.
  p.add_xp_to_stack(game, 0, 100);
  EXPECT_EQ(p.stacks[0].ready_to_upgrade, 2);
  EXPECT_EQ(p.stacks[0].experience_pool, 0.0f);
  // In a stack of 5 the same 100 xp readies 2 men and 100 - 2 x 38 = 24 stays in the pool.
  q.add_xp_to_stack(game, 0, 100);
  EXPECT_EQ(q.stacks[0].ready_to_upgrade, 2);
  EXPECT_EQ(q.stacks[0].experience_pool, 24.0f);
  // A troop built with 0 as its second value readies no one and keeps nothing in the pool.
  p.add_xp_to_stack(game, 1, 1000);
  EXPECT_EQ(p.stacks[1].ready_to_upgrade, 0);
  EXPECT_EQ(p.stacks[1].experience_pool, 0.0f);
  // A hero's stack passes the experience to the troop itself, not to the pool.
  p.add_xp_to_stack(game, 2, 70);
  EXPECT_EQ(world.troops[hero].experience, 70);
  EXPECT_EQ(p.stacks[2].experience_pool, 0.0f);
  // Level 63 reads the table's last entry.
  p.add_xp_to_stack(game, 3, 1000);
  EXPECT_EQ(p.stacks[3].ready_to_upgrade, 0);
  // 1000 xp readies no level-63 man, and the whole 1000 stays pooled.
  EXPECT_EQ(p.stacks[3].experience_pool, 1000.0f);

  // A saved game's stack of the largest count and the most experience at
  // once: 2,147,483,647 is 2,147,483,648 in the float pool, / 38 =
  // 56,512,727 men ready (38 x that is 2,147,483,626, 22 left in the pool),
  // counted at once; a pool past every threshold makes every man ready.
  party& big = new_party();
  big.add_troop_stack(game, recruit, 1, 0, 0, true);
  big.stacks[0].count = 2147483647;
  big.add_xp_to_stack(game, 0, 2147483647);
  EXPECT_EQ(big.stacks[0].ready_to_upgrade, 56512727);
  EXPECT_EQ(big.stacks[0].experience_pool, 22.0f);
  // An infinite pool readies every man of the largest count and the pool goes back to 0.
  big.stacks[0].experience_pool = std::numeric_limits<float>::infinity();
  big.add_xp_to_stack(game, 0, 1);
  EXPECT_EQ(big.stacks[0].ready_to_upgrade, 2147483647);
  EXPECT_EQ(big.stacks[0].experience_pool, 0.0f);
}

TEST_F(PartyTest, StrengthAndVisibility) {
  const int foot = world.add_regular(8);
  fake_troop rider;
  rider.flags = troop_flag::mounted;
  const int horse = world.add(rider);
  const int hero = world.add_hero(3);
  const int hurt = world.add_hero(3, 1.0f);
  party& p = new_party();
  // Of the 10 foot soldiers 4 are wounded and 50 more are prisoners; only the 6 able members
  // count.
  p.add_troop_stack(game, foot, 10, 0, 4, true);
  p.add_troop_stack(game, hero, 1, 0, 0, true);
  p.add_troop_stack(game, hurt, 1, 0, 0, true);
  p.add_troop_stack(game, foot, 50, stack_flag_prisoners, 0, true);
  // 6 x 20^2 / 100 + 15^2 / 100
  EXPECT_FLOAT_EQ(game.get_party_strength(p.id), 24.0f + 2.25f);
  // An id of -1 and an id that names no party both give 0.
  EXPECT_EQ(game.get_party_strength(-1), 0.0f);
  EXPECT_EQ(game.get_party_strength(4711), 0.0f);

  party& q = new_party();
  q.add_troop_stack(game, foot, 10, 0, 0, true);
  // 10 foot soldiers give 0.4 + 0.02 x 10 = 0.6.
  EXPECT_FLOAT_EQ(q.get_visibility_factor(game), 0.6f);
  q.add_troop_stack(game, horse, 2, 0, 0, true);
  q.add_troop_stack(game, hero, 1, 0, 0, true);
  EXPECT_FLOAT_EQ(q.get_visibility_factor(game), 0.4f + 0.02f * 19);
  q.add_troop_stack(game, foot, 20, 0, 0, true);
  // 20 more foot soldiers push the factor past its top, and it stops at 1.
  EXPECT_EQ(q.get_visibility_factor(game), 1.0f);
  party& r = new_party();
  r.map_event = 3;
  // An empty party in a map event is fully visible.
  EXPECT_EQ(r.get_visibility_factor(game), 1.0f);
}

TEST_F(PartyTest, ResetClearsStateAndDrawsTheRandomValues) {
  party& p = new_party();
  // Every value set here differs from what reset leaves, so each check shows a reset.
  p.flags = 0x400;
  p.attached_parties = {1, 2};
  p.stack_count = 3;
  p.last_known_target[0] = p.last_known_target[1] = 0.0f;
  p.path_goal_face = 7;
  p.reset();
  EXPECT_EQ(p.flags, 0u);
  EXPECT_TRUE(p.attached_parties.empty());
  EXPECT_EQ(p.stack_count, 0);
  // reset keeps a vector of 32 stack slots while stack_count returns to 0.
  EXPECT_EQ(p.stacks.size(), 32u);
  EXPECT_EQ(p.radius, 0.15f);
  EXPECT_EQ(p.visibility, -1000.0f);
  EXPECT_EQ(p.template_index, 0);
  EXPECT_EQ(p.attached_to, -1);
  // Far from any map, so a party accompanying another before it was ever
  // placed plans its way at once.
  EXPECT_EQ(p.last_known_target[0], -100000.0f);
  EXPECT_EQ(p.last_known_target[1], -1000000.0f);
  EXPECT_EQ(p.path_goal_face, -1);
  // next_track_distance and wander_offset are random draws, so only their ranges are checked.
  EXPECT_GE(p.next_track_distance, 0.5f);
  EXPECT_LT(p.next_track_distance, 1.9f);
  EXPECT_GE(p.wander_offset[0], -1.0f);
  EXPECT_LT(p.wander_offset[0], 1.0f);
  // The spawn timer starts one hour in the past.
  EXPECT_FLOAT_EQ(p.spawn_timer.elapsed(), 1.0f);
}

// A party's relation to another is its faction's, and 1 towards itself even
// when its faction is hostile to itself; the root of attachment follows the
// links up to the party attached to none, and broken links that form a cycle
// still end on a party of the cycle.
TEST_F(PartyTest, RelationAndRootOfAttachment) {
  std::int32_t ids[4];
  for (std::int32_t& id : ids) id = new_party().id;
  // Looks each party up by id on every call instead of holding references.
  const auto at = [&](int i) -> party& { return *game.parties.get_party_by_id(ids[i]); };
  at(0).faction = 4;
  at(1).faction = 5;
  // The faction's hostility to itself is ignored by the self relation checked below.
  world.relations[{4, 4}] = -1.0f;
  world.relations[{4, 5}] = -0.5f;
  EXPECT_EQ(get_party_relation(game, at(0), at(0)), 1.0f);
  EXPECT_EQ(get_party_relation(game, at(0), at(1)), -0.5f);

  at(3).attached_to = ids[1];
  at(1).attached_to = ids[0];
  // 3 links to 1 and 1 to 0, which is attached to nothing, so the root of 3 is 0.
  EXPECT_EQ(game.get_root_attached_party(ids[3]), ids[0]);
  EXPECT_EQ(game.get_root_attached_party(ids[0]), ids[0]);
  EXPECT_EQ(game.get_root_attached_party(ids[2]), ids[2]);
  // Closes the chain into the cycle 0 to 3 to 1 to 0, so any party of that cycle is accepted as
  // the root.
  at(0).attached_to = ids[3];
  const std::int32_t root = game.get_root_attached_party(ids[3]);
  EXPECT_TRUE(root == ids[0] || root == ids[1] || root == ids[3]) << root;
}

}  // namespace
}  // namespace hm
