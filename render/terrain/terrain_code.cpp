/*
 * Implements the 192-bit terrain code's text form and its bit fields, and derives a random scene's
 * seeds and land from the party's map position, the counters and the map's terrain kind. Every
 * field goes through set_bits and get_bits, which pick one of the six 32-bit words by lo / 32 and
 * shift by lo % 32. set_random_scene_land reads the river and flora seeds, so
 * set_random_scene_seeds has to run on the code first.
 */
#include "render/terrain/terrain_code.h"

#include <cmath>
#include <cstdio>

namespace hm {
namespace {

// Mask of a field lo..hi: 2^width - 1 in the low 32 bits.
std::uint32_t field_mask(std::uint32_t lo, std::uint32_t hi) {
  // The width is hi - lo + 1, so lo 128 and hi 134 give width 7 and mask 0x7F. A full-width field
  // is special-cased because shifting 1u by 32 is undefined in C++.
  const std::uint32_t width = hi - lo + 1;
  return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

std::uint32_t hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  // Any character that is not a hexadecimal digit yields 0, which is how parse treats stray
  // characters.
  return 0;
}

// x 100, rounded with an exact half going down, clamped to 0..99.
std::uint32_t percent_of(float v) {
  const float x = v * 100.0f;
  const float whole = std::floor(x);
  float n = whole;
  // The fraction must be strictly above one half to round up. For example, v = 0.125 gives x =
  // 12.5, so the fraction is exactly 0.5 and the result stays 12, while v = 0.126 gives 13.
  if (x - whole > 0.5f) n += 1.0f;
  // Negative results and NaN both fail n > 0, so they give 0.
  if (!(n > 0.0f)) return 0;
  if (n > 99.0f) return 99;
  return static_cast<std::uint32_t>(n);
}

}  // namespace

const char* terrain_region_name(std::uint32_t region) {
  switch (region) {
    case region_water: return "Water";
    case region_mountain: return "Mountain";
    case region_steppe: return "Steppe";
    case region_plain: return "Plain";
    case region_snow: return "Snow";
    case region_desert: return "Desert";
    case region_river: return "River";
    case region_mountain_forest: return "Mountain Forest";
    case region_steppe_forest: return "Steppe Forest";
    case region_forest: return "Forest";
    case region_snow_forest: return "Snow Forest";
    // Kinds 6, 7, 14 and 15 have no name, and neither does region_desert_forest (13).
    // set_random_scene_land allows 13 explicitly for that reason.
    default: return "";
  }
}

void terrain_code::parse(std::string_view text) {
  words.fill(0);
  std::size_t start = 0;
  // Example: "0x1234567890" gives start 2 and end 12. Word 0 reads positions 4..11 ("34567890"),
  // then word 1 reads positions 2..3 ("12"). The loop stops when end reaches start, so the
  // remaining words keep the 0 set by the fill.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) start = 2;
  std::size_t end = text.size();
  for (std::size_t word = 0; word < words.size() && end > start; ++word) {
    const std::size_t begin = end - start > 8 ? end - 8 : start;
    std::uint32_t value = 0;
    for (std::size_t i = begin; i < end; ++i) value = value * 16u + hex_digit(text[i]);
    words[word] = value;
    end = begin;
  }
}

std::string terrain_code::to_string() const {
  char buffer[64];
  // The longest output is "0x" plus 48 digits plus the terminator, 51 bytes, which fits the
  // 64-byte buffer. Word 5 is printed first so the most significant digits lead.
  std::snprintf(buffer, sizeof buffer, "0x%08x%08x%08x%08x%08x%08x", words[5], words[4], words[3], words[2], words[1],
                words[0]);
  return buffer;
}

std::uint32_t terrain_code::set_bits(std::uint32_t lo, std::uint32_t hi, std::uint32_t value) {
  const std::uint32_t mask = field_mask(lo, hi);
  const std::uint32_t shift = lo % 32;
  std::uint32_t& word = words[(lo / 32) % 6];
  // A value too large for the field saturates rather than wrapping: 150 stored into a 7-bit field
  // becomes 127.
  const std::uint32_t stored = value < mask ? value : mask;
  word = (word & ~(mask << shift)) | (stored << shift);
  return word;
}

std::uint32_t terrain_code::get_bits(std::uint32_t lo, std::uint32_t hi) const {
  return (words[(lo / 32) % 6] >> (lo % 32)) & field_mask(lo, hi);
}

// Valley occupies bits 128..134, which are bits 0..6 of word 4.
void terrain_code::set_valley(float v) { set_bits(128, 134, percent_of(v)); }
void terrain_code::set_vegetation(float v) { set_bits(149, 155, percent_of(v)); }

void terrain_code::set_hill_height(float v) {
  // Only positive results survive the checks below. For example, v = 3.7 stores 3, v = 200 stores
  // 127, and v = 0 or any negative v gives t ≤ 0 and stores 0. NaN fails every comparison, so it
  // also stores 0.
  const float t = v > 0.0f ? std::trunc(v) : std::trunc(v - 0.9999999f);
  std::uint32_t n = 0;
  if (t > 127.0f) n = 127;
  else if (t > 0.0f) n = static_cast<std::uint32_t>(t);
  set_bits(135, 141, n);
}

void set_random_scene_seeds(terrain_code& code, float map_x, float map_y, std::int32_t counter,
                            std::int32_t mission_counter) {
  // Unsigned arithmetic: a position west or south of the map's origin wraps
  // rather than overflowing.
  const auto x = static_cast<std::uint32_t>(static_cast<std::int32_t>(map_x));
  const auto y = static_cast<std::uint32_t>(static_cast<std::int32_t>(map_y));
  const auto d = static_cast<std::uint32_t>(counter);
  // The double modulo keeps c in 0..2 even for negative counters: -4 % 3 is -1, and (-1 + 3) % 3
  // gives 2.
  const auto c = static_cast<std::uint32_t>(((mission_counter % 3) + 3) % 3);
  constexpr std::uint32_t low_23 = 0x7FFFFF;
  // The 23-bit masks keep each seed well inside its 31-bit field, so set_bits never clamps it.
  // Example: x = 10, y = 20, d = c = 0 gives a terrain seed of 170 + 179420 = 179590.
  code.set_terrain_seed((17u * x + 6923u * d + c + 8971u * y) & low_23);
  code.set_river_seed((31u * x + 6601u * y + c + 7791u * d) & low_23);
  code.set_flora_seed((19u * x + 3917u * d + c + 5793u * y) & low_23);
}

void set_random_scene_land(terrain_code& code, std::int32_t map_terrain_kind) {
  constexpr std::int32_t map_bridge = 7;
  std::uint32_t region = region_plain;
  // Kind 8 has a name, so it also yields region_river through the branch below. Kind 0, negative
  // kinds and kinds 6, 14 and 15 all stay region_plain.
  if (map_terrain_kind == map_bridge) {
    region = region_river;
  } else if (map_terrain_kind > 0 && map_terrain_kind < 16 && map_terrain_kind != map_bridge &&
             (*terrain_region_name(static_cast<std::uint32_t>(map_terrain_kind)) != '\0' ||
              map_terrain_kind == region_desert_forest)) {
    region = static_cast<std::uint32_t>(map_terrain_kind);
  }
  code.set_region_type(region);
  // The river seed picks one location in eight for a river, and a river region always gets one.
  code.set_place_river(region == region_river || code.river_seed() % 8u == 0u);
  const std::uint32_t flora = code.flora_seed();
  std::uint32_t percent = 0;
  // The regions above region_river are the forest types 9..13. For example, a flora seed of 100
  // gives 100 % 36 = 28, so the percentage is 83.
  if (region > region_river) {
    percent = 55u + flora % 36u;
  } else if (region == region_steppe || region == region_snow || region == region_desert) {
    percent = flora % 11u;
  } else {
    percent = 5u + flora % 21u;
  }
  // The percentage is written directly rather than through set_vegetation, which expects a
  // fraction. The largest possible value, 90, fits under the 7-bit mask.
  code.set_bits(149, 155, percent);
}

}  // namespace hm
