#pragma once
// The battle orders a team's selected groups obey: hold, follow, charge,
// stand ground, mount and dismount, advance and fall back, spacing, blunt
// weapons and holding fire. The player's order keys and module scripts give
// them the same way; each is announced in the message log when the player's
// own team hears it.
#include <cstdint>
#include <functional>
#include <string>

namespace hm {

class mission;

// The orders, by code.
inline constexpr int order_hold = 0;
inline constexpr int order_follow = 1;
inline constexpr int order_charge = 2;
inline constexpr int order_mount = 3;
inline constexpr int order_dismount = 4;
inline constexpr int order_advance = 5;
inline constexpr int order_fall_back = 6;
inline constexpr int order_stand_closer = 7;
inline constexpr int order_spread_out = 8;
inline constexpr int order_blunt_weapons = 9;
inline constexpr int order_any_weapon = 10;
inline constexpr int order_stand_ground = 11;
inline constexpr int order_hold_fire = 12;
inline constexpr int order_fire_at_will = 13;
inline constexpr int order_code_count = 14;

// The colour of an order's line in the message log.
inline constexpr std::uint32_t order_message_colour = 0xFFFFFEFBu;

// Filled by mission/scripting/mission_script_host.cpp and, for the player's
// orders, screens/mission/mission_screen_window.cpp.
struct order_routines {
  // Picks an agent's weapon again after a weapon or firing order.
  std::function<void(mission&, int agent)> choose_weapon;
  // Posts the order's line to the message log.
  std::function<void(const std::string& text, std::uint32_t colour)> post_message;
};

// The weapon choice after a weapon order: a computer-driven agent drops its
// held weapon class and chooses again for its behaviour; the player and
// horses choose for themselves.
void rechoose_order_weapon(mission& m, int agent);

// Gives `order` to team `t`'s selected groups (`group` 0..2 selects that group
// alone for the order, any higher number all three, a negative one keeps the
// selection), announces it when the player's agent is of that team, and gives
// every live member of the team a reaction delay of one to two seconds. The
// team's selection is the same afterwards. A team outside 0..7 or an unknown
// order changes nothing.
void show_order_message(mission& m, int t, int group, int order, const order_routines& routines);

}  // namespace hm
