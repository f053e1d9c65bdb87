#pragma once
// Battles on the world map between parties other than the player's: each
// battle event runs a round now and then on campaign time, the module's
// scripts deciding the losses and when the fight is over; the player's own
// battles wait for the encounter menus instead.
#include <cstdint>

namespace hm {

class game;
struct campaign_state;
struct map_event;

// Simple triggers the module registers to fight a round itself.
inline constexpr std::int32_t battle_round_trigger_code = -5;

// One round of the battle in the event's slot: the module's round triggers
// (event code -5) with the sides as trigger parameters (side 2, side 1),
// then, when they left no result, its battle script. Both sides and the
// parties attached to them lose their empty stacks. A non-zero result ends
// the battle and runs the battle-end script with (side 2, side 1).
void simulate_battle_round(game& g, campaign_state& st, int slot);

// Real seconds between two plays of a battle's sound.
inline constexpr float battle_sound_interval = 10.5f;

// The sound of a battle other parties fight: played at the battle (volume
// 1.0) while it is well in sight (visibility above 0.5) and sounds are on,
// again each time the interval has passed; stopped when the battle falls out
// of sight (below 0.05) within 10 s of its last start.
void update_battle_sound(map_event& e);

// A battle's rounds on campaign time: one round each time its simulation
// interval (1 to 2 game hours, drawn anew each round) has passed.
void fight_battle_rounds(game& g, campaign_state& st, int slot);

// The event's part of a frame: a battle the player's party is a side of
// waits for the encounter; any other battle fights a round each time its
// simulation interval (1 to 2 game hours, drawn anew each round) has passed,
// and is heard while in sight.
void update_map_event(game& g, campaign_state& st, int slot);

// Every map event in use, in slot order.
void update_map_events(game& g, campaign_state& st);

}  // namespace hm
