/*
 * Sets a freshly spawned agent down on the ground and builds the label drawn over an agent.
 * Placement searches for ground by jittering the probe point, and resets the agent's AI
 * personality and spawn point once ground is found. It then moves the entity at once through a
 * ragdoll update. The label's colour comes from the player's team relation, and its height from
 * whether the agent rides. The name text is added only for allied humans.
 */
#include "mission/frame/agent_placement.h"

#include "engine/core/timer.h"
#include "engine/core/troop_type.h"
#include "mission/agent/agent_ragdoll.h"
#include "mission/combat/combat_actors.h"
#include "mission/frame/agent_movement.h"
#include "mission/physics/physics_worlds.h"
#include "mission/physics/scene_surroundings.h"
#include "mission/records/agent.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "module/text/translation_table.h"
#include "module/troops/troop.h"

namespace hm {

bool place_on_ground(mission& m, agent& a, combat_random& random) {
  const vec3 start = a.position();
  vec3 p = start;
  ground_probe ground;
  bool found = false;
  for (int tries = 0; tries < 100 && !found; ++tries) {
    found = probe_ground(m, p, ground);
    if (found) break;
    // Each nudge is added to the last point, so misses drift as a random walk scaled by 0.01 until
    // a reset pulls the point back.
    p.x += (random.unit() - 0.5f) * 0.01f;
    p.y += (random.unit() - 0.5f) * 0.01f;
    if (tries == 30 || tries == 60) p = start;
  }
  if (!found) return false;
  a.position() = vec3(p.x, p.y, ground.height);
  a.ground_face = ground.ground_face;
  // Every personality value is redrawn, centred on zero and scaled by 2.
  for (float& v : a.ai.personality) v = (random.unit() - 0.5f) * 2.0f;
  a.spawn_position = a.position();
  // The entity follows the agent down (or up) to the ground now, not on its
  // next frame.
  scene_ragdoll_surroundings around(m.scene.get());
  update_agent_ragdoll(physics_worlds, a, m, around, clock_increment_seconds(clock_mission));
  const troop* t = agent_troop_record(a);
  // An agent with no troop record counts as not female and gets placed_flag 1.
  const bool female = t != nullptr && static_cast<std::int32_t>(t->flags & troop_flag::skin_mask) == female_troop_type;
  a.placed_flag = female ? 0 : 1;
  a.placed_value = 9;
  return true;
}

agent_label compute_agent_label(const mission& m, const agent& a) {
  agent_label label;
  const agent* player = m.get_live_agent(m.player_agent);
  if (player != nullptr) {
    if (player->team == a.team)
      label.colour = 0xFF44FF44u;
    else if (m.teams_are_allies(player->team, a.team))
      label.colour = 0xFF4444FFu;
  }
  if (a.is_alive())
    label.height = a.mount >= 0 ? 2.65f : 1.88f;
  // The name is added only when every check passes: a human other than the player, the template
  // flag set, a live player allied with the agent, and the agent not lying down.
  if (a.kind != agent_kind_human || a.index == m.player_agent || !m.template_has_flag_bit1() || player == nullptr ||
      !m.teams_are_allies(player->team, a.team) || a.presence == agent_presence_lying)
    return label;
  // The name in the player's language, as the conversation shows it.
  if (const troop* t = agent_troop_record(a)) label.text = std::string(translate_record_name(t->id, t->name).view());
  return label;
}

}  // namespace hm
