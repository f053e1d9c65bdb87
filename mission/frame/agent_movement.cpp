#include "mission/frame/agent_movement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/collision/body_collision.h"
#include "engine/collision/capsule.h"
#include "engine/collision/face.h"
#include "engine/core/memory/prefetch.h"
#include "engine/core/timer.h"
#include "mission/agent/agent_queries.h"
#include "mission/anim/agent_actions.h"
#include "mission/combat/blows.h"
#include "mission/combat/combat_actors.h"
#include "mission/combat/combat_hooks.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/scene/scene_queries.h"
#include "module/base/module_settings.h"
#include "module/records/action_table.h"
#include "module/records/item_kind.h"
#include "module/records/world_records.h"
#include "render/entity/entity.h"
#include "render/scene/scene_world.h"

namespace hm {

namespace {

constexpr float gravity = 9.8f;
constexpr int ground_probe_tries = 31;
constexpr int landing_human = 3;
constexpr int landing_horse = 414;
constexpr int charge_bone = 7;

bool on_ground(const agent& a) { return (a.movement_flags & agent_movement_on_ground) != 0; }
bool being_pushed(const agent& a) { return a.action_timer.elapsed() < 0.0f; }
bool on_foot(const agent& a) { return a.kind == agent_kind_human && a.mount < 0; }

int horse_charge_of(const agent& horse) { return horse.horse_item >= 0 ? horse.own_horse_item().get_horse_charge() : 0; }

// The agent's body capsule turned with its facing and set down at a point.
capsule placed_capsule(const agent& a, const vec3& at) {
  const agent_capsule c = get_collision_capsule(a);
  const rotation& r = a.body_frame.rot;
  const auto place = [&](const vec3& p) { return at + r.s * p.x + r.f * p.y + r.u * p.z; };
  return capsule(place(c.a), place(c.b), c.radius);
}

// The box around the agent's body capsule set down at a point, worked out
// with the same arithmetic as the capsule's own box but without making the
// capsule: the contact search tests every agent of the neighbouring cells
// against it and makes a capsule only for the few whose boxes meet.
struct capsule_box {
  vec3 lo;
  vec3 hi;
};

capsule_box placed_capsule_box(const agent& a, const vec3& at) {
  const agent_capsule c = get_collision_capsule(a);
  const rotation& r = a.body_frame.rot;
  const auto place = [&](const vec3& p) { return at + r.s * p.x + r.f * p.y + r.u * p.z; };
  const vec3 p1 = place(c.a);
  const vec3 p2 = place(c.b);
  const float k = c.radius;
  return {vec3(std::min(p1.x, p2.x) - k, std::min(p1.y, p2.y) - k, std::min(p1.z, p2.z) - k),
          vec3(std::max(p1.x, p2.x) + k, std::max(p1.y, p2.y) + k, std::max(p1.z, p2.z) + k)};
}

// Whether the box of another agent's capsule, where it stands, meets a box
// (touching counts): placed_capsule_box's arithmetic taken one axis at a
// time, so that most neighbours are turned away after the first axis.
bool capsule_box_meets(const agent& other, const vec3& lo, const vec3& hi) {
  const agent_capsule c = get_collision_capsule(other);
  const rotation& r = other.body_frame.rot;
  const vec3& at = other.position();
  const float k = c.radius;
  const auto axis_meets = [&](float origin, float s, float f, float u, float low, float high) {
    const float p1 = ((origin + s * c.a.x) + f * c.a.y) + u * c.a.z;
    const float p2 = ((origin + s * c.b.x) + f * c.b.y) + u * c.b.z;
    return std::min(p1, p2) - k <= high && low <= std::max(p1, p2) + k;
  };
  return axis_meets(at.x, r.s.x, r.f.x, r.u.x, lo.x, hi.x) && axis_meets(at.y, r.s.y, r.f.y, r.u.y, lo.y, hi.y) &&
         axis_meets(at.z, r.s.z, r.f.z, r.u.z, lo.z, hi.z);
}

vec3 vec_min(const vec3& a, const vec3& b) { return vec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)); }
vec3 vec_max(const vec3& a, const vec3& b) { return vec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)); }

void grow_box(vec3& lo, vec3& hi, float by) {
  lo -= vec3(by, by, by);
  hi += vec3(by, by, by);
}

// Agents by grid cell, built once a frame (and again when agents were added
// or the clock moved; the pool's stamp of its last record tells a new
// mission's agents from an old one's where the new mission sits in the old
// one's place), so that the contact search reads only the
// neighbourhood of a step. Each entry keeps where its agent stood at the
// sort, so that the search turns away most of the agents of the cells it
// looks at without reading their records.
constexpr float contact_cell_size = 2.0f;
// How far from a step's box the place an agent stood at the sort may lie
// when its capsule's box meets the step's: the reach of a capsule's box from
// its agent's position (a horse's is 1.1 m, a standing man's 0.5 m, a
// fallen man's posed capsule his height) with room to spare for how far the
// agent has moved since the sort (a galloping horse covers a third of a
// metre a frame).
constexpr float contact_reach = 3.5f;
// Beyond this many cells a side the grid's cells grow.
constexpr int contact_cells_per_side = 512;

// The contact search reads the first three lines of each neighbour's record
// (the body frame, the identity and links, the capsule's offset and the
// lower channel's action: agent.h keeps them there). The neighbours' records
// lie kilobytes apart, so the search asks for them this many neighbours
// ahead, and the trips to memory overlap instead of each waiting on the last.
constexpr std::size_t contact_prefetch_distance = 8;
constexpr std::size_t contact_record_bytes = 3 * 64;

struct contact_entry {
  float x = 0.0f;
  float y = 0.0f;
  int index = -1;
};

struct contact_grid {
  const mission* owner = nullptr;
  std::uint32_t frame = 0;
  int agent_count = -1;
  std::uint64_t allocations = 0;
  std::int64_t ticks = -1;
  float min_x = 0.0f;
  float min_y = 0.0f;
  float cell = contact_cell_size;
  int columns = 0;
  int rows = 0;
  // Cell c's entries are entries[starts[c]] up to entries[starts[c + 1]],
  // in agent order.
  std::vector<std::int32_t> starts;
  std::vector<contact_entry> entries;
  // The sort's scratch, kept so that a frame's sort allocates nothing once
  // the crowd's size is reached.
  std::vector<contact_entry> listed;
  std::vector<std::int32_t> cells;

  // The column or row of a coordinate, clamped to the grid (a coordinate
  // that is not a number counts as the first).
  int column(float x) const { return clamped_cell((x - min_x) / cell, columns); }
  int row(float y) const { return clamped_cell((y - min_y) / cell, rows); }
  static int clamped_cell(float c, int count) {
    if (!(c > 0.0f)) return 0;
    return c >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(c);
  }
};

const contact_grid& agents_by_cell(const mission& m, bool rebuild) {
  static contact_grid grid;
  const std::int64_t ticks = clock_ticks(clock_mission);
  if (!rebuild && grid.owner == &m && grid.frame == m.frame_counter && grid.agent_count == m.agents.count() &&
      grid.allocations == m.agents.allocations() && grid.ticks == ticks)
    return grid;
  grid.owner = &m;
  grid.frame = m.frame_counter;
  grid.agent_count = m.agents.count();
  grid.allocations = m.agents.allocations();
  grid.ticks = ticks;
  grid.listed.clear();
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
  for (int i = m.first_live_agent(); i < m.agents.count(); i = m.next_live_agent(i)) {
    const agent* a = m.get_agent(i);
    if (a == nullptr || !a->is_alive()) continue;
    const vec3& p = a->position();
    // A place that is not a number meets no step's box: it is listed in the
    // first cell, where the search's test of the place turns it away.
    if (std::isfinite(p.x) && std::isfinite(p.y)) {
      if (grid.listed.empty() || p.x < min_x) min_x = p.x;
      if (grid.listed.empty() || p.y < min_y) min_y = p.y;
      if (grid.listed.empty() || p.x > max_x) max_x = p.x;
      if (grid.listed.empty() || p.y > max_y) max_y = p.y;
    }
    grid.listed.push_back({p.x, p.y, i});
  }
  const float span = std::max(max_x - min_x, max_y - min_y);
  grid.cell = std::max(contact_cell_size, span / static_cast<float>(contact_cells_per_side - 1));
  grid.min_x = min_x;
  grid.min_y = min_y;
  grid.columns = std::clamp(static_cast<int>((max_x - min_x) / grid.cell) + 1, 1, contact_cells_per_side);
  grid.rows = std::clamp(static_cast<int>((max_y - min_y) / grid.cell) + 1, 1, contact_cells_per_side);
  const std::size_t cell_count = static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows);
  grid.starts.assign(cell_count + 1, 0);
  grid.cells.resize(grid.listed.size());
  for (std::size_t k = 0; k < grid.listed.size(); ++k) {
    const contact_entry& e = grid.listed[k];
    const int c = grid.row(e.y) * grid.columns + grid.column(e.x);
    grid.cells[k] = c;
    ++grid.starts[static_cast<std::size_t>(c) + 1];
  }
  for (std::size_t c = 0; c < cell_count; ++c) grid.starts[c + 1] += grid.starts[c];
  // Every place of entries is written once below: the counts cover each
  // entry, and each cell's entries keep the agents' order.
  grid.entries.resize(grid.listed.size());
  for (std::size_t k = 0; k < grid.listed.size(); ++k) {
    grid.entries[static_cast<std::size_t>(grid.starts[static_cast<std::size_t>(grid.cells[k])]++)] = grid.listed[k];
  }
  // The scatter moved each cell's start to the next cell's; one step back.
  for (std::size_t c = cell_count; c > 0; --c) grid.starts[c] = grid.starts[c - 1];
  grid.starts[0] = 0;
  return grid;
}

// The agents that stood within contact_reach of a step's box (x and y) at
// the sort. A grid that does not hold the moving agent itself there is out
// of date (agents were added or placed since it was built) and is built
// again.
void agents_near(const mission& m, const agent& self, const vec3& lo, const vec3& hi, std::vector<int>& out) {
  const float x0 = lo.x - contact_reach, x1 = hi.x + contact_reach;
  const float y0 = lo.y - contact_reach, y1 = hi.y + contact_reach;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const contact_grid& grid = agents_by_cell(m, attempt == 1);
    const int column_begin = grid.column(x0);
    const int column_end = grid.column(x1) + 1;
    const int row_begin = grid.row(y0);
    const int row_end = grid.row(y1) + 1;
    // A row's cells side by side hold their entries in one run. Every entry
    // of the runs is written and kept only when it lies within reach: about
    // half of them do, so a branch on each would guess wrong half the time.
    const auto run = [&](int r, int column) {
      return grid.starts[static_cast<std::size_t>(r) * static_cast<std::size_t>(grid.columns) +
                         static_cast<std::size_t>(column)];
    };
    std::size_t most = 0;
    for (int r = row_begin; r < row_end; ++r) most += static_cast<std::size_t>(run(r, column_end) - run(r, column_begin));
    out.resize(most);
    int* kept = out.data();
    std::size_t n = 0;
    bool found_self = false;
    for (int r = row_begin; r < row_end; ++r) {
      const std::int32_t last = run(r, column_end);
      for (std::int32_t k = run(r, column_begin); k < last; ++k) {
        const contact_entry& e = grid.entries[static_cast<std::size_t>(k)];
        const bool within = (e.x >= x0) & (e.x <= x1) & (e.y >= y0) & (e.y <= y1);
        kept[n] = e.index;
        n += within ? 1 : 0;
        found_self |= within & (e.index == self.index);
      }
    }
    out.resize(n);
    if (found_self || !self.is_alive()) return;
  }
}

bool is_linked(const agent& a, const agent& other) {
  return other.index == a.index || other.index == a.mount || other.index == a.rider;
}

// The root motion of channel 0's action in the world, per second.
vec3 root_motion(const agent& a) {
  const action_channel& c = a.channels[0];
  if (a.actions == nullptr || c.action < 0 || c.action >= a.actions->count()) return vec3();
  const action_record& r = a.actions->actions[static_cast<std::size_t>(c.action)];
  if ((r.flags & 0x4000u) == 0 || c.variant < 0 || c.variant >= static_cast<int>(r.sequences.size())) return vec3();
  const action_sequence& seq = r.sequences[static_cast<std::size_t>(c.variant)];
  if (!(seq.duration > 0.0f)) return vec3();
  const frame& f = a.body_frame;
  const vec3& d = seq.root_motion;
  return (f.rot.s * d.x + f.rot.f * d.y + f.rot.u * d.z) * (1.0f / seq.duration);
}

constexpr int max_planes = 16;
constexpr int max_slide_rounds = 17;

// The planes the scene set against the frame's movement.
struct scene_planes {
  vec3 normals[max_planes];
  int count = 0;
};

// The scene's bodies that the capsule, moved by the displacement, touches:
// those facing against the movement become planes to slide along, the wall
// it ran into hardest is remembered, and an airborne agent whose feet meet a
// floor lands. Bodies sharing a bit with the mask are passed through (the
// AI's barriers, 0x100, hold the AI on the ground alone).
void collide_with_scene(mission& m, agent& a, vec3& displacement, vec3& correction, bool airborne,
                        scene_planes& planes) {
  thread_local std::vector<body_part*> bodies;
  bodies.clear();
  const vec3 from = a.position();
  const capsule body = placed_capsule(a, from + displacement);
  const capsule_box moved = placed_capsule_box(a, from + displacement);
  const capsule_box start = placed_capsule_box(a, from);
  const vec3 lo = vec_min(moved.lo, start.lo);
  const vec3 hi = vec_max(moved.hi, start.hi);
  const std::uint32_t mask = a.index == m.player_agent || airborne ? 0x8102u : 0x8002u;
  m.scene->collect_body_parts_in_box(lo, hi, mask, bodies);
  const float feet = from.z + displacement.z;

  float wall_d = 0.0f;
  for (body_part* part : bodies) {
    body_contact c;
    if (collide_bodies(body, *part, 1, &c) == 0) continue;
    const float d = dot_product(displacement, c.normal);
    const face* f = part->get_type_id() == face_type_id ? static_cast<const face*>(part) : nullptr;
    if (airborne) {
      const bool low = c.point.z < feet + 0.4f;
      if (low && displacement.z <= 0.0f && f != nullptr && f->normal.z > 0.1f) {
        a.movement_flags |= agent_movement_on_ground;
        g_combat_hooks().set_channel_action(a, 0, a.is_horse() ? landing_horse : landing_human, 0x1000021u, 1.0f);
      }
      if (!low && c.normal.z > 0.95f && displacement.z <= 0.0f) continue;
    }
    if (d > 0.0f || planes.count >= max_planes) continue;
    planes.normals[planes.count++] = c.normal;
    if (f != nullptr && f->normal.z < 0.05f && d < wall_d) {
      wall_d = d;
      a.wall_face = f;
    }
  }

  for (int round = 0; round < max_slide_rounds; ++round) {
    bool penetrated = false;
    for (int i = 0; i < planes.count; ++i) {
      const vec3& n = planes.normals[i];
      const float p = dot_product(displacement, -n);
      if (p > 1e-6f) {
        displacement += n * p;
        correction += n * p;
        penetrated = true;
      }
    }
    if (!penetrated) return;
  }
  displacement = vec3();
}

// What the prop under the agent carries it by this frame: where the agent's
// place on it went as the prop's entity moved, per second.
vec3 carried_by_ground(const mission& m, const agent& a, float dt) {
  if (a.ground_face == nullptr || a.ground_face->owner_id < 0 || !m.scene || !(dt > 0.0f)) return vec3();
  const entity* e = m.scene->find_entity(a.ground_face->owner_id);
  if (e == nullptr || !e->has_moved()) return vec3();
  const vec3 on_prop = e->previous_frame.transform_point_to_local(a.position());
  return (e->frame.transform_point_to_global(on_prop) - a.position()) * (1.0f / dt);
}

}  // namespace

bool probe_ground(mission& m, const vec3& point, ground_probe& out) {
  if (m.scene) {
    const face* f = nullptr;
    const float h = find_ground_face(*m.scene, point, &f);
    if (f == nullptr) return false;
    out.height = h;
    out.normal = f->normal;
    out.ground_face = f;
    return true;
  }
  float h = 0.0f;
  if (!m.services().ground_height(m, point, h)) return false;
  out.height = h;
  out.normal = vec3(0.0f, 0.0f, 1.0f);
  out.ground_face = nullptr;
  return true;
}

vec3 slide_displacement_on_contact(vec3& displacement, const vec3& n) {
  return reflect_velocity_on_plane(displacement, n);
}

float horse_push_through(int horse_charge, int rider_riding_skill) {
  return std::clamp(0.1f + 0.03f * static_cast<float>(horse_charge) + 0.03f * static_cast<float>(rider_riding_skill),
                    0.0f, 0.96f);
}

float horse_charge_damage(int horse_charge, float normal_dot_motion, float forward_speed, float multiplier) {
  const float d = (static_cast<float>(horse_charge) + 5.0f) * (normal_dot_motion + 0.1f) * multiplier * forward_speed *
                  0.015f;
  return d > 0.0f ? d : 0.0f;
}

void update_movement(mission& m, agent& a, float dt, combat_random& random) {
  combat_hooks& hooks = g_combat_hooks();
  const vec3 old_position = a.position();

  // 1. The frame's motion.
  vec3 motion;
  vec3 airborne_motion;
  const bool airborne = !on_ground(a);
  if (airborne || being_pushed(a)) {
    a.pending_velocity.z -= gravity * dt;
    const float k = airborne ? 1.0f - dt * 0.1f : 1.0f - dt * 0.4f;
    motion = (a.motion + a.pending_velocity) * k;
    airborne_motion = motion;
  } else {
    motion = a.body_frame.rot.f * a.forward_speed + a.body_frame.rot.s * a.side_speed + carried_by_ground(m, a, dt);
  }
  a.motion = motion;
  // An action that carries the body (flag 0x4000) moves it by its
  // sequence's displacement over its duration, for this frame only.
  const vec3 root = root_motion(a);
  vec3 displacement = (motion + root) * dt;
  vec3 correction;
  bool may_bump = true;

  // 2-3. Other agents and moving bodies in the way, met by the capsule set
  // down where the step would take it.
  if (displacement.length_squared() > 0.0f) {
    capsule body = placed_capsule(a, a.position() + displacement);
    vec3 lo = body.get_bounding_min();
    vec3 hi = body.get_bounding_max();
    grow_box(lo, hi, 0.1f);
    // The neighbours whose boxes meet the step's box are picked out first;
    // nothing below moves them, so meeting them in index order after the
    // pick is meeting them in index order.
    thread_local std::vector<int> near;
    agents_near(m, a, lo, hi, near);
    std::size_t touching = 0;
    const std::size_t listed = near.size();
    const auto ask = [&](std::size_t n) {
      if (const agent* other = n < listed ? m.get_agent(near[n]) : nullptr)
        prefetch_bytes(other, contact_record_bytes);
    };
    for (std::size_t n = 0; n < contact_prefetch_distance; ++n) ask(n);
    for (std::size_t n = 0; n < listed; ++n) {
      ask(n + contact_prefetch_distance);
      const int i = near[n];
      const agent* other = m.get_agent(i);
      if (other == nullptr || is_linked(a, *other) || !other->is_alive()) continue;
      if (capsule_box_meets(*other, lo, hi)) near[touching++] = i;
    }
    near.resize(touching);
    std::sort(near.begin(), near.end());
    for (const int i : near) {
      agent* other = m.get_agent(i);
      const capsule theirs = placed_capsule(*other, other->position());
      body_contact c;
      if (collide_bodies(body, theirs, 1, &c) == 0) continue;
      const vec3 before = displacement;
      vec3 removed = slide_displacement_on_contact(displacement, c.normal);
      const bool other_on_foot = on_foot(*other);
      if (a.is_horse() && a.forward_speed > 4.0f && other_on_foot) {
        const agent* rider = a.rider >= 0 ? m.get_agent(a.rider) : nullptr;
        const float keep = horse_push_through(horse_charge_of(a), rider ? agent_skill_or_zero(m, *rider, skill_riding) : 0);
        removed *= (1.0f - keep);
        displacement = before - removed;
      }
      if (a.is_horse() && a.forward_speed > 3.0f && other->is_horse() &&
          dot_product(a.forward(), other->forward()) > 0.0f && other->forward_speed > 0.2f)
        may_bump = false;
      if (!a.is_horse() && other_on_foot) {
        const vec3 at = a.position() + displacement;
        vec3 away(at.x - other->position().x, at.y - other->position().y, 0.0f);
        const float l = away.length();
        if (l < 0.7f) displacement += get_normalized(away) * (0.6f * (0.7f - l));
      }
      body = placed_capsule(a, a.position() + displacement);
      correction -= removed;
      if (a.is_horse() && a.forward_speed > 3.5f && other_on_foot && on_ground(*other) && !being_pushed(*other)) {
        const agent* rider = a.rider >= 0 ? m.get_agent(a.rider) : nullptr;
        if (rider == nullptr || m.teams_are_enemies(rider->team, other->team)) {
          blow b;
          b.flags = blow_strong;
          b.attacker = a.index;
          b.hit_position = c.point;
          b.direction = -c.normal;
          b.impact_direction = -c.normal;
          b.bone = charge_bone;
          b.damage_type = 2;
          b.raw_damage = horse_charge_damage(horse_charge_of(a), dot_product(-c.normal, a.motion), a.forward_speed,
                                             g_module_settings.horse_charge_damage_multiplier);
          queue_blow(m, *other, b, random);
        }
      }
    }
    // A body that moves with a prop (a door, a siege tower) pushes the agent
    // out of itself, and is pushed back where its entity can take it.
    if (m.scene) {
      thread_local std::vector<body_part*> parts;
      parts.clear();
      m.scene->collect_owned_body_parts_in_box(lo, hi, 0, parts);
      for (body_part* part : parts) {
        entity* owner = m.scene->find_entity(part->owner_id);
        if (owner == nullptr || owner->get_type_id() == skeleton_entity_type) continue;
        body_contact c;
        if (collide_bodies(body, *part, 1, &c) == 0) continue;
        const vec3 out = c.normal * c.depth;
        displacement += out;
        correction += out;
        body = placed_capsule(a, a.position() + displacement);
        if (entity_is_of_kind(owner->get_type_id(), collision_entity_type))
          static_cast<collision_entity*>(owner)->apply_impulse(c.point, c.normal * -2.0f);
      }
    }
  }

  // 4-5. The scene's bodies along the way, and sliding along them.
  scene_planes planes;
  if (m.scene && displacement.length_squared() > 0.0f) collide_with_scene(m, a, displacement, correction, airborne, planes);

  // 6. The new position, inside the scene rectangle.
  vec3 next = old_position;
  if ((motion + root).length_squared() > 0.0f) {
    next = old_position + displacement;
    if (m.scene_max_x > m.scene_min_x && m.scene_max_y > m.scene_min_y) {
      const vec3 unclamped = next;
      next.x = std::clamp(next.x, m.scene_min_x, m.scene_max_x);
      next.y = std::clamp(next.y, m.scene_min_y, m.scene_max_y);
      correction += next - unclamped;
    }
  }

  // 7. The ground under it. Without ground the agent keeps its height and
  // its face; one that never had a face takes the scene's first, so that it
  // stands on some face of the scene from its first step.
  ground_probe ground;
  bool found = false;
  // Without a scene the ground has no faces: an agent once set down counts
  // as standing on one.
  const bool has_face = m.scene ? a.ground_face != nullptr : a.position_valid != 0;
  for (int tries = 0; tries < ground_probe_tries && !found; ++tries) {
    found = probe_ground(m, next, ground);
    // The same point probed again finds nothing new.
    if (!found && has_face) break;
    if (!found) next = old_position + (next - old_position) * 0.95f;
  }
  if (!found) {
    next = old_position;
    ground.height = old_position.z;
    ground.ground_face = a.ground_face != nullptr ? a.ground_face : m.services().first_ground_face(m);
  }

  if (airborne) {
    if (next.z < ground.height) {
      // 8. Landing.
      next.z = ground.height;
      a.movement_flags |= agent_movement_on_ground;
      const int landing = a.is_horse() ? landing_horse : landing_human;
      if (landing < agent_action_count(a) && (a.channels[0].action < 0 || a.channels[0].priority() <= 33))
        hooks.set_channel_action(a, 0, landing, 0x1000021u, 1.0f);
      const bool water = ground.height < m.water_level;
      hooks.play_sound(m, a,
                       a.is_horse() ? (water ? "snd_horse_jump_end_water" : "snd_horse_jump_end")
                                    : (water ? "snd_jump_end_water" : "snd_jump_end"),
                       0.1f);
      const float landing_speed = airborne_motion.length();
      if (landing_speed > (a.is_horse() ? 11.0f : 13.0f)) {
        blow b;
        b.attacker = -1;
        b.hit_position = vec3(next.x, next.y, ground.height + 0.01f);
        b.direction = ground.normal;
        b.impact_direction = ground.normal;
        b.bone = a.is_horse() ? 9 : 2;
        b.damage_type = 2;
        b.raw_damage = 2.0f * landing_speed * dot_product(-ground.normal, get_normalized(airborne_motion));
        if (a.is_horse()) b.raw_damage *= 2.0f;
        hooks.play_contact_sound(m, a, 5);
        queue_blow(m, a, b, random);
      }
    }
  } else if (found) {
    // 9. Walking.
    const float h = old_position.z - ground.height;
    if (h > a.forward_speed * dt + 0.4f || ground.normal.z < 0.1f) {
      vec3 along = next - old_position;
      along.z = 0.0f;
      along = along.length() < 1e-10f ? vec3(0.0f, 1.0f, 0.0f) : get_normalized(along);
      ground_probe ahead;
      const bool ahead_found = probe_ground(m, old_position + along * 0.4f, ahead);
      const float h2 = ahead_found ? old_position.z - ahead.height : 1e9f;
      const bool player = a.index == m.player_agent;
      if (player || (h2 <= 2.5f && ground.height >= m.water_level - 1.5f)) {
        // Still held up by something it leans on (a slope among the
        // scene's bodies), it stays on its feet.
        bool held = false;
        for (int i = 0; i < planes.count && !held; ++i) held = planes.normals[i].z > 0.0f;
        if (!held) a.movement_flags &= ~agent_movement_on_ground;
        next.z = old_position.z;
      } else {
        next = old_position;
        ground.ground_face = a.ground_face;
      }
    } else if (h >= -1.5f) {
      next.z = ground.height;
      if (std::fabs(h) > 0.06f) a.visual_offset.z += h;
    } else {
      next = old_position;
      ground.ground_face = a.ground_face;
    }
  }

  // 10. Velocity, and a fast horse brought up short.
  if (dt > 1e-5f) {
    const vec3 v = (next - old_position) * (1.0f / dt);
    a.velocity = a.velocity * (1.0f - 5.0f * dt) + v * (5.0f * dt);
    float s = v.length();
    if ((correction.x != 0.0f || correction.y != 0.0f) && s < a.forward_speed) {
      if (a.is_horse() && a.forward_speed > 3.0f && s < 0.5f && may_bump) {
        hooks.set_channel_action(a, 0, action_horse_rear, 0x1000049u, 1.0f);
        hooks.play_contact_sound(m, a, 4);
        s = 0.0f;
      }
      a.forward_speed -= (a.forward_speed - s) * dt * 10.0f;
    }
  }

  // 11. Only a sane height is taken.
  if (next.z > -9000.0f && next.z < 9000.0f) {
    a.position() = next;
    a.ground_face = ground.ground_face;
    a.position_valid = 1;
  }
  a.pending_velocity = vec3();
}

}  // namespace hm
