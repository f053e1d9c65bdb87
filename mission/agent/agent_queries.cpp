/*
 * Answers small questions about one agent from the mission's records, and changes a few agent
 * fields in place. Every random draw comes from the mission's services source, so each call that
 * draws moves that shared sequence on. Equipment queries read the agent's equipment array by slot
 * and treat an item without a kind as empty; the speed and attack-action helpers build on
 * get_wielded_item. Team queries go through relation_between, which answers neutral for teams
 * outside the table. The hour counts 100000 campaign ticks as one hour, and the deadline timer
 * counts 100000 ticks as one second.
 */
#include "mission/agent/agent_queries.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/face.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "module/loading/game.h"
#include "module/records/action_table.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "script/host/script_host.h"

namespace hm {

namespace {

constexpr float pi = 3.14159265f;
// Skill index passed to the module for the shield's speed bonus in get_weapon_speed_factor.
constexpr int shield_skill = 26;

// These kinds count shots, so the weight and ammunition queries go by the count left and not by
// the item alone.
bool is_ammunition(int type) {
  return type == item_type::arrows || type == item_type::bolts || type == item_type::thrown ||
         type == item_type::bullets;
}

// Guards indexing of the team relation table.
bool in_team_table(int team) { return team >= 0 && team < team_count; }

// A team outside the table gives neutral, so neither the enemy test nor the ally test can match
// it.
int relation_between(const mission& m, const agent& a, const agent& b) {
  if (!in_team_table(a.team) || !in_team_table(b.team)) return team_relation_neutral;
  return m.team_relation(a.team, b.team);
}

// Null without a loaded game; callers then use 0 for strength and proficiency.
const troop* troop_of(const agent& a) { return g_game != nullptr ? g_game->find_troop(a.troop) : nullptr; }

}  // namespace

// --- random draws -------------------------------------------------------------------

float mission_random_unit(mission& m) {
  // The draw mod 15817 is 0 to 15816, so the result never reaches 1.
  return static_cast<float>(m.services().random_next() % 15817) * random_fraction_scale;
}

// An n of 1, 0 or less returns 0 without a draw, so the random sequence does not advance.
int random_int_below(mission& m, int n) { return n < 2 ? 0 : m.services().random_next() % n; }

vec3 random_direction_in_cone(mission& m, const frame& direction_frame, float spread) {
  // The tilt runs from -spread to just under +spread; for example, spread 0.1 and a unit draw of
  // 0.75 give 0.05 radians.
  const float tilt = 2.0f * (mission_random_unit(m) - 0.5f) * spread;
  const float turn = static_cast<float>(m.services().random_next() % 15817) * 0.00039724255f;
  const rotation& r = direction_frame.rot;
  // For an orthonormal frame, across is a unit vector in the side-up plane, so the result stays at
  // unit length.
  const vec3 across = r.s * std::cos(turn) + r.u * std::sin(turn);
  return r.f * std::cos(tilt) + across * std::sin(tilt);
}

// --- numbers, angles and the hour ---------------------------------------------------

int round_to_int(float value) {
  const float whole = std::floor(value);
  // Only a fraction strictly above 0.5 rounds up; for example, -1.7 floors to -2, the fraction 0.3
  // is kept, and the result is -2.
  return static_cast<int>(whole) + (value - whole > 0.5f ? 1 : 0);
}

float closer_angle(float a, float b, float c) {
  // Folds the difference into 0..2pi and takes the shorter way round: 0.1 and 6.2 are 6.1 apart,
  // but only about 0.18 round the circle.
  const auto circle_distance = [](float x, float y) {
    float d = std::fabs(x - y);
    d = std::fmod(d, 2.0f * pi);
    return d > pi ? 2.0f * pi - d : d;
  };
  return circle_distance(a, b) < circle_distance(a, c) ? b : c;
}

vec3 reflect_velocity_on_plane(vec3& velocity, const vec3& normal) {
  const vec3 before = velocity;
  // For a unit normal, k is the speed into the plane; motion away from the plane or along it gives
  // 0 and leaves the velocity as it was.
  const float k = std::max(0.0f, -dot_product(velocity, normal));
  // Adding k n removes the part going into the plane, so the velocity slides along the plane
  // instead of bouncing.
  velocity += normal * k;
  // Damping grows with the speed of impact: k of 1 keeps 60% of the slid velocity.
  if (k > 0.0f) velocity *= 1.0f - 0.4f * k;
  // Zero when k is 0, because nothing was changed.
  return before - velocity;
}

bool box_contains_point(const vec3& box_min, const vec3& box_max, const vec3& p) {
  // Bounds are inclusive, so a point on a face counts as inside.
  return box_min.x <= p.x && p.x <= box_max.x && box_min.y <= p.y && p.y <= box_max.y && box_min.z <= p.z &&
         p.z <= box_max.z;
}

float get_hour_of_day() {
  // Done in double because the tick counts are large integers that float would round; for example,
  // 2,650,000 ticks are 26.5 hours, which gives hour 2.5.
  return static_cast<float>(std::fmod(static_cast<double>(clock_ticks(clock_campaign)) * 1e-5, 24.0));
}

bool is_daytime() {
  const float hour = get_hour_of_day();
  return hour >= 4.0f && hour < 20.0f;
}

bool is_night() { return !is_daytime(); }

void deadline_timer::arm(float seconds) {
  // Arming an armed timer does nothing, so the first deadline stands until poll reports it.
  if (armed != 0) return;
  // The start is set in the future, and poll treats a negative elapsed() as not yet due; arm(1.5)
  // puts it 150000 ticks ahead.
  deadline.start_ticks = clock_ticks(deadline.clock_id) + static_cast<std::int64_t>(seconds * 100000.0f);
  armed = 1;
}

bool deadline_timer::poll() {
  if (armed == 0 || deadline.elapsed() < 0.0f) return false;
  // Disarming on firing makes poll return true once per arm and lets arm start a new deadline.
  armed = 0;
  return true;
}

// --- teams and reach ----------------------------------------------------------------

bool teams_are_enemies(const mission& m, const agent& a, const agent& b) {
  return relation_between(m, a, b) == team_relation_enemy;
}

bool teams_are_allies(const mission& m, const agent& a, const agent& b) {
  return relation_between(m, a, b) == team_relation_ally;
}

bool teams_not_enemies(const mission& m, const agent& a, const agent& b) {
  // Tests for the neutral value alone, so allies give false here.
  return relation_between(m, a, b) == team_relation_neutral;
}

int get_team_leader(const mission& m, const agent& a) { return m.team_of(a.team).leader; }

void apply_template_team_mode(mission& m, agent& a) {
  // Outside such templates the agent keeps its current AI mode.
  if (!m.template_has_flag_bit1()) return;
  for (int u = 0; u < team_count; ++u) {
    if (m.team_relation(a.team, u) != team_relation_enemy) continue;
    const team& enemy = m.teams[static_cast<std::size_t>(u)];
    // Either of the enemy team's two counters above 0 is enough; the first such team sets the mode
    // and ends the search.
    if (enemy.spawn_counters[0] > 0 || enemy.spawn_counters[1] > 0) {
      a.ai.mode = 12;
      return;
    }
  }
}

// A mount index of 0 or more means the agent is riding.
float get_use_distance(const agent& a) { return a.mount >= 0 ? 2.4f : 1.5f; }

// --- equipment ----------------------------------------------------------------------

item get_wielded_item(const agent& a, int hand) {
  // Hands other than 0 and 1, and hand 1 while it is unavailable, give an empty item, so
  // wielded_slots is never read out of range.
  if (hand < 0 || hand > 1 || (hand == 1 && a.hand1_unavailable != 0)) return item{};
  const int slot = a.wielded_slots[static_cast<std::size_t>(hand)];
  // A slot outside the equipment array gives an empty item.
  if (slot < 0 || slot >= equipment_slot::count) return item{};
  return a.equipment[static_cast<std::size_t>(slot)];
}

float get_equipment_weight(const agent& a) {
  float total = 0.0f;
  // Only slots below horse are summed, so the horse slot and any slot after it never add weight.
  for (int slot = 0; slot < equipment_slot::horse; ++slot) {
    const item& it = a.equipment[static_cast<std::size_t>(slot)];
    const item_kind* kind = it.get_kind();
    if (kind == nullptr) continue;
    if (is_ammunition(kind->type())) {
      // A kind without shots weighs nothing rather than dividing by zero.
      const int full = it.get_max_ammo();
      // Ammunition weighs by the share of shots left: weight 3 with 15 of 30 shots adds 1.5.
      if (full > 0) total += kind->weight * static_cast<float>(it.get_remaining_ammo()) / static_cast<float>(full);
    } else if (kind->type() == item_type::shield && it.hit_points() == 0) {
      // A shield at 0 hit points adds nothing.
      continue;
    } else {
      total += kind->weight;
    }
  }
  return total;
}

int get_ammunition(const agent& a) {
  int total = 0;
  // Only weapon slots are counted.
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    const item& it = a.equipment[static_cast<std::size_t>(slot)];
    const item_kind* kind = it.get_kind();
    if (kind != nullptr && is_ammunition(kind->type())) total += it.get_remaining_ammo();
  }
  return total;
}

void refill_ammo(agent& a) {
  for (int slot = 0; slot < equipment_slot::weapon_count; ++slot) {
    item& it = a.equipment[static_cast<std::size_t>(slot)];
    const item_kind* kind = it.get_kind();
    // Clearing the low 8 bits of the item's word makes it full; the higher bits are kept.
    if (it.kind > 0 && kind != nullptr && is_ammunition(kind->type())) it.word &= ~0xFFu;
  }
}

item find_shield_slot(const agent& a) {
  // The search runs from the highest weapon slot down, so when two shields qualify the later slot
  // wins.
  for (int slot = equipment_slot::weapon_count - 1; slot >= 0; --slot) {
    if (slot == a.wielded_slots[1] && a.two_hands == 0) continue;
    const item& it = a.equipment[static_cast<std::size_t>(slot)];
    const item_kind* kind = it.get_kind();
    // A shield at 10 hit points is passed over; one at 11 is returned.
    if (kind != nullptr && kind->type() == item_type::shield && it.hit_points() > 10) return it;
  }
  return item{};
}

void get_shield_hit_points(const agent& a, int slot, int& hit_points, int& maximum) {
  // Both outputs start at -1, so every early return reports no shield.
  hit_points = -1;
  maximum = -1;
  // -1 picks hand 1's wielded slot; that slot may itself be out of range, which the next check
  // catches.
  if (slot == -1) slot = a.wielded_slots[1];
  if (slot < 0 || slot >= equipment_slot::weapon_count) return;
  const item& it = a.equipment[static_cast<std::size_t>(slot)];
  const item_kind* kind = it.get_kind();
  if (kind == nullptr || kind->type() != item_type::shield) return;
  hit_points = it.hit_points();
  maximum = it.get_max_hit_points();
}

// --- body and movement --------------------------------------------------------------

// The body turns about the vertical only and stays upright. The wanted
// direction is an aim and carries a pitch (up at a rider's head, down at a
// short man); turned with it, the frame tilted a little on every turn and,
// rebuilt each time from its own tilted up axis, rolled over in a long fight
// until the body lay on its side or upside down, with its weapon and its hit
// capsules under the ground.
void limit_turn(agent& a, bool is_player, float dt) {
  const vec3 aim = a.input.direction_vec3();
  const vec3 wanted(aim.x, aim.y, 0.0f);
  vec3 facing(a.body_frame.rot.f.x, a.body_frame.rot.f.y, 0.0f);
  // A body facing straight up or down has no horizontal facing, so the wanted direction takes its
  // place; with neither, there is nothing to turn.
  if (!(facing.length() > 1e-6f)) facing = wanted;
  if (!(facing.length() > 1e-6f)) return;
  facing.normalize();
  // The gain is 3 for the AI and 6 for the player, plus up to 5 when already facing the wanted
  // way; a player facing it exactly gets 11, so at dt 0.02 facing gains 0.22 of wanted.
  const float k = (is_player ? 6.0f : 3.0f) + 5.0f * std::max(0.0f, dot_product(facing, wanted));
  // Blending instead of turning by a fixed angle slows the turn as facing nears wanted; a steeply
  // pitched aim has a short horizontal part and turns slower.
  facing += wanted * (k * dt);
  // Opposite facing and wanted can cancel to zero length; the frame is then left as it was.
  if (!(facing.length() > 1e-6f)) return;
  facing.normalize();
  a.body_frame.rot.f = facing;
  // Rebuilding the up and side axes on every call keeps the frame upright and orthonormal.
  a.body_frame.rot.u = vec3(0.0f, 0.0f, 1.0f);
  a.body_frame.rot.s = cross_product(facing, a.body_frame.rot.u);
}

float get_weight_speed_factor(const agent& a) {
  if (a.is_horse()) return 1.0f;
  const troop* t = troop_of(a);
  const float strength = t != nullptr ? static_cast<float>(std::max(t->strength(), 0)) : 0.0f;
  // For example, strength 12 carrying weight 21 gives 1 - 21 x 0.11 / 21 = 0.89; a negative
  // strength counts as 0, so the divisor is never below 9.
  const float f = 1.0f - a.equipment_weight * 0.11f / (strength + 9.0f);
  return f < 0.0f ? 0.0f : f;
}

float get_weapon_speed_factor(const mission& m, const agent& a, int hand, int combat_speed) {
  const item it = get_wielded_item(a, hand);
  const item_kind* kind = it.get_kind();
  if (kind == nullptr) return 1.0f;
  // A weapon without a speed rating would stop every action it times.
  const int rating = it.get_speed_rating();
  if (rating <= 0) return 1.0f;
  // A rating of 100 starts the factor at 1.
  float f = static_cast<float>(rating) * 0.01f;
  const int type = kind->type();
  const bool left_hand_busy = get_wielded_item(a, 1).get_kind() != nullptr;
  const troop* t = troop_of(a);
  if (type == item_type::one_handed || type == item_type::two_handed || type == item_type::polearm ||
      type == item_type::bow || type == item_type::crossbow || type == item_type::thrown ||
      type == item_type::pistol || type == item_type::musket) {
    // The weapon class, and so the proficiency read, depends on whether hand 1 holds something.
    const int weapon_class = item::get_weapon_class(it.kind, left_hand_busy ? 1 : 0);
    const float p = t != nullptr ? std::trunc(static_cast<float>(t->get_proficiency(weapon_class))) : 0.0f;
    const float k = type == item_type::bow ? 0.11f : 0.07f;
    // The factor scales from 1 - k at proficiency 0 to 1 at proficiency 100; at 50 a sword keeps
    // 0.965 and a bow 0.945.
    f *= (1.0f - k) + p * 0.01f * k;
  }
  if ((type == item_type::two_handed || type == item_type::polearm) && (left_hand_busy || a.mount >= 0)) {
    // Two-handers and polearms used with something in hand 1, or from horseback, lose 0.15, or 0.2
    // when the kind has no_shield.
    f -= 0.15f;
    if ((kind->flags & item_flag::no_shield) != 0) f -= 0.05f;
  }
  const bool is_player = a.index == m.player_agent;
  const float c = static_cast<float>(combat_speed);
  // Combat speed 1 gives exactly 1 and each step adds 0.07: speed 3 gives 1.14 and speed 0 gives
  // 0.93.
  const float speed_scale = 0.07f * c + 0.93f;
  if (type == item_type::shield) {
    // The troop is only checked to exist; the skill is read by troop id, and each level adds a
    // quarter, so skill 2 multiplies by 1.5.
    const int skill = t != nullptr ? current_script_host().module->troop_effective_skill_level(a.troop, shield_skill) : 0;
    f *= 1.0f + 0.25f * static_cast<float>(skill);
    // The player's shield takes the same combat-speed scale as everyone's.
    if (!is_player || combat_speed > 1) f *= speed_scale;
  } else if (type == item_type::one_handed || type == item_type::two_handed || type == item_type::polearm) {
    // For the player the scale applies only above combat speed 1, where it is above 1; AI agents
    // take it at every setting.
    if (!is_player || combat_speed > 1) f *= speed_scale;
  }
  return f;
}

void update_lean_angle(agent& horse, float dt) {
  // Any other agent, and a horse without a ground face, keeps its lean.
  if (!horse.is_horse() || horse.ground_face == nullptr) return;
  const vec3 normal = horse.ground_face->normal;
  const vec3 side = cross_product(horse.forward(), normal);
  // along is the slope's direction in the plane of the horse's forward and vertical axes; its z is
  // the sine of the slope angle.
  vec3 along = cross_product(normal, side);
  along.normalize();
  const float target = std::asin(std::clamp(along.z, -1.0f, 1.0f));
  // Eases towards the slope angle at rate 8; at dt 0.02 it closes 16% of the gap.
  horse.lean += (target - horse.lean) * dt * 8.0f;
}

bool take_capsule_from_pose(const agent& a, agent_capsule& c) {
  const int action = a.channels[0].action;
  // Each failed check leaves the upright capsule that get_collision_capsule built.
  if (a.actions == nullptr || action < 0 || action >= a.actions->count()) return false;
  if ((a.actions->actions[static_cast<std::size_t>(action)].flags & action_flag_posed_capsule) == 0) return false;
  if (a.agent_entity == nullptr || !a.agent_entity->animated_skeleton) return false;
  const skeleton_instance& pose = *a.agent_entity->animated_skeleton;
  // The skeleton needs capsule_top_bone + 1 bones, since that is the highest index read.
  if (static_cast<int>(pose.bones.size()) <= capsule_top_bone) return false;
  // The skeleton poses in the figure's own size; the entity scales it by the
  // height factor.
  const auto at = [&](int bone) { return pose.pose_frame(bone).origin * a.height_factor - a.body_offset; };
  c.a = (at(capsule_left_hip_bone) + at(capsule_right_hip_bone)) * 0.5f;
  c.b = at(capsule_top_bone);
  return true;
}

bool is_lance_couched(const agent& a) {
  return a.channels[1].action == action_couched_lance && a.channels[1].progress > 0.1f;
}

void clear_ai_order_words(agent& a) { a.ai.order_words.fill(0); }

bool is_in_high_action(const agent& a) {
  // A whole-body action of priority 100 or more is enough, whatever its flags.
  if (a.channels[0].priority() >= 100) return true;
  const action_channel& upper = a.channels[1];
  if (upper.priority() < 100 || a.actions == nullptr) return false;
  if (upper.action < 0 || upper.action >= a.actions->count()) return false;
  return (a.actions->actions[static_cast<std::size_t>(upper.action)].flags & 0x400u) != 0;
}

// --- aiming and attacks -------------------------------------------------------------

float compute_aim_elevation(float v, float q, float h) {
  // The negated test rejects zero, negative and NaN speeds before any division.
  if (!(v > 0.0f)) return 0.0f;
  const float v2 = v * v;
  // The distance term falls with speed to the power 1.95, and a height below counts at a fifth; v
  // 10, q 20, h 0 gives 102 / 89.1, about 1.14, which is capped to 1.
  float e = 5.1f * q / std::pow(v, 1.95f) + (h > 0.0f ? h / v2 : 0.2f * h / v2);
  if (e > 1.0f) e = 1.0f;
  if (h <= 0.0f && e < 0.0f) e = 0.0f;
  return e;
}

vec3 vec2_rotate(const vec3& d, float angle, const vec3& w) {
  const float cs = std::cos(angle);
  const float sn = std::sin(angle);
  vec3 turned(d.x * cs - d.y * sn, d.x * sn + d.y * cs, 0.0f);
  // A zero-length d becomes (0, 1) here, so the result then points along +y.
  vec2_normalize(turned);
  const float length = std::sqrt(w.x * w.x + w.y * w.y);
  return vec3(turned.x * length, turned.y * length, w.z);
}

float vec2_normalize(vec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  // The negated test also catches NaN.
  if (!(length > 0.0f)) {
    v.x = 0.0f;
    v.y = 1.0f;
    return 0.0f;
  }
  v.x /= length;
  v.y /= length;
  return length;
}

weapon_action_set get_weapon_action_set(const agent& a, int hand, int direction) {
  // Each attack takes three consecutive action ids from a base: triple(166, 2) gives 166, 167 and
  // 168 with mode 2.
  const auto triple = [](int first, int mode = 0) { return weapon_action_set{first, first + 1, first + 2, mode}; };
  const item it = get_wielded_item(a, hand);
  const item_kind* kind = it.get_kind();
  // With bare hands, a direction other than 0, 2 or 3 falls to the set for 1.
  if (kind == nullptr) {
    switch (direction) {
      case 0:
        return triple(148);
      case 2:
        return triple(142);
      case 3:
        return triple(145);
      default:
        return triple(139);
    }
  }
  const std::uint64_t caps = kind->capabilities;
  const auto has = [caps](std::uint64_t bit) { return (caps & bit) != 0; };
  // From horseback only these bits count; no match gives the all -1 set with mode 0.
  if (a.mount >= 0) {
    switch (direction) {
      case 0:
        if (has(0x1)) return triple(166, 2);
        if (has(0x4000000)) return triple(169, 2);
        break;
      case 1:
        if (has(0x800000)) return triple(181);
        break;
      case 2:
        if (has(0x1000000)) return triple(184);
        break;
      case 3:
        if (has(0x2)) return triple(178, 1);
        break;
      default:
        break;
    }
    return weapon_action_set{};
  }
  // An empty hand 1 or a two-handed grip counts as shieldless, which opens the first two choices
  // of each direction.
  const bool shieldless = get_wielded_item(a, 1).get_kind() == nullptr || a.two_hands != 0;
  switch (direction) {
    case 0:
      // The checks run in order, so the first capability present picks the set.
      if (has(0x10) && shieldless) return triple(160);
      if (has(0x100) && shieldless) return triple(190);
      if (has(0x1)) return triple(166);
      if (has(0x4000000)) return triple(169);
      break;
    case 1:
      if (has(0x40) && shieldless) return triple(154);
      if (has(0x400) && shieldless) return triple(196);
      if (has(0x4)) return triple(172);
      break;
    case 2:
      if (has(0x80) && shieldless) return triple(157);
      if (has(0x800) && shieldless) return triple(193);
      if (has(0x8)) return triple(175);
      break;
    case 3:
      if (has(0x20) && shieldless) return triple(163);
      if (has(0x200) && shieldless) return triple(187);
      if (has(0x2)) return triple(178);
      break;
    default:
      break;
  }
  return weapon_action_set{};
}

// --- action variants ----------------------------------------------------------------

std::vector<float> get_variant_weights(const agent& a, const action_table& actions, int action) {
  std::vector<float> weights;
  // An empty result means choose_action_variant has nothing to choose and returns -1.
  if (action < 0 || action >= actions.count()) return weights;
  const auto& sequences = actions.actions[static_cast<std::size_t>(action)].sequences;
  std::vector<int> scores;
  scores.reserve(sequences.size());
  // Scores range from -20 to 4, so the first variant always replaces -1000.
  int best = -1000;
  for (const action_sequence& v : sequences) {
    int score = 0;
    // A variant with bit 24 gains 2 when the agent has variant flag bit 2 and loses 10 without it;
    // a variant asking for nothing scores 0.
    if ((v.flags & (1u << 24)) != 0) score += (a.variant_flags & 0x4u) != 0 ? 2 : -10;
    if ((v.flags & (1u << 25)) != 0) score += (a.variant_flags & 0x8u) != 0 && a.mount >= 0 ? 2 : -10;
    scores.push_back(score);
    best = std::max(best, score);
  }
  // Ties share the top weight, so scores 2, 0 and 2 give weights 1, 0 and 1.
  for (int score : scores) weights.push_back(score == best ? 1.0f : 0.0f);
  return weights;
}

int choose_action_variant(mission& m, const agent& a, int channel, const action_table& actions) {
  if (channel < 0 || channel > 1) return -1;
  // The action about to start, or the one playing when nothing new is asked for.
  const action_channel& ch = a.channels[static_cast<std::size_t>(channel)];
  const int action = ch.requested_action != -1 ? ch.requested_action : ch.action;
  const std::vector<float> weights = get_variant_weights(a, actions, action);
  float sum = 0.0f;
  for (float w : weights) sum += w;
  // An empty or all-zero weight list returns -1 before any draw is taken.
  if (!(sum > 0.0f)) return -1;
  // r runs from 0 to just under the sum; with weights 1, 0, 1 and r 1.2, the running total is 1 at
  // index 0 and 2 at index 2, so 2 is returned.
  const float r = static_cast<float>(m.services().random_next() % 15817) * sum * random_fraction_scale;
  float cumulative = 0.0f;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    cumulative += weights[i];
    // A variant of weight 0 is never chosen, even by a draw of 0.
    if (weights[i] > 0.0f && cumulative >= r) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace hm
