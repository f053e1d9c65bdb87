/*
 * Holds the rules of the character sheet: which skill, weapon proficiency or attribute may be
 * raised, what a raise costs, and what stops character creation from ending. Each raise_ function
 * runs its matching can_be_raised check first and changes nothing when it fails. The snapshot
 * copies the fields those raises change, so restoring it puts back exactly those fields and leaves
 * experience, level and name alone. character_creation_complete is true only when
 * character_creation_blocker reports no blocker.
 */
#include "screens/character/character_sheet.h"

#include <algorithm>
#include <cmath>

#include "module/records/world_records.h"

namespace hm {

namespace {

constexpr int max_weapon_master_level = 10;
constexpr float max_proficiency_value = 1000.0f;

const skill& skill_record(int s) { return g_skills[static_cast<std::size_t>(s)]; }

}  // namespace

character_snapshot take_character_snapshot(const troop& t) {
  character_snapshot s;
  s.attributes = t.attributes;
  s.proficiencies = t.proficiencies;
  s.health = t.max_hit_points;
  s.skill_points = t.skill_points;
  s.attribute_points = t.attribute_points;
  s.weapon_points = t.proficiency_points;
  s.skill_words = t.skill_words;
  return s;
}

void restore_character_snapshot(troop& t, const character_snapshot& s) {
  t.attributes = s.attributes;
  t.proficiencies = s.proficiencies;
  t.max_hit_points = s.health;
  t.skill_points = s.skill_points;
  t.attribute_points = s.attribute_points;
  t.proficiency_points = s.weapon_points;
  t.skill_words = s.skill_words;
}

int governing_attribute(int s) {
  if (s < 0 || s >= skill_count) return 0;
  // The low four bits are cut to two, so the result is 0 to 3; flags 0x6 give 2. A skill out of
  // range reads attribute 0.
  return static_cast<int>(skill_record(s).flags & 0xF) & 3;
}

int proficiency_limit(int weapon_master_level) {
  // Level 3 gives 60 + 120 = 180. Levels below 0 count as 0 and levels above 10 as 10, so the
  // limit runs from 60 to 460.
  return 60 + 40 * std::clamp(weapon_master_level, 0, max_weapon_master_level);
}

int proficiency_raise_cost(const troop& t, int i) {
  if (i < 0 || i >= troop_proficiency_count) return max_proficiency_steps;
  float v = t.proficiencies[static_cast<std::size_t>(i)];
  const float whole = std::floor(v);
  int steps = 0;
  // Each step applies one point's gain until the value passes its current whole number. If each
  // step added 0.25, then 80.5 would take two steps (80.75, then 81.0). The loop stops at
  // max_proficiency_steps.
  while (std::floor(v) <= whole && steps < max_proficiency_steps) {
    const float next = std::min(t.compute_proficiency_gain(v, 1.0f), max_proficiency_value);
    ++steps;
    // A value held at the top never rises again.
    if (next <= v) return max_proficiency_steps;
    v = next;
  }
  return steps;
}

bool skill_can_be_raised(const troop& t, int s, bool player_troop) {
  if (s < 0 || s >= skill_count || t.skill_points < 1) return false;
  const int base = t.get_skill_level(s);
  if (base >= skill_record(s).max_level) return false;
  const int attribute = t.attributes[static_cast<std::size_t>(governing_attribute(s))];
  // Integer division: strength 14 allows a base level up to 3, so that level may rise to 4.
  if (!(base < attribute / 3)) return false;
  if ((s == skill_leadership || s == skill_prisoner_management) && !player_troop) return false;
  return true;
}

bool proficiency_can_be_raised(const troop& t, int i, int weapon_master_level, bool shown) {
  if (i < 0 || i >= troop_proficiency_count || !shown || t.proficiency_points <= 0) return false;
  // The limit is tested against the value before the raise, so a value equal to the limit still
  // passes.
  if (static_cast<float>(proficiency_limit(weapon_master_level)) < t.proficiencies[static_cast<std::size_t>(i)])
    return false;
  return proficiency_raise_cost(t, i) <= t.proficiency_points;
}

bool attribute_can_be_raised(const troop& t, int a) {
  if (a < 0 || a >= troop_attribute_count || t.attribute_points <= 0) return false;
  return t.attributes[static_cast<std::size_t>(a)] < max_raised_attribute_value;
}

bool raise_character_skill(troop& t, int s, bool player_troop) {
  if (!skill_can_be_raised(t, s, player_troop)) return false;
  t.change_skill_level(s, t.get_skill_level(s) + 1);
  --t.skill_points;
  return true;
}

bool raise_character_proficiency(troop& t, int i, int weapon_master_level, bool shown) {
  if (!proficiency_can_be_raised(t, i, weapon_master_level, shown)) return false;
  const int cost = proficiency_raise_cost(t, i);
  // The cost in steps is also the number of points added, at one point per step.
  t.add_proficiency_points(i, static_cast<float>(cost));
  t.proficiency_points -= cost;
  return true;
}

bool raise_character_attribute(troop& t, int a) {
  if (!attribute_can_be_raised(t, a)) return false;
  const std::int32_t before = t.attributes[static_cast<std::size_t>(a)];
  t.raise_attribute(a, 1);
  // The point and agility's weapon points go only with a value that rose.
  if (t.attributes[static_cast<std::size_t>(a)] == before) return false;
  --t.attribute_points;
  if (a == attribute_agility) t.proficiency_points += agility_weapon_points;
  return true;
}

std::int32_t next_level_experience(int level) {
  // The table's entry past level L is the threshold of level L + 1.
  const int l = std::clamp(level, 0, max_troop_level - 1);
  return g_level_table[static_cast<std::size_t>(l + 1)];
}

creation_blocker character_creation_blocker(const troop& t, bool name_given) {
  if (t.attribute_points >= 1) return {"ui_creation_attribute_points_left", t.attribute_points};
  if (t.skill_points >= 1) return {"ui_creation_skill_points_left", t.skill_points};
  // Fewer than creation_weapon_points_left weapon points may stay unspent. The blockers are
  // checked in this order, so only the first one found is reported.
  if (t.proficiency_points >= creation_weapon_points_left) return {"ui_creation_weapon_points_left", t.proficiency_points};
  if (!name_given) return {"ui_creation_name_missing", 0};
  return {};
}

bool character_creation_complete(const troop& t, bool name_given) {
  return character_creation_blocker(t, name_given).key == nullptr;
}

}  // namespace hm
