/*
 * Tests missile slot reuse and the live walk. retire puts a slot on a free list, listing it once
 * even if it is retired twice, and allocate drains that list before opening a chunk. A new chunk
 * hands out its slots from the highest down. first_live and next_live skip retired slots, and
 * after reset no slot is live.
 */
#include "mission/records/missile.h"

#include <gtest/gtest.h>
#include "mission/support/missile_count.h"

namespace hm {
namespace {

TEST(MissilePool, RetiredSlotsAreReusedBeforeTheNextChunk) {
  missile_pool pool;
  for (int i = 0; i < 16; ++i) pool.allocate();
  EXPECT_EQ(pool.count(), 16);
  pool.retire(3);
  pool.retire(12);
  pool.retire(12);  // already free: listed once
  EXPECT_EQ(pool.free_slots().size(), 2u);
  EXPECT_EQ(test::live_missiles(pool), 14);
  missile& m = pool.allocate();
  // The free list is used last-in first: 12 was retired after 3, so it comes back first.
  EXPECT_EQ(&m, pool.get(12));
  missile& second = pool.allocate();
  EXPECT_EQ(&second, pool.get(3));
  EXPECT_EQ(pool.count(), 16);
  // The 17th live missile opens a second chunk, whose highest slot comes
  // first.
  missile& third = pool.allocate();
  EXPECT_EQ(&third, pool.get(31));
  EXPECT_EQ(third.slot, 31);
  EXPECT_EQ(pool.count(), 32);
  // Within the new chunk the next slot down, 30, follows 31.
  EXPECT_EQ(pool.allocate().slot, 30);
}

TEST(MissilePool, WalkSkipsFreeSlots) {
  missile_pool pool;
  for (int i = 0; i < 20; ++i) pool.allocate();
  pool.retire(0);
  pool.retire(31);
  int slot = pool.first_live();
  EXPECT_EQ(slot, 1);
  int visited = 0;
  for (; slot < pool.count(); slot = pool.next_live(slot)) {
    EXPECT_NE(slot, 31);
    ++visited;
  }
  // 16 records fill the first chunk and four more take 31..28 of the second; retiring 0 and 31
  // leaves 18.
  EXPECT_EQ(visited, 18);
  pool.reset();
  EXPECT_EQ(pool.first_live(), pool.count());
}

}  // namespace
}  // namespace hm
