/*
 * Decides each pass how a human AI agent fights a live enemy combat target. agent_ai_fight builds
 * a fight_context with the agent's troop level, the combat AI option, and the horizontal distance
 * and direction to the target. It then runs either the ranged or the melee state machine, keyed by
 * ai.combat_state. The machines press attack and defend bits into ai.action_flags and set the
 * attack and guard timers to negative elapsed values, so a timer passing zero ends a wait of that
 * length. When the agent cannot fight, any attack it held on the previous pass is cancelled and
 * its state returns to 0. The free functions give the waits and reaches the machines use.
 */
#include "mission/ai/ai_fight.h"

#include <algorithm>
#include <cmath>

#include "engine/settings/game_options.h"
#include "mission/agent/agent_perception.h"
#include "mission/agent/agent_queries.h"
#include "mission/agent/agent_sounds.h"
#include "mission/ai/ai_movement.h"
#include "mission/ai/ai_passes.h"
#include "mission/ai/ai_troop.h"
#include "mission/combat/combat_actors.h"
#include "mission/combat/defence.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/records/item_kind.h"

namespace hm {

namespace {

// Pressing attack and defend together is what the machines send to drop an attack they readied.
constexpr std::uint32_t cancel_attack = input_bit::attack_held | input_bit::defend_held;
constexpr int voice_shout = 4;
constexpr int rider_gallop_action = 71;  // the rider's action while his horse gallops

// Holds everything one fighting pass needs; agent_ai_fight fills level, combat AI, distance,
// direction and on_foot before either machine runs.
struct fight_context {
  mission& m;
  agent& a;
  agent_ai& ai;
  const agent& t;
  ai_combat_words& words;
  int level = 0;
  int combat_ai = 0;
  float d2 = 0.0f;
  vec3 dir;  // horizontal unit direction to the target
  bool on_foot = true;

  float r() { return mission_random_unit(m); }
  timer& attack_timer() { return ai.timers[ai_attack_timer]; }
  timer& guard_timer() { return ai.timers[ai_guard_timer]; }
  // press adds to the AI's action flags, while stand_still clears walking from the current input,
  // so both can act in one pass.
  void press(std::uint32_t bits) { ai.action_flags |= bits; }
  void stand_still() { ai.current_input.action_flags &= ~input_bit::walking; }
};

int item_type_in_hand(const agent& a, int hand) {
  const item_kind* k = get_wielded_item(a, hand).get_kind();
  return k != nullptr ? k->type() : -1;
}

bool has_shield(const agent& a) { return item_type_in_hand(a, 1) == item_type::shield; }
bool bare_handed(const agent& a) { return get_wielded_item(a, 0).get_kind() == nullptr; }
bool holds_melee(const agent& a) {
  const item_kind* k = get_wielded_item(a, 0).get_kind();
  return k != nullptr && k->is_melee_weapon();
}

float speed(const mission& m, const agent& a) { return agent_world_velocity(m, a).length(); }

// Whether the target faces the agent.
bool faces(const agent& who, const agent& other) {
  const vec3 to = other.position() - who.position();
  return dot_product(who.forward(), to) > 0.0f;
}

void shout(fight_context& c) {
  if (c.on_foot && (c.m.ai_flags & 0x1u) == 0) agent_sounds().play_voice(c.m, c.a, voice_shout);
}

// A target on foot or slow coming this close ends the shooting.
bool too_close(fight_context& c, float distance, float slow) {
  return c.on_foot && c.d2 < distance && (c.t.mount < 0 || speed(c.m, c.t) < slow);
}

void ranged_machine(fight_context& c) {
  agent_ai& ai = c.ai;
  const item weapon = get_wielded_item(c.a, 0);
  const int type = weapon.get_kind() != nullptr ? weapon.get_kind()->type() : -1;
  const bool needs_load = type == item_type::crossbow || type == item_type::pistol || type == item_type::musket;
  const bool bow_like = type == item_type::bow || type == item_type::crossbow;
  const float range = get_shooting_range(c.m, c.a);
  // A higher target counts as farther: 20 away and 10 above gives 27. The result is never below 1.
  const float ed = std::max(c.d2 + 0.7f * (c.t.position().z - c.a.position().z), 1.0f);
  int blocking = -1;
  // States: 0 decides, 1 holds the draw until aimed, 3 waits after the release, 4 reloads, 7 waits
  // for range or sight, and 8 turns the horse.
  switch (ai.combat_state) {
    case 0: {
      // Loading weapons with no ammo go to reloading first, and the attack timer restarts to time
      // the reload.
      if (needs_load && weapon.get_remaining_ammo() == 0) {
        c.attack_timer().reset();
        ai.combat_state = 4;
      } else if (ed >= range) {
        ai.combat_state = 7;
      } else if (ranged_aim_roll(c.r(), c.level)) {
        ai.aim_result = check_shot(c.m, c.a, c.t.index, blocking);
        switch (ai.aim_result) {
          case shot_clear:
            ai.combat_state = 1;
            // The aim wait becomes a negative elapsed time, so state 1 keeps the attack held until
            // the timer passes zero.
            c.attack_timer().set_elapsed(-aim_wait(c.r(), c.d2, c.level, type == item_type::thrown));
            break;
          case shot_not_seen: {
            const int found = find_new_combat_target(c.m, c.a);
            if (found >= 0) {
              ai.combat_target = found;
            } else {
              ai.combat_state = 7;
            }
            break;
          }
          case shot_wrong_side: ai.combat_state = 8; break;
          default:
            ai.ranged_state = 2;
            ai.retarget_period = 0.0f;
            break;
        }
      }
      break;
    }
    case 1:
      c.press(input_bit::attack_held);
      if (too_close(c, 2.5f, 1.5f)) {
        ai.retarget_period = 0.0f;
        ai.combat_state = 3;
      }
      // A bow or crossbow user on foot stops walking for the last 0.7 of the aim.
      if (c.on_foot && bow_like && c.attack_timer().elapsed() > -0.7f) c.stand_still();
      if (c.attack_timer().elapsed() > 0.0f) {
        // The shot is checked again at release: a clear line lets it go and starts a 0.3 wait in
        // state 3, anything else drops the draw.
        if (check_shot(c.m, c.a, c.t.index, blocking) == shot_clear) {
          c.attack_timer().set_elapsed(-0.3f);
          ai.combat_state = 3;
        } else {
          c.press(cancel_attack);
          ai.combat_state = 0;
        }
      }
      break;
    case 3:
      if (too_close(c, 4.0f, 1.0f)) {
        ai.retarget_period = 0.0f;
        ai.combat_state = 0;
      }
      if (c.on_foot && bow_like) c.stand_still();
      if (c.attack_timer().elapsed() >= 0.0f) ai.combat_state = 0;
      break;
    case 4:
      if (too_close(c, 2.5f, 1.5f)) {
        ai.retarget_period = 0.0f;
        ai.combat_state = 0;
      }
      c.press(input_bit::attack_held);
      if (c.on_foot) c.stand_still();
      if (weapon.get_remaining_ammo() > 0) {
        ai.combat_state = 0;
      } else if (c.a.channels[1].action != c.a.reload_action && c.attack_timer().elapsed() > 1.0f) {
        ai.combat_state = 0;
      }
      break;
    case 7:
      // Out of range nothing changes. In range, each pass has a 3% chance to look for another
      // target; otherwise seeing the current one returns to state 0.
      if (ed >= range) break;
      if (c.r() < 0.03f) {
        const int found = find_new_combat_target(c.m, c.a);
        if (found >= 0) {
          ai.combat_target = found;
          ai.combat_state = 0;
        }
      } else if (can_see_agent(c.m, c.a, c.t.index, nullptr)) {
        ai.combat_state = 0;
      }
      break;
    case 8: {
      const agent* horse = c.m.get_live_agent(c.a.mount);
      // Turning only happens for a rider whose horse is nearly still; on foot, without a live
      // horse, or moving faster than 0.5, the machine returns to deciding.
      if (c.on_foot || horse == nullptr || horse->velocity.length() > 0.5f) {
        ai.combat_state = 0;
        break;
      }
      const vec3 s = c.a.body_frame.rot.s;
      c.ai.current_input.action_flags |=
          dot_product(c.dir, s) > 0.0f ? input_bit::ride_turn_right : input_bit::ride_turn_left;
      // The turn ends once the z component of the side vector crossed with the target direction
      // exceeds 0.3.
      if (c.dir.y * s.x - c.dir.x * s.y > 0.3f) ai.combat_state = 0;
      break;
    }
    default: break;
  }
}

void melee_machine(fight_context& c) {
  agent_ai& ai = c.ai;
  agent& a = c.a;
  const agent& t = c.t;
  const item weapon = get_wielded_item(a, 0);
  const item_kind* wk = weapon.get_kind();
  float prof = 50.0f;
  float rating = 100.0f;
  // The base wait is about 0.9, spread more widely the higher the combat AI option. It is then
  // scaled by 100 over the speed rating: a rating of 80 stretches it by 1.25.
  float t_wait = 0.9f + (c.r() - 0.5f) * static_cast<float>(c.combat_ai + 1) * 0.15f;
  if (wk != nullptr) {
    prof = ai_troop_proficiency(a, weapon.kind);
    rating = static_cast<float>(std::max(weapon.get_speed_rating(), 1));
    t_wait = t_wait * 100.0f / rating;
  }
  if (ai.combat_state == 3 && a.attack_state == 1) t_wait *= 0.5f;

  const vec3 own_v = agent_world_velocity(c.m, a);
  const vec3 tv = agent_world_velocity(c.m, t);
  // d1 is the predicted separation after 1 to 1.2 of both agents' motion; d measures to the
  // target's predicted place, less how far the agent itself covers in the wait.
  const float k = 1.0f + 0.2f * c.r();
  const float d1 = ((t.position() + tv * k) - (a.position() + own_v * k)).length();
  float d = (t.position() + tv * t_wait - a.position()).length() - own_v.length() * t_wait;
  if (a.mount >= 0) {
    const float apart = ((t.position() + tv * t_wait) - (a.position() + own_v * t_wait)).length();
    if (apart >= d + 0.5f * own_v.length() * t_wait) d = (t.position() - a.position()).length() + 0.2f;
  }
  const item_kind* tk = get_wielded_item(t, 0).get_kind();
  // Reach examples: a weapon of length 100 reaches 2.1, or 1.8 from the saddle, plus 0.7 against a
  // rider. The target with the same weapon threatens within (1 + 1.9) × 1.3 = 3.77, and a
  // bare-handed target within 3.25.
  const float ra = own_reach(wk != nullptr ? static_cast<float>(wk->weapon_length) : -1.0f, a.mount >= 0, t.mount >= 0);
  const float re = target_reach(tk != nullptr ? static_cast<float>(tk->weapon_length) : -1.0f);
  const vec3 to_target = t.position() - a.position();
  const float to_len = to_target.length();
  const vec3 unit = to_len > 1e-4f ? to_target * (1.0f / to_len) : a.forward();
  const float facing = dot_product(a.forward(), unit);
  const bool in_reach = d < ra;
  const bool threatened = faces(t, a) && d < re;
  // A lance run is the rider's own gallop (his action on the whole body),
  // whatever gait his horse is in as it slows or speeds up under him.
  const bool lance_run = wk != nullptr && wk->type() == item_type::polearm && facing > 0.4f &&
                         a.channels[0].action == rider_gallop_action && d1 < 19.0f;
  // A lance couched on the run (the upper body's couched-lance action past its start)
  // strikes by the ride alone: the agent neither swings nor guards.
  const bool couched = is_lance_couched(a) && facing > 0.4f;
  const bool shield = has_shield(a);
  const bool target_shield = has_shield(t);
  const bool target_armed = !bare_handed(t);
  const bool target_melee = holds_melee(t);
  const int level = c.level;
  const float lv = static_cast<float>(level);

  // States: 0 and 1 decide, 2 guards with the weapon, 3 holds an attack, 4 waits after releasing,
  // and 7 guards with a shield or bare hands.
  switch (ai.combat_state) {
    case 0:
    case 1: {
      // A shield is raised against any armed target. At level 20 or more, a shield user or a
      // bare-handed agent also guards when closer than 2.8. A lance run or a couched lance lowers
      // neither.
      if (shield && target_armed && !lance_run && !couched) {
        c.press(input_bit::defend_held);
      } else if (d1 < 2.8f && level >= 20 && (shield || bare_handed(a)) && !lance_run && !couched) {
        c.press(input_bit::defend_held);
      }
      // While in a high action an agent on foot steps back; with a shield it also guards for 1.3
      // to 3.3.
      if (is_in_high_action(a)) {
        if (a.mount < 0) {
          ai.current_input.action_flags =
              (ai.current_input.action_flags & ~input_bit::walk_forward) | input_bit::walk_backward;
        }
        if (shield) {
          c.guard_timer().set_elapsed(-(1.3f + 2.0f * c.r()));
          ai.combat_state = 7;
        }
        break;
      }
      // The attack chance rises with proficiency, prof × 0.004 + 0.5, so 100 gives 0.9; riders in
      // reach always attack.
      if (in_reach && !couched && (c.r() < prof * 0.004f + 0.5f || a.mount >= 0)) {
        c.attack_timer().set_elapsed(0.0f);
        ai.combat_state = 3;
        break;
      }
      const bool guard_over = c.guard_timer().elapsed() > 0.0f;
      if (shield && target_armed && target_melee && !couched && guard_over) {
        // Against a target in attack state 1 the block chance is 0.3 − 0.01 × level, so 0.2 at
        // level 10. Against attack state 2 it is 0.5 + 0.05 × level.
        if (((t.attack_state == 1 && c.r() < 0.3f - 0.01f * lv) || (t.attack_state == 2 && c.r() < 0.05f * lv + 0.5f)) &&
            threatened) {
          c.guard_timer().set_elapsed(-(1.3f + 2.0f * c.r()));
          ai.combat_state = 7;
          break;
        }
      }
      if (bare_handed(a) && !target_armed && guard_over && faces(t, a) && d1 < re) {
        if ((t.attack_state == 1 && c.r() < 0.01f * lv + 0.5f) || (t.attack_state == 2 && c.r() < 0.05f * lv + 0.5f)) {
          c.guard_timer().set_elapsed(-(1.3f + 2.0f * c.r()));
          ai.combat_state = 7;
          break;
        }
      }
      // Without a shield, a melee weapon that can block guards with chance prof × 0.01 + 0.1 for
      // 0.6 to 1.1 when a melee target attacks within reach.
      if (!shield && !couched && wk != nullptr && wk->is_melee_weapon() && (wk->flags & item_flag::cannot_block) == 0 &&
          guard_over && target_melee && t.attack_state != 0 && threatened && c.r() < prof * 0.01f + 0.1f) {
        c.guard_timer().set_elapsed(-(0.6f + 0.5f * c.r()));
        ai.combat_state = 2;
        break;
      }
      if (c.d2 < 15.0f && c.r() < 0.005f && c.on_foot && (c.m.ai_flags & 0x1u) == 0 && c.r() >= 0.2f) shout(c);
      break;
    }
    case 2:
      c.press(input_bit::defend_held);
      if (c.guard_timer().elapsed() > 0.0f) ai.combat_state = 0;
      // The counter-attack roll comes also on the pass the guard ends.
      if (t.attack_state == 0 && c.r() < 0.9f) {
        if (c.r() < 0.4f) {
          c.attack_timer().set_elapsed(-0.2f);
          ai.combat_state = 3;
        } else {
          ai.combat_state = 0;
        }
      }
      break;
    case 3:
      if (c.r() < 0.02f) shout(c);
      c.press(input_bit::attack_held);
      // The attack is only released when the timer has reached zero and the attack is ready. Out
      // of reach, it is dropped after being held 8 or once the target is beyond four times the
      // reach.
      if (a.attack_state <= 4 && c.attack_timer().elapsed() >= 0.0f && a.attack_state == 1) {
        if (in_reach) {
          // Example release wait: speed rating 100, level 10 and combat AI 0 give 1 × (4.9/50 +
          // 0.6) ≈ 0.70.
          c.attack_timer().set_elapsed(-release_wait(static_cast<int>(rating), level, c.combat_ai));
          ai.combat_state = 4;
        } else if (c.attack_timer().elapsed() > 8.0f || d > 4.0f * ra) {
          c.press(cancel_attack);
          ai.combat_state = 0;
        }
      }
      if (is_in_high_action(a)) ai.combat_state = 0;
      break;
    case 4:
      if (c.attack_timer().elapsed() > 0.0f) {
        ai.combat_state = 0;
      } else if (is_attack_last_action(a.channels[1].action)) {
        // Any parried recoil ends the wait, not only the one of the attack
        // set readied last: a blow turned aside is over whatever set it came from.
        ai.combat_state = 0;
      } else if (target_shield && t.defend_state != 0 && faces(t, a)) {
        if (c.r() < 0.03f) ai.combat_state = 0;
      } else if (target_melee && !target_shield && faces(t, a)) {
        if (agent_is_attack_blocked(c.m, a, t, 0, false, vec3())) {
          // Against a melee block the wait ends with chance (4 − combat AI) × prof × 0.0005:
          // proficiency 100 and option 0 give 0.2.
          if (c.r() < static_cast<float>(4 - c.combat_ai) * prof * 0.0005f) ai.combat_state = 0;
        } else if (prof > 100.0f && c.r() < 0.03f) {
          ai.combat_state = 0;
        }
      }
      if (is_in_high_action(a)) ai.combat_state = 0;
      break;
    case 7:
      c.press(input_bit::defend_held);
      // Once a target that is bare-handed or holds a melee weapon stops attacking, the guard
      // drops, with 40% chance of a counter-attack after 0.2.
      if ((bare_handed(t) || target_melee) && t.attack_state == 0) {
        c.guard_timer().reset();
        if (c.r() < 0.4f) {
          c.attack_timer().set_elapsed(-0.2f);
          ai.combat_state = 3;
        } else {
          ai.combat_state = 0;
        }
      }
      if (c.guard_timer().elapsed() > 0.0f) ai.combat_state = 0;
      break;
    // Any other state, including those the ranged machine uses, restarts at deciding.
    default: ai.combat_state = 0; break;
  }
}

}  // namespace

bool ranged_aim_roll(float r, int level) { return r < static_cast<float>(level + 1) * 0.2f; }

float aim_wait(float r, float horizontal_distance, int level, bool thrown) {
  // Example: r = 0.5, distance 30 and level 5 give 3 × clamp(1.0, 0.7, 1.2) × 35/40 = 2.625; a
  // thrown weapon waits half that.
  const float w = (r + 2.5f) * std::clamp((horizontal_distance + 70.0f) * 0.01f, 0.7f, 1.2f) * 35.0f /
                  (static_cast<float>(level) + 35.0f);
  return thrown ? w * 0.5f : w;
}

float release_wait(int speed_rating, int level, int combat_ai) {
  const float rating = static_cast<float>(std::max(speed_rating, 1));
  return (100.0f / rating) * (4.9f / (static_cast<float>(level) + 40.0f) + static_cast<float>(combat_ai) * 0.25f + 0.6f);
}

float own_reach(float weapon_length, bool riding, bool target_rides) {
  // A negative length stands for bare hands, which reach 2.5.
  float r = weapon_length < 0.0f ? 2.5f : weapon_length * 0.01f + 1.1f;
  if (riding) r -= 0.3f;
  if (target_rides) r += 0.7f;
  return r;
}

float target_reach(float weapon_length) { return (weapon_length < 0.0f ? 2.5f : weapon_length * 0.01f + 1.9f) * 1.3f; }

void agent_ai_fight(mission& m, agent& a, ai_combat_words& words) {
  agent_ai& ai = a.ai;
  const agent* t = m.get_live_agent(ai.combat_target);
  // Fighting needs a human agent in a mission that allows fighting, a live target that is still
  // alive and belongs to an enemy team, and the fight permission.
  const bool fights = a.kind == agent_kind_human && m.no_fighting == 0 && t != nullptr &&
                      (ai.permission & fight_permitted) != 0 && teams_are_enemies(m, a, *t) && t->is_alive();
  if (fights) {
    fight_context c{m, a, ai, *t, words, 0, 0, 0.0f, vec3(), true};
    c.level = ai_troop_level(a);
    c.combat_ai = g_game_options.combat_ai;
    vec3 flat = t->position() - a.position();
    flat.z = 0.0f;
    c.d2 = flat.length();
    // Distance and direction are horizontal; a target straight above or below falls back to the
    // agent's forward direction.
    c.dir = c.d2 > 1e-5f ? flat * (1.0f / c.d2) : a.forward();
    c.on_foot = a.mount < 0;
    if (holds_ranged_weapon(a)) {
      ranged_machine(c);
    } else {
      melee_machine(c);
    }
    return;
  }
  // An attack held last pass without a guard is cancelled, so an agent losing its target does not
  // keep swinging.
  if ((words.previous_action_flags & input_bit::attack_held) != 0 &&
      (words.previous_action_flags & input_bit::defend_held) == 0) {
    ai.action_flags |= cancel_attack;
  }
  ai.combat_state = 0;
}

}  // namespace hm
