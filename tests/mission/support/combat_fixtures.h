#pragma once
// Agents for the combat and movement tests: a live agent standing on the
// ground of a mission, of a kind and team, at a place.
#include <cstdint>

#include "engine/core/math.h"
#include "mission/records/mission_services.h"

namespace hm {

struct agent;
class mission;
struct skeleton;

// Clocks, combat hooks, item kinds, module settings and game options back to
// their defaults, as a fight test starts.
void reset_combat_globals();

agent& spawn_standing_agent(mission& m, int kind, int team, const vec3& at, float hit_points = 50.0f);

// A plain action request for agents without an action table, for the combat
// hooks a test sets: taken when the channel is empty or its priority is not
// above the new one's.
void write_channel_action(agent& a, int channel, int action, std::uint32_t flags, float speed);

// Mission services under which every agent runs its whole frame (the AI's
// passes, weapons, the walk, blows and bodies) with draws from the services'
// own random source.
class whole_frame_services : public mission_services {
 public:
  void agent_frame(mission& m, agent& a, float frame_time) override;
  void agent_post_frame(mission& m, agent& a, float frame_time) override;
};

// Twenty root bones at rest, to bind a test body's skeleton to.
const skeleton& twenty_resting_bones();

}  // namespace hm
