#pragma once
// The equipment slot an armour index names, for callers that count the
// armour slots from 0 and the fourth weapon slot after them.
namespace hm::equipment_slot {

// An armour index (0 head, 1 body, 2 foot, 3 hand, then 4 for the last
// weapon slot) as the equipment slot it names; -1 for any other index.
int remap_equipment_slot_index(int index);

}  // namespace hm::equipment_slot
