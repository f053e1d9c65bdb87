// The sample module's battles on the world map, fought by its own scripts
// through the map's per-frame update: a round takes a man from each side now
// and then and ends the battle once a side has nobody fit to fight (its
// captives do not fight); its battle-end script then takes a band with
// nobody fit off the map (the player's party stays, and so do the parties
// its start script marks: Lord Aldric's retinue, the towns and villages),
// and the Looter Band beaten so does Lord Aldric's task against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "campaign/events/map_battles.h"
#include "campaign/game/campaign_game.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"
#include "module/loading/game.h"
#include "module/loading/new_game.h"
#include "script/host/quest_flags.h"
#include "script/program/interpreter_state.h"
#include "tests/mission/support/sample_game.h"

namespace hm {
namespace {

// The party slot the sample's start script sets to 1 on the parties that
// stay on the map when beaten.
constexpr std::int64_t slot_party_stays_when_beaten = 0;

// Quest status bits: taken, done.
// The sample's "Clear the Looters", the task against the Looter Band.
constexpr std::size_t clear_the_looters = 1;

// A new game of the sample (the module loaded once per process) as the map
// first opens it, its start script run (which marks the parties that stay on
// the map when beaten), with the Westmarch Patrol (commoners) fighting the
// Looter Band (outlaws) on the map; the loaded game's object is put back
// afterwards.
struct sample_battle {
  sample_battle() : loaded(test::the_sample()), running(std::move(g_game)) {
    random_seed(5);
    g_game = std::make_unique<game>();
    campaign = std::make_unique<campaign_game>(*g_game);
    campaign->install_script_host();
    set_up_new_game(*g_game, campaign.get());
    campaign->run_game_start();
    patrol = find("p_patrol");
    band = find("p_looter_band");
  }
  ~sample_battle() {
    campaign.reset();
    g_game = std::move(running);
  }
  std::int32_t find(const char* identifier) const {
    const party_pool& pool = campaign->state.parties;
    for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
      if (pool.find_active(id)->identifier.equals_cstr(identifier)) return id;
    return -1;
  }
  party* get(std::int32_t id) { return campaign->state.find_party(id); }
  void mark_stays(std::int32_t id, bool stays) { get(id)->script_data.slots.set(slot_party_stays_when_beaten, stays); }
  // Every man of the party's member stacks wounded, or killed.
  void cut_down(std::int32_t id, bool killed) {
    party& p = *get(id);
    for (int i = 0; i < p.stack_count; ++i) {
      if (killed) p.stacks[static_cast<std::size_t>(i)].count = 0;
      p.stacks[static_cast<std::size_t>(i)].wounded = p.stacks[static_cast<std::size_t>(i)].count;
    }
  }
  // How often the game's messages told that Lord Aldric's task is done.
  int times_told_task_done() {
    const std::string history(campaign->campaign_host.game_words().message_history.view());
    const std::string line = "Lord Aldric's task is done: the looters are gone from the road.";
    int n = 0;
    for (std::size_t at = history.find(line); at != std::string::npos; at = history.find(line, at + 1)) ++n;
    return n;
  }
  // The first round comes once an hour of campaign time has passed.
  void first_round() {
    advance_clock(clock_campaign, 1.01f);
    update_map_events(*g_game, campaign->state);
  }

  test::sample_game& loaded;
  std::unique_ptr<game> running;
  std::unique_ptr<campaign_game> campaign;
  std::int32_t patrol = -1;
  std::int32_t band = -1;
};

TEST(SampleMapBattle, ASideWithNobodyFitEndsTheBattleAndABeatenBandLeavesTheMap) {
  struct beaten_case {
    const char* what;
    const char* beaten;  // the side cut down; it fights the Looter Band, or the band the patrol
    bool killed;         // every man killed, else every man wounded
    int captives;        // the band's prisoners, who do not fight
    bool leaves;         // the beaten side is gone from the map after the round
    int stays_mark = -1; // the beaten side's mark to stay, 0 or 1; -1: as the start script left it
  };
  for (const beaten_case& k :
       {beaten_case{"band wounded to the last man", "p_looter_band", false, 0, true},
        beaten_case{"band killed to the last man", "p_looter_band", true, 0, true},
        beaten_case{"band killed to the last man, its captives kept", "p_looter_band", true, 2, true},
        beaten_case{"band wounded to the last man, its captives kept", "p_looter_band", false, 2, true},
        // A lawful band with nobody fit breaks up too: kept on the map it
        // would be met and beaten again every round.
        beaten_case{"patrol wounded to the last man", "p_patrol", false, 0, true},
        // The lord's retinue stays, its men to recover (the player's party
        // fights its battles through the encounter's menus, not these rounds).
        beaten_case{"the lord's retinue wounded to the last man", "p_lord_retinue", false, 0, false},
        beaten_case{"a town's garrison wounded to the last man", "p_town_westmarch", false, 0, false},
        // The script goes by the mark, not by the party: a module that copies
        // it keeps what it marks, whatever its parties' numbers.
        beaten_case{"the lord's retinue, unmarked, wounded to the last man", "p_lord_retinue", false, 0, true, 0},
        beaten_case{"the patrol, marked to stay, wounded to the last man", "p_patrol", false, 0, false, 1}}) {
    SCOPED_TRACE(k.what);
    sample_battle b;
    ASSERT_GE(b.patrol, 0);
    ASSERT_GE(b.band, 0);
    const std::int32_t beaten = b.find(k.beaten);
    ASSERT_GE(beaten, 0);
    const bool band_beaten = beaten == b.band;
    const std::int32_t winner = band_beaten ? b.patrol : b.band;
    campaign_state& st = b.campaign->state;
    const int slot = st.create_battle_event(0.0f, 0.0f, band_beaten ? b.patrol : beaten, b.band);
    b.cut_down(beaten, k.killed);
    if (k.stays_mark >= 0) b.mark_stays(beaten, k.stays_mark != 0);
    constexpr int swordsman = 3;
    if (k.captives > 0) {
      ASSERT_EQ(st.add_troops_to_party(b.band, swordsman, k.captives, true), k.captives);
    }
    // The task as the sample's start script gives it: taken, not yet done.
    g_game->quests[clear_the_looters].status = quest_status_bit::started;
    const std::uint32_t errors = g_interpreter.errors_reported;
    b.first_round();
    // One round is enough: the beaten side has nobody fit whatever the
    // round takes from the other.
    EXPECT_EQ(st.events.get(slot)->state, 0);
    EXPECT_EQ(g_interpreter.errors_reported, errors);
    // The band goes, whether the program removed it for having nobody left
    // or the sample's script for having nobody fit.
    EXPECT_EQ(b.get(beaten) == nullptr, k.leaves);
    for (const std::int32_t side : {beaten, winner}) {
      if (const party* p = b.get(side)) {
        EXPECT_EQ(p->current_behaviour, 0);
        EXPECT_EQ(p->map_event, -1);
      }
    }
    ASSERT_NE(b.get(winner), nullptr);
    // The band beaten by the patrol does Lord Aldric's task, whether the
    // band was gone before the sample's script saw it (killed) or is taken
    // off by it (wounded); the band winning leaves the task open.
    EXPECT_EQ((g_game->quests[clear_the_looters].status & quest_status_bit::completed) != 0, band_beaten);
    EXPECT_EQ(b.times_told_task_done(), band_beaten ? 1 : 0);
  }
}

TEST(SampleMapBattle, ATaskTheBandsBeatingDidAlreadyIsNotDoneAgain) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "band killed" : "band wounded");
    sample_battle b;
    campaign_state& st = b.campaign->state;
    // The player's own battle against the band beat it first, though not
    // off the map.
    std::uint32_t& status = g_game->quests[clear_the_looters].status;
    status = quest_status_bit::started | quest_status_bit::completed;
    const std::uint32_t done = status;
    st.create_battle_event(0.0f, 0.0f, b.patrol, b.band);
    b.cut_down(b.band, killed);
    b.first_round();
    EXPECT_EQ(b.get(b.band), nullptr);
    EXPECT_EQ(status, done);
    EXPECT_EQ(b.times_told_task_done(), 0);
  }
}

// Every other man fit to fight strikes once a round (half of them, rounded
// up): a side loses at most as many men in a round as half the other side's
// fit men. The patrol's ten against the band grown to twenty-five: the band
// keeps at least twenty fit, and with both sides fit the battle goes on.
TEST(SampleMapBattle, ARoundTakesNoMoreMenFromASideThanHalfTheOtherHasFit) {
  sample_battle b;
  campaign_state& st = b.campaign->state;
  constexpr int looter = 4;
  ASSERT_EQ(st.add_troops_to_party(b.band, looter, 20, false), 20);
  const int slot = st.create_battle_event(0.0f, 0.0f, b.patrol, b.band);
  b.first_round();
  party_troop_totals band;
  st.count_party_troops_with_attached(b.band, band);
  EXPECT_GE(band.members - band.wounded, 20);
  party_troop_totals patrol;
  st.count_party_troops_with_attached(b.patrol, patrol);
  ASSERT_GT(patrol.members - patrol.wounded, 0);
  EXPECT_NE(st.events.get(slot)->state, 0);
  EXPECT_EQ(b.get(b.patrol)->current_behaviour, 7);
  EXPECT_EQ(b.get(b.band)->current_behaviour, 7);
}

// A hero wounded in the rounds (his hit points under the wounded threshold,
// as a casualty leaves them) fights no more: Lord Aldric alone, wounded,
// with his retinue's men dead, holds no field, and the battle ends.
TEST(SampleMapBattle, AWoundedLordAloneHoldsNoField) {
  sample_battle b;
  campaign_state& st = b.campaign->state;
  const std::int32_t retinue = b.find("p_lord_retinue");
  ASSERT_GE(retinue, 0);
  party& r = *b.get(retinue);
  int lords = 0;
  for (int i = 0; i < r.stack_count; ++i) {
    troop_stack& stack = r.stacks[static_cast<std::size_t>(i)];
    if (st.is_hero(stack.troop)) {
      st.world.set_troop_health(stack.troop, 0.0f);
      ++lords;
    } else {
      stack.count = 0;
    }
  }
  ASSERT_EQ(lords, 1);
  const int slot = st.create_battle_event(0.0f, 0.0f, b.band, retinue);
  b.first_round();
  EXPECT_EQ(st.events.get(slot)->state, 0);
  // The retinue stays, its lord to recover.
  EXPECT_NE(b.get(retinue), nullptr);
}

// The patrol (ten) against the Looter Band (five): once a round took one man
// at most from a side, so the band's five fit men lasted five rounds at the
// very least and some thirty on average. Now the patrol's five blows a round
// (each fells a looter, level 2, with a chance of 2 in 12) take some five
// sixths of a man a round, and the band's three blows about a third of a man
// from the patrol: the band is beaten in six or seven rounds (a round comes
// every one to two game hours), never in thirty.
TEST(SampleMapBattle, APatrolOfTenBeatsABandOfFiveInAFewRounds) {
  int rounds_in_all = 0;
  int longest = 0;
  constexpr int battles = 20;
  for (std::uint32_t seed = 1; seed <= battles; ++seed) {
    sample_battle b;
    random_seed(seed);
    campaign_state& st = b.campaign->state;
    const int slot = st.create_battle_event(0.0f, 0.0f, b.patrol, b.band);
    int rounds = 0;
    while (st.events.get(slot)->state != 0 && rounds < 100) {
      simulate_battle_round(*g_game, st, slot);
      ++rounds;
    }
    ASSERT_EQ(st.events.get(slot)->state, 0) << "seed " << seed;
    rounds_in_all += rounds;
    longest = std::max(longest, rounds);
  }
  EXPECT_LT(rounds_in_all, 10 * battles);
  EXPECT_LE(longest, 20);
}

// A band that joined a side and has nobody fit to fight when the battle ends
// breaks up as a beaten side does, whether its men are wounded or dead and
// its captives kept; one with men fit to fight goes its way.
TEST(SampleMapBattle, AJoinedBandLeftWithNobodyFitBreaksUpWithTheBattle) {
  struct joined_case {
    const char* what;
    int fit;       // the joined band's fit men
    int wounded;   // and its wounded
    int captives;  // and its prisoners
    bool leaves;
    bool marked_to_stay = false;
  };
  for (const joined_case& k : {joined_case{"all wounded", 0, 4, 0, true},
                               joined_case{"all dead, captives kept", 0, 0, 3, true},
                               joined_case{"all wounded, captives kept", 0, 4, 3, true},
                               // Five blows cannot fell thirty.
                               joined_case{"thirty fit", 30, 0, 0, false},
                               // A band its module marked to stay stays, its men to recover.
                               joined_case{"all wounded, marked to stay", 0, 4, 0, false, true}}) {
    SCOPED_TRACE(k.what);
    sample_battle b;
    campaign_state& st = b.campaign->state;
    constexpr int looter = 4;
    constexpr int swordsman = 3;
    const party& band = *b.get(b.band);
    const std::int32_t joined = st.create_party(band.position.x, band.position.y, 0);
    ASSERT_GE(joined, 0);
    party& j = *b.get(joined);
    j.faction = band.faction;
    b.mark_stays(joined, k.marked_to_stay);
    if (k.fit + k.wounded > 0) {
      ASSERT_GE(j.add_troop_stack(st, looter, k.fit + k.wounded, 0, k.wounded, true), 0);
    }
    if (k.captives > 0) {
      ASSERT_EQ(st.add_troops_to_party(joined, swordsman, k.captives, true), k.captives);
    }
    const int slot = st.create_battle_event(0.0f, 0.0f, b.patrol, b.band);
    // The band joins the Looter Band's side against the patrol, as it does
    // when it attacks the patrol in its battle.
    player_encounter unused;
    ASSERT_TRUE(st.engage_party(joined, b.patrol, unused));
    ASSERT_EQ(b.get(joined)->attached_to, b.band);
    ASSERT_EQ(b.get(joined)->joined, 1);
    b.cut_down(b.band, true);
    b.first_round();
    ASSERT_EQ(st.events.get(slot)->state, 0);
    EXPECT_EQ(b.get(joined) == nullptr, k.leaves);
    if (const party* p = b.get(joined)) {
      EXPECT_EQ(p->attached_to, -1);
      EXPECT_EQ(p->current_behaviour, 0);
    }
    EXPECT_NE(b.get(b.patrol), nullptr);
  }
}

}  // namespace
}  // namespace hm
