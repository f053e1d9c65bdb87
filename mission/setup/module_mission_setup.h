#pragma once
// Mission set-up over the loaded module and the running campaign: the scene
// record and its ".sco" file, the generated terrain and the navigation graph,
// the placed props' entities, and agents spawned from the sides' parties with
// their skeletons, bodies, heads, equipment and horses.
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "mission/setup/agent_spawn.h"
#include "mission/setup/mission_setup.h"
#include "mission/setup/troop_choice.h"
#include "render/scene/ai_mesh.h"

namespace hm {

class entity;
class game;
class mesh;
class skeleton_instance;
struct face_state;
struct item;
struct skin;
struct troop;
struct campaign_state;

// Agents made from the module's troops, skins, items and skeletons.
class module_agent_hooks : public agent_spawn_hooks {
 public:
  module_agent_hooks(game& g, campaign_state& campaign) : game_(g), campaign_(campaign) {}
  // A skeleton entity with two animation channels: a human's skin skeleton
  // with its body parts and head skinned on it and its equipment on its bones,
  // a horse's "skel_horse" with the horse item's mesh.
  void create_entity(mission& m, agent& a) override;
  // The rider's horse slot.
  int choose_horse_item(mission& m, const agent& rider) override;
  float hero_hit_points(int troop) override;
  int troop_kind(int troop) override;
  // The player's party's hunger: fed soldiers come in whole.
  float player_party_health_factor() override;

 private:
  game& game_;
  campaign_state& campaign_;
};

// The campaign's weather the mission's weather starts from: the game's cloud
// value and haze (0..1).
struct campaign_sky_values {
  float cloud_value = 0.0f;
  float haze = 0.0f;
};

// The steps of set-up that reach the module, the terrain generator and the
// campaign. The navigation graph lives here while its mission runs.
class module_setup_steps : public mission_setup_steps, public spawn_scene_source {
 public:
  module_setup_steps(game& g, campaign_state& campaign, agent_spawn_hooks& hooks,
                     campaign_sky_values sky = {})
      : game_(g), campaign_(campaign), hooks_(hooks), sky_(sky) {}

  bool scene_info(const mission& m, mission_scene_info& out) override;
  // The weather from the land around the player's party, the campaign's
  // hour, clouds and haze, and the sky that fits them; a line in the log
  // says what was chosen.
  void choose_weather_and_sky(mission& m) override;
  // The ragdolls of the mission before go with it.
  void clear_physics_worlds(mission& m) override;
  void load_scene_objects(mission& m) override;
  void prepare_terrain_code(mission& m, const mission_scene_info& info) override;
  float prop_radius(const mission& m, int instance) override;
  void create_scene_world(mission& m, const mission_scene_info& info) override;
  void build_terrain(mission& m, const mission_scene_info& info) override;
  void build_nav_mesh(mission& m, const mission_scene_info& info) override;
  void create_prop_entities(mission& m, const mission_scene_info& info) override;
  void add_features(mission& m, const mission_scene_info& info) override;
  void create_weather_effects(mission& m, const mission_scene_info& info) override;
  void reset_spawn_counters(mission& m) override;
  // The scene's count for the record's slot (records of scene troops).
  int scene_troop_count(const mission& m, int record) override;
  bool spawn_at_entry_point(mission& m, int record) override;
  scene_spawn_slot scene_slot(const mission& m, int slot) const override;
  int stationed_troop(const mission& m, int entry_point, const placed_troops& placed) const override;
  std::int32_t face_seed_word() const override;
  // The shadow passes made ready for the first picture: the terrain's for an
  // outdoor scene; for any other scene that is not indoor, on a device with
  // pixel shaders, a shadow box around the scene's bodies and the passes run
  // over it.
  void finish_scene(mission& m, const mission_scene_info& info) override;

 private:
  game& game_;
  campaign_state& campaign_;
  agent_spawn_hooks& hooks_;
  campaign_sky_values sky_;
  placed_troops placed_;
  ai_mesh nav_mesh_;
  // The navigation graph the scene's file carries (empty for none).
  std::string nav_mesh_data_;
  // The hand-painted ground the scene's file carries (empty for none).
  std::string ground_paint_data_;
};

// What a started mission needs while it runs: its set-up steps and agent
// hooks (reinforcements spawn through them).
struct mission_start {
  std::unique_ptr<module_agent_hooks> hooks;
  std::unique_ptr<module_setup_steps> steps;
  // Set by the caller before the start: the campaign's clouds and haze.
  campaign_sky_values sky;
};

// The land's weather inputs around a map position: the map's corner
// lighting there (corner_lighting_at) and the terrain kinds of the map within 18 units weighted by
// 10 / max(1, squared distance) (each kind 0.2 without a map), the noise of
// the place and the hour, and the kind under the position.
struct weather_inputs;
struct corner_lighting;
void land_weather_inputs(const campaign_state& campaign, const color& lighting, float x, float y,
                         float campaign_hours, weather_inputs& out);
// The map's corner lighting blended at a map position, with the weather's
// drift at the campaign clock's hour (its ticks x 1e-5).
color corner_lighting_at(const corner_lighting& corners, float x, float y, float clock_hours);

// Sets the mission up for a template and a scene of the loaded module, with
// the mission's side lists as they stand. A template or scene outside its
// table is refused with a log line naming it, and the mission is left cleared;
// false then.
bool start_mission(mission& m, game& g, campaign_state& campaign, int template_index, int scene_index,
                   mission_start& start);

}  // namespace hm
