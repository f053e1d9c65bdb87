// The mission frame: one fixed order of steps, so that every human acts
// before any horse, every agent's post-frame follows all frames, and the
// figures the AI reads next frame are refreshed after everyone moved.
#include <cmath>

#include "engine/core/memory/prefetch.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"

namespace hm {

namespace {

constexpr float missile_retire_seconds = 1.0f;
constexpr float missile_lowest_height = -100.0f;

// An agent's record runs to kilobytes and its step reads all over it, then
// its skeleton: the walk asks for the next agent's lines (and, once its
// record has come, its skeleton's channels) while this one is stepped, so
// that the trips to memory overlap the work instead of stalling it.
void prefetch_skeleton(const agent& a) {
  const skeleton_instance* s = a.agent_entity != nullptr ? a.agent_entity->animated_skeleton.get() : nullptr;
  if (s == nullptr) return;
  prefetch_bytes<sizeof(skeleton_instance)>(s);
  if (!s->channels.empty()) prefetch_bytes(s->channels.data(), s->channels.size() * sizeof(anim_channel));
}

// The line of an agent's entity that holds its skeleton, asked for by its
// address alone: the skeleton is found through it, and in a large battle
// the entity is as far from the cache as the skeleton.
void prefetch_entity(const agent& a) {
  if (a.in_use == 0 || a.agent_entity == nullptr) return;
  __builtin_prefetch(&a.agent_entity->animated_skeleton);
}

// Calls step(agent&) for every agent in use, in index order, the next one
// found after each step as the plain walk does (a step may end or add
// agents). Ahead of each step the record two after the next agent's is
// asked for by its address alone (records are never freed while the
// mission runs), the entity of the one after the next through its record
// asked for one step before, and the next agent's skeleton through its
// record and entity, asked for one and two steps before: each stage finds
// the address it follows in the cache.
template <class Step>
void walk_agents(mission& m, Step&& step) {
  const int count = m.agents.count();
  int i = m.first_live_agent();
  for (int k = 0; k < 3; ++k) {
    if (i + k < count) prefetch_bytes<sizeof(agent)>(m.get_agent(i + k));
  }
  if (i + 1 < count) prefetch_entity(*m.get_agent(i + 1));
  for (; i < m.agents.count(); i = m.next_live_agent(i)) {
    const int next = m.next_live_agent(i);
    if (next < m.agents.count()) prefetch_skeleton(*m.get_agent(next));
    if (next + 1 < m.agents.count()) prefetch_entity(*m.get_agent(next + 1));
    if (next + 2 < m.agents.count()) prefetch_bytes<sizeof(agent)>(m.get_agent(next + 2));
    step(*m.get_agent(i));
  }
}

bool missile_is_done(const missile& m) {
  const bool resting = m.state == missile_stuck || m.state == missile_hit_agent || m.state == missile_spent;
  return (resting && m.state_timer.elapsed() > missile_retire_seconds) || m.position.z < missile_lowest_height;
}

}  // namespace

void mission::frame(float frame_time_seconds, bool check_reinforcements_now) {
  mission_services& s = services();

  s.refresh_shadow_passes(*this);

  if (!s.physics_thread_enabled() && frame_time_seconds > 0.0f) s.step_physics(*this, frame_time_seconds);

  // The clock's increment entry keeps this frame's ticks for whoever reads
  // the mission's frame length in ticks.
  advance_clock(clock_mission, frame_time_seconds);
  frame_time = frame_time_seconds;

  if ((frame_counter & 15u) == 1u) {
    for (entry_point& e : entry_points) e.reset_spawn_position();
  }

  if (check_reinforcements_now) s.check_reinforcements(*this);

  // Never on the first settling frame of set-up.
  if (frame_counter != 0) s.check_template_triggers(*this);

  for (int slot = first_live_missile(); slot < missiles.count(); next_live_missile(slot)) {
    missile& m = *missiles.get(slot);
    s.update_missile(*this, m, frame_time_seconds);
    if (!missile_is_done(m)) continue;
    if (m.entity != nullptr) stuck_missiles.push_back(m.entity);
    missiles.retire(slot);
  }

  // At most one a frame, so a volley coming to rest does not stall a frame.
  if (static_cast<int>(stuck_missiles.size()) > stuck_missile_limit) {
    const int count = static_cast<int>(stuck_missiles.size());
    const int pick = count == 1 ? 0 : s.random_next() % count;
    hm::entity* e = stuck_missiles[static_cast<std::size_t>(pick)];
    stuck_missiles[static_cast<std::size_t>(pick)] = stuck_missiles.back();
    stuck_missiles.pop_back();
    if (e != nullptr) s.remove_scene_entity(*this, *e);
  }

  for (scene_prop_instance& p : scene_prop_instances) p.update_animation(frame_time_seconds);

  // A record taken from the pool but never spawned has nothing to step.
  const auto spawned = [](const agent& a) { return a.state != agent_state_none; };
  // A human's step changes only its own row of the scans' rows.
  scan_rows.open();
  walk_agents(*this, [&](agent& a) {
    if (spawned(a) && a.kind != agent_kind_horse) {
      s.agent_frame(*this, a, frame_time_seconds);
      scan_rows.refresh(a);
    }
  });
  scan_rows.close();
  for (int i = first_live_agent(); i < agents.count(); i = next_live_agent(i)) {
    agent& a = *get_agent(i);
    if (spawned(a) && a.kind == agent_kind_horse) s.agent_frame(*this, a, frame_time_seconds);
  }
  walk_agents(*this, [&](agent& a) {
    if (spawned(a)) s.agent_post_frame(*this, a, frame_time_seconds);
  });

  update_editor_marker_visibility();

  if (river_entity != nullptr) {
    river_phase += frame_time_seconds * 0.04f;
    if (river_phase >= 100.0f) river_phase = std::fmod(river_phase, 1.0f);
    const float flow = static_cast<float>(clock_ticks(clock_mission) % 1000000000) * 7.5e-6f;
    s.set_river_animation(*this, river_phase, flow);
  }

  update_team_statistics();

  s.update_scene_entities(*this, frame_time_seconds);

  ++frame_counter;

  if (s.physics_thread_enabled()) s.add_pending_physics_time(frame_time_seconds);
}

}  // namespace hm
