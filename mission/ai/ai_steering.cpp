/*
 * Steers a computer-driven agent once per combat pass and turns the result into presses. The
 * steering pass first refreshes a follow goal and advances the agent's path. It then picks a
 * steering point from the path, the followed agent or the goal, and bends it by an avoid angle fed
 * by a probe ahead and a stuck meter. Next it sets the aim, with lead and elevation for a ranged
 * shot. Finally it presses keys: walk presses on foot, or turn and speed presses for horses and
 * riders. agent_ai_decide_combat runs steering, then fighting, then finish_direction, which turns
 * the aim by the press_turn that foot_presses left in the agent's AI state.
 */
#include "mission/ai/ai_steering.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/collision/body_collision.h"
#include "engine/collision/body_part.h"
#include "engine/collision/capsule.h"
#include "mission/agent/agent_perception.h"
#include "mission/agent/agent_queries.h"
#include "mission/ai/agent_paths.h"
#include "mission/ai/agent_reactions.h"
#include "mission/ai/ai_behaviour.h"
#include "mission/ai/ai_fight.h"
#include "mission/ai/ai_movement.h"
#include "mission/ai/ai_neighbours.h"
#include "mission/ai/ai_passes.h"
#include "mission/ai/ai_troop.h"
#include "mission/combat/combat_actors.h"
#include "mission/missile/missile_launch.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "render/scene/scene_world.h"

namespace hm {

namespace {

// The radius of the capsule swept ahead. It is also part of the margin of the box searched for
// horses.
constexpr float probe_radius = 0.25f;
constexpr float probe_height = 1.3f;
// A horse's body, as a rider's probe sees it.
constexpr float horse_body_radius = 0.8f;
// After a repath for being stuck, the unstick timer is set this far below zero. Until it climbs
// back to 0, a stuck agent only gets its avoid angle pushed.
constexpr float unstick_pause_seconds = 60.0f;
// finish_direction turns the aim only when one of these low press bits is set in this pass's
// input.
constexpr std::uint32_t foot_press_bits = 0xFu;
// Stands for "no limit" when the agent's own speed_limit is 0 or less.
constexpr float no_speed_limit = 1000.0f;

bool rides(const agent& a) { return a.mount >= 0; }
// Horses and riders go through rider_presses; men on foot go through foot_presses.
bool steers_like_horse(const agent& a) { return a.is_horse() || rides(a); }

// The closest point of the segment p-q to c.
vec3 closest_on_segment(const vec3& p, const vec3& q, const vec3& c) {
  const vec3 pq = q - p;
  const float l2 = pq.length_squared();
  // A segment shorter than 1e-4 gives p. For example, p=(0,0,0), q=(2,0,0) and c=(1,1,0) give
  // t=0.5 and the point (1,0,0).
  float t = l2 > 1e-8f ? dot_product(c - p, pq) / l2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return p + pq * t;
}

// The bend that takes a probe along d round an obstacle whose contact
// pushes it along n (out of the obstacle): 0.7 rad to the side it is pushed.
float side_away(const vec3& d, const vec3& n) {
  // The 2D cross of d with -n. For d=(0,1) and n=(1,0), c=1 gives -0.7, and steering's rotation by
  // -0.7 turns d towards +x, the side it was pushed.
  const float c = d.x * -n.y - d.y * -n.x;
  return c > 0.0f ? -0.7f : 0.7f;
}

// Bends the avoid angle away from the first body of the scene the probe
// ahead touches; a rider also turns alongside a horse it meets.
void probe_ahead(mission& m, agent& a, const vec3& p, const vec3& d, float length) {
  agent_ai& ai = a.ai;
  const bool saddle = steers_like_horse(a);
  const float r = saddle ? 0.5f : 0.3f;
  const float base = saddle ? 2.0f : 1.0f;
  // The probe runs from r ahead of the agent to l ahead, at chest height. l is the distance to the
  // steering point held to [1,5] on foot and [2,5] in the saddle: 0.5 m gives 1 m on foot, 12 m
  // gives 5 m.
  const float l = std::min(std::max(base, length), 5.0f);
  const vec3 lift(0.0f, 0.0f, probe_height);
  const vec3 from = p + d * r + lift;
  const vec3 to = p + d * l + lift;
  const float margin = probe_radius + horse_body_radius + 1.0f;
  const vec3 lo(std::min(from.x, to.x) - margin, std::min(from.y, to.y) - margin, 0.0f);
  const vec3 hi(std::max(from.x, to.x) + margin, std::max(from.y, to.y) + margin, 0.0f);
  // The scene's bodies first, in the grid's order: the first one the probe
  // touches decides, and the ground's faces bend nothing.
  if (m.scene != nullptr) {
    const capsule probe(from, to, probe_radius);
    // Reused between calls on the same thread, so each probe does not allocate a new list.
    thread_local std::vector<body_part*> bodies;
    // The scene adds to the list: what an earlier probe found (perhaps in a
    // scene since destroyed) must not be read again.
    bodies.clear();
    m.scene->collect_body_parts_in_box(probe.get_bounding_min(), probe.get_bounding_max(), 0, bodies);
    for (const body_part* b : bodies) {
      body_contact contact;
      if (collide_bodies(probe, *b, 1, &contact) <= 0) continue;
      if (b->get_type_id() != face_type_id) {
        const float turn = side_away(d, contact.normal);
        // Moves the avoid angle a random share of the way towards the ±0.7 bend, so repeated
        // touches draw it towards that bend rather than setting it outright.
        ai.avoid_angle += (mission_random_unit(m) + 1.0f) * 0.5f * (turn - ai.avoid_angle);
      }
      break;
    }
  }
  // Men are not steered round: only a rider turns, towards running alongside
  // a horse his probe meets (their bodies push each other apart, and a man
  // who stops moving is unstuck by the meter below).
  if (rides(a)) {
    ai_agent_buckets(m).for_each_in_box(lo, hi, [&](int i) {
      if (i == a.index || i == a.mount || i == a.rider) return;
      const agent* o = m.get_live_agent(i);
      // Only live horses count, and not the horse this agent rides.
      if (o == nullptr || !o->is_alive() || !o->is_horse() || o->rider == a.index) return;
      const float reach = probe_radius + horse_body_radius;
      const vec3 centre = o->position() + lift;
      // The horizontal distance from the horse's centre at probe height to the probe segment. Only
      // a horse within probe_radius + horse_body_radius (1.05) counts.
      vec3 n = closest_on_segment(from, to, centre) - centre;
      n.z = 0.0f;
      if (n.length_squared() > reach * reach) return;
      const vec3 f = a.forward();
      const vec3 of = o->forward();
      // Tests whether turning 0.01 rad anticlockwise makes the agent's forward more parallel (or
      // antiparallel) to the horse's. If so it adds 0.1, else it subtracts 0.1, so the rider
      // swings to run alongside.
      const float ca = 0.01f;
      const vec3 turned(f.x * std::cos(ca) - f.y * std::sin(ca), f.x * std::sin(ca) + f.y * std::cos(ca), f.z);
      ai.avoid_angle += std::fabs(dot_product(f, of)) <= std::fabs(dot_product(turned, of)) ? 0.1f : -0.1f;
    });
  }
}

// The meter stays in [-1,1]. It falls 0.03 per pass while the agent is slower than 0.3 and trying
// to move, and otherwise rises 0.2. A riderless horse only ever rises. From 1, about 37 stuck
// passes bring it below -0.1.
void update_stuck_meter(mission& m, agent& a) {
  agent_ai& ai = a.ai;
  const float v = a.velocity.length();
  if (v < 0.3f && rides(a)) {
    if (ai.wanted_speed > 0.9f) {
      // The meter resets to 1 at -0.1 whenever the timer has run out. So a rider wanting speed
      // over 0.9 reaches dismount only while the unstick timer is still running, after about 66
      // more stuck passes.
      if (ai.stuck_meter < -0.95f) ai.mode = ai_mode_dismount;
      ai.stuck_meter -= 0.03f;
    } else {
      ai.stuck_meter += 0.2f;
    }
  } else if (v < 0.3f) {
    if (!a.is_horse() && (ai.move_bits & 0x1u) != 0) {
      ai.stuck_meter -= 0.03f;
    } else {
      ai.stuck_meter += 0.2f;
    }
  } else {
    ai.stuck_meter += 0.2f;
  }
  ai.stuck_meter = std::clamp(ai.stuck_meter, -1.0f, 1.0f);
  if (ai.stuck_meter >= -0.1f) return;
  // The first time the meter drops below -0.1 with the timer run out, the path is dropped for a
  // fresh one and the meter refilled.
  if (ai.unstick_timer.elapsed() >= 0.0f) {
    ai.stuck_meter = 1.0f;
    a.path_active = 0;
    a.repath_needed = 1;
    ai.unstick_timer.set_elapsed(-unstick_pause_seconds);
  } else {
    // The push grows as the meter falls: its factor is 0.4 at -0.1 and 1.3 at -1. It keeps the
    // current side, with a 1% chance per pass of flipping.
    const float push = (mission_random_unit(m) + 0.5f) * (0.3f - ai.stuck_meter);
    ai.avoid_angle += ai.avoid_angle < 0.0f ? -push : push;
    if (mission_random_unit(m) < 0.01f) ai.avoid_angle = -ai.avoid_angle;
  }
}

void aim(mission& m, agent& a, const vec3& p, const vec3& s) {
  agent_ai& ai = a.ai;
  const int level = ai_troop_level(a);
  const vec3 eye = p + vec3(0.0f, 0.0f, get_use_distance(a));
  const float vm = get_missile_speed(m, a);
  // A target is aimed at only while fighting is permitted; otherwise the aim follows the steering
  // point.
  const agent* t = (ai.permission & fight_permitted) != 0 ? m.get_live_agent(ai.combat_target) : nullptr;
  const bool ranged = (ai.permission & fight_ranged) != 0;
  vec3 dir;
  if (t != nullptr) {
    vec3 target = t->position() + vec3(0.0f, 0.0f, get_use_distance(*t) - 0.2f);
    // Against a rider or a defending target, a ranged shot drops by 0 or 1.6 depending on a bit of
    // the movement seed.
    if ((t->mount >= 0 || t->defend_state != 0) && ranged) target.z -= 0.8f * static_cast<float>(ai.movement_seed & 2);
    if (ranged && vm > 0.1f) {
      const float dist = (target - p).length();
      // The lead is velocity times flight time (dist / vm). It is scaled by f, which is 0.6 + 0.02
      // per level and reaches 1 at level 20. It also gets an error e whose spread, (40 - level) /
      // 100 wide, vanishes from level 40. Level 10 gives f=0.8 and a spread of 0.3.
      const float e = 1.0f + (mission_random_unit(m) - 0.5f) * static_cast<float>(std::max(40 - level, 0)) * 0.01f;
      const float f = std::min(0.02f * static_cast<float>(level) + 0.6f, 1.0f);
      target += agent_world_velocity(m, *t) * (dist / vm * f * e);
    }
    dir = target - eye;
  } else {
    dir = s - p;
    if (dir.length() < 0.001f) dir = a.forward();
  }
  const float height = dir.z;
  const float q = dir.normalize();
  if (ranged) {
    // The elevation error is 0.2 - 0.005 per level, for example 0.1 at level 20 and none from
    // level 40.
    const float err = std::max(0.2f - 0.005f * static_cast<float>(level), 0.0f);
    const float g = 1.0f + (mission_random_unit(m) - 0.5f) * err;
    dir.z += compute_aim_elevation(vm, q, height) * g;
    dir.normalize();
  }
  ai.aim_direction = dir;
}

}  // namespace

// Rotates the offset into the aim's horizontal frame: y is along the aim and x to its right, and
// an aim with no horizontal part counts as +y. Movement starts when the offset exceeds start and
// keeps on until it falls to stop. move_bits holds moving (0x1), forward (0x2), back (0x4), right
// (0x8) and left (0x10).
std::uint32_t foot_presses(const vec3& d, const vec3& aim, float stop, float start, std::uint32_t& move_bits,
                           float& turn) {
  turn = 0.0f;
  vec3 a(aim.x, aim.y, 0.0f);
  const float al = std::sqrt(a.x * a.x + a.y * a.y);
  a = al > 0.0f ? a * (1.0f / al) : vec3(0.0f, 1.0f, 0.0f);
  float x = d.x * a.y - d.y * a.x;
  float y = d.x * a.x + d.y * a.y;
  const float r = std::sqrt(x * x + y * y);
  if (r > 0.0f) {
    x /= r;
    y /= r;
  } else {
    x = 0.0f;
    y = 1.0f;
  }
  const bool moving = (move_bits & 0x1u) != 0;
  if (!((moving && r > stop) || (!moving && r > start))) {
    move_bits = 0;
    return 0;
  }
  std::uint32_t bits = 0x1u;
  std::uint32_t presses = 0;
  float f = 0.0f;
  float side = 0.0f;
  // A direction is taken when its unit component exceeds 0.45 and kept down to 0.35. At 30° right
  // of the aim, x=0.5 and y=0.87 press forward and right. At 20°, x=0.34 presses only forward.
  if (y > ((move_bits & 0x2u) != 0 ? 0.35f : 0.45f)) {
    bits |= 0x2u;
    presses |= input_bit::walk_forward;
    f = 1.0f;
  } else if (y < ((move_bits & 0x4u) != 0 ? -0.35f : -0.45f)) {
    bits |= 0x4u;
    presses |= input_bit::walk_backward;
    f = -1.0f;
  }
  if (x > ((move_bits & 0x8u) != 0 ? 0.35f : 0.45f)) {
    bits |= 0x8u;
    presses |= input_bit::walk_right;
    side = 1.0f;
  } else if (x < ((move_bits & 0x10u) != 0 ? -0.35f : -0.45f)) {
    bits |= 0x10u;
    presses |= input_bit::walk_left;
    side = -1.0f;
  }
  move_bits = bits;
  vec3 pressed(side, f, 0.0f);
  vec2_normalize(pressed);
  // The cross of the pressed direction with the wanted one. With only forward pressed and 20° to
  // the right, turn is 0.34, and finish_direction turns the aim about 20° right so the press
  // points at the goal.
  turn = x * pressed.y - pressed.x * y;
  return presses;
}

void rider_presses(float distance, float angle, float stop, float start, float speed_limit, float horse_turn_rate,
                   float goal_speed, bool goal_ahead, float current_speed, bool lance_charge, rider_steer& s) {
  s.presses = 0;
  // The rider's state counts as moving only when move_bits is exactly 1.
  const bool moving = s.move_bits == 1;
  if ((moving && distance > stop) || (!moving && distance > start)) {
    s.move_bits = 1;
    const float k = 0.7f * distance;
    // The rider wants 0.7 speed per metre of distance, between 1 and the limit: 10 m gives 7. A
    // faster goal moving away from the rider adds half of this to the goal's speed.
    s.wanted_speed = k < 1.0f ? 1.0f : std::min(k, speed_limit);
    if (goal_speed > s.wanted_speed && goal_ahead) s.wanted_speed = goal_speed + 0.5f * s.wanted_speed;
    if (angle - horse_turn_rate > 0.1f && angle > 0.1f) {
      s.presses |= input_bit::ride_turn_left;
    } else if (angle - horse_turn_rate < -0.1f && angle < -0.1f) {
      s.presses |= input_bit::ride_turn_right;
    }
    // The rider starts turning beyond 0.2 rad and keeps turning down to 0.1 rad. While turning,
    // speed is cut by 0.9 - 0.45|angle|, for example ×0.675 at 0.5 rad. The result is then held to
    // 1.2 and the limit.
    if ((s.turning != 0 && std::fabs(angle) > 0.1f) || (s.turning == 0 && std::fabs(angle) > 0.2f)) {
      s.turning = 1;
      s.wanted_speed *= 0.9f - 0.45f * std::fabs(angle);
    } else {
      s.turning = 0;
    }
    if (s.wanted_speed < 1.2f) {
      s.wanted_speed = 1.2f;
    } else if (s.wanted_speed > speed_limit) {
      s.wanted_speed = speed_limit;
    }
  } else {
    s.wanted_speed = 0.0f;
    s.move_bits = 0;
  }
  // A 0.2 dead band stops the speed presses from flickering. A lance charge is never slowed.
  if (s.wanted_speed - 0.2f > current_speed) {
    s.presses |= input_bit::ride_faster;
  } else if (s.wanted_speed + 0.2f < current_speed && !lance_charge) {
    s.presses |= input_bit::ride_slower;
  }
}

bool agent_ai_steer(mission& m, agent& a) {
  // Without a valid position nothing is steered and the combat pass stops.
  if (a.position_valid == 0) return false;
  agent_ai& ai = a.ai;
  const vec3 p = a.position();
  mission_services& services = m.services();

  // A followed agent that moved off its face gets a fresh path.
  if (a.path_active != 0 && (a.goal_flags & agent_movement_follow) != 0) {
    if (agent* f = m.get_live_agent(a.followed_agent)) {
      const int face = services.update_ground_face(m, *f);
      // A fresh path is asked for only when the followed agent is more than 4 m from the old goal
      // and on another ground face.
      if ((f->position() - a.goal_position).length() > 4.0f && face != a.goal_face) {
        a.goal_position = f->position();
        a.goal_face = face;
        a.repath_needed = 1;
        a.path_active = 0;
      }
    }
  }
  // Every agent with a path moves along it each pass, not only one following
  // another: a man bound for a point past a corner would stop at the corner.
  if (a.path_active != 0) agent_advance_path(m, a);

  // The steering point.
  vec3 s = p;
  const auto path_point = [&]() {
    const int i = std::clamp(a.path_index, 0, std::max(a.path_length - 1, 0));
    // The index is held to the path, and the goal position stands in when the point list is
    // shorter.
    return static_cast<std::size_t>(i) < a.path_points.size() ? a.path_points[static_cast<std::size_t>(i)] : a.goal_position;
  };
  if (a.path_active != 0) {
    s = path_point();
  } else if ((a.goal_flags & agent_movement_follow) != 0) {
    if (agent* f = m.get_live_agent(a.followed_agent)) {
      // Where the followed agent will be in a moment: 0.8 s along its own
      // movement (its horse's when it rides).
      s = f->position() + get_world_movement(m, *f) * 0.8f;
      // Shifts the steering point sideways by w, to the right of the agent's forward when k is 1,
      // with the side set by the upper channel's action.
      if ((a.goal_flags & goal_pass_beside) != 0) {
        const float w = is_lance_couched(a) ? 0.25f : 0.4f;
        const int upper = a.channels[1].action;
        const float k = upper == 184 || upper == 185 ? 1.0f : -1.0f;
        s.x += k * w * a.forward().y;
        s.y += -k * w * a.forward().x;
      }
      a.goal_position = f->position();
      a.goal_face = services.update_ground_face(m, *f);
    }
  } else if ((a.goal_flags & agent_movement_to_goal) != 0) {
    s = a.goal_position;
  }
  // A repath happens only once the agent is on a different face from the goal; until then
  // repath_needed stays set.
  if (a.repath_needed != 0 && services.update_ground_face(m, a) != a.goal_face) {
    a.path_active = agent_repath(m, a) ? 1 : 0;
    a.repath_needed = 0;
    if (a.path_active != 0) {
      agent_advance_path(m, a);
      if (a.path_active != 0) s = path_point();
    }
  }

  // The avoid angle decays each pass by about 0.85 (saddle) or 0.88 (foot), plus a random tenth.
  ai.avoid_angle *= (steers_like_horse(a) ? 0.85f : 0.88f) + mission_random_unit(m) / 10.0f;

  vec3 d = s - p;
  const float length = d.normalize();
  if ((a.movement_flags & agent_movement_on_ground) != 0 && length > 0.1f && a.wall_face == nullptr) {
    probe_ahead(m, a, p, d, length);
  }
  update_stuck_meter(m, a);
  // Bends below 0.03 rad are ignored. A larger bend turns the offset round the vertical, keeping
  // its length.
  if (ai.avoid_angle < -0.03f || ai.avoid_angle > 0.03f) {
    const float c = std::cos(ai.avoid_angle), sn = std::sin(ai.avoid_angle);
    s = p + vec3(c * d.x - sn * d.y, sn * d.x + c * d.y, d.z) * length;
  }

  // Aiming goes before the presses because foot_presses works in the frame of aim_direction.
  aim(m, a, p, s);

  ai.press_turn = 0.0f;
  const vec3 offset = s - p;
  // A script's limit; 0 means none.
  const float limit = a.speed_limit > 0.0f ? a.speed_limit : no_speed_limit;
  if (!steers_like_horse(a)) {
    // On a path the thresholds are zero, so the man walks on to each point. Otherwise they scale
    // with speed_factor: a factor of 1 stops at 0.9 m and starts at 1.4 m.
    const float stop = a.path_active != 0 ? 0.0f : 0.9f * ai.speed_factor;
    const float start = a.path_active != 0 ? 0.0f : 1.4f * ai.speed_factor;
    ai.current_input.action_flags |= foot_presses(offset, ai.aim_direction, stop, start, ai.move_bits, ai.press_turn);
    // Full pace only for goals the AI set, and only when the limit allows more than 2.6.
    if ((a.goal_flags & goal_ai_set) != 0 && limit > 2.6f) ai.current_input.action_flags |= input_bit::full_pace;
  } else {
    const agent* horse = a.is_horse() ? &a : m.get_live_agent(a.mount);
    // On a path the distance is measured to the goal position while the angle uses the steering
    // point, so the rider keeps speed through path points.
    const vec3 g = a.path_active != 0 ? a.goal_position : s;
    const float stop = a.path_active != 0 ? 0.5f : 0.8f * ai.speed_factor;
    const float start = a.path_active != 0 ? 0.8f : 1.2f * ai.speed_factor;
    // The rider's state is copied in and written back below.
    rider_steer st{ai.wanted_speed, ai.move_bits, ai.turning, 0};
    const float goal_speed = a.goal_velocity.length();
    rider_presses((g - p).length(), signed_angle_2d(a.forward(), offset), stop, start, limit,
                  horse != nullptr ? horse->turn_rate : 0.0f, goal_speed,
                  dot_product(g - p, a.goal_velocity) > 0.1f, horse != nullptr ? horse->forward_speed : 0.0f,
                  (a.goal_flags & goal_lance_charge) != 0, st);
    ai.wanted_speed = st.wanted_speed;
    ai.move_bits = st.move_bits;
    ai.turning = st.turning;
    ai.current_input.action_flags |= st.presses;
  }
  return true;
}

// The aim is turned by -asin(press_turn) so the pressed walk direction points at the steering
// point. This happens only while a walk press is set, no attack is held now or before, and
// combat_state is not 4. An aim that normalises to nothing becomes +y.
void agent_ai_finish_direction(agent& a, const ai_combat_words& words) {
  agent_ai& ai = a.ai;
  vec3 dir = ai.aim_direction;
  const float c = ai.press_turn;
  if (std::fabs(c) > 0.001f && (ai.current_input.action_flags & foot_press_bits) != 0 &&
      ((ai.action_flags | words.previous_action_flags) & input_bit::attack_held) == 0 && ai.combat_state != 4) {
    const float t = -std::asin(std::clamp(c, -1.0f, 1.0f));
    const float x = std::cos(t) * dir.x - std::sin(t) * dir.y;
    const float y = std::sin(t) * dir.x + std::cos(t) * dir.y;
    dir.x = x;
    dir.y = y;
  }
  if (dir.normalize() <= 0.0f) dir = vec3(0.0f, 1.0f, 0.0f);
  ai.current_input.set_direction(dir);
}

void agent_ai_decide_combat(mission& m, agent& a, ai_combat_words& words) {
  // The order matters: steering sets presses, aim and press_turn, fighting adds to them, and the
  // final direction uses both.
  if (!agent_ai_steer(m, a)) return;
  agent_ai_fight(m, a, words);
  agent_ai_finish_direction(a, words);
}

}  // namespace hm
