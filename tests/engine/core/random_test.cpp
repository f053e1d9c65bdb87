/*
 * Tests check the engine's random generator: the sequence seed 1 gives, saving and restoring its
 * state, the ranges of unit floats and angles, the exact scale of unit floats, and a stream run
 * apart from it. All but the stream's own draws go through one shared generator, so each test
 * seeds it before drawing.
 */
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
  // The state is saved after one draw, so restoring it replays the second and third draws, not the
  // seeded start.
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
    // The bound 6.2832 lies just above two pi.
    ASSERT_LT(a, 6.2832f);
  }
}

TEST(Random, UnitFloatScaleIsTheExactConstant) {
  const float scale = 6.322312e-5f;
  std::uint32_t bits;
  std::memcpy(&bits, &scale, sizeof bits);
  // Checking the bits rather than the float value pins the constant's exact encoding. With seed 1
  // the first draw is 41, so the first unit float must be 41 times the scale.
  EXPECT_EQ(bits, 0x388496A7u);
  hm::random_seed(1);
  EXPECT_FLOAT_EQ(hm::random_unit_float(), 41 * scale);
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
