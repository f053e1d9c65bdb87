/*
 * Computes the damage of a melee swing, thrust, couched lance or missile from speeds, swing
 * timing, weapon numbers and the attacker's skills. agent_compute_attack_damage reads the
 * attacker, its wielded items, troop record, skills and the optional target and missile into an
 * attack_damage_inputs record. compute_attack_damage then works on that record and the module
 * settings alone, needing no mission. The result is capped at 500. For melee, when damage reports
 * are on, couched lance damage or the speed bonus goes to the message log.
 */
#include "mission/combat/attack_damage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/settings/game_options.h"
#include "mission/agent/agent_queries.h"
#include "mission/combat/combat_actors.h"
#include "mission/combat/combat_messages.h"
#include "mission/combat/defence.h"
#include "mission/records/agent.h"
#include "mission/records/missile.h"
#include "mission/records/mission.h"
#include "module/base/module_settings.h"
#include "module/records/item_kind.h"
#include "module/records/world_records.h"
#include "module/troops/troop.h"
#include "render/view/message_log.h"

namespace hm {

namespace {


// A power that cannot turn a bad base into NaN: a base that is not positive
// or not a number gives the neutral 1.
float safe_power(float base, float exponent) {
  if (!(base > 0.0f)) return 1.0f;
  const float r = std::pow(base, exponent);
  return std::isfinite(r) ? r : 1.0f;
}

// Timing of the swing from channel 1's progress.
float swing_timing(float p, bool thrust) {
  // Before 0.33 of the channel the timing ramps up, a thrust from 0 and a swing from 0.3: progress
  // 0.1 gives 0.303 for a thrust and 0.512 for a swing.
  if (p < 0.33f) {
    const float s = clamp_float(p * 3.030303f, 0.0f, 1.0f);
    return thrust ? s : 0.3f + 0.7f * s;
  }
  // Past 0.61 it falls to 0 by 0.65, so progress 0.63 gives 0.5; between 0.33 and 0.61 it is 1.
  if (p > 0.61f) return clamp_float((p - 0.65f) * -25.000025f, 0.0f, 1.0f);
  return 1.0f;
}

vec3 swing_direction(int direction, const vec3& axis) {
  vec3 a = get_normalized(axis);
  const vec3 up(0.0f, 0.0f, 1.0f);
  vec3 d = a;
  // Directions 1 and 2 turn the weapon axis horizontally to opposite sides, 3 tilts it within its
  // vertical plane, and 0 or any other value keeps the axis.
  switch (direction) {
    case 2: d = cross_product(a, up); break;
    case 1: d = -cross_product(a, up); break;
    case 3: d = cross_product(a, get_normalized(cross_product(a, up))); break;
    default: break;
  }
  return get_normalized(d);
}

}  // namespace

attack_damage_result compute_attack_damage(const attack_damage_inputs& in, const module_settings& settings) {
  attack_damage_result out;
  float damage = 0.0f;
  const vec3 theirs = in.has_target ? in.their_velocity : vec3();
  // The target's velocity less the attacker's; without a target it is minus the attacker's own
  // velocity.
  vec3 rel = theirs - in.my_velocity;
  const float approach = rel.length();
  rel = get_normalized(rel);

  if (in.by_missile) {
    out.is_thrust = 1;
    float speed = in.missile_speed;
    // Against a target the speed is the length of the target's velocity less the missile's, the
    // speed at which the two meet.
    if (in.has_target) speed = (theirs - in.missile_direction * in.missile_speed).length();
    // A launch speed of 0 would divide by zero: the speed counts as neutral.
    const float ratio = in.missile_launch_speed > 0.0f ? speed / in.missile_launch_speed : 1.0f;
    // A missile at half its launch speed with a power of 2 keeps a quarter of its base damage
    // before the factor.
    damage = safe_power(ratio, settings.missile_damage_speed_power) * in.missile_base_damage * in.damage_factor;
  } else {
    const int direction = in.direction;
    out.is_thrust = direction == 0 ? 1 : 0;
    float base = 0.0f;
    if (in.has_weapon)
      base = static_cast<float>(out.is_thrust ? in.thrust_damage : in.swing_damage) * in.damage_factor;
    else
      base = static_cast<float>(in.strength) * 0.3f + 2.0f;

    if (in.couched_lance) {
      damage = (base + 5.0f) * safe_power(approach, 1.8f);
      // safe_power turns a zero base into 1, so a meeting at zero speed is set to 0 here.
      if (approach == 0.0f) damage = 0.0f;
      const vec3 a = get_normalized(in.weapon_axis);
      // Charging along the lance axis at a standing target gives a dot product of -1 and a share
      // of 1.2; a dot product above 0.2 turns negative and ends at 0.
      damage = (0.2f - dot_product(rel, a)) * damage * settings.couched_lance_damage_multiplier * 0.2f;
    } else {
      damage = base;
      if (direction == 3) damage *= 1.05f;
      const vec3 d = swing_direction(direction, in.weapon_axis);
      float s = swing_timing(in.progress, direction == 0);
      float w = static_cast<float>(in.speed_rating) * 0.154f;
      if (out.is_thrust) w *= 0.93f;
      // A timing below 1e-6 means the hit fell outside the live part of the swing and deals
      // nothing.
      if (s < 1e-6f) {
        damage = 0.0f;
      } else {
        s = clamp_float(s, 0.1f, 1.2f);
        // A speed rating of 0 or less has no speed to compare with: the hit
        // counts at its plain timing.
        float f = 1.0f;
        if (w > 0.0f) {
          // Target motion against the swing direction adds to the weapon's own speed. Speed rating
          // 100 gives w 15.4; at timing 1 with a relative velocity of 3.08 pointing opposite d, v
          // = (15.4 + 3.08) / 15.4 = 1.2. With a power of 2 the factor is 1.44, a speed bonus of
          // 44.
          const float v = clamp_float((s * w - dot_product(d, rel) * approach) / w, 0.3f, 3.0f);
          f = safe_power(v, settings.melee_damage_speed_power);
        }
        damage *= f;
        out.speed_bonus = round_to_int(clamp_float((f - 1.0f) * 100.0f, -1e6f, 1e6f));
      }
    }
  }

  if (in.has_weapon) {
    const float proficiency = std::trunc(in.proficiency);
    // Crossbows take no proficiency, skill or strength terms; only ground condition 1 takes a
    // quarter off.
    if (in.item_type == item_type::crossbow) {
      if (in.ground_condition == 1) damage *= 0.75f;
    } else {
      // Proficiency 100 keeps damage as it is and 0 leaves 0.85 of it.
      damage *= 0.85f + 0.15f * proficiency * 0.01f;
      if (in.item_type == item_type::bow) {
        // Power draw counts only up to the bow's difficulty plus 4: power draw 6 on difficulty 1
        // counts as 5, a factor of 1.7.
        const int level = std::min(in.power_draw, in.difficulty + 4);
        damage *= 1.0f + 0.14f * static_cast<float>(level);
        // With a riding value of 0 a mounted shot keeps 0.8 of its damage.
        if (in.mounted) damage *= 0.8f + 0.019f * static_cast<float>(in.riding);
        if (in.ground_condition == 1) damage *= 0.9f;
      } else if (in.item_type == item_type::thrown) {
        damage *= 1.0f + 0.1f * static_cast<float>(in.power_throw);
        if (in.mounted) damage *= 0.8f + 0.019f * static_cast<float>(in.riding);
      } else if (in.item_type >= item_type::one_handed && in.item_type <= item_type::polearm) {
        damage *= 1.0f + 0.08f * static_cast<float>(in.power_strike);
      }
      // Strength is added after all the factors, so they do not scale it.
      damage += static_cast<float>(in.strength) * 0.2f;
      // 0.675 applies to two-handers and polearms used with something in a usable hand 1, or from
      // horseback.
      if ((in.item_type == item_type::two_handed || in.item_type == item_type::polearm) &&
          (in.hand1_holds_item || in.mounted))
        damage *= 0.67499995f;
    }
  }
  // NaN fails both comparisons and ends at 0.
  out.damage = damage >= 0.0f ? std::min(damage, 500.0f) : 0.0f;
  return out;
}

attack_damage_result agent_compute_attack_damage(const mission& m, const agent& attacker, int hand,
                                                 const missile* by_missile, int target, float damage_factor) {
  attack_damage_inputs in;
  in.direction = attacker.attack_direction;
  // Melee timing comes from the upper-body channel's progress.
  in.progress = attacker.channels[1].progress;
  in.couched_lance = is_lance_couched(attacker);
  in.weapon_axis = attacker.weapon_frame.rot.f;
  in.my_velocity = agent_world_velocity(m, attacker);
  // A target id that finds no agent counts as no target.
  const agent* t = target >= 0 ? m.get_agent(target) : nullptr;
  if (t != nullptr) {
    in.has_target = true;
    in.their_velocity = agent_world_velocity(m, *t);
  }
  const item weapon = agent_wielded_item(attacker, hand);
  const item_kind* k = item_kind_of(weapon);
  const item second = agent_wielded_item(attacker, 1);
  // Only the 0.675 of a two-hander asks whether hand 1 can be used; the
  // proficiency's class goes by what the hand holds.
  in.hand1_holds_item = second.kind >= 0 && attacker.hand1_unavailable == 0;
  if (k != nullptr) {
    in.has_weapon = true;
    in.item_type = k->type();
    in.swing_damage = weapon.get_damage(0);
    in.thrust_damage = weapon.get_damage(1);
    in.speed_rating = weapon.get_speed_rating();
    in.difficulty = weapon.get_difficulty();
  }
  in.damage_factor = damage_factor;
  if (const troop* tr = agent_troop_record(attacker)) {
    in.strength = tr->strength();
    // The class comes from the weapon kind and whether hand 1 holds anything, and is clamped into
    // the troop's proficiency array.
    if (k != nullptr) in.proficiency = tr->proficiencies[static_cast<std::size_t>(
                          std::clamp(item::get_weapon_class(weapon.kind, second.kind >= 0 ? 1 : 0), 0,
                                     static_cast<int>(tr->proficiencies.size()) - 1))];
  }
  in.power_draw = agent_skill_or_zero(m, attacker, skill_power_draw);
  in.power_throw = agent_skill_or_zero(m, attacker, skill_power_throw);
  in.power_strike = agent_skill_or_zero(m, attacker, skill_power_strike);
  // The mounted factor of bows and thrown weapons reads the horse archery skill.
  in.riding = agent_skill_or_zero(m, attacker, skill_horse_archery);
  in.mounted = attacker.mount >= 0;
  in.ground_condition = m.ground_condition;
  if (by_missile != nullptr) {
    in.by_missile = true;
    in.missile_direction = by_missile->direction;
    in.missile_speed = by_missile->speed;
    in.missile_launch_speed = by_missile->launch_speed;
    in.missile_base_damage = by_missile->damage;
  }
  const attack_damage_result r = compute_attack_damage(in, g_module_settings);
  // Only melee hits are reported, and only when the damage-report option is on.
  if (g_game_options.report_damage != 0 && by_missile == nullptr) {
    const bool attacker_is_player = attacker.index == m.player_agent;
    if (in.couched_lance) {
      const int shown = round_to_int(r.damage);
      if (attacker_is_player)
        report_combat_line("ui_delivered_couched_lance_damage", 0xFFD03030u, {shown});
      else if (target >= 0 && target == m.player_agent)
        report_combat_line("ui_received_couched_lance_damage", 0xFFD03030u, {shown});
    } else if (r.speed_bonus != 0 && attacker_is_player) {
      report_combat_line(r.speed_bonus > 0 ? "ui_speed_bonus_plus" : "ui_speed_bonus", message_default_colour,
                         {r.speed_bonus});
    }
  }
  return r;
}

}  // namespace hm
