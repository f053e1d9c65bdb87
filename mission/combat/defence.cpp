/*
 * Sorts defence actions into triples of three consecutive ids and decides whether an attack is
 * blocked. agent_is_attack_blocked copies what the decision needs into a block_query: the
 * attacker's direction and position, the defender's planar facing and upper-body action, and, for
 * a contact hit, the contact height, a reference height and the shield band inputs.
 * is_attack_blocked then reads only that query, so it can be driven without agents. A hit not
 * judged by contact is blocked by facing, guard progress and direction; a contact hit needs the
 * full defence class and a contact height inside the band.
 */
#include "mission/combat/defence.h"

#include <cmath>

#include "mission/agent/agent_queries.h"
#include "mission/combat/combat_actors.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/records/item_kind.h"

namespace hm {

namespace {

constexpr int unarmed_defence = 151;
constexpr int full_defence = 199;
// The bone whose frame the shield band is measured from.
constexpr int shield_reference_bone = 12;
constexpr int shield_skill = 26;

// The direction each directional defence class covers, classes 202 .. 235 in
// steps of three.
constexpr int directional_cover[12] = {0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1};

}  // namespace

int get_defend_action_class(int action) {
  if (action >= 151 && action <= 153) return unarmed_defence;
  // Rounds down to the first id of the triple: action 207 gives 199 + (8 / 3) * 3 = 205, and so
  // does 205 itself.
  if (action >= 199 && action <= 237) return 199 + (action - 199) / 3 * 3;
  return -1;
}

bool defend_action_is_past_first(int action) {
  // Anything outside 199..237, including the unarmed actions and non-defences, counts as past its
  // first action.
  if (action < 199 || action > 237) return true;
  return (action - 199) % 3 != 0;
}

bool defend_action_covers_direction(int action, int direction) {
  const int cls = get_defend_action_class(action);
  if (cls == full_defence) return true;
  // The unarmed class and -1 (no defence) cover no direction.
  if (cls < 202) return false;
  // Class 235 gives index (235 - 202) / 3 = 11, the table's last entry.
  return directional_cover[(cls - 202) / 3] == direction;
}

bool is_attack_last_action(int action) {
  if (action == action_strong_bounce) return true;
  // Every third action from 156 through 198 is the last of an attack: 156, 159, ..., 198.
  return action >= 156 && action <= 198 && (action - 156) % 3 == 0;
}

bool is_attack_blocked(const block_query& q) {
  const int direction = q.couched_lance ? attack_thrust : q.direction;
  const int cls = get_defend_action_class(q.defender_action);
  const bool past_first = defend_action_is_past_first(q.defender_action);

  float dx = q.defender_x - q.attacker_x;
  float dy = q.defender_y - q.attacker_y;
  const float distance = std::sqrt(dx * dx + dy * dy);
  // Coincident positions fall back to the +y direction so the dot product stays finite.
  if (distance > 0.0f) {
    dx /= distance;
    dy /= distance;
  } else {
    dx = 0.0f;
    dy = 1.0f;
  }
  // A defender facing its attacker has dot near -1.
  const float dot = q.facing_x * dx + q.facing_y * dy;

  if (!q.by_contact) {
    const bool side_swing = direction == attack_swing_right || direction == attack_swing_left;
    // Side swings allow a wider angle than thrusts and overheads: a defender turned sideways (dot
    // 0) can block a side swing but not a thrust.
    if (side_swing ? dot > 0.3f : dot > -0.2f) return false;
    // The first action of a triple only blocks once it has played a quarter of its length.
    if (!past_first && q.defender_progress < 0.25f) return false;
    // A bare-handed guard only stops an attacker whose hand 0 holds nothing.
    if (cls == unarmed_defence) return q.attacker_hand0_empty;
    return defend_action_covers_direction(q.defender_action, direction);
  }

  if (cls != full_defence || !(dot < -0.4f)) return false;
  float below = 0.0f;
  float above = 0.0f;
  if (q.shield_length >= 0) {
    float w = static_cast<float>(q.shield_length) * 0.01f;
    // A shield whose length is 0 still gets 0.5 below; the band above is never wider than 0.5
    // before the skill term.
    if (w == 0.0f) w = 0.5f;
    below = w;
    above = std::fmin(w, 0.5f);
  }
  if (q.shield_skill >= 0) {
    const float s = static_cast<float>(q.shield_skill);
    // Skill 5 with a length 40 shield: below = 1.1 * 0.4 + 0.5 = 0.94 and above = 1.1 * 0.4 + 0.5
    // = 0.94; with skill but no shield both bands are just 0.1 * skill.
    below = (1.0f + 0.02f * s) * below + 0.1f * s;
    above = (1.0f + 0.02f * s) * above + 0.1f * s;
  }
  const float t = q.contact_z - q.reference_z;
  // The bounds are strict, so a contact exactly on an edge of the band is not blocked.
  return -below < t && t < above;
}

vec3 agent_facing_2d(const agent& a) {
  vec3 f(a.forward().x, a.forward().y, 0.0f);
  const float length = std::sqrt(f.x * f.x + f.y * f.y);
  if (length == 0.0f) return vec3(0.0f, 1.0f, 0.0f);
  f.x /= length;
  f.y /= length;
  // Only a mounted human in an attack or defence is turned, counterclockwise about z by its rider
  // turn angle.
  if (a.kind == agent_kind_human && a.mount >= 0 && (a.attack_state != 0 || a.defend_state != 0)) {
    const float c = std::cos(a.rider_turn_angle);
    const float s = std::sin(a.rider_turn_angle);
    f = vec3(f.x * c - f.y * s, f.y * c + f.x * s, 0.0f);
  }
  return f;
}

bool agent_is_attack_blocked(const mission& m, const agent& attacker, const agent& defender, int hand,
                             bool by_contact, const vec3& contact_point) {
  (void)hand;  // one stored direction serves both hands
  block_query q;
  q.direction = attacker.attack_direction;
  // While the lance is couched, is_attack_blocked treats the attack as a thrust whatever the
  // stored direction.
  q.couched_lance = is_lance_couched(attacker);
  q.attacker_hand0_empty = agent_wielded_item(attacker, 0).kind < 0;
  q.attacker_x = attacker.position().x;
  q.attacker_y = attacker.position().y;
  q.defender_x = defender.position().x;
  q.defender_y = defender.position().y;
  const vec3 f = agent_facing_2d(defender);
  q.facing_x = f.x;
  q.facing_y = f.y;
  q.defender_action = defender.channels[1].action;
  q.defender_progress = defender.channels[1].progress;
  q.by_contact = by_contact;
  if (by_contact) {
    q.contact_z = contact_point.z;
    const frame bone = agent_bone_world_frame(defender, shield_reference_bone);
    // The reference height adds 0.2 of the bone frame's forward axis to the bone origin, using
    // only its z parts.
    q.reference_z = bone.origin.z + 0.2f * bone.rot.f.z;
    const item shield = agent_wielded_item(defender, 1);
    // shield_length stays -1 unless hand 1 holds an item and is available; a missing kind record
    // gives 0, which becomes the 0.5 band.
    if (shield.kind >= 0 && defender.hand1_unavailable == 0) {
      const item_kind* k = shield.get_kind();
      q.shield_length = k != nullptr ? k->weapon_length : 0;
    }
    // The skill is read even without a shield, so it alone can still open a band of 0.1 * skill on
    // each side.
    q.shield_skill = agent_troop_skill(m, defender, shield_skill);
  }
  return is_attack_blocked(q);
}

}  // namespace hm
