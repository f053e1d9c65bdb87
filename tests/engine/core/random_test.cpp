#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/random.h"

namespace {

TEST(Random, SeedOneGivesTheKnownSequence) {
  hm::random_seed(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(hm::random_next(), value);
}

TEST(Random, StateRoundTripsAndRepeatsTheSequence) {
  hm::random_seed(12345);
  hm::random_next();
  const std::uint32_t saved = hm::random_state();
  const int a = hm::random_next();
  const int b = hm::random_next();
  hm::set_random_state(saved);
  EXPECT_EQ(hm::random_next(), a);
  EXPECT_EQ(hm::random_next(), b);
}

TEST(Random, UnitFloatAndAngleStayInRange) {
  hm::random_seed(7);
  for (int i = 0; i < 20000; ++i) {
    const float u = hm::random_unit_float();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    const float a = hm::random_angle();
    ASSERT_GE(a, 0.0f);
    ASSERT_LT(a, 6.2832f);
  }
}

TEST(Random, UnitFloatScaleIsTheExactConstant) {
  const float scale = 6.322312e-5f;
  std::uint32_t bits;
  std::memcpy(&bits, &scale, sizeof bits);
  EXPECT_EQ(bits, 0x388496A7u);
  hm::random_seed(1);
  EXPECT_FLOAT_EQ(hm::random_unit_float(), 41 * scale);
}

// Tries counted one draw each, as a loop over the men of a stack counts
// them; a count past any party's (a saved game may hold 2,147,483,647 men in
// a stack) is not drawn man by man, which would take billions of draws, but
// given its expected share at once.
TEST(Random, DrawsBelowAChanceAreCountedOneByOneUpToTheLimit) {
  for (const std::int32_t tries : {0, 1, 57, hm::tries_drawn_one_by_one}) {
    SCOPED_TRACE(tries);
    hm::random_seed(11);
    std::int32_t expected = 0;
    for (std::int32_t i = 0; i < tries; ++i)
      if (hm::random_unit_float() < 0.3f) ++expected;
    const std::uint32_t after = hm::random_state();
    hm::random_seed(11);
    EXPECT_EQ(hm::count_draws_below(tries, 0.3f), expected);
    EXPECT_EQ(hm::random_state(), after);
  }
  struct row {
    std::int32_t tries;
    float chance;
    std::int32_t expected;
  };
  const row rows[] = {
      // 2,147,483,647 x 0.04 as a float (0.0399999991), 85,899,343.96, rounded.
      {2147483647, 0.04f, 85899344},
      {2147483647, 1.5f, 2147483647},
      {2147483647, -0.01f, 0},
      {hm::tries_drawn_one_by_one + 1, 0.5f, 50001},  // 50,000.5, halves away from 0
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.tries);
    hm::random_seed(5);
    EXPECT_EQ(hm::count_draws_below(r.tries, r.chance), r.expected);
    EXPECT_EQ(hm::random_state(), 5u);  // nothing drawn
  }
}

}  // namespace

namespace {

// A stream of its own gives the shared generator's sequence for its seed
// (41, 18467, 6334 from 1; 18467 mod 15817 = 2650) and leaves the shared
// sequence where it stood.
TEST(Random, AStreamOfItsOwnRunsTheSameGeneratorApart) {
  hm::random_seed(12345);
  const std::uint32_t shared = hm::random_state();
  hm::random_stream stream;
  EXPECT_EQ(stream.next(), 41);
  EXPECT_FLOAT_EQ(stream.unit_float(), 2650 * hm::random_fraction_scale);
  EXPECT_EQ(stream.next(), 6334);
  EXPECT_EQ(hm::random_state(), shared);
}

}  // namespace
