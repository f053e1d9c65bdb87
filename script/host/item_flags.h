#pragma once
// The bits of an item kind's flags word (item_kinds.txt), named once for
// every reader: the item records, the troops' equipment rules, the
// operations (which see the word through the module neighbour), the mission
// and the screens. The low byte is the kind's type. Some bits mean one thing
// on one type and another on another; the comment says so.
#include <cstdint>

namespace hm::item_flag {

inline constexpr std::uint32_t type_mask = 0xFF;
// All four set on a head item: skinned with the body instead of held at the
// head bone. Any of them on a foot item leaves its meshes unrigged.
inline constexpr std::uint32_t skinned_bits = 0xF00;
// Never removed from an inventory at random, nor displaced by another item,
// and not for sale among the items module code picks. On a horse: it is
// neither crippled nor lost when it falls.
inline constexpr std::uint32_t unique = 0x1000;
// Always copied into a merchant's stock.
inline constexpr std::uint32_t always_copied = 0x2000;
inline constexpr std::uint32_t cannot_block = 0x4000;
inline constexpr std::uint32_t merchandise = 0x10000;
// The attacker's weapon chooses the wooden block sounds.
inline constexpr std::uint32_t wooden_attack = 0x20000;
// A shield or parrying weapon of wood (its block sounds).
inline constexpr std::uint32_t wooden_parry = 0x40000;
inline constexpr std::uint32_t fits_goods_slot = 0x80000;
// Cannot be reloaded on horseback; a crossbow with it is not chosen as the
// ranged weapon of a rider.
inline constexpr std::uint32_t no_reload_mounted = 0x100000;
// Needs both hands: no shield beside it (the troop's equipment, the wield,
// the weapon's speed).
inline constexpr std::uint32_t no_shield = 0x200000;
// The weapon hand may take it when the weapon is chosen or changed.
inline constexpr std::uint32_t wieldable = 0x400000;
// On a body item: it reaches down over the legs. On a head item: the face
// builder treats the head as uncovered.
inline constexpr std::uint32_t covers_legs = 0x1000000;
// Goods with an amount that is used up (food).
inline constexpr std::uint32_t consumable_amount = 0x2000000;
// Double damage to shields.
inline constexpr std::uint32_t bonus_against_shields = 0x4000000;
inline constexpr std::uint32_t not_mounted = 0x10000000;
// auto_equip's filters on heroes: the item is required or forbidden.
inline constexpr std::uint32_t hero_required = 0x20000000;
// Also, on a head item: a closed helmet (the face, hair and beard are hidden
// and it is not fitted to the skin).
inline constexpr std::uint32_t hero_forbidden = 0x80000000;

}  // namespace hm::item_flag
