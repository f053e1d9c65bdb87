#include "engine/core/random.h"

#include <cmath>

namespace hm {
namespace {
// The shared sequence is a stream like any other.
random_stream g_random;
}

void random_seed(std::uint32_t seed) { g_random.state = seed; }

int random_next() { return g_random.next(); }

std::uint32_t random_state() { return g_random.state; }
void set_random_state(std::uint32_t state) { g_random.state = state; }

float random_unit_float() { return g_random.unit_float(); }

int random_stream::next() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

float random_stream::unit_float() {
  // The product stays below 1.
  return static_cast<float>(next() % 15817) * random_fraction_scale;
}

float random_angle() { return static_cast<float>(random_next() % 15817) * 0.00039724255f; }

std::int32_t count_draws_below(std::int32_t tries, float chance) {
  if (tries <= tries_drawn_one_by_one) {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < tries; ++i)
      if (random_unit_float() < chance) ++n;
    return n;
  }
  // A draw never reaches 1 and never falls below 0 (nor below a chance that
  // is not a number).
  if (!(chance > 0.0f)) return 0;
  if (chance >= 1.0f) return tries;
  return static_cast<std::int32_t>(std::llround(static_cast<double>(tries) * static_cast<double>(chance)));
}

}  // namespace hm
