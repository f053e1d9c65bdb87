#pragma once
// The player's party meeting another party on the world map: the battle event
// it became a side of is turned into an encounter. The meta mission is filled
// with the parties met, the side the player stands on and the flags the menus
// and missions read, the parties are readied for a fight, and the module's
// encounter scripts choose the menu that opens.
#include <cstdint>

#include "campaign/party/campaign_state.h"
#include "script/ops/encounter.h"

namespace hm {

class campaign_game;

// Flag word values of an encounter set up on the map.
namespace map_encounter_flag {
inline constexpr std::uint32_t started = 0x1;
inline constexpr std::uint32_t grace_period = 0x2;
inline constexpr std::uint32_t player_is_side_2 = 0x4;
inline constexpr std::uint32_t player_is_side_1 = 0x8;
inline constexpr std::uint32_t stays_out = 0x10;
inline constexpr std::uint32_t came_upon_battle = 0x11;
}  // namespace map_encounter_flag

// Encounter kinds: the player's party is the event's side 2, its side 1, or
// the player came upon a battle of two others.
inline constexpr std::int32_t encounter_kind_player_side_2 = 0;
inline constexpr std::int32_t encounter_kind_player_side_1 = 1;
inline constexpr std::int32_t encounter_kind_battle_of_others = 2;

// The mission kinds of an encounter: a meeting of the player's party ends the
// event's battle when its result is applied; joining others' battle does not.
inline constexpr std::int32_t encounter_mission_meeting = 3;
inline constexpr std::int32_t encounter_mission_joined = 4;

// A note on the meta mission's side word: the mission's side lists, the
// strength of a side and the settling of a result read `side` as the slot of
// party_ids that fights with the player, so the party the player fights
// against is party_ids[1 - side]. The set-up below works with the player's
// side as the encounter sees it (0: against the encounter party, the first
// slot) and stores its opposite.

// The meta mission reset for the encounter of battle event `event_slot`: the
// parties met, the kind, the mode and the flag word. Sets the encounter-active
// word of the caller.
void set_up_map_encounter(meta_mission_words& m, const campaign_state& st, int event_slot);

// Completes the set-up once the module's encounter scripts ran: `menu` is the
// menu they chose (above 0) or -1. Chooses the side when the player came upon
// a battle of two others (whichever menu was chosen), asks for the encounter's conversation when no menu
// was chosen and the player takes part, sets the grace-period and side flags
// and readies the parties.
void finish_map_encounter_set_up(meta_mission_words& m, campaign_state& st, std::int32_t menu);

// Once the result of an encounter with a battle of two others is applied
// (the player fought in it, or left it be): the battle ends when a side of
// it has nobody left, so that the parties emptied are removed and the side
// the player fought counts as beaten by the player; otherwise it goes on
// without the player. Either way the player's party no longer stands in it
// and halts beside it: campaign time runs on, and riding at the battle again
// joins it anew. Nothing happens for an encounter in which the player's party
// is a side of the event (its battle is ended by the result itself).
void settle_joined_battle(campaign_state& st, const meta_mission_words& m);

// The player's side as the encounter sees it: 0 fights the first slot's
// party, 1 the second's.
std::int32_t encounter_player_side(const meta_mission_words& m);

// A party that was just made (its spawn timer below 0.25) or that the module
// marked with flag 0x1000000 is not to be fought yet.
bool is_in_grace_period(const party& p);

// Every hero stack of the party counts 1 and has no wounded; -1 is ignored.
void reset_hero_stacks(campaign_state& st, std::int32_t party_id);

// Computed seeds for the members of the party's first 32 stacks (32 members
// each); entries beyond the party's stacks and members keep their values.
void fill_member_seed_table(member_seed_table& table, const campaign_state& st, std::int32_t party_id);

// The heroes reset, the opposing party's seeds, the met hero's health, the
// player's non-hero troop count and the loot troop emptied.
void prepare_encounter_parties(meta_mission_words& m, campaign_state& st);

// Every inventory slot of the game's loot troop (when it has one) empty.
void clear_loot_troop_inventory(campaign_state& st);

// When the player's party stands in a battle event, the encounter is set up:
// the game's encounter words are filled, the module's encounter triggers
// (event code -6) and its encounter script run, and the set-up is completed
// with the menu they chose. The chosen menu (above 0) or -1; 0 when the
// player's party is in no battle.
std::int32_t begin_player_encounter(campaign_game& c, meta_mission_words& m);

}  // namespace hm
