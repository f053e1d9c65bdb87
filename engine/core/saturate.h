#pragma once
// Whole numbers that a file may set without a bound (a character's
// attributes, gold and points, a saved game's counts) meet arithmetic in a
// wider type, and what goes back into a 32-bit field stops at the nearer end
// of its range instead of wrapping: a strength of 2,147,483,647 gives the
// largest health, never a negative one. Reals read from a file (a saved
// proficiency) may be anything a float holds: turned into whole numbers they
// stop at the range's ends too, and one that is not a number gives 0.
#include <cmath>
#include <cstdint>
#include <limits>

namespace hm {

inline constexpr std::int32_t saturate_int32(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// The real cut toward zero.
inline std::int32_t truncate_to_int32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// A 32-bit field plus an amount, held to the field's range.
inline constexpr std::int32_t saturating_add(std::int32_t field, std::int64_t amount) {
  // An amount near the 64-bit ends cannot carry the sum past them: it is
  // first held to what can still matter for a 32-bit result.
  constexpr std::int64_t reach = std::int64_t{1} << 33;
  const std::int64_t a = amount < -reach ? -reach : amount > reach ? reach : amount;
  return saturate_int32(std::int64_t{field} + a);
}

}  // namespace hm
