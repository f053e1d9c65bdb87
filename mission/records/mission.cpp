#include "mission/records/mission.h"

#include <algorithm>

#include "mission/records/agent.h"
#include "mission/records/mission_services.h"
#include "module/records/mission_template.h"
#include "render/scene/ai_mesh.h"
#include "render/scene/scene_world.h"
#include "render/shadow/render_pass_state.h"

namespace hm {

mission::mission() : default_services_(std::make_unique<mission_services>()), services_(default_services_.get()) {}

mission::~mission() = default;

void mission::set_services(mission_services* s) { services_ = s != nullptr ? s : default_services_.get(); }

void mission::set_team_relation(int team_a, int team_b, int relation) {
  const int r = std::clamp(relation, -1, 1);
  team_of(team_a).relations[static_cast<std::size_t>(agent_team_index(team_b))] = r;
  team_of(team_b).relations[static_cast<std::size_t>(agent_team_index(team_a))] = r;
}

scene_prop_instance* mission::get_scene_prop_instance(int index) {
  if (index < 0 || index >= prop_instance_count()) return nullptr;
  return &scene_prop_instances[static_cast<std::size_t>(index)];
}

int mission::last_live_agent_of_troop(std::int32_t troop) const {
  int found = -1;
  for (int i = first_live_agent(); i >= 0 && i < agents.count(); i = next_live_agent(i)) {
    const agent* a = get_live_agent(i);
    if (a != nullptr && a->troop == troop && a->is_alive() && !a->is_horse()) found = i;
  }
  return found;
}

bool mission::template_has_flag_bit1() const {
  if (template_index < 0 || template_index >= static_cast<int>(g_mission_templates.size())) return false;
  return (g_mission_templates[static_cast<std::size_t>(template_index)].flags & 2) != 0;
}

void mission::set_scripted_fog(float distance, bool sky_colour, std::uint32_t colour) {
  weather.fog_distance = distance;
  weather.fog_request_kept = true;
  weather.fog_request_sky_colour = sky_colour;
  weather.fog_request_colour = colour;
  if (scene) apply_kept_fog();
}

void mission::apply_kept_fog() {
  if (!scene || !weather.fog_request_kept) return;
  weather.fog_request_kept = false;
  // The sky's own colour, not the scene's current one, which an earlier
  // call may have changed.
  const std::uint32_t c = weather.fog_request_sky_colour ? weather.sky_fog_colour : weather.fog_request_colour;
  scene->set_fog_range(1.0f, weather.fog_distance, c);
}

void mission::clear() {
  // The stuck missiles, the prop entities and the markers are entities of the
  // scene: they go with it, or a later mission would remove entities that no
  // longer exist.
  stuck_missiles.clear();
  prop_entities.clear();
  river_entity = nullptr;
  sun_entity = nullptr;
  view_effects = view_effects_state{};
  cursor_entity = nullptr;
  editor_entity = nullptr;
  ground_grid = nullptr;
  // The first frame of the next mission counts its teams.
  statistics_due_tick = 0;
  if (scene) detach_scene_from_render_passes(*scene);
  scene.reset();
  // The navigation graph the scene (and its editor) used goes with it: the
  // next mission's set-up reads its own.
  if (nav_mesh) nav_mesh->clear();
  nav_mesh = nullptr;
  scene_prop_instances.clear();
  agents.free_all();
  missiles.reset();
  corpses.clear();
  player_agent = -1;
  player_horse = -1;
  // The next mission runs until its own scripts end it.
  end_requested = 0;
  conversation_request = -1;
  player_spawn_position = vec3(10.0f, 10.0f, 10.0f);
  river_phase = 0.0f;
  weather = mission_weather{};
  contact_sounds_suppressed = 0;
}

}  // namespace hm
