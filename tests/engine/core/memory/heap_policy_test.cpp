#include "engine/core/memory/heap_policy.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace hm {
namespace {

// A load's worth of mid-sized blocks (mesh arrays are a few hundred KiB each)
// comes from the heap, and freeing them all leaves the heap its size, so the
// next load of the same size touches no new memory. Under the library's
// default each block is a mapping of its own and the freed top goes back to
// the system.
TEST(heap_policy, freed_load_memory_stays_in_the_heap_for_the_next_load) {
  ASSERT_TRUE(keep_freed_memory_for_loads());
  constexpr std::size_t block = 512 * 1024;
  constexpr int blocks = 128;  // 64 MiB in all
  const struct mallinfo2 before = mallinfo2();
  std::vector<void*> taken;
  for (int i = 0; i < blocks; ++i) {
    taken.push_back(std::malloc(block));
    ASSERT_NE(taken.back(), nullptr);
    std::memset(taken.back(), i, block);
  }
  const struct mallinfo2 full = mallinfo2();
  EXPECT_LT(full.hblkhd - before.hblkhd, block) << "blocks were mapped apart from the heap";
  EXPECT_GE(full.arena - before.arena, blocks * block);
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) std::free(*it);
  const struct mallinfo2 freed = mallinfo2();
  EXPECT_EQ(freed.arena, full.arena) << "the heap gave its freed top back";
  EXPECT_GE(freed.fordblks, blocks * block);
}

}  // namespace
}  // namespace hm
