#pragma once
// The bits of a troop's flags word (troops.txt), named once for every reader:
// the troop records, the operations (which see the word through the module
// neighbour), the campaign, the mission and the screens. Some bits have more
// than one reader, each reading it its own way; the comment says so.
#include <cstdint>

namespace hm::troop_flag {

// The low four bits: the troop's skin, an index into the skin table (the face
// builder and the body); the voices, sounds and blood read the same number
// as the troop's kind.
inline constexpr std::uint64_t skin_mask = 0xF;
inline constexpr std::uint64_t hero = 0x10;
// No auto_equip: the troop keeps the equipment its record gives it.
inline constexpr std::uint64_t keep_equipment = 0x20;
// Killed where another troop would fall unconscious: in a mission's blows and
// among the map battles' casualties (never wounded).
inline constexpr std::uint64_t always_dies = 0x80;
// What the map reads for a party's speed and for how far it is seen.
inline constexpr std::uint64_t mounted = 0x400;
// A hero with it keeps his face code (an agent's face is not drawn from its
// seed). The conversation's trade reads it too: such a hero trades with his
// equipment on. Module code switches it (inverted) by an operation.
inline constexpr std::uint64_t keep_face = 0x1000;
inline constexpr std::uint64_t random_face = 0x8000;
// auto_equip's cheapest-choice flags: the slot takes the cheapest fitting
// item, not the best.
inline constexpr std::uint64_t cheapest_foot = 0x100000;
inline constexpr std::uint64_t cheapest_body = 0x200000;
inline constexpr std::uint64_t cheapest_head = 0x400000;
inline constexpr std::uint64_t cheapest_hand = 0x800000;
// Also the mounted-only troop of the mission's troop choice (and of the
// condition operation on it), and the troop the AI lets take a free horse.
inline constexpr std::uint64_t cheapest_horse = 0x1000000;
inline constexpr std::uint64_t cheapest_shield = 0x2000000;
// Also the foot-only troop of the mission's troop choice (and of the
// condition operation on it), and the archers' class of the battle orders and
// of the AI's shooting weights.
inline constexpr std::uint64_t cheapest_first_ranged = 0x4000000;
// The party window lets nobody move the troop out of its party.
inline constexpr std::uint64_t fixed_in_party = 0x10000000;

}  // namespace hm::troop_flag
