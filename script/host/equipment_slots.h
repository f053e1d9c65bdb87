#pragma once
// Where an item is worn: the slots of a troop's (and an agent's) equipment,
// four weapons, then head, body, foot and hand armour, the horse and the
// goods. The same numbers index the first slots of a troop's inventory, and
// the operations number them so (0 to 9, the inventory after them): named
// once here for every reader, from the operations up to the screens.
namespace hm::equipment_slot {

inline constexpr int weapon_0 = 0;
inline constexpr int weapon_3 = 3;
inline constexpr int head = 4;
inline constexpr int body = 5;
inline constexpr int foot = 6;
inline constexpr int hand = 7;
inline constexpr int horse = 8;
inline constexpr int goods = 9;

// The weapon slots are the first ones, weapon_0 to weapon_3.
inline constexpr int weapon_count = weapon_3 + 1;
inline constexpr int count = goods + 1;

}  // namespace hm::equipment_slot
