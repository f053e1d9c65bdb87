#include "mission/setup/module_mission_setup.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <string>

#include "campaign/party/campaign_state.h"
#include "campaign/party/party.h"
#include "engine/collision/capsule.h"
#include "engine/core/log.h"
#include "engine/core/noise.h"
#include "engine/core/random.h"
#include "engine/core/stream.h"
#include "engine/core/timer.h"
#include "engine/resource/particle_system.h"
#include "engine/settings/game_options.h"
#include "engine/resource/resource_manager.h"
#include "mission/agent/agent_item_triggers.h"
#include "mission/agent/agent_label.h"
#include "mission/agent/agent_queries.h"
#include "mission/agent/item_visibility.h"
#include "mission/control/action_keys.h"
#include "mission/control/wielding.h"
#include "mission/frame/agent_placement.h"
#include "mission/physics/physics_worker.h"
#include "mission/props/prop_entity.h"
#include "mission/records/combat_random.h"
#include "mission/records/mission.h"
#include "mission/records/mission_services.h"
#include "mission/setup/agent_meshes.h"
#include "mission/setup/agent_visuals.h"
#include "mission/setup/edit_cursor.h"
#include "mission/setup/mission_weather.h"
#include "mission/setup/scene_file.h"
#include "mission/setup/spawning.h"
#include "module/data/data_files.h"
#include "module/loading/game.h"
#include "module/loading/scene_services.h"
#include "module/media/skin.h"
#include "module/records/item_kind.h"
#include "module/records/mission_template.h"
#include "module/records/particle_system.h"
#include "module/records/world_records.h"
#include "render/entity/entity.h"
#include "render/entity/skeleton_instance.h"
#include "render/scene/strategic_entity.h"
#include "render/scene/scene_attachments.h"
#include "render/scene/light.h"
#include "render/scene/scene_lighting.h"
#include "render/scene/scene_world.h"
#include "render/scene/scene_objects.h"
#include "render/shadow/render_pass_state.h"
#include "render/terrain/terrain_generator.h"
#include "script/state/script_state.h"

namespace hm {

namespace {

const hm::scene* scene_record(const game& g, int index) {
  if (index < 0 || index >= g.scene_count()) return nullptr;
  return g.scenes[static_cast<std::size_t>(index)].get();
}

// "scene <id>": how a warning about what a scene's file holds names the scene
// (a module has many).
std::string scene_label(const game& g, int index) {
  const hm::scene* record = scene_record(g, index);
  return "scene " + std::string(record != nullptr ? record->id.c_str() : "?");
}

skybox_lighting chosen_sky_lighting(const mission& m);

// What a new horse's own particle systems take from the mission: its ground,
// whether the scene's sky lights it (an indoor scene's does not), the water
// level and the chosen sky's sun and ambient colours.
horse_particle_setup horse_particles_in(const mission& m, const game& g) {
  horse_particle_setup setup;
  const hm::scene* record = scene_record(g, m.scene_index);
  setup.scene_has_sky_light = record == nullptr || (record->flags & scene_flag::indoor) == 0;
  setup.terrain_kind = m.terrain_kind;
  setup.terrain_mode_value = m.terrain_mode;
  setup.water_level = m.water_level;
  const skybox_lighting sky = chosen_sky_lighting(m);
  setup.sun_colour = sky.sun_colour;
  setup.ambient_colour = sky.ambient_colour;
  return setup;
}

}  // namespace

// A scene record's mesh or body name that names a resource ("none" and the
// empty name name none).
static bool names_resource(const ruv_string& name) { return !name.empty() && name != "none" && name != "0"; }

// --- agents ---------------------------------------------------------------------------------------

void module_agent_hooks::create_entity(mission& m, agent& a) {
  auto e = std::make_unique<skeleton_entity>();
  e->owner_word = a.index;
  a.item_bones.fill(-1);
  const troop* t = game_.find_troop(a.troop);
  const skeleton* body = nullptr;
  const skin* s = nullptr;
  int skin_index = 0;
  if (a.kind == agent_kind_horse) {
    body = static_cast<const skeleton*>(g_resource_manager.find(skeleton_resource_type_id, ruv_string("skel_horse")));
  } else if (t != nullptr) {
    skin_index = t->get_skin();
    if (skin_index < g_skins.count()) {
      s = &g_skins.skins[static_cast<std::size_t>(skin_index)];
      body = s->body_skeleton;
    }
  }
  if (body == nullptr) {
    log_line("Agent " + std::to_string(a.index) + " has no skeleton");
  } else {
    e->animated_skeleton = std::make_unique<skeleton_instance>(clock_mission);
    e->animated_skeleton->set_skeleton(*body);
    e->animated_skeleton->add_channels(2);
    // Each pose keeps its bones' speeds: a body that falls as a ragdoll
    // starts from the speeds its animation gave it the moment before.
    e->animated_skeleton->track_velocities = 1;
  }

  if (a.kind == agent_kind_horse) {
    if (e->animated_skeleton) build_horse_meshes(*e->animated_skeleton, a.own_horse_item());
  } else if (t != nullptr) {
    equip_from_troop(a, *t);
    if (e->animated_skeleton && s != nullptr) dress_agent(*e->animated_skeleton, a, *t, *s, skin_index);
  }
  // The collision capsule: a horse's along its back, a human's by its height.
  const float h = s != nullptr ? s->scale : 1.0f;
  if (a.kind == agent_kind_horse) {
    e->body = std::make_unique<capsule>(vec3(0.0f, -0.3f, 0.7f), vec3(0.0f, 0.8f, 0.8f), 0.4f);
  } else {
    e->body = std::make_unique<capsule>(vec3(0.0f, 0.01f * h, 2.3f * h), vec3(0.0f, 0.0f, 1.3f * h), 0.3f * h);
    a.height_factor = h;
  }
  e->set_frame_and_scale(a.body_frame, vec3(h, h, h));
  set_agent_entity_bounds(*e, a.kind == agent_kind_horse);
  a.agent_entity = e.get();
  if (a.kind != agent_kind_horse) {
    attach_item_entities(m, a);
    // What the agent carries slows it from its first step.
    a.equipment_weight = get_equipment_weight(a);
  }
  choose_agent_particle_systems(a);
  if (a.kind == agent_kind_horse) attach_horse_particle_systems(a, *e, horse_particles_in(m, game_));
  if (m.scene) {
    m.scene->adopt_entity(std::move(e));
    // A new agent stands on the ground under him from the start, with his AI
    // personality drawn from the mission's sequence.
    mission_combat_random random(m.services());
    place_on_ground(m, a, random);
  } else {
    log_line("Agent " + std::to_string(a.index) + " spawned without a scene");
  }
  if (a.kind != agent_kind_horse) {
    create_agent_label(m, a);
    set_dressed_held_item_anim_times(a);
  }
  run_dressed_triggers(m, a);
}

int module_agent_hooks::choose_horse_item(mission&, const agent& rider) {
  // The horse slot as the equipment was chosen for the rider.
  if (rider.kind == agent_kind_horse) return -1;
  const item& horse = rider.equipment[static_cast<std::size_t>(equipment_slot::horse)];
  const item_kind* kind = horse.get_kind();
  return kind != nullptr && kind->type() == item_type::horse ? horse.kind : -1;
}

float module_agent_hooks::hero_hit_points(int troop) {
  return campaign_.is_valid_troop(troop) ? campaign_.world.troop_health(troop) : 0.0f;
}

int module_agent_hooks::troop_kind(int troop_index) {
  const hm::troop* t = game_.find_troop(troop_index);
  return t != nullptr ? t->reserved : agent_kind_human;
}

float module_agent_hooks::player_party_health_factor() {
  const party* p = campaign_.find_party(campaign_.player_party);
  return p != nullptr ? p->hunger : 0.0f;
}

// --- set-up ---------------------------------------------------------------------------------------

bool module_setup_steps::scene_info(const mission& m, mission_scene_info& out) {
  const hm::scene* s = scene_record(game_, m.scene_index);
  if (s == nullptr) return false;
  out.flags = s->flags;
  out.min_x = s->min_x;
  out.min_y = s->min_y;
  out.max_x = s->max_x;
  out.max_y = s->max_y;
  return true;
}

void module_setup_steps::clear_physics_worlds(mission&) { clear_mission_physics(); }

namespace {

// How much each of the first nine terrain kinds of the land around the party
// adds to the weather's base value.
constexpr std::array<float, 9> kind_coefficients = {0.001f, 0.005f, 0.01f, 0.005f, 0.0015f,
                                                     0.002f, 0.01f,  0.002f, 0.001f};
// How much three of the map's corner lighting values add to it.
constexpr std::array<float, 3> lighting_coefficients = {0.1f, 0.003f, 0.0005f};
constexpr int terrain_kind_count = 16;
constexpr float land_radius = 18.0f;

float mission_unit_draw(mission& m) {
  return static_cast<float>(m.services().random_next() % 15817) * random_fraction_scale;
}

}  // namespace

color corner_lighting_at(const corner_lighting& corners, float x, float y, float clock_hours) {
  world_map_weather_corners at;
  for (std::size_t i = 0; i < 4; ++i) {
    at.points[i] = vec3(corners.points[i][0], corners.points[i][1], 0.0f);
    const auto& v = corners.samples[i];
    at.values[i] = color{v[0], v[1], v[2], v[3]};
  }
  // The map's scene holds no ground faces (the map keeps its own face
  // table), so the ground counts as height 1, as on a map without a scene.
  return sample_world_map_weather(at, nullptr, x, y, clock_hours);
}

void land_weather_inputs(const campaign_state& campaign, const color& lighting, float x, float y,
                         float campaign_hours, weather_inputs& out) {
  std::array<float, terrain_kind_count> weights{};
  out.terrain_kind = 0;
  const int here = campaign.map.find_map_face(x, y);
  if (here >= 0) out.terrain_kind = campaign.map.map_face_terrain(here);
  // Each map face whose centre lies near the party weighs by its nearness;
  // without a map read (a battle away from any campaign land) every kind
  // weighs alike.
  const bool map_read = campaign.map.visit_faces_near(x, y, land_radius, [&weights](int kind, float d2) {
    if (kind >= 0 && kind < terrain_kind_count) weights[static_cast<std::size_t>(kind)] += 10.0f / std::max(1.0f, d2);
  });
  if (!map_read) weights.fill(0.2f);
  // The map's lighting at the place: its second value (0.1 to 0.9 over the
  // corners) weighs most, its first (3 to 23) and third (-5 to 5) a little.
  float base = lighting_coefficients[0] * lighting.g + lighting_coefficients[1] * lighting.r +
               lighting_coefficients[2] * lighting.b;
  for (std::size_t k = 0; k < kind_coefficients.size(); ++k) base += kind_coefficients[k] * weights[k];
  out.base = std::clamp(base, 0.0f, 1.0f);
  const vec3 place(x * 0.1f, y * 0.1f, campaign_hours * 0.01f);
  const vec3 n1 = fractal_vector_noise(1.0f, 0.5f, 3, false, place);
  const vec3 n2 = fractal_vector_noise(1.0f, 0.5f, 3, false, place + vec3(37.0f, 11.0f, 53.0f));
  out.noise_1 = 5.0f * (n1.x + n1.y + n1.z);
  out.noise_2 = 5.0f * (n2.x + n2.y + n2.z);
  out.campaign_hours = campaign_hours;
}

void module_setup_steps::choose_weather_and_sky(mission& m) {
  weather_inputs in;
  const party* p = campaign_.find_party(campaign_.player_party);
  const float hours = static_cast<float>(static_cast<double>(clock_ticks(clock_campaign) - game_.start_time_stamp) * 0.00001);
  const float x = p ? p->position.x : 0.0f;
  const float y = p ? p->position.y : 0.0f;
  // The weather drifts with the campaign clock's own hours.
  const float clock_hours = static_cast<float>(static_cast<double>(clock_ticks(clock_campaign)) * 0.00001);
  land_weather_inputs(campaign_, corner_lighting_at(game_.corners, x, y, clock_hours), x, y, hours, in);
  in.cloud_value = sky_.cloud_value;
  in.haze = sky_.haze;
  const auto draw = [&m] { return mission_unit_draw(m); };
  compute_mission_weather(m.weather, in, draw);
  std::vector<sky_kind> skies;
  skies.reserve(g_skyboxes.size());
  for (const skybox& b : g_skyboxes) skies.push_back(sky_kind_of(b.flags));
  m.weather.sky = std::max(0, choose_sky(skies, m.weather.time_of_day, m.weather.cloud_amount, draw));
  static const char* const kinds[3] = {"none", "rain", "snow"};
  const char* kind = kinds[std::clamp(m.weather.precipitation, 0, 2)];
  std::string sky_name = g_skyboxes.empty() ? std::string("none")
                                            : std::string(g_skyboxes[static_cast<std::size_t>(m.weather.sky)].name.c_str());
  char line[256];
  std::snprintf(line, sizeof line,
                "Mission weather: hour %.1f, clouds %.0f, humidity %.2f, fog %.0f (density %.4f), %s %.2f, sky %s\n",
                static_cast<double>(m.weather.time_of_day), static_cast<double>(m.weather.cloud_amount + 0.0f),
                static_cast<double>(m.weather.humidity), static_cast<double>(m.weather.fog_distance),
                static_cast<double>(m.weather.fog_density), kind,
                static_cast<double>(m.weather.precipitation_strength), sky_name.c_str());
  log_line(line);
}

void module_setup_steps::load_scene_objects(mission& m) {
  nav_mesh_data_.clear();
  ground_paint_data_.clear();
  const hm::scene* s = scene_record(game_, m.scene_index);
  if (s == nullptr) return;
  scene_file_contents file;
  if (!read_scene_file(s->id.c_str(), s->name.c_str(), file)) return;
  nav_mesh_data_ = std::move(file.navigation_data);
  ground_paint_data_ = std::move(file.ground_paint_data);
  for (std::size_t record = 0; record < file.objects.size(); ++record) {
    const placed_scene_object& placed = file.objects[record];
    const int kind = placed.object_class;
    if (kind < prop_kind_object || kind > prop_kind_passage) {
      log_line("Scene object of class " + std::to_string(kind) + " skipped");
      continue;
    }
    m.scene_prop_instances.emplace_back();
    scene_prop_instance& p = m.scene_prop_instances.back();
    init_scene_object_record(p, kind, kind == prop_kind_entry ? -1 : placed.kind_id, placed.variation,
                             placed.placement);
    p.scale = placed.scale;
    p.variation_2 = placed.variation_2;
    p.scene_record = static_cast<std::int32_t>(record);
    m.init_prop_hit_points(m.prop_instance_count() - 1);
  }
}

void module_setup_steps::prepare_terrain_code(mission& m, const mission_scene_info& info) {
  const hm::scene* s = scene_record(game_, m.scene_index);
  if (s == nullptr || !info.outdoor()) return;
  g_terrain_generator.code.parse(s->terrain_code.c_str());
  // The shading switch is the terrain screen's alone: a battle's land never
  // carries it.
  g_terrain_generator.code.set_shade_occluded(false);
  // A random scene is the land where the player's party stands: its seeds
  // come from the party's place on the map and the game's and the mission's
  // counters (each new mission on one spot gets other land), its kind,
  // river and plants from the map's terrain there.
  if ((info.flags & scene_flag::random_terrain) == 0) return;
  const party* p = campaign_.find_party(campaign_.player_party);
  if (p == nullptr) return;
  set_random_scene_seeds(g_terrain_generator.code, p->position.x, p->position.y, game_.encounter_counter,
                         m.mission_sequence);
  const int face = p->map_face >= 0 ? p->map_face : campaign_.map.find_map_face(p->position.x, p->position.y);
  set_random_scene_land(g_terrain_generator.code, face >= 0 ? campaign_.map.map_face_terrain(face) : -1);
}

float module_setup_steps::prop_radius(const mission& m, int instance) {
  const scene_prop_instance& p = m.scene_prop_instances[static_cast<std::size_t>(instance)];
  if (p.entity != nullptr) return p.entity->get_bounding_radius();
  // The bounds are widened before the props' entities are made: their
  // meshes tell how far each reaches.
  return prop_mesh_radius(p, false);
}

namespace {

constexpr float underwater_fog_start = -5.0f;
constexpr float underwater_fog_end = 10.0f;
constexpr std::uint32_t underwater_fog_colour = 0xff334455u;

// The lighting of the sky the weather chose (a plain daylight without skies).
skybox_lighting chosen_sky_lighting(const mission& m) {
  skybox_lighting sky;
  if (!g_skyboxes.empty()) {
    const std::size_t chosen = static_cast<std::size_t>(std::clamp(m.weather.sky, 0, static_cast<int>(g_skyboxes.size()) - 1));
    sky = to_skybox_lighting(g_skyboxes[chosen]);
  } else {
    sky.sun_colour = vec3(1.0f, 0.95f, 0.85f);
    sky.ambient_colour = color{0.45f, 0.5f, 0.6f, 1.0f};
    sky.latitude = 45.0f;
  }
  return sky;
}

// The sun, its fill light and the ambient colour of the mission's sky at the
// campaign's hour, fog where the weather brought some, and the sky's mesh:
// made with the scene, before its props, which are lit by these lights.
void set_up_scene_lighting(mission& m, const mission_scene_info& info, const game& game_) {
  const skybox_lighting sky = chosen_sky_lighting(m);
  const int hour = time_of_day_hour(clock_ticks(clock_campaign), game_.start_time_stamp);
  // The weather's haze in the sky's fog colour, pulled in to the weather's
  // fog distance where that is nearer (morning mist, rain, snow); below the
  // water line a dark band.
  m.weather.sky_fog_colour = sky.fog_colour;
  m.scene->set_fog_density(m.weather.fog_density, sky.fog_colour);
  if (m.weather.fog_distance > 0.0f && m.weather.fog_distance < m.scene->environment.fog_range)
    m.scene->environment.fog_range = m.weather.fog_distance;
  m.scene->set_fog_band(underwater_fog_start, underwater_fog_end, underwater_fog_colour, m.water_level);
  set_up_time_of_day(*m.scene, sky, info.flags, m.weather.fog_density, hour, g_terrain_generator.pixel_shaders);
  // Fog the template's triggers asked for before the scene stood.
  m.apply_kept_fog();
  // The chosen sky's mesh, where the resources have one by the sky's name,
  // travels with the camera.
  if (!g_skyboxes.empty() && m.scene->sky_entity == nullptr) {
    const skybox& chosen = g_skyboxes[static_cast<std::size_t>(std::clamp(m.weather.sky, 0, static_cast<int>(g_skyboxes.size()) - 1))];
    if (const mesh* sky_mesh = g_resource_manager.find_mesh<const mesh>(chosen.name)) {
      entity* e = m.scene->create_entity(strategic_entity_type);
      e->add_mesh(sky_mesh->create_copy());
      m.scene->sky_entity = e;
    }
  }
}

}  // namespace

void module_setup_steps::create_scene_world(mission& m, const mission_scene_info& info) {
  // The ground, its plants and the sky's light are made for the device that
  // draws them and for the player's video options as they stand now.
  g_terrain_generator.take_drawing_settings();
  if (!info.outdoor()) {
    // A built scene stands on its own collision body ("none": a scene of
    // props alone, bounded as an empty scene is).
    const hm::scene* record = scene_record(game_, m.scene_index);
    if (record != nullptr && names_resource(record->body_name)) {
      scene_world_setup setup;
      setup.scene_flags = info.flags & ~scene_flag_generated_terrain;
      setup.body_name = record->body_name;
      m.scene = hm::create_scene_world(setup);
    } else {
      // The default bounds, but on the mission's clock and with an empty
      // ground of its own like every built scene: its particles stop with
      // the mission's pause and slow motion.
      m.scene = std::make_unique<scene_world>(vec3(-1000.0f, -1000.0f, 0.0f), vec3(1000.0f, 1000.0f, 0.0f), 0, 0,
                                              static_cast<std::uint32_t>(clock_mission));
      m.scene->set_ground_manifold(std::make_unique<ground_manifold>());
    }
    set_up_scene_lighting(m, info, game_);
    return;
  }
  // The grid of cells over the scene's bounds: with one cell for the whole
  // field every ground query of every agent would walk all the terrain's
  // faces.
  scene_world_setup setup;
  setup.scene_flags = scene_flag_generated_terrain;
  setup.bounds_min = vec3(info.min_x, info.min_y, 0.0f);
  setup.bounds_max = vec3(info.max_x, info.max_y, 0.0f);
  m.scene = hm::create_scene_world(setup);
  set_up_scene_lighting(m, info, game_);
}

void module_setup_steps::build_terrain(mission& m, const mission_scene_info& info) {
  if (!info.outdoor()) {
    // A built scene shows its interior mesh in place of generated ground.
    const hm::scene* record = scene_record(game_, m.scene_index);
    if (m.scene && record != nullptr && names_resource(record->mesh_name)) create_interior_mesh(*m.scene, record->mesh_name);
    return;
  }
  // The ground painted in the scene editor is laid over the generated one,
  // when it was painted for a terrain of this size.
  const std::string scene_name = scene_label(game_, m.scene_index);
  ground_paint paint;
  bool painted = false;
  if (!ground_paint_data_.empty()) {
    std::vector<ruv_string> names;
    for (const terrain_ground_kind& k : g_terrain_generator.module_data.ground_kinds) names.push_back(k.name);
    binary_reader reader;
    reader.open_memory(scene_name + " ground paint", ground_paint_data_.data(), ground_paint_data_.size());
    read_ground_paint(reader, paint, names);
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    g_terrain_generator.planned_vertex_counts(nx, ny);
    painted = paint.layer_count > 0 && paint.size_x == nx && paint.size_y == ny;
    if (!painted) log_line("The ground paint of " + scene_name + " does not fit its terrain; it is left out.\n");
  }
  // The surroundings beyond the ground's edge are the mesh group the scene
  // names (none for a scene that names none).
  const hm::scene* record = scene_record(game_, m.scene_index);
  g_terrain_generator.outer_terrain_name = record != nullptr ? ruv_string(record->outer_terrain) : ruv_string();
  g_terrain_generator.generate_terrain(m.scene.get(), painted ? &paint : nullptr);
  // Sight lines walk the height grid first: a hill between two men blocks
  // them without testing the ground's faces.
  m.ground_grid = &g_terrain_generator.heights;
}

void module_setup_steps::build_nav_mesh(mission& m, const mission_scene_info& info) {
  nav_mesh_.clear();
  if (!nav_mesh_data_.empty()) {
    // A broken graph is left out with a warning naming its scene.
    const std::string source = scene_label(game_, m.scene_index);
    binary_reader reader;
    reader.open_memory(source + " navigation graph", nav_mesh_data_.data(), nav_mesh_data_.size());
    if (nav_mesh_.read(reader, source.c_str())) {
      nav_mesh_.link_edges_to_faces();
      nav_mesh_.update_faces();
    }
  }
  // A random scene's ground is made anew for every battle from the land
  // where the party stands. Without a graph of its own, it gets a grid over
  // that ground where the ground has steep cells inside its margins (the ways
  // round them matter); ground without any is walked straight.
  const bool random_ground = info.outdoor() && (info.flags & scene_flag::random_terrain) != 0;
  if (random_ground && nav_mesh_.faces.empty() && g_terrain_generator.count_steep_cells() != 0)
    build_grid_ai_mesh(nav_mesh_, g_terrain_generator.heights, 2);
  m.nav_mesh = &nav_mesh_;
  if (m.scene) m.scene->index_ai_mesh(&nav_mesh_);
}

void module_setup_steps::create_prop_entities(mission& m, const mission_scene_info& info) {
  // Outside the editor a plant on generated ground is one more item of the
  // terrain's flora: it is merged into its block's flora mesh, lit and given
  // its body with the generated plants when the features are added. In the
  // editor it stays an entity of its own, so it can be picked and moved.
  const bool as_flora = info.outdoor() && !m.services().edit_mode().edit_mode_enabled;
  for (int i = 0; i < m.prop_instance_count(); ++i) {
    scene_prop_instance& p = m.scene_prop_instances[static_cast<std::size_t>(i)];
    if (as_flora && p.kind == prop_kind_flora) {
      p.entity = nullptr;
      g_terrain_generator.add_flora_item(p.id, p.placed_frame, p.scale, p.variation);
      continue;
    }
    create_scene_prop_entity(m, i, -1);
  }
}

namespace {

// A room's own light: without a sun or sky an interior is lit by its
// ambient alone (a few hundredths), and only where its props carry fires
// does a player see anything. A dim warm lamp hangs under the ceiling of
// every stretch of floor up to this wide.
constexpr float interior_light_spacing = 8.0f;
constexpr float interior_light_height = 2.5f;
constexpr color interior_light_colour{0.6f, 0.5f, 0.35f, 1.0f};
// The floor under a lamp is found from high over the room.
constexpr float floor_probe_height = 500.0f;

void add_interior_lights(mission& m) {
  if (!m.scene) return;
  const float width = std::max(m.scene_max_x - m.scene_min_x, 0.0f);
  const float depth = std::max(m.scene_max_y - m.scene_min_y, 0.0f);
  const int across = std::max(1, static_cast<int>(std::ceil(width / interior_light_spacing)));
  const int along = std::max(1, static_cast<int>(std::ceil(depth / interior_light_spacing)));
  for (int j = 0; j < along; ++j) {
    for (int i = 0; i < across; ++i) {
      vec3 at(m.scene_min_x + width * (static_cast<float>(i) + 0.5f) / static_cast<float>(across),
              m.scene_min_y + depth * (static_cast<float>(j) + 0.5f) / static_cast<float>(along), 0.0f);
      float floor = 0.0f;
      if (m.services().ground_height(m, vec3(at.x, at.y, floor_probe_height), floor)) at.z = floor;
      at.z += interior_light_height;
      light& l = m.scene->create_light();
      l.type = light_type_point;
      l.colour = interior_light_colour;
      l.position = at;
      l.compute_strength_from_color();
      relight_props_near(m, l.position, l.strength);
    }
  }
}

}  // namespace

void module_setup_steps::add_features(mission& m, const mission_scene_info& info) {
  if ((info.flags & scene_flag::indoor) != 0) add_interior_lights(m);
  if (info.outdoor()) {
    g_terrain_generator.add_features();
    m.river_entity = g_terrain_generator.river_entity;
    const auto& lists = g_terrain_generator.placed_items;
    log_line("Scene flora: " + std::to_string(lists[1].items.size()) + " trees, " +
             std::to_string(lists[0].items.size()) + " plants, " + std::to_string(lists[2].items.size()) +
             " grass\n");
  }
}

void module_setup_steps::create_weather_effects(mission& m, const mission_scene_info& info) {
  if (!m.scene) return;
  const skybox_lighting sky = chosen_sky_lighting(m);
  // The sun's mesh and the editor's cursor, hidden until shown.
  create_sun_and_edit_cursor(m, sky.sun_colour);
  // Rain or snow: two of the module's falling particle systems over the
  // field, one high and one low, when it precipitates outdoors and the
  // particle option is on.
  if (m.weather.precipitation > 0 && (info.flags & scene_flag::indoor) == 0 && g_game_options.particle_systems != 0) {
    const int kind = g_particle_systems.codes[m.weather.precipitation == 2 ? 1 : 0];
    if (kind >= 0 && kind < g_particle_systems.count()) {
      const module_particle_systems table(g_particle_systems);
      const vec3 centre((m.scene_min_x + m.scene_max_x) * 0.5f, (m.scene_min_y + m.scene_max_y) * 0.5f, 0.0f);
      for (const float height : {12.0f, 30.0f}) {
        particle_system_instance* p = m.scene->take_particle_system_instance();
        init_particle_system_instance(table, *p, kind, vec3());
        frame where = frame::identity();
        where.origin = centre + vec3(0.0f, 0.0f, height);
        p->set_frame(where, p->emit_box, p->emit_velocity, p->emit_spread);
        p->restart(static_cast<int>(m.weather.precipitation_strength * 100.0f));
      }
    }
  }
}

void module_setup_steps::reset_spawn_counters(mission& m) {
  placed_.clear();
  for (const mission_side_list& side : m.side_lists) {
    for (int i = 0; i < std::clamp(side.count, 0, side_list_capacity); ++i) {
      campaign_.reset_stack_mission_counters(side.parties[static_cast<std::size_t>(i)]);
    }
  }
  campaign_.reset_stack_mission_counters(campaign_.player_party);
}

bool module_setup_steps::spawn_at_entry_point(mission& m, int record) {
  return hm::spawn_at_entry_point(m, campaign_, placed_, record, hooks_, this);
}

int module_setup_steps::scene_troop_count(const mission& m, int record) { return scene_slot(m, record).count; }

scene_spawn_slot module_setup_steps::scene_slot(const mission& m, int slot) const {
  const hm::scene* s = scene_record(game_, m.scene_index);
  if (s == nullptr || slot < 0 || slot >= scene_entry_words) return {};
  const auto i = static_cast<std::size_t>(slot);
  return {s->entry_pairs[2 * i], s->entry_pairs[2 * i + 1], s->entry_words[i]};
}

int module_setup_steps::stationed_troop(const mission& m, int entry_point, const placed_troops& placed) const {
  // The station word: the scene in its low 16 bits, the entry point in the
  // byte above them.
  for (int t = game_.troop_count() - 1; t >= 1; --t) {
    const std::int32_t station = game_.troops[static_cast<std::size_t>(t)].scene_placement;
    if ((station & 0xFFFF) == (m.scene_index & 0xFFFF) && ((station >> 16) & 0xFF) == entry_point &&
        !placed.is_placed(t)) {
      return t;
    }
  }
  return -1;
}

std::int32_t module_setup_steps::face_seed_word() const { return game_.random_seed; }

void module_setup_steps::finish_scene(mission& m, const mission_scene_info& info) {
  if (!m.scene) return;
  if (info.outdoor()) {
    if (g_terrain_generator.scene == m.scene.get()) g_terrain_generator.update_shadow_passes();
    return;
  }
  if ((info.flags & scene_flag::indoor) != 0 || !g_terrain_generator.pixel_shaders) return;
  g_render_pass_state.begin_shadow_bounds(*m.scene);
  for (const auto& b : m.scene->bodies) {
    if (!b) continue;
    g_render_pass_state.extend_shadow_bounds(b->get_bounding_min());
    g_render_pass_state.extend_shadow_bounds(b->get_bounding_max());
  }
  g_render_pass_state.finish_shadow_bounds();
  render_passes(g_render_pass_state);
}

// --- the entry ------------------------------------------------------------------------------------

bool start_mission(mission& m, game& g, campaign_state& campaign, int template_index, int scene_index,
                   mission_start& start) {
  if (template_index < 0 || template_index >= static_cast<int>(g_mission_templates.size())) {
    m.clear();
    log_line("Mission template " + std::to_string(template_index) + " does not exist (the module has " +
             std::to_string(g_mission_templates.size()) + ")\n");
    return false;
  }
  if (scene_record(g, scene_index) == nullptr) {
    m.clear();
    log_line("Scene " + std::to_string(scene_index) + " does not exist (the module has " +
             std::to_string(g.scene_count()) + ")\n");
    return false;
  }
  m.template_index = template_index;
  m.scene_index = scene_index;
  start.hooks = std::make_unique<module_agent_hooks>(g, campaign);
  start.steps = std::make_unique<module_setup_steps>(g, campaign, *start.hooks, start.sky);
  set_up_mission(m, *start.steps);
  // Reinforcements come through the same steps while the mission runs.
  m.services().set_setup_steps(start.steps.get());
  return true;
}

}  // namespace hm
