/*
 * Helpers for the fight tests: one resets the shared globals a test touches, one places a live
 * grounded agent, one writes a plain action into a channel, the services run each agent's full
 * frame and post-frame, and one returns a rest skeleton built once. reset_combat_globals clears
 * g_item_kinds, so item kinds a test adds must come after it.
 */
#include "combat_fixtures.h"

#include "engine/core/timer.h"
#include "engine/settings/game_options.h"
#include "mission/combat/combat_hooks.h"
#include "mission/frame/agent_frame.h"
#include "mission/records/combat_random.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "module/base/module_settings.h"
#include "module/records/item_kind.h"
#include "render/entity/skeleton_instance.h"

namespace hm {

void write_channel_action(agent& a, int channel, int action, std::uint32_t flags, float speed) {
  // Only channels 0 and 1 exist; any other index is ignored.
  if (channel < 0 || channel > 1) return;
  action_channel& c = a.channels[static_cast<std::size_t>(channel)];
  // The low 17 bits are the request's priority. A held action of higher priority stays, an equal
  // one is replaced, and a negative action always overwrites.
  const std::uint32_t priority = flags & 0x1FFFFu;
  if (c.action >= 0 && c.priority() > priority && action >= 0) return;
  c.action = action;
  c.flags = flags;
  c.progress = 0.0f;
  c.requested_action = -1;
  c.speed = speed;
}

void reset_combat_globals() {
  reset_clocks();
  reset_combat_hooks();
  g_item_kinds.clear();
  g_module_settings.set_defaults();
  g_game_options = game_options{};
}

agent& spawn_standing_agent(mission& m, int kind, int team, const vec3& at, float hit_points) {
  agent& a = m.allocate_agent();
  a.kind = kind;
  a.state = agent_state_alive;
  a.presence = agent_presence_active;
  a.team = team;
  a.hit_points = hit_points;
  a.movement_flags = agent_movement_on_ground;
  a.position() = at;
  a.position_valid = 1;
  return a;
}

void whole_frame_services::agent_frame(mission& m, agent& a, float frame_time) {
  // A fresh random adapter each call, drawing from these services' own source.
  mission_combat_random random(*this);
  hm::agent_frame(m, a, frame_time, random);
}

void whole_frame_services::agent_post_frame(mission& m, agent& a, float frame_time) {
  mission_combat_random random(*this);
  hm::agent_post_frame(m, a, frame_time, random);
}

const skeleton& twenty_resting_bones() {
  // Built on the first call only; its static lifetime lets callers keep the reference.
  static const skeleton s = [] {
    skeleton k;
    k.bone_count = 20;
    k.bones.resize(20);
    k.derive();
    return k;
  }();
  return s;
}

}  // namespace hm
