/*
 * Maps armour indices 0 to 3 onto equipment slots 4 to 7, index 4 onto weapon slot 3, and any
 * other index to -1.
 */
#include "script/host/equipment_slot_remap.h"

#include "script/host/equipment_slots.h"

namespace hm::equipment_slot {

int remap_equipment_slot_index(int index) {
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
