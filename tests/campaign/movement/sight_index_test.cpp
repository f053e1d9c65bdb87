// A party looking around through the parties filed by where they stand sees
// what a walk over the whole pool sees, in the same order, so a campaign
// decides alike either way; and the filing keeps up with moves, parties made
// after it and parties standing at no point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "campaign/movement/party_ai.h"
#include "campaign/movement/sight_index.h"
#include "campaign/support/map_fixture.h"
#include "engine/core/memory/prefetch.h"
#include "engine/core/random.h"
#include "engine/core/timer.h"

namespace hm {
namespace {

using test::map_campaign_fixture;

std::string plain_square(int n) {
  std::string rows;
  for (int r = 0; r < n; ++r) rows += std::string(static_cast<std::size_t>(n), '.') + "\n";
  return rows;
}

struct party_outcome {
  std::int32_t behaviour;
  std::int32_t target;
  float x;
  float y;
  std::int32_t map_event;
  bool operator==(const party_outcome&) const = default;
};

// A seeded campaign of `count` parties of three factions (0 and 1 at war, 2 at
// peace with both) on a side x side plain whose lower left corner is at
// (origin, origin), moved for 0.8 game hours: each party decides about three
// times, against the 32 parties it sees first. With `whole_walk` every party
// is moved by itself, so each look walks the pool.
std::vector<party_outcome> run_campaign(bool whole_walk, int side, int origin, int count) {
  map_campaign_fixture f(plain_square(side), origin, origin);
  f.world.relations[{0, 1}] = -1.0f;
  f.world.relations[{1, 0}] = -1.0f;
  f.world.relations[{0, 2}] = f.world.relations[{2, 0}] = 0.5f;
  f.world.relations[{1, 2}] = f.world.relations[{2, 1}] = 0.5f;
  random_seed(99);
  const float low = static_cast<float>(origin) + 0.5f;
  const float span = static_cast<float>(side) - 1.0f;
  for (int i = 0; i < count; ++i) {
    const float x = low + span * random_unit_float();
    const float y = low + span * random_unit_float();
    party& p = f.add_party(x, y, 3 + i % 17, i % 3);
    p.personality = static_cast<std::uint32_t>((1 + i % 15) | (i % 9) << 4);
    p.scripted_behaviour = behaviour::patrol_point;
    p.scripted_position[0] = x;
    p.scripted_position[1] = y;
  }
  // A few go before the run, so that slots and ids part ways.
  for (std::int32_t id = 5; id < count; id += 97) f.game.remove_party(id);
  for (int step = 0; step < 40; ++step) {
    advance_clock(clock_campaign, 0.02f);
    if (whole_walk) {
      party_pool& pool = f.game.parties;
      for (std::int32_t id = pool.first_active_party(); id < pool.next_id(); id = pool.next_active_party(id))
        if (party* p = pool.find_active(id)) f.map.move_party(*p, 0.02f);
    } else {
      f.map.move_parties(0.02f);
    }
  }
  std::vector<party_outcome> out;
  party_pool& pool = f.game.parties;
  for (std::int32_t id = 0; id < pool.next_id(); ++id) {
    const party* p = pool.find_active(id);
    out.push_back(p ? party_outcome{p->current_behaviour, p->current_target, p->position.x, p->position.y, p->map_event}
                    : party_outcome{-1, -1, 0.0f, 0.0f, -1});
  }
  return out;
}

// A wide plain, and one centred on the origin where parties stand on both
// sides of both axes (cell numbers below zero) and most of the plain lies
// within a party's sight; and a small pool, whose records stay in the nearer
// caches, which a look takes off the bits of all its slots without asking
// for records ahead.
TEST(SightIndex, ACampaignDecidesAlikeThroughTheIndexAndTheWholeWalk) {
  struct plain {
    int side;
    int origin;
    int count;
  };
  for (const plain& m : {plain{60, 0, 2000}, plain{24, -12, 2000}, plain{12, 0, 120}}) {
    SCOPED_TRACE("side " + std::to_string(m.side) + " origin " + std::to_string(m.origin) + " parties " +
                 std::to_string(m.count));
    const std::vector<party_outcome> walked = run_campaign(true, m.side, m.origin, m.count);
    const std::vector<party_outcome> indexed = run_campaign(false, m.side, m.origin, m.count);
    ASSERT_EQ(walked.size(), indexed.size());
    int attacking = 0;
    int fighting = 0;
    for (std::size_t i = 0; i < walked.size(); ++i) {
      EXPECT_EQ(walked[i], indexed[i]) << "party " << i;
      if (walked[i].behaviour == behaviour::attack || walked[i].behaviour == behaviour::flee) ++attacking;
      if (walked[i].map_event >= 0) ++fighting;
    }
    // The campaign is one where the parties react to what they see.
    EXPECT_GT(attacking + fighting, m.count / 20);
  }
  // The small pool is small enough to stay in the caches.
  EXPECT_LE(120 * sizeof(party), cache_resident_bytes);
}

TEST(SightIndex, AGatherHoldsMovedNewAndPointlessPartiesInSlotOrder) {
  map_campaign_fixture f(plain_square(40));
  party& near = f.add_party(10.0f, 10.0f);
  party& far = f.add_party(35.0f, 35.0f);
  party& mover = f.add_party(30.0f, 5.0f);
  // Parties all along the far side, each in a cell of its own.
  for (int i = 0; i < 16; ++i) f.add_party(1.0f + 2.0f * static_cast<float>(i), 38.5f);
  sight_index index;
  index.build(f.game.parties, 2.0f);
  const auto gathered = [&](float x, float y, float radius) {
    std::vector<sight_index::entry> entries;
    index.gather(f.game.parties, x, y, radius, entries);
    std::vector<std::int32_t> ids;
    for (const sight_index::entry& e : entries) ids.push_back(e.id);
    return ids;
  };
  EXPECT_EQ(gathered(10.5f, 10.5f, 2.0f), std::vector<std::int32_t>{near.id});

  // The mover comes close and is refiled; a party made after the filing and
  // one standing at no point are always among the candidates.
  mover.position = vec3(11.0f, 9.0f, 0.0f);
  index.update(f.game.parties.find_slot_by_id(mover.id), mover);
  party& fresh = f.add_party(39.0f, 1.0f);
  far.position.x = std::numeric_limits<float>::quiet_NaN();
  index.update(f.game.parties.find_slot_by_id(far.id), far);
  std::vector<std::pair<int, std::int32_t>> expected;
  for (const party* p : {&near, &far, &mover, &fresh}) expected.emplace_back(f.game.parties.find_slot_by_id(p->id), p->id);
  std::sort(expected.begin(), expected.end());
  std::vector<std::int32_t> expected_ids;
  for (const auto& [slot, id] : expected) expected_ids.push_back(id);
  EXPECT_EQ(gathered(10.5f, 10.5f, 2.0f), expected_ids);
}

// A party keeps its cell while it steps within the cell's bounds and is
// filed anew as it crosses one: walking short steps to and fro over many
// cells of a grid wider than it is high, it is gathered wherever it stands
// by a look that reaches no further than the cell it stands in.
TEST(SightIndex, APartySteppingOverTheCellsIsGatheredWhereverItStands) {
  map_campaign_fixture f(plain_square(40));
  // The grid spans these two and a margin of two cells: 22 columns, 9 rows.
  f.add_party(2.0f, 2.0f);
  f.add_party(38.0f, 12.0f);
  party& walker = f.add_party(4.3f, 3.1f);
  sight_index index;
  index.build(f.game.parties, 2.0f);
  random_seed(7);
  int crossings = 0;
  for (int step = 0; step < 3000; ++step) {
    const float old_x = walker.position.x;
    const float old_y = walker.position.y;
    // Steps of up to 0.9 in each way, kept between x 1 and 17 and y 1 and
    // 13, where many cells have a column and a row alike or next to it.
    walker.position.x = std::clamp(old_x + 1.8f * (random_unit_float() - 0.5f), 1.0f, 17.0f);
    walker.position.y = std::clamp(old_y + 1.8f * (random_unit_float() - 0.5f), 1.0f, 13.0f);
    if (std::floor(old_x / 2.0f) != std::floor(walker.position.x / 2.0f) ||
        std::floor(old_y / 2.0f) != std::floor(walker.position.y / 2.0f))
      ++crossings;
    index.update(f.game.parties.find_slot_by_id(walker.id), walker);
    std::vector<sight_index::entry> entries;
    index.gather(f.game.parties, walker.position.x, walker.position.y, 0.25f, entries);
    ASSERT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [&](const sight_index::entry& e) { return e.id == walker.id; }))
        << "step " << step << " at " << walker.position.x << ", " << walker.position.y;
  }
  // The walk crossed cell bounds often, both ways.
  EXPECT_GT(crossings, 1000);
}

// A look takes only the parties within its reach on the ground, wherever
// the cells it reads reach further: those in the cells' corners and in cells
// beyond the circle are left out without their records being read.
TEST(SightIndex, AGatherLeavesOutThePartiesOfItsCellsBeyondItsReach) {
  map_campaign_fixture f(plain_square(40));
  party& centre = f.add_party(15.0f, 15.0f);
  party& within = f.add_party(17.9f, 15.0f);
  party& corner = f.add_party(17.9f, 17.9f);
  party& beyond = f.add_party(19.5f, 15.0f);
  party& moved = f.add_party(16.0f, 16.0f);
  sight_index index;
  index.build(f.game.parties, 10.0f);
  // A party moved out of reach within its cell is left out where it stands now.
  moved.position = vec3(19.0f, 19.0f, 0.0f);
  index.update(f.game.parties.find_slot_by_id(moved.id), moved);
  std::vector<sight_index::entry> entries;
  index.gather(f.game.parties, 15.0f, 15.0f, 3.0f, entries);
  std::vector<std::int32_t> ids;
  for (const sight_index::entry& e : entries) ids.push_back(e.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::int32_t>{centre.id, within.id})) << corner.id << " " << beyond.id;
}

// Between two rounds parties are moved, removed and made by others than the
// movers (module code, battles): the next round's filing, kept from the last
// and brought up to date, finds each where it stands then — one walked far
// beyond the ground the grid was laid over too.
TEST(SightIndex, AFilingKeptFromOneRoundToTheNextFollowsWhatChangedBetween) {
  map_campaign_fixture f(plain_square(40));
  party& stays = f.add_party(10.0f, 10.0f);
  party& leaves = f.add_party(11.0f, 11.0f);
  party& goes = f.add_party(9.0f, 9.0f);
  party& comes = f.add_party(30.0f, 30.0f);
  party& wanders = f.add_party(20.0f, 20.0f);
  sight_index index;
  const auto gathered = [&](float x, float y, float radius) {
    std::vector<sight_index::entry> entries;
    index.gather(f.game.parties, x, y, radius, entries);
    std::vector<std::int32_t> ids;
    for (const sight_index::entry& e : entries)
      if (sight_index::resolve(f.game.parties, e) != nullptr) ids.push_back(e.id);
    return ids;
  };
  index.build(f.game.parties, 2.0f);
  EXPECT_EQ(gathered(30.0f, 30.0f, 1.0f), std::vector<std::int32_t>{comes.id});
  index.clear();

  // Moves within the ground the grid covers (with its margin).
  leaves.position = vec3(30.0f, 12.0f, 0.0f);
  f.game.remove_party(goes.id);
  comes.position = vec3(10.5f, 9.5f, 0.0f);
  party& made = f.add_party(9.5f, 10.5f);
  index.build(f.game.parties, 2.0f);
  std::vector<std::pair<int, std::int32_t>> near;
  for (const party* p : {&stays, &comes, &made}) near.emplace_back(f.game.parties.find_slot_by_id(p->id), p->id);
  std::sort(near.begin(), near.end());
  std::vector<std::int32_t> near_ids;
  for (const auto& [slot, id] : near) near_ids.push_back(id);
  EXPECT_EQ(gathered(10.0f, 10.0f, 1.5f), near_ids);
  EXPECT_EQ(gathered(30.0f, 12.0f, 1.0f), std::vector<std::int32_t>{leaves.id});
  EXPECT_TRUE(gathered(30.0f, 30.0f, 1.0f).empty());
  index.clear();

  // And far beyond it.
  wanders.position = vec3(500.0f, -300.0f, 0.0f);
  index.build(f.game.parties, 2.0f);
  EXPECT_EQ(gathered(500.0f, -300.0f, 1.0f), std::vector<std::int32_t>{wanders.id});
  EXPECT_EQ(gathered(30.0f, 12.0f, 1.0f), std::vector<std::int32_t>{leaves.id});
  EXPECT_TRUE(gathered(20.0f, 20.0f, 0.5f).empty());
}

// A party gone within a round leaves its filing behind until the next one,
// and a party made meanwhile may take its slot: a look then holds two
// entries of that slot, the old party's filing and the new party, and sees
// the new party, as a walk over the pool would.
TEST(SightIndex, ALookSeesThePartyMadeInTheSlotOfOneGoneSinceTheFiling) {
  map_campaign_fixture f(plain_square(40));
  party& looker = f.add_party(10.0f, 10.0f);
  party& gone = f.add_party(11.0f, 10.0f);
  const std::int32_t gone_id = gone.id;
  const int slot = f.game.parties.find_slot_by_id(gone_id);
  f.travel().sight.build(f.game.parties, 2.0f);
  f.game.remove_party(gone_id);
  f.game.parties.purge_removed(gone_id);
  party& made = f.add_party(10.0f, 11.0f);
  ASSERT_EQ(f.game.parties.find_slot_by_id(made.id), slot);

  const party* seen[max_seen_parties];
  const int n = find_seen_parties(f.travel(), looker, seen, max_seen_parties);
  f.travel().sight.clear();
  ASSERT_EQ(n, 1);
  EXPECT_EQ(seen[0], &made);
  EXPECT_EQ(seen[0]->id, made.id);
}

}  // namespace
}  // namespace hm
