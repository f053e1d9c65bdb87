#pragma once
// The bits of a party's flags word, named once for every reader: the
// campaign's parties and their map, the world map's screen, and the
// operations (which see the word through the campaign neighbour, with the
// party's second word above bit 31). Some bits have more than one reader,
// each reading it its own way; the comment says so.
#include <cstdint>

namespace hm {

// The map icon's index.
inline constexpr std::uint64_t party_flag_icon_mask = 0xFF;
// No map entity: set when the entity is removed (the player's party while a
// timed rest runs). A hidden party also keeps its hourly upkeep paused.
inline constexpr std::uint64_t party_flag_hidden = 0x100;
inline constexpr std::uint64_t party_flag_ship = 0x200;
// Never moves, takes no AI decision, keeps its entity (towns, villages).
inline constexpr std::uint64_t party_flag_fixed_place = 0x400;
// The label's size: 0, 0x1000, or both bits.
inline constexpr std::uint64_t party_flag_label_scale = 0x3000;
// Always seen by the player's party: detected near and lost only far away.
inline constexpr std::uint64_t party_flag_always_visible = 0x4000;
// The AI ignores reactive choices and follows its scripted behaviour.
inline constexpr std::uint64_t party_flag_scripted_only = 0x10000;
// Removed from the map once it arrives where it was going.
inline constexpr std::uint64_t party_flag_remove_on_arrival = 0x20000;
inline constexpr std::uint64_t party_flag_fixed_label_colours = 0x40000;
// The label shows no troop count. Also read by the map's pointer (no
// tooltip) and the hourly upkeep (paused, except for the player's party).
inline constexpr std::uint64_t party_flag_no_troop_count = 0x80000;
// The stack operations enforce the companion and prisoner limits.
inline constexpr std::uint64_t party_flag_limits = 0x100000;
// The player's party is drawn half transparent. Also read by the encounters:
// a party with it is in its grace period (not attacked).
inline constexpr std::uint64_t party_flag_half_transparent = 0x1000000;
// A party with any of these is invisible to the AI: no other party chases or
// attacks it, and a condition operation tests the same mask.
inline constexpr std::uint64_t party_flags_invisible_to_ai =
    party_flag_hidden | party_flag_no_troop_count | party_flag_half_transparent;
static_assert(party_flags_invisible_to_ai == 0x1080100);

// A troop stack's flag bit 0: the stack holds prisoners.
inline constexpr std::uint32_t stack_flag_prisoners = 1;

}  // namespace hm
