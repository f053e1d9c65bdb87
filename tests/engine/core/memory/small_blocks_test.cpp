#include "engine/core/memory/small_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hm {
namespace {

struct taken {
  unsigned char* bytes;
  std::size_t size;
};

// Blocks of every size up to the limit and past it, taken side by side and
// each filled with its own byte: all aligned to 16, and none overlaps another
// (each still holds its byte after all are written). Given back and taken
// again, they still never overlap.
TEST(SmallBlocks, BlocksOfEverySizeAreAlignedAndApart) {
  for (int round = 0; round < 2; ++round) {
    std::vector<taken> blocks;
    for (std::size_t size = 1; size <= small_block_limit + 40; size += 7) {
      for (int copies = 0; copies < 3; ++copies) {
        auto* bytes = static_cast<unsigned char*>(take_small_block(size));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(bytes) % 16, 0u) << size;
        std::memset(bytes, static_cast<int>(blocks.size() % 251), size);
        blocks.push_back({bytes, size});
      }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      for (std::size_t b = 0; b < blocks[i].size; ++b) {
        ASSERT_EQ(blocks[i].bytes[b], i % 251) << "block " << i << " byte " << b;
      }
    }
    for (const taken& t : blocks) give_back_small_block(t.bytes, t.size);
  }
  give_back_small_block(nullptr, 16);
}

struct record {
  std::string name;
  std::int64_t value = 0;
};

// A container of records on the small blocks grows from one record past the
// limit and back, moves and copies, and keeps every record.
TEST(SmallBlocks, ContainersKeepTheirRecordsAcrossTheLimit) {
  std::vector<record, small_block_allocator<record>> list;
  for (std::int64_t i = 0; i < 40; ++i) list.push_back({"record " + std::to_string(i), i * 3});
  std::vector<record, small_block_allocator<record>> copy = list;
  std::vector<record, small_block_allocator<record>> moved = std::move(list);
  moved.resize(2);
  moved.shrink_to_fit();
  ASSERT_EQ(copy.size(), 40u);
  for (std::int64_t i = 0; i < 40; ++i) {
    EXPECT_EQ(copy[static_cast<std::size_t>(i)].name, "record " + std::to_string(i));
    EXPECT_EQ(copy[static_cast<std::size_t>(i)].value, i * 3);
  }
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[1].name, "record 1");
  list = moved;
  moved.swap(copy);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(moved.size(), 40u);
  EXPECT_EQ(moved[39].value, 117);
}

}  // namespace
}  // namespace hm
