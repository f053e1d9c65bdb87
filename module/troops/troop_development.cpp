// What module code changes of a troop besides its items: attributes, skills,
// weapon proficiencies, its place in a scene and its gold. Hit points follow
// strength and the hit-point skill.
#include <algorithm>
#include <cstdlib>

#include "engine/core/saturate.h"
#include "module/troops/troop.h"
#include "module/records/world_records.h"

namespace hm {
namespace {

constexpr int attribute_intelligence = 2;
// raise_attribute stops one short of passing this, below the 100 that set_attribute allows, so an
// attribute already set above 63 can be lowered step by step but never raised.
constexpr int max_raised_attribute = 63;
constexpr int max_attribute = 100;
constexpr float max_proficiency = 1000.0f;
constexpr int max_weapon_master_level = 10;

// An out-of-range skill index reports 15 instead of reading g_skills, so callers need not check
// the index first.
int skill_max_level(int skill) {
  if (skill < 0 || skill >= skill_count) return 15;
  return g_skills[static_cast<std::size_t>(skill)].max_level;
}

float clamp_proficiency(float v) { return v < 0.0f ? 0.0f : (v > max_proficiency ? max_proficiency : v); }

}  // namespace

// Clamps the value to 0..100. It then lowers max_hit_points to get_max_hit_points() but never
// raises it, so a higher attribute leaves hit points for the caller to add (raise_attribute does
// so for attribute 0).
void troop::set_attribute(int attribute, int value) {
  if (attribute < 0 || attribute >= troop_attribute_count) return;
  attributes[static_cast<std::size_t>(attribute)] = std::clamp(value, 0, max_attribute);
  max_hit_points = std::min(max_hit_points, static_cast<float>(get_max_hit_points()));
}

void troop::raise_attribute(int attribute, int delta) {
  if (attribute < 0 || attribute >= troop_attribute_count || delta == 0) return;
  // Steps one point at a time so that each step's side effects apply, e.g. attribute 2 at 61 with
  // delta +5 goes to 62, then 63, then stops at 64, adding two skill points.
  const int sign = delta > 0 ? 1 : -1;
  // Once one step leaves the range every later one would too.
  for (int step = 0; step < std::abs(delta); ++step) {
    const int value = attributes[static_cast<std::size_t>(attribute)] + sign;
    if (value < 0 || value > max_raised_attribute) break;
    if (attribute == attribute_intelligence) skill_points = saturating_add(skill_points, sign);
    if (attribute == 0) max_hit_points += static_cast<float>(sign);
    set_attribute(attribute, value);
  }
}

void troop::change_skill_level(int skill, int value) {
  if (skill < 0 || skill >= skill_count) return;
  const int maximum = skill_max_level(skill);
  // The outer max keeps the clamp's bounds ordered even if a table maximum is negative.
  value = std::clamp(value, 0, std::max(0, maximum));
  const int old = std::min(get_raw_skill_level(skill), maximum);
  // Only the part of a rise above the old level, capped at the maximum, counts: ironflesh 3 to 5
  // adds 4 hit points. A fall is handled only by the cap below.
  if (skill == skill_ironflesh && value > old) max_hit_points += 2.0f * static_cast<float>(value - old);
  set_skill_level(skill, value);
  max_hit_points = std::min(max_hit_points, static_cast<float>(get_max_hit_points()));
}

void troop::raise_skill(int skill, int delta) {
  // Summed in 64 bits so an extreme delta cannot overflow. The sum is clamped to -1..16 before
  // narrowing, and change_skill_level then clamps it to the skill's own range.
  const std::int64_t wanted = static_cast<std::int64_t>(get_skill_level(skill)) + delta;
  change_skill_level(skill, static_cast<int>(std::clamp<std::int64_t>(wanted, -1, 16)));
}

// The weapon-master level used is capped both by the skill table and by 10. Example: v 100, g 10,
// level 2 gives limit 140 and f = 70/170 = 0.412. Only the 50 threshold is strictly passed, so f
// becomes 0.268, and the result is 100 + 2 * 0.268 * 10 = 105.35.
float troop::compute_proficiency_gain(float v, float g) const {
  const int level = std::min(std::min(get_raw_skill_level(skill_weapon_master), skill_max_level(skill_weapon_master)),
                             max_weapon_master_level);
  const float limit = 60.0f + 40.0f * static_cast<float>(level);
  float f = 70.0f / (v + 70.0f);
  // Above the limit the factor shrinks further, e.g. level 0 (limit 60) and v 80 give 70/150 *
  // 20/40 = 0.233.
  if (v > limit) f = f / (v - limit + 20.0f) * 20.0f;
  for (int t = 50; t <= 700; t += 50)
    if (v > static_cast<float>(t)) f *= 0.65f;
  return v + 2.0f * f * g;
}

void troop::add_proficiency_points(int proficiency, float gain) {
  if (proficiency < 0 || proficiency >= troop_proficiency_count) return;
  float& p = proficiencies[static_cast<std::size_t>(proficiency)];
  p = clamp_proficiency(compute_proficiency_gain(p, gain));
}

void troop::raise_proficiency(int proficiency, int delta) {
  if (proficiency < 0 || proficiency >= troop_proficiency_count) return;
  float& p = proficiencies[static_cast<std::size_t>(proficiency)];
  p = clamp_proficiency(p + static_cast<float>(delta));
}

// Example: scene 5 and entry 3 store 3 << 16 | 5 = 196613, and entry 259 stores the same value,
// since only its low byte is kept.
int troop::set_scene_placement(int scene, int entry) {
  // The entry point's low byte above the scene number, which is not cut.
  scene_placement = static_cast<std::int32_t>((static_cast<std::uint32_t>(entry & 255) << 16) | static_cast<std::uint32_t>(scene));
  return scene_placement;
}

// Amounts beyond this cannot change a 32-bit purse more than it already can,
// and keep the sums below within 64 bits.
constexpr std::int64_t max_gold_change = std::int64_t{1} << 40;

void troop::add_gold(std::int64_t amount) {
  // Clamping first keeps gold + amount inside 64 bits; the sum then saturates to the 32-bit range,
  // so 2,000,000,000 plus 500,000,000 leaves INT32_MAX.
  amount = std::clamp(amount, -max_gold_change, max_gold_change);
  gold = static_cast<std::int32_t>(std::clamp<std::int64_t>(gold + amount, INT32_MIN, INT32_MAX));
}

void troop::take_money(std::int64_t amount) {
  amount = std::clamp(amount, -max_gold_change, max_gold_change);
  // Floors at 0 rather than going negative: 100 gold minus 250 leaves 0. A negative amount adds
  // gold instead.
  gold = static_cast<std::int32_t>(std::clamp<std::int64_t>(gold - amount, 0, INT32_MAX));
}

}  // namespace hm
