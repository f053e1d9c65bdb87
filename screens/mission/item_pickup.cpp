/*
 * Puts an item an agent takes from the ground into one of his weapon slots. choose_pickup_slot
 * only picks the slot and changes nothing. pick_up_or_drop_item calls it, reports through the
 * optional callbacks in pickup_messages, and spawns the replaced item as a scene prop when
 * worth_dropping says it is still of use. It then stores the new item, makes it the wielded weapon
 * or shield, and rebuilds the agent's look and wielded items.
 */
#include "screens/mission/item_pickup.h"

#include "engine/core/text/text_format.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/setup/agent_visuals.h"

namespace hm {

namespace {

// Opaque white, the colour say() adds every pickup message in.
constexpr std::uint32_t pickup_colour = 0xFFFFFFFFu;

// -1 when the item has no kind; choose_pickup_slot counts such a slot as empty.
int type_of(const item& it) {
  const item_kind* k = it.get_kind();
  return k ? k->type() : -1;
}

// Thrown weapons count their shots as ammunition does.
bool is_ammunition(int type) { return item_type::is_ammunition(type) || type == item_type::thrown; }
bool is_shield(int type) { return type == item_type::shield; }
bool is_weapon(int type) { return item_type::is_melee_weapon(type) || item_type::is_ranged_weapon(type); }
bool is_kept_weapon(int type) { return is_weapon(type) && type != item_type::thrown; }
// A weapon with max ammo 10 and 10 used shots has 0 left and counts as spent.
bool has_shots_left(const item& it) { return it.get_max_ammo() - it.used_shots() > 0; }
bool valid_slot(int slot) { return slot >= 0 && slot < equipment_slot::weapon_count; }

// Worth leaving on the ground.
bool worth_dropping(const item& it) {
  const int type = type_of(it);
  // A shield worn down to 1 or 0 hit points vanishes with the swap.
  if (is_shield(type)) return it.hit_points() > 1;
  if (is_kept_weapon(type)) return true;
  return is_ammunition(type) && has_shots_left(it);
}

void say(const pickup_messages& msg, const std::string& text) {
  if (msg.add) msg.add(text, pickup_colour);
}
// Without a text callback the key itself is shown.
std::string text_of(const pickup_messages& msg, const char* key) { return msg.text ? msg.text(key) : key; }
std::string name_of(const pickup_messages& msg, const item& it) { return msg.item_name ? msg.item_name(it) : ""; }

}  // namespace

int choose_pickup_slot(const agent& a, const item& taken) {
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    const item& held = a.equipment[static_cast<std::size_t>(slot)];
    const int type = type_of(held);
    // First pass: the first empty slot, spent ammunition or broken shield wins, whatever the taken
    // item is.
    if (held.kind < 0 || type < 0) return slot;
    if (is_ammunition(type) && !has_shots_left(held)) return slot;
    if (is_shield(type) && held.hit_points() == 0) return slot;
  }
  // Past the loop every slot holds something usable, so taking the item replaces one of them.
  const int type = type_of(taken);
  const int weapon_slot = a.wielded_slots[0];
  const int shield_slot = a.wielded_slots[1];
  if (is_weapon(type) && valid_slot(weapon_slot)) return weapon_slot;
  if (is_shield(type) && valid_slot(shield_slot)) return shield_slot;
  // Nothing wielded (-1, as on a walk through a village) stands before slot
  // 0, so the turn starts there: a man with his hands empty still takes what
  // the prompt offers him. Only a slot number no agent can have takes nothing.
  if (weapon_slot < -1 || weapon_slot >= equipment_slot::weapon_count) return -1;
  // The slot after the wielded weapon's, stepping past the shield's: weapon in 0 and shield in 1
  // gives 1, the shield's, so the turn moves on to 2.
  int slot = (weapon_slot + 1) % equipment_slot::weapon_count;
  if (slot == shield_slot) {
    slot = (shield_slot + 1) % equipment_slot::weapon_count;
    if (slot == weapon_slot) slot = (shield_slot + 2) % equipment_slot::weapon_count;
  }
  return slot;
}

bool pick_up_or_drop_item(mission& m, int agent_index, const item& taken, const pickup_messages& msg) {
  agent* a = m.get_live_agent(agent_index);
  if (!a) return false;
  const int slot = choose_pickup_slot(*a, taken);
  // Nothing changes on a failed choice: the item stays where it was and only the message is shown.
  if (!valid_slot(slot)) {
    say(msg, text_of(msg, "ui_unable_to_take"));
    return false;
  }
  item& held = a->equipment[static_cast<std::size_t>(slot)];
  // An empty slot drops nothing and gets the shorter message.
  if (held.kind < 0 || !held.get_kind()) {
    say(msg, format_text(text_of(msg, "ui_picking_up"), {name_of(msg, taken)}));
  } else {
    say(msg, format_text(text_of(msg, "ui_dropping_picking_up"), {name_of(msg, held), name_of(msg, taken)}));
    if (worth_dropping(held)) {
      frame at = a->body_frame;
      // The dropped item spawns 0.1 above the agent's body origin.
      at.origin.z += 0.1f;
      m.add_scene_prop_instance(prop_kind_spawned_item, held.kind, static_cast<int>(held.word), at);
    }
  }
  held = taken;
  a->slot_from_troop[static_cast<std::size_t>(slot)] = 0;
  const int type = type_of(taken);
  // A taken weapon or shield becomes the wielded one from its new slot.
  if (is_weapon(type)) a->wielded_slots[0] = slot;
  else if (is_shield(type)) a->wielded_slots[1] = slot;
  // What he carries on him changed: his look and his load.
  rebuild_agent_visuals(m, *a);
  update_wielded_items(m, *a);
  return true;
}

}  // namespace hm
