// Apart from heap_policy_test: the stretch marked here would stand in for the
// heap growth that test measures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/memory/heap_policy.h"

namespace hm {
namespace {

// The VmFlags line of the mapping that holds address, from /proc/self/smaps.
std::string mapping_flags(std::uintptr_t address) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = address >= begin && address < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

// What a load allocates after the start lies in heap marked for large pages.
TEST(heap_large_pages, a_load_after_the_start_fills_heap_marked_for_large_pages) {
  ASSERT_TRUE(keep_freed_memory_for_loads());
  if (!back_heap_with_large_pages()) GTEST_SKIP() << "the system offers no large pages";
  // Records of a load, the later ones far past the first large page.
  constexpr std::size_t record = 144;
  constexpr int records = 200000;
  std::vector<char*> taken;
  for (int i = 0; i < records; ++i) {
    taken.push_back(static_cast<char*>(std::malloc(record)));
    ASSERT_NE(taken.back(), nullptr);
    std::memset(taken.back(), 1, record);
  }
  // The first few may fill gaps the start left lower in the heap.
  for (char* r : {taken[records / 4], taken[records / 2], taken.back()}) {
    SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(r));
    const std::string flags = mapping_flags(reinterpret_cast<std::uintptr_t>(r));
    ASSERT_FALSE(flags.empty());
    EXPECT_NE((flags + " ").find(" hg "), std::string::npos) << flags;
  }
  for (char* r : taken) std::free(r);
}

}  // namespace
}  // namespace hm
