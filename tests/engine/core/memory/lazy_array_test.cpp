#include "engine/core/memory/lazy_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hm {
namespace {

struct slot {
  std::int32_t day = -1;
  std::string text;
};

// Odd words start at 7, even ones at their type's default.
struct odd_sevens {
  template <class Values>
  static void fill(Values& values) {
    for (std::size_t i = 1; i < values.size(); i += 2) values[i] = 7;
  }
};

// Reading through a const array never makes the values, by index or by
// iteration, and reads what a fresh array holds; the first write makes them.
TEST(LazyArray, ReadsGiveFreshValuesWithoutMakingThem) {
  lazy_array<slot, 4> slots;
  const auto& shown = slots;
  EXPECT_EQ(shown[3].day, -1);
  int seen = 0;
  for (const slot& s : shown) seen += s.day == -1 && s.text.empty();
  EXPECT_EQ(seen, 4);
  EXPECT_FALSE(slots.made());

  slots[2] = {12, "a note"};
  EXPECT_TRUE(slots.made());
  EXPECT_EQ(shown[2].text, "a note");
  EXPECT_EQ(shown[1].day, -1);
}

TEST(LazyArray, FillSetsTheFreshValuesForReadsAndForTheMadeArray) {
  lazy_array<std::int32_t, 6, odd_sevens> words;
  const auto& shown = words;
  EXPECT_EQ(std::vector<std::int32_t>(shown.begin(), shown.end()), (std::vector<std::int32_t>{0, 7, 0, 7, 0, 7}));
  words[0] = 5;
  EXPECT_EQ(std::vector<std::int32_t>(shown.begin(), shown.end()), (std::vector<std::int32_t>{5, 7, 0, 7, 0, 7}));
  // Assigning {} makes the array fresh again.
  words = {};
  EXPECT_FALSE(words.made());
  EXPECT_EQ(shown[0], 0);
  EXPECT_EQ(shown[1], 7);
}

// A copy owns its values: writes to either side stay on that side, and a copy
// of an array never written makes nothing.
TEST(LazyArray, CopiesOwnTheirValues) {
  lazy_array<std::string, 3> first;
  lazy_array<std::string, 3> blank_copy(first);
  EXPECT_FALSE(blank_copy.made());

  first[1] = "kept";
  lazy_array<std::string, 3> second(first);
  second[1] = "changed";
  EXPECT_EQ(first[1], "kept");
  lazy_array<std::string, 3> third;
  third = second;
  second[0] = "later";
  EXPECT_EQ(third[1], "changed");
  EXPECT_EQ(third[0], "");
  third = blank_copy;
  EXPECT_FALSE(third.made());
}

}  // namespace
}  // namespace hm
