/*
 * Tests the chunked agent pool. allocate hands out records by rising index in chunks of 16, and
 * records keep their address as chunks are added. free_all makes every slot reusable from 0 with
 * freshly constructed records. first_live, next_live and for_each_slot walk the slots across chunk
 * boundaries. The file also checks a new record's default fields, that its timers start from the
 * current clock readings, and how agent_team_index folds team words outside 0..7 into 7.
 */
#include "mission/records/agent_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace hm {
namespace {

// Uses the pool's walk protocol: start at first_live and stop once the index reaches count(),
// which next_live returns when no live slot remains.
std::vector<int> live_indices(const agent_pool& pool) {
  std::vector<int> out;
  for (int i = pool.first_live(); i < pool.count(); i = pool.next_live(i)) out.push_back(i);
  return out;
}

TEST(AgentPool, SixteenRecordsToAChunkAddressedByIndex) {
  agent_pool pool;
  // Seventeen allocations put the last record into a second chunk.
  for (int i = 0; i < 17; ++i) {
    agent& a = pool.allocate();
    EXPECT_EQ(a.index, i);
    EXPECT_NE(a.in_use, 0);
  }
  // count() is the slot capacity of all chunks (2 x 16 = 32), not the 17 records allocated.
  EXPECT_EQ(pool.chunk_count(), 2);
  EXPECT_EQ(pool.count(), 32);
  // Agent 15 is the last slot of the first chunk, agent 16 the first of the
  // second: each lies in its own chunk's array.
  EXPECT_EQ(pool.get(15), pool.get(0) + 15);
  EXPECT_EQ(pool.get(31), pool.get(16) + 15);
  EXPECT_EQ(pool.get(16)->index, 16);
  EXPECT_EQ(pool.get(15)->index, 15);
  // Slots of the second chunk exist but are free.
  ASSERT_NE(pool.get(17), nullptr);
  EXPECT_EQ(pool.get(17)->in_use, 0);
  EXPECT_EQ(pool.get_live(17), nullptr);
  // Indices below 0 or at or past count() give nullptr from both get and get_live.
  for (int bad : {-1, 32, 1 << 20}) {
    EXPECT_EQ(pool.get(bad), nullptr) << bad;
    EXPECT_EQ(pool.get_live(bad), nullptr) << bad;
  }
}

// 101 allocations span seven chunks, yet the first record keeps its address and data, so adding a
// chunk must not move existing ones.
TEST(AgentPool, RecordsNeverMoveWhenChunksAreAdded) {
  agent_pool pool;
  agent* first = &pool.allocate();
  first->hit_points = 42.0f;
  for (int i = 0; i < 100; ++i) pool.allocate();
  EXPECT_EQ(pool.get(0), first);
  EXPECT_EQ(first->hit_points, 42.0f);
}

TEST(AgentPool, FreeAllReusesSlotsFromZeroWithFreshRecords) {
  agent_pool pool;
  for (int i = 0; i < 20; ++i) {
    agent& a = pool.allocate();
    a.mount = 3;
    a.state = agent_state_dead;
    a.ai.delayed_inputs.push_back({});
  }
  // free_all keeps both chunks that 20 allocations opened.
  pool.free_all();
  EXPECT_TRUE(live_indices(pool).empty());
  EXPECT_EQ(pool.first_live(), pool.count());
  for (int i = 0; i < 20; ++i) {
    agent& a = pool.allocate();
    EXPECT_EQ(a.index, i);
    // Fields set before free_all are back to their constructed values, so reuse must rebuild the
    // record, not only set in_use.
    EXPECT_EQ(a.mount, -1);
    EXPECT_EQ(a.state, agent_state_none);
    EXPECT_TRUE(a.ai.delayed_inputs.empty());
  }
  // Reuse filled the existing chunks before growing.
  EXPECT_EQ(pool.chunk_count(), 2);
  // Slots 0..19 are taken again, so the next allocation continues at 20 in the second chunk.
  EXPECT_EQ(pool.allocate().index, 20);
}

TEST(AgentPool, WalkVisitsSlotsInUseInOrderAcrossChunks) {
  agent_pool pool;
  for (int i = 0; i < 40; ++i) pool.allocate();
  // The freed slots sit at chunk edges (14..17 around the 15/16 boundary, 31/32 around the next),
  // so the walk must skip across boundaries; 40 allocated minus 8 freed leaves 32.
  for (int i : {0, 14, 15, 16, 17, 31, 32, 39}) pool.get(i)->in_use = 0;
  const std::vector<int> live = live_indices(pool);
  ASSERT_EQ(live.size(), 32u);
  EXPECT_EQ(live.front(), 1);
  EXPECT_EQ(live[12], 13);
  // 14 through 17 are skipped, so 18 follows 13.
  EXPECT_EQ(live[13], 18);
  EXPECT_EQ(live.back(), 38);
  EXPECT_EQ(pool.next_live(38), pool.count());
  // An index already past the end also yields count(), so a walk started there ends at once.
  EXPECT_EQ(pool.next_live(pool.count() + 5), pool.count());
}

TEST(AgentPool, SlotWalkHandsEveryIndexWithItsOwnRecordAcrossChunks) {
  agent_pool pool;
  for (int i = 0; i < 40; ++i) pool.allocate();
  for (int i : {0, 15, 16, 39}) pool.get(i)->in_use = 0;
  std::vector<int> seen;
  std::vector<int> in_use;
  pool.for_each_slot([&](int i, const agent& a) {
    EXPECT_EQ(&a, pool.get(i)) << i;
    seen.push_back(i);
    if (a.in_use != 0) in_use.push_back(i);
  });
  // Free slots too, up to the end of the third chunk, each once and in order.
  ASSERT_EQ(seen.size(), 48u);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(in_use, live_indices(pool));

  agent_pool empty;
  int calls = 0;
  empty.for_each_slot([&](int, const agent&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST(AgentPool, EmptyPoolHasNoLiveAgent) {
  agent_pool pool;
  EXPECT_EQ(pool.count(), 0);
  // With no chunks count() is 0, so first_live returning 0 already ends a walk.
  EXPECT_EQ(pool.first_live(), 0);
  EXPECT_EQ(pool.get(0), nullptr);
}

TEST(AgentRecord, ConstructedRecordHasNoEntityAndTakesNoFrames) {
  agent_pool pool;
  agent& a = pool.allocate();
  EXPECT_EQ(a.agent_entity, nullptr);
  EXPECT_FALSE(a.takes_frames());
  EXPECT_EQ(a.mount, -1);
  EXPECT_EQ(a.rider, -1);
  EXPECT_EQ(a.last_attacker, -1);
  EXPECT_EQ(a.pending_blow.attacker, -1);
  EXPECT_EQ(a.pending_blow.item_kind, -1);
  EXPECT_EQ(a.weapon_frame.origin.x, weapon_frame_invalid_x);
  for (const item& it : a.equipment) EXPECT_EQ(it.kind, -1);
}

TEST(AgentRecord, TimersStartOnTheMissionClockExceptTheVoice) {
  reset_clocks();
  advance_clock(clock_mission, 3.0f);
  advance_clock(clock_real_time, 7.0f);
  agent_pool pool;
  const agent& a = pool.allocate();
  for (const timer* t : {&a.action_timer, &a.general_timer, &a.presence_timer, &a.aim_timer, &a.ragdoll_timer,
                         &a.action_timers[0], &a.action_timers[2], &a.ai.timers[0], &a.ai.timers[4]}) {
    EXPECT_EQ(t->clock_id, clock_mission);
    // 3 s on the mission clock reads as 300000 ticks, and each of these timers starts from that
    // clock's reading.
    EXPECT_EQ(t->start_ticks, 300000);
  }
  EXPECT_EQ(a.voice_timer.clock_id, clock_real_time);
  // The voice timer reads the real-time clock instead: 7 s gives 700000.
  EXPECT_EQ(a.voice_timer.start_ticks, 700000);
  // Clears the shared clocks so later tests start from zero.
  reset_clocks();
}

TEST(AgentRecord, TeamsOutsideTheTableCountAsTeamSeven) {
  for (auto [word, expected] : {std::pair{0, 0}, {7, 7}, {8, 7}, {-1, 7}, {3, 3}}) {
    EXPECT_EQ(agent_team_index(word), expected) << word;
  }
}

}  // namespace
}  // namespace hm
