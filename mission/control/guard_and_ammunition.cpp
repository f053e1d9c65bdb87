/*
 * Picks an agent's guard direction and the defence actions for it, and draws ammunition for
 * missile weapons. The player's guard follows the mouse or where the faced non-ally sits in the
 * mission camera's view; everyone else guards against the attack of the enemy aiming at it.
 * defend_actions_for_direction turns a direction into a defend, keep and parry triple from the
 * shield in hand 1, the bare hand, or the first defence style of hand 0's item, and turned_guard
 * lets a rising guard follow a new choice. consume_ammunition empties feeding slots and refreshes
 * weight, ammunition meshes and, for thrown weapons, the hand and release action.
 */
#include "mission/control/guard_and_ammunition.h"

#include <algorithm>

#include "engine/app/input_state.h"
#include "engine/settings/game_options.h"
#include "mission/agent/agent_perception.h"
#include "mission/agent/agent_queries.h"
#include "mission/agent/item_visibility.h"
#include "mission/anim/agent_actions.h"
#include "mission/control/weapon_choice.h"
#include "mission/control/wielding.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/records/item_kind.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"

namespace hm {

// Identity until the mission screen writes the camera frame.
frame g_mission_camera_frame = frame::identity();

namespace {

int guard_direction_from_view(mission& m, const agent& a) {
  const faced_agent_view faced = find_faced_agent_in_view(m, a);
  if (!faced.has_entity) return 0;
  const vec3& local = faced.local;
  // A point with zero depth gives guard 0 rather than a division by zero.
  if (local.y == 0.0f) return 0;
  // The horizontal and vertical offsets are divided by depth, as the view projects them.
  const float x = local.x / local.y;
  const float y = local.z / local.y;
  const float t = 0.4f * y;
  // The two tests form a wedge that tilts with 0.4 of the vertical offset, with a 0.02 dead zone:
  // x = -0.1, y = 0 gives t = 0 and passes both tests, so guard 2.
  if (x < t - 0.02f && x < -0.02f - t) return 2;
  if (x > t + 0.02f && x > 0.02f - t) return 1;
  // Outside both side wedges, a target more than 0.1 below the view centre gives guard 3, anything
  // else 0.
  if (y < -0.1f) return 3;
  return 0;
}

struct defence_row {
  defend_actions styles[3];  // bits 0x100, 0x1000, 0x10000
};

// Rows are indexed by guard direction, columns by the first of the three style bits hand 0's item
// has.
constexpr defence_row defence_rows[4] = {
    {{{214, 215, 216}, {202, 203, 204}, {226, 227, 228}}},
    {{{211, 212, 213}, {211, 212, 213}, {235, 236, 237}}},
    {{{208, 209, 210}, {208, 209, 210}, {232, 233, 234}}},
    {{{217, 218, 219}, {205, 206, 207}, {229, 230, 231}}},
};

}  // namespace

faced_agent_view find_faced_agent_in_view(mission& m, const agent& a) {
  faced_agent_view out;
  const agent* target = m.get_agent(find_facing_non_ally(m, a));
  if (target == nullptr) return out;
  out.found = true;
  if (target->agent_entity == nullptr) return out;
  out.has_entity = true;
  // A man is aimed at by his head, anything else a little above its feet.
  vec3 p = target->position() + vec3(0.0f, 0.0f, 0.7f);
  if (target->kind == agent_kind_human) {
    const skeleton_instance* s = agent_skeleton(*target);
    // The head bone is used only when the skeleton has it; otherwise the point 0.7 above the
    // position stays.
    if (s != nullptr && agent_head_bone < s->bone_count) {
      p = target->agent_entity->frame.transform_point_to_global(s->pose_frame(agent_head_bone).origin);
    }
  }
  frame view = g_mission_camera_frame;
  // A quarter turn about the first axis so the second axis points into the view, as
  // faced_agent_view.local expects.
  view.rotate_x(-1.5707964f);
  out.local = view.transform_point_to_local(p);
  return out;
}

int guard_direction_from_mouse(float dx, float dy) {
  // The movement is sorted by the two diagonals: (1, 0) gives 2, (-1, 0) gives 1, (0, 1) gives 0,
  // (0, -1) gives 3, and no movement gives 0.
  if (dx > dy) return dx <= -dy ? 3 : 2;
  return dx >= -dy ? 0 : 1;
}

int attacking_enemy_direction(mission& m, const agent& a) {
  const agent* enemy = m.get_agent(find_aiming_enemy(m, a));
  // Only an enemy in attack state 1 or 2 counts.
  if (enemy != nullptr && (enemy->attack_state == 1 || enemy->attack_state == 2)) return enemy->attack_direction;
  return -1;
}

int choose_guard_direction(mission& m, const agent& a) {
  const int mode = g_game_options.control_block_direction;
  // Only the player with the option non-zero: mode 1 reads the mouse, any other non-zero mode the
  // view.
  if (a.index == m.player_agent && mode != 0) {
    if (mode == 1) {
      const float dy = g_game_options.invert_mouse_y != 0 ? -g_input_state.mouse_dy : g_input_state.mouse_dy;
      return guard_direction_from_mouse(g_input_state.mouse_dx, dy);
    }
    return guard_direction_from_view(m, a);
  }
  // No attacking enemy (-1) becomes the thrust guard 0.
  return std::max(attacking_enemy_direction(m, a), 0);
}

defend_actions defend_actions_for_direction(const agent& a, int g) {
  defend_actions out;
  const int slot1 = a.wielded_slots[1];
  const bool two_hands = a.two_hands != 0;
  // A positive item kind in hand 1 while not holding hand 0's item in two hands gives the shield
  // triple, whatever the direction.
  if (slot1 >= 0 && slot1 < equipment_slot::weapon_count && !two_hands &&
      a.equipment[static_cast<std::size_t>(slot1)].kind > 0) {
    return {199, 200, 201};
  }
  const int slot0 = a.wielded_slots[0];
  // An empty hand 0, a slot outside the weapon slots or a kind of 0 or below gives the bare-handed
  // triple.
  if (slot0 < 0 || slot0 >= equipment_slot::weapon_count || a.equipment[static_cast<std::size_t>(slot0)].kind <= 0) {
    return {151, 152, 153};
  }
  const item_kind* k = a.equipment[static_cast<std::size_t>(slot0)].get_kind();
  if (k == nullptr || g < 0 || g > 3) return out;
  // The style bits live in the upper 32 bits of capabilities; a direction outside 0..3 or no style
  // bit leaves all -1.
  const std::uint32_t styles = static_cast<std::uint32_t>(k->capabilities >> 32);
  const std::uint32_t bits[3] = {0x100u, 0x1000u, 0x10000u};
  for (int i = 0; i < 3; ++i) {
    // Styles with only 0x1000 and direction 3 give {205, 206, 207}.
    if ((styles & bits[i]) != 0) return defence_rows[g].styles[i];
  }
  return out;
}

defend_actions choose_defend_actions(mission& m, const agent& a) {
  return defend_actions_for_direction(a, choose_guard_direction(m, a));
}

defend_actions turned_guard(mission& m, const agent& a) {
  const action_channel& upper = a.channels[1];
  // Only a rising guard may turn, and only where blocks have directions; a
  // guard that is up stays put, or blocking would follow every blow by itself.
  if (g_game_options.control_block_direction != 0 && upper.action == a.defend_action && upper.progress < 0.5f) {
    return choose_defend_actions(m, a);
  }
  return {};
}

int consume_ammunition(mission& m, agent& a, int n) {
  const int slot0 = a.wielded_slots[0];
  const item_kind* weapon = weapon_slot_kind(a, slot0);
  if (weapon == nullptr) return 0;
  const int type = weapon->type();
  if (type != item_type::bow && type != item_type::crossbow && type != item_type::pistol &&
      type != item_type::musket && type != item_type::thrown) {
    return 0;
  }
  const int weapon_kind = a.equipment[static_cast<std::size_t>(slot0)].kind;
  int taken = 0;
  // Slots are drained in order, each fully before the next, until n pieces are taken; n of 0 or
  // less takes nothing.
  for (int s = 0; s < equipment_slot::weapon_count && taken < n; ++s) {
    item& it = a.equipment[static_cast<std::size_t>(s)];
    if (!ammunition_feeds(type, weapon_kind, it)) continue;
    while (taken < n && it.get_remaining_ammo() > 0) {
      it.consume_ammo(1);
      ++taken;
    }
  }
  // Weight and ammunition meshes are refreshed even when nothing was taken.
  a.equipment_weight = get_equipment_weight(a);
  update_ammo_meshes(a);
  if (type == item_type::thrown) {
    // A thrower with no pieces left loses its hand-0 slot, and the held items are drawn again.
    if (get_ammunition(a, -1).left <= 0) {
      a.wielded_slots[0] = -1;
      update_wielded_items(m, a);
    }
    const int release = a.release_action;
    // The release action is requested on channel 1 only when it is -1 or within the agent's action
    // table; the speed is set only if the request was accepted, kept within 0.1..10.
    if (release >= -1 && release < agent_action_count(a) && a.channels[1].request(release, 0x11400020u)) {
      a.channels[1].speed = std::clamp(get_weapon_speed_factor(m, a, 0, g_game_options.combat_speed), 0.1f, 10.0f);
    }
    if (entity* held = wielded_item_entity(a, 0)) set_entity_show_word(*held, 0);
  }
  return taken;
}

}  // namespace hm
