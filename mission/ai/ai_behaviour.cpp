/*
 * Chooses each agent's AI mode for a thinking pass by weighing every mode and taking the heaviest.
 * agent_ai_select_target fills one set of mode weights, each mode with its own target and
 * position. Horses get one fixed mode. Calm humans idle or follow a scripted destination. Alarmed
 * humans are weighed by weigh_combat from their chosen enemy's distance, their weapons, whether
 * they ride, and their group's orders. Every weight then gets random jitter. The chosen mode's
 * target and position become the agent's, and a go-to-position choice also sets up its movement
 * goal.
 */
#include "mission/ai/ai_behaviour.h"

#include <algorithm>
#include <cmath>

#include "mission/agent/agent_perception.h"
#include "mission/agent/agent_queries.h"
#include "mission/ai/agent_paths.h"
#include "mission/ai/ai_passes.h"
#include "mission/control/weapon_choice.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/teams/formation_position.h"
#include "module/loading/game.h"
#include "module/records/item_kind.h"
#include "module/troops/troop.h"

namespace hm {

namespace {

// Bits of the AI flags and of the agent's goal flags that are tested or set here.
constexpr std::uint32_t ai_alarmed = 0x1;
constexpr std::uint32_t movement_goal_set = 0x20;
constexpr int riding_skill = 24;
// Horses this far away or farther are never picked.
constexpr float free_horse_reach = 60.0f;
// No enemy: a distance beyond every weight's reach.
constexpr float no_enemy_distance = 1000.0f;

const troop* troop_of(const agent& a) {
  // Null when no game is loaded or the agent has no troop, and also when the game does not know
  // the troop id.
  return a.troop >= 0 && g_game != nullptr ? g_game->find_troop(a.troop) : nullptr;
}

const team_group& group_of(const mission& m, const agent& a) {
  // The group is chosen by the agent's team and its mounted state, so riders and men on foot of
  // one team follow separate orders.
  return m.teams[static_cast<std::size_t>(agent_team_index(a.team))]
      .groups[static_cast<std::size_t>(a.get_mounted_state())];
}

float distance(const vec3& a, const vec3& b) { return (a - b).length(); }

// The nearest riderless horse standing free within 60 m that the agent's
// riding skill can handle; -1 none.
int nearest_free_horse(const mission& m, const agent& a) {
  const troop* t = troop_of(a);
  // An agent without a troop has riding skill 0, so it can only take horses of difficulty 0 or
  // less.
  const int skill = t != nullptr ? t->get_skill_level(riding_skill) : 0;
  int best = -1;
  // Starting at the reach means only a horse strictly nearer than 60 wins, and the nearest
  // qualifying one is kept.
  float best_distance = free_horse_reach;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* h = m.agents.get(i);
    if (h == nullptr || !h->is_horse() || !h->is_alive() || h->rider >= 0 || h->presence != agent_presence_active) continue;
    const item horse_item = h->own_horse_item();
    if (horse_item.get_difficulty() > skill) continue;
    const float d = distance(h->position(), a.position());
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

// Whether a team the agent's team is at war with still has agents to come.
bool enemy_reinforcements_coming(const mission& m, const agent& a) {
  const team& own = m.teams[static_cast<std::size_t>(agent_team_index(a.team))];
  for (int t = 0; t < team_count; ++t) {
    if (own.relations[static_cast<std::size_t>(t)] != team_relation_enemy) continue;
    const team& other = m.teams[static_cast<std::size_t>(t)];
    // A team at war still counts as reinforcing while either of its two spawn counters is above
    // zero.
    if (other.spawn_counters[0] > 0 || other.spawn_counters[1] > 0) return true;
  }
  return false;
}

// Weights of an alarmed human with no scripted destination.
void weigh_combat(mission& m, agent& a, ai_mode_weights& w, int enemy, float d) {
  const agent* e = m.agents.get(enemy);
  const bool riding = a.mount >= 0;
  const int in_hand = agent_wielded_weapon_class(a);
  // With no enemies nearby the only combat weight is reinforcing, and only when the mission
  // template has that flag bit set.
  if (a.ai.nearby_enemy_count <= 0) {
    if (m.template_has_flag_bit1() && enemy_reinforcements_coming(m, a)) w.weight[ai_mode_reinforce] = 1000.0f;
  } else {
    // Melee grows as the enemy nears, while shooting grows with distance: at d = 30 melee weighs
    // 5/30 ≈ 0.17 and shooting weighs 2.0. Ride-and-shoot is 1.5 × min(d/13, 2), reaching its cap
    // of 3 at 26.
    w.weight[ai_mode_melee] = melee_weight(d);
    // Class 2 is the class agent_wielded_weapon_class gives to ranged weapons.
    if (has_weapon_class(m, a, 2)) {
      w.weight[ai_mode_shoot] = shooting_weight(d);
      w.weight[ai_mode_ride_and_shoot] = 1.5f * std::min(d * 0.07692308f, 2.0f);
      w.target[ai_mode_shoot] = enemy;
      w.target[ai_mode_ride_and_shoot] = enemy;
      const troop* t = troop_of(a);
      if (t != nullptr && (t->flags & troop_flag::cheapest_first_ranged) != 0) {
        w.weight[ai_mode_shoot] *= 2.0f;
        w.weight[ai_mode_ride_and_shoot] *= 3.0f;
      }
      // On foot, ride-and-shoot is dropped; a ranged weapon already in hand multiplies shooting by
      // 2 to 3, and an enemy who rides with a ranged weapon in hand multiplies it by 2.5.
      if (!riding) {
        w.weight[ai_mode_ride_and_shoot] = 0.0f;
        if (in_hand == 2) w.weight[ai_mode_shoot] *= 2.0f + mission_random_unit(m);
        if (e != nullptr && e->mount >= 0 && agent_wielded_weapon_class(*e) == 2) w.weight[ai_mode_shoot] *= 2.5f;
      } else if (in_hand == 2) {
        w.weight[ai_mode_ride_and_shoot] *= 2.0f * mission_random_unit(m) + 3.5f;
      } else if (a.ai.stuck_meter < -0.5f) {
        w.weight[ai_mode_ride_and_shoot] *= 5.5f * mission_random_unit(m) + 6.0f;
      }
    }
    // Riders never choose plain melee, and their shooting is cut to a fifth; with class 3 or class
    // 1 weapons they weigh a charge against each nearby enemy instead.
    if (riding) {
      w.weight[ai_mode_shoot] *= 0.2f;
      w.weight[ai_mode_melee] = 0.0f;
      if (has_weapon_class(m, a, 3) || has_weapon_class(m, a, 1)) {
        float best = 0.0f;
        for (int k = 0; k < a.ai.nearby_enemy_count && k < nearby_enemy_capacity; ++k) {
          const nearby_agent& n = a.ai.nearby_enemies[static_cast<std::size_t>(k)];
          const agent* other = m.agents.get(n.agent);
          if (other == nullptr) continue;
          // Example: an enemy 25 away with 3 attackers scores min(50/50, 1)/3 ≈ 0.33. Dead ahead
          // (c = 1) that becomes × 21 ≈ 7, and with a random draw of 0.5 it becomes 7 × 0.75 × 0.5
          // ≈ 2.6. Only the best score and its target are kept for the charge.
          float s = std::min(50.0f / (n.distance + 25.0f), 1.0f) /
                    static_cast<float>(std::max(other->ai.attackers - 1, 0) + 1);
          const float c = dot_product(a.forward(), n.direction);
          if (c > 0.0f) s *= 20.0f * c * c + 1.0f;
          s = (mission_random_unit(m) + 0.25f) * s * 0.5f;
          if ((other->channels[1].flags & 0x30u) != 0) s *= 1.5f;
          if (s > best) {
            best = s;
            w.weight[ai_mode_charge] = s;
            w.target[ai_mode_charge] = n.agent;
          }
        }
      }
    }
  }

  // The group's orders.
  const team_group& g = group_of(m, a);
  const int leader = get_team_leader(m, a);
  const bool follows_leader = g.mode == group_order_follow_leader && leader != a.index;
  if (g.mode == 1 || follows_leader) {
    // A formation member does not charge an enemy that is both beyond twice the group's radius
    // from its follow point and more than 10 from the agent.
    if (e != nullptr && distance(e->position(), g.follow_point) > 2.0f * g.radius &&
        distance(e->position(), a.position()) > 10.0f) {
      w.weight[ai_mode_charge] = 0.0f;
    }
    const vec3 place = get_formation_position(m, a);
    // The pull toward the formation place grows with distance: 8 away gives clamp(2, 0.15, 4) + 1
    // = 3, and the weight always lies between 1.15 and 5.
    const float weight = std::clamp(distance(place, a.position()) * 0.25f, 0.15f, 4.0f) + 1.0f;
    if (follows_leader) {
      w.weight[ai_mode_follow_leader] = weight;
      const agent* l = m.agents.get(leader);
      const vec3 at = l != nullptr ? l->position() : place;
      // A leader's follower heads for the leader himself, or for its formation place if the leader
      // cannot be found.
      w.position[ai_mode_follow_leader] = at;
      w.position[ai_mode_go_to_position] = at;
    } else {
      w.weight[ai_mode_go_to_position] = weight;
      w.position[ai_mode_go_to_position] = place;
    }
    w.target[ai_mode_go_to_position] = enemy;
    w.target[ai_mode_follow_leader] = enemy;
  } else if (g.mode == 3) {
    w.weight[ai_mode_go_to_position] = 1.5f;
    w.position[ai_mode_go_to_position] = a.position();
    w.target[ai_mode_go_to_position] = enemy;
  }
  const troop* t = troop_of(a);
  // Told to mount, only heroes and troops with the horse flag who are on foot look for a free
  // horse. Told to dismount, a rider outweighs nearly everything else, but only while his enemy is
  // more than 5 away.
  if (g.mount_order == 1 && !riding && t != nullptr && (t->is_hero() || (t->flags & troop_flag::cheapest_horse) != 0)) {
    const int horse = nearest_free_horse(m, a);
    if (horse >= 0) {
      w.weight[ai_mode_mount] = 2.2f;
      w.target[ai_mode_mount] = horse;
    }
  } else if (g.mount_order == 2 && riding && d > 5.0f) {
    w.weight[ai_mode_dismount] = 50.0f;
  }
}

// The pace of the short goal of an agent told to stand.
constexpr float standing_goal_speed = 2.0f;

// Sets up the goal of mode 1 by the group's order.
void set_up_position_goal(mission& m, agent& a) {
  const team_group& g = group_of(m, a);
  const int leader = get_team_leader(m, a);
  const vec3 at = a.ai.target_position;
  const bool scripted = a.ai.scripted_destination == 1;
  if (g.mode == 1 || (g.mode == group_order_follow_leader && leader != a.index)) {
    // Formation members and leader followers move to their formation target; everyone else who is
    // not standing moves to the chosen position.
    agent_set_formation_move_target(m, a, at, 0.0f);
  } else if (g.mode == 3 && !scripted && a.ai.aim_result == 0) {
    // Standing where it is: a short goal on its own face, no search, where
    // its entity stands (its offset included), at a slow pace. An agent
    // whose aim was refused searches its way like any other.
    vec3 stand = a.position() + a.visual_offset;
    // The goal's w component carries the pace at which the agent walks to it.
    stand.w = standing_goal_speed;
    agent_set_move_goal(m, a, stand, a.ground_face_index);
  } else {
    agent_set_move_target(m, a, at, 0.0f);
  }
  // Riders and horses always move at factor 3; a scripted walker on foot gets 1.75 and any other
  // at 1, replacing the 1.5 set at the start of target selection.
  a.goal_flags |= movement_goal_set;
  if (a.is_horse() || a.mount >= 0) {
    a.ai.speed_factor = 3.0f;
  } else {
    a.ai.speed_factor = scripted ? 1.75f : 1.0f;
  }
}

}  // namespace

// Returns 0 when no valid weapon slot is wielded or the slot is empty, 2 for a ranged weapon and 1
// for any other item.
int agent_wielded_weapon_class(const agent& a) {
  const int slot = a.wielded_slots[0];
  if (slot < 0 || slot >= equipment_slot::weapon_count) return 0;
  const item_kind* k = a.equipment[static_cast<std::size_t>(slot)].get_kind();
  if (k == nullptr) return 0;
  return k->is_ranged_weapon() ? 2 : 1;
}

// Zero or negative distances give the full 5, and the weight passes below 5 only beyond a distance
// of 1.
float melee_weight(float d) { return d > 0.0f ? std::clamp(5.0f / d, 0.0f, 5.0f) : 5.0f; }

float shooting_weight(float d) { return std::clamp(d * 0.06666667f, 0.0f, 2.5f); }

// Ties keep the lower mode, so all-zero weights choose mode 0.
int choose_heaviest_mode(const ai_mode_weights& w) {
  int best = 0;
  for (int i = 1; i < ai_mode_count; ++i) {
    if (w.weight[static_cast<std::size_t>(i)] > w.weight[static_cast<std::size_t>(best)]) best = i;
  }
  return best;
}

void agent_ai_select_target(mission& m, agent& a, ai_passes& passes) {
  agent_ai& ai = a.ai;
  ai_mode_weights w;
  // The speed factor is reset on every pass; only set_up_position_goal changes it afterwards.
  ai.speed_factor = 1.5f;
  const bool scripted = ai.scripted_destination == 1;

  if (a.is_horse()) {
    if (scripted) {
      w.weight[ai_mode_go_to_position] = 10000.0f;
      w.position[ai_mode_go_to_position] = ai.scripted_position;
    } else if (a.rider_died_state == horse_rider_none) {
      w.weight[ai_mode_horse_free] = 10000.0f;
    } else {
      w.weight[ai_mode_horse_led] = 10000.0f;
    }
  } else if ((ai.flags & ai_alarmed) == 0) {
    if (scripted) {
      w.weight[ai_mode_go_to_position] = 10.0f;
      w.position[ai_mode_go_to_position] = ai.scripted_position;
    }
    w.weight[ai_mode_idle] = 0.3f + 0.15f * mission_random_unit(m);
  } else {
    update_nearby_enemies(m, a);
    const int enemy = choose_enemy_target(m, a);
    const agent* e = m.agents.get(enemy);
    const float d = e != nullptr ? distance(e->position(), a.position()) : no_enemy_distance;
    if (scripted) {
      w.weight[ai_mode_go_to_position] = 10.0f;
      w.position[ai_mode_go_to_position] = ai.scripted_position;
    } else {
      weigh_combat(m, a, w, enemy, d);
    }
  }

  // Every weight, zero or not, is scaled by 0.9 + r/5, so a unit draw scales it between 0.9 and
  // 1.1; this can reorder modes whose weights are close.
  for (float& weight : w.weight) weight *= 0.9f + mission_random_unit(m) / 5.0f;
  // ranged_state 2 is set by the ranged fight machine when check_shot returns an unhandled result;
  // it damps shooting for this choice only and is cleared below.
  if (ai.ranged_state == 2) {
    w.weight[ai_mode_shoot] *= 0.1f;
    w.weight[ai_mode_ride_and_shoot] *= 0.5f;
  }
  const int mode = choose_heaviest_mode(w);
  const int previous = ai.mode;
  passes.set_weapon_mode(m, a, mode);
  ai.target = w.target[static_cast<std::size_t>(mode)];
  ai.target_position = w.position[static_cast<std::size_t>(mode)];
  if (mode == ai_mode_go_to_position) set_up_position_goal(m, a);
  if (mode == ai_mode_shoot || mode == ai_mode_ride_and_shoot) {
    // Shooting modes pick their own combat target, keeping the weighed enemy only when none is
    // found.
    const int t = find_new_combat_target(m, a);
    if (t >= 0) ai.target = t;
  }
  ai.ranged_state = 0;
  // The movement period restarts only when the mode changes.
  if (mode != previous) ai.movement_period = 0.0f;
}

}  // namespace hm
