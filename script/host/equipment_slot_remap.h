#pragma once
// The equipment slot an armour index names, for callers that count the
// armour slots from 0 and the fourth weapon slot after them.
#include "script/host/equipment_slots.h"

namespace hm::equipment_slot {

// An armour index (0 head, 1 body, 2 foot, 3 hand, then 4 for the last
// weapon slot) as the equipment slot it names; -1 for any other index.
constexpr int remap_equipment_slot_index(int index) {
  switch (index) {
    case 0: return head;
    case 1: return body;
    case 2: return foot;
    case 3: return hand;
    case 4: return weapon_3;
    default: return -1;
  }
}

}  // namespace hm::equipment_slot
