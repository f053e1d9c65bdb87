#pragma once
// A troop's skills: the 42 slots every troop carries (skills.txt names them)
// and the numbers of the skills the engine itself gives a role. The module's
// records, the operations and the game's rules all count them from here.
namespace hm {

inline constexpr int skill_count = 42;

inline constexpr int skill_leadership = 1;
inline constexpr int skill_prisoner_management = 2;
inline constexpr int skill_surgery = 10;
inline constexpr int skill_wound_treatment = 11;
inline constexpr int skill_inventory_management = 12;
inline constexpr int skill_spotting = 13;
inline constexpr int skill_pathfinding = 14;
inline constexpr int skill_tracking = 16;
inline constexpr int skill_trainer = 17;
inline constexpr int skill_horse_archery = 23;
inline constexpr int skill_riding = 24;
inline constexpr int skill_athletics = 25;
inline constexpr int skill_shield = 26;
inline constexpr int skill_weapon_master = 27;
inline constexpr int skill_power_draw = 33;
inline constexpr int skill_power_throw = 34;
inline constexpr int skill_power_strike = 35;
inline constexpr int skill_ironflesh = 36;

}  // namespace hm
