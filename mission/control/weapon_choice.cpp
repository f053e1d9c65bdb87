/*
 * Picks and wields an agent's weapons by class and finds the ammunition that feeds a ranged
 * weapon. get_ammunition and the private passes_switches and matches_class filters feed
 * has_weapon_class. set_ai_weapon_mode uses has_weapon_class to choose a class, and
 * wield_weapon_class puts the matching slot in hand. cycle_wielded_item instead steps one hand to
 * the next acceptable slot. Every path that changes wielded_slots ends in update_wielded_items,
 * which refreshes displays, transitions and wield flags.
 */
#include "mission/control/weapon_choice.h"

#include <algorithm>

#include "mission/agent/agent_queries.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/records/item_kind.h"

namespace hm {

namespace {

constexpr std::uint32_t ai_flag_weapon_changed = 0x200;

// A damage that only bruises: of the blunt type, or too small to cut once
// the item's own modifier is counted (a rusty blade may be blunt enough).
bool blunt_enough(const item& it, int damage_word, int thrust) {
  // Bits 8 and 9 of the damage word hold the damage type, and type 2 counts as blunt.
  return ((damage_word >> 8) & 3) == 2 || it.get_damage(thrust) < 2;
}

bool passes_switches(const mission& m, const agent& a, const item& it) {
  const item_kind& k = *it.get_kind();
  // The team's switches are kept per mounted state, so a rider and a walker of one team can be
  // restricted differently.
  const team_group& g = m.team_of(a.team).groups[static_cast<std::size_t>(agent_mounted_state(a))];
  // Under blunt_only both the thrust and the swing damage must be blunt; one cutting attack
  // rejects the item.
  if (g.blunt_only != 0 && !(blunt_enough(it, k.thrust_damage, 1) && blunt_enough(it, k.swing_damage, 0))) return false;
  if (g.no_ranged != 0 && k.is_ranged_weapon()) return false;
  return true;
}

bool matches_class(const agent& a, int slot, const item_kind& k, int weapon_class) {
  switch (weapon_class) {
    case weapon_class_melee:
      return k.is_melee_weapon() && (k.flags & item_flag::wieldable) != 0;
    case weapon_class_ranged:
      // A ranged weapon counts only while some equipped item still feeds it pieces.
      if (!k.is_ranged_weapon() || get_ammunition(a, slot).left <= 0) return false;
      // While mounted, a crossbow flagged no_reload_mounted is excluded from the ranged class.
      return !(k.type() == item_type::crossbow && (k.flags & item_flag::no_reload_mounted) != 0 && a.mount >= 0);
    case weapon_class_pole:
      return k.type() == item_type::polearm;
    default:
      return false;
  }
}

}  // namespace

bool ammunition_feeds(int weapon_type, int weapon_kind, const item& ammo) {
  const item_kind* k = ammo.get_kind();
  if (k == nullptr) return false;
  switch (weapon_type) {
    case item_type::bow:
      return k->type() == item_type::arrows;
    case item_type::crossbow:
      return k->type() == item_type::bolts;
    case item_type::pistol:
    case item_type::musket:
      return k->type() == item_type::bullets;
    case item_type::thrown:
      // Thrown weapons are their own ammunition: only a stack of the very same item kind feeds
      // them.
      return ammo.kind == weapon_kind;
    default:
      return false;
  }
}

ammunition_info get_ammunition(const agent& a, int slot) {
  // A slot of -1 means the weapon in hand 0.
  if (slot == -1) slot = a.wielded_slots[0];
  const item_kind* weapon = weapon_slot_kind(a, slot);
  ammunition_info info;
  // An empty slot or a melee weapon returns the default-built info unchanged.
  if (weapon == nullptr || !weapon->is_ranged_weapon()) return info;
  const int weapon_kind = a.equipment[static_cast<std::size_t>(slot)].kind;
  info.left = 0;
  info.full = 0;
  int first_with_pieces = -1;
  int first = -1;
  for (int s = 0; s < equipment_slot::weapon_count; ++s) {
    const item& it = a.equipment[static_cast<std::size_t>(s)];
    if (!ammunition_feeds(weapon->type(), weapon_kind, it)) continue;
    const int left = it.get_remaining_ammo();
    info.left += left;
    // Each item's capacity is capped at 255 before summing.
    info.full += std::min(it.get_max_ammo(), 255);
    if (first < 0) first = s;
    if (first_with_pieces < 0 && left > 0) first_with_pieces = s;
  }
  // The slot reported prefers the first feeding item that still has pieces. For example, with slot
  // 1 empty and slot 3 holding 5, it is slot 3. If no item has pieces, the first feeding item is
  // reported.
  info.slot = first_with_pieces >= 0 ? first_with_pieces : first;
  if (info.slot >= 0) info.item_kind = a.equipment[static_cast<std::size_t>(info.slot)].kind;
  return info;
}

bool has_weapon_class(const mission& m, const agent& a, int weapon_class) {
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    const item_kind* k = weapon_slot_kind(a, slot);
    if (k != nullptr && passes_switches(m, a, a.equipment[static_cast<std::size_t>(slot)]) &&
        matches_class(a, slot, *k, weapon_class))
      return true;
  }
  return false;
}

void set_ai_weapon_mode(mission& m, agent& a, int mode) {
  a.ai.mode = mode;
  int weapon_class = 0;
  float base = 5.0f;
  switch (mode) {
    // Melee is preferred; the pole class is taken only when no melee weapon passes and a polearm
    // does.
    case 4:
      weapon_class = (!has_weapon_class(m, a, weapon_class_melee) && has_weapon_class(m, a, weapon_class_pole))
                         ? weapon_class_pole
                         : weapon_class_melee;
      base = 8.0f;
      break;
    case 5:
    case 6:
      weapon_class = weapon_class_ranged;
      base = 10.0f;
      break;
    case 7:
      // The pole class is preferred whenever one passes.
      weapon_class = has_weapon_class(m, a, weapon_class_pole) ? weapon_class_pole : weapon_class_melee;
      base = 9.0f;
      break;
    case 8:
      base = 2.0f;
      break;
    case 11:
    case 13:
    case 14:
      base = 10.0f;
      break;
    default:
      break;
  }
  // A class of 0 leaves the wielded items as they are.
  if (weapon_class != 0) wield_weapon_class(m, a, weapon_class);
  // The retarget period scales the mode's base by 0.75 plus half a random unit; for example, a
  // draw of 0.5 with base 8 gives 8.
  a.ai.retarget_period = (0.75f + mission_random_unit(m) * 0.5f) * base;
}

void wield_weapon_class(mission& m, agent& a, int weapon_class) {
  // Asking again for the current class changes nothing and raises no weapon-changed flag.
  if (a.ai_weapon_class == weapon_class) return;
  int weapon = -1;
  int shield = -1;
  // The walk runs downward and each match overwrites the last, so the lowest-numbered matching
  // slot wins, for the weapon and the shield alike.
  for (int slot = equipment_slot::weapon_count - 1; slot >= 0; --slot) {
    const item_kind* k = weapon_slot_kind(a, slot);
    if (k == nullptr) continue;
    const bool rider_may = a.mount < 0 || (k->flags & item_flag::not_mounted) == 0;
    if (rider_may && passes_switches(m, a, a.equipment[static_cast<std::size_t>(slot)]) &&
        matches_class(a, slot, *k, weapon_class))
      weapon = slot;
    if (k->type() == item_type::shield && a.equipment[static_cast<std::size_t>(slot)].hit_points() > 1) shield = slot;
  }
  if (weapon >= 0) {
    a.wielded_slots[0] = weapon;
  } else if (weapon_class == weapon_class_melee) {
    a.wielded_slots[0] = -1;
  }
  if (shield >= 0) a.wielded_slots[1] = shield;
  a.ai_weapon_class = weapon_class;
  a.ai_combat_word = 0;
  a.ai.action_flags |= ai_flag_weapon_changed;
  update_wielded_items(m, a);
}

void cycle_wielded_item(mission& m, agent& a, int hand) {
  if (hand < 0 || hand > 1) return;
  std::int32_t& held = a.wielded_slots[static_cast<std::size_t>(hand)];
  const int before = held;
  const int noted_kind = before >= 0 && before < equipment_slot::weapon_count
                             ? a.equipment[static_cast<std::size_t>(before)].kind
                             : -1;
  const bool rides = a.mount >= 0;
  // Cycling the shield hand while a two-handed weapon is held with both hands set puts that weapon
  // away instead of choosing a shield.
  if (hand == 1 && a.wielded_slots[0] >= 0 && a.wielded_slots[1] >= 0 && a.two_hands != 0) {
    a.wielded_slots[0] = -1;
  } else {
    int accepted = -1;
    int index = before;
    // Up to four slots are tried, starting after the current one; an empty hand (-1) starts at
    // slot 0.
    for (int tries = 0; tries < 4 && accepted < 0; ++tries) {
      index = (index + 1) % 4;
      if (index < 0) index += 4;
      if (hand == 1 && index == a.wielded_slots[0]) continue;
      const item& it = a.equipment[static_cast<std::size_t>(index)];
      const item_kind* k = it.get_kind();
      if (k == nullptr) continue;
      if (rides && (k->flags & item_flag::not_mounted) != 0) continue;
      if (hand == 0) {
        // A thrown weapon is accepted even if not wieldable, but only with pieces left and only
        // when its kind differs from the one held at the start.
        const bool fresh_throw =
            k->type() == item_type::thrown && get_ammunition(a, index).left > 0 && it.kind != noted_kind;
        if (fresh_throw || (k->flags & item_flag::wieldable) != 0) accepted = index;
      } else if (k->type() == item_type::shield && it.hit_points() > 0) {
        accepted = index;
      }
    }
    // For the shield hand, wrapping around to a slot at or below the previous one empties the
    // hand. Cycling therefore runs through the shields in order and then ends empty-handed.
    held = (accepted < 0 || (hand == 1 && accepted <= before)) ? -1 : accepted;
  }
  const item_kind* k0 = weapon_slot_kind(a, a.wielded_slots[0]);
  // Two-handed holding follows whatever hand 0 now holds.
  set_two_hands(a, k0 != nullptr && (k0->flags & item_flag::no_shield) != 0);
  update_wielded_items(m, a);
}

}  // namespace hm
