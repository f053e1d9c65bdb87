/*
 * Applies an order to the selected groups of one team by changing each group's mode, target point,
 * spacing, riding order or weapon flags. Weapons of affected members are then chosen again, a
 * translated message is posted when the player is on that team, and every living member gets a new
 * reaction delay. The groups' selection is saved on entry and restored on exit, so an explicit
 * group only selects for this call. order_routines supplies both callbacks, and each is skipped
 * when empty.
 */
#include "mission/ai/team_orders.h"

#include <algorithm>

#include "engine/core/text/text_format.h"
#include "mission/control/weapon_choice.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/scene/scene_queries.h"
#include "mission/text/group_names.h"
#include "module/text/translation_table.h"

namespace hm {

namespace {

// Hold positions move by seven metres along the group's facing.
constexpr float order_step = 7.0f;

// Indexed by order code, so entries must follow order_code order, one per code.
const char* const order_message_keys[order_code_count] = {
    "ui_hold_this_position_e_", "ui_follow_me_e_",         "ui_charge_e_",      "ui_vidid_horses_e_",
    "ui_dismount_e_",           "ui_advance_e_",           "ui_fall_back_e_",   "ui_stand_closer_e_",
    "ui_spread_out_e_",         "ui_use_blunt_weapons_e_", "ui_use_any_weapon_e_", "ui_stand_ground_e_",
    "ui_hold_fire_e_",          "ui_fire_at_will_e_"};

}  // namespace

void rechoose_order_weapon(mission& m, int index) {
  agent* a = m.get_live_agent(index);
  // Skips missing agents, the player's agent and horses.
  if (a == nullptr || index == m.player_agent || a->is_horse()) return;
  // Clearing the weapon class first makes set_ai_weapon_mode choose a weapon anew for the current
  // mode.
  a->ai_weapon_class = -1;
  set_ai_weapon_mode(m, *a, a->ai.mode);
}

void show_order_message(mission& m, int t, int group, int order, const order_routines& routines) {
  if (t < 0 || t >= team_count || order < 0 || order >= order_code_count) return;
  team& tm = m.teams[static_cast<std::size_t>(t)];
  for (team_group& g : tm.groups) g.saved_selected = g.selected;
  // A group index past the last selects every group, a valid one selects only that group, and a
  // negative one keeps the current selection.
  if (group >= 0) {
    for (int g = 0; g < team_group_count; ++g)
      tm.groups[static_cast<std::size_t>(g)].selected = group >= team_group_count || group == g ? 1 : 0;
  }
  agent* leader = m.get_live_agent(tm.leader);
  // Holding and following take the leader's place and the ground face under
  // it as it is now, not as the leader's last step left it.
  if (leader != nullptr && (order == order_hold || order == order_follow))
    update_agent_ground_face(m.nav_mesh, m.nav_search_stamp, *leader);
  bool rechoose_weapons = false;
  bool given = true;
  for (team_group& g : tm.groups) {
    if (g.selected == 0) continue;
    switch (order) {
      case order_hold:
      case order_follow:
        // Without a living leader these orders change nothing and post no message, though reaction
        // delays below are still reset.
        if (leader == nullptr) {
          given = false;
          break;
        }
        g.follow_point = leader->position();
        g.follow_face = leader->ground_face_index;
        g.mode = order == order_hold ? 1 : group_order_follow_leader;
        break;
      case order_charge: g.mode = 0; break;
      case order_stand_ground: g.mode = 3; break;
      case order_mount: g.mount_order = 1; break;
      // 0 is no riding order at all: the AI dismounts on 2.
      case order_dismount: g.mount_order = 2; break;
      case order_stand_closer: g.spacing = std::clamp(g.spacing - 1, 1, 4); break;
      case order_spread_out: g.spacing = std::clamp(g.spacing + 1, 1, 4); break;
      case order_advance:
      case order_fall_back: {
        // Advancing is ignored while charging, and falling back from a charge starts at the group
        // centre. Example: follow point (10,0,0) facing (1,0,0) advances to (17,0,0). A point
        // outside the scene rectangle leaves the group as it was.
        if (order == order_advance && g.mode == 0) break;
        if (order == order_fall_back && g.mode == 0) g.follow_point = g.centre;
        const vec3 step = g.facing * order_step;
        const vec3 candidate = order == order_advance ? g.follow_point + step : g.follow_point - step;
        if (!in_scene_rectangle(m, candidate)) break;
        g.follow_point = candidate;
        g.follow_face = nav_face_at(m, candidate);
        g.mode = 1;
        break;
      }
      case order_blunt_weapons:
      case order_any_weapon:
        g.blunt_only = order == order_blunt_weapons ? 1 : 0;
        rechoose_weapons = true;
        break;
      case order_hold_fire:
      case order_fire_at_will:
        g.no_ranged = order == order_hold_fire ? 1 : 0;
        rechoose_weapons = true;
        break;
      default: break;
    }
  }
  // A member's group is the one indexed by its mounted state.
  const auto member_of_selected_group = [&tm, t](const agent& a) {
    return agent_team_index(a.team) == t && a.is_alive() &&
           tm.groups[static_cast<std::size_t>(agent_mounted_state(a))].selected != 0;
  };
  if (rechoose_weapons && routines.choose_weapon) {
    for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
      const agent* a = m.get_live_agent(i);
      if (a != nullptr && member_of_selected_group(*a)) routines.choose_weapon(m, i);
    }
  }
  const agent* player = m.get_live_agent(m.player_agent);
  if (given && player != nullptr && agent_team_index(player->team) == t && routines.post_message) {
    std::string classes;
    make_order_classes_text(tm, classes);
    // The translated format gets the selected groups' class text as its argument.
    const std::string format = g_translation_table.get_string_by_id(order_message_keys[order]).c_str();
    routines.post_message(format_text(format, {classes}), order_message_colour);
  }
  // Every member takes a moment, between one and two seconds, to react.
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    agent* a = m.get_live_agent(i);
    if (a == nullptr || agent_team_index(a->team) != t || !a->is_alive()) continue;
    a->reaction_timer.reset();
    // random_next() % 15817 gives 0 to 15816 before scaling.
    a->order_reaction_delay = 1.0f + static_cast<float>(m.services().random_next() % 15817) * 0.0000632231f;
  }
  // Restores the selection saved at entry.
  for (team_group& g : tm.groups) g.selected = g.saved_selected;
}

}  // namespace hm
