/*
 * Places the view-dependent parts of a mission around the camera each frame. update_lens_flare
 * stores the camera frame and sets each live agent's level of detail and shadow visibility weight
 * from its distance. It puts the sound listener just ahead of the eye and, when a scene exists,
 * moves the sky with the camera, starts rain once, drives the sun flare and updates generated
 * grass. The flare's intensity eases towards a screen-space sun test when pixel shaders allow it,
 * otherwise towards the result of a capsule sweep to the sun. Its entity is made lazily and kept
 * in view_effects_state.
 */
#include "screens/mission/view_effects.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/audio/sound_manager.h"
#include "engine/core/timer.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "engine/settings/game_options.h"
#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "mission/scene/scene_queries.h"
#include "module/data/data_files.h"
#include "module/loading/game.h"
#include "module/loading/scene_services.h"
#include "render/entity/entity.h"
#include "render/scene/strategic_entity.h"
#include "render/scene/light.h"
#include "render/scene/scene_lighting.h"
#include "render/scene/scene_world.h"
#include "render/shadow/render_pass_state.h"
#include "render/shadow/sun_visibility.h"
#include "render/terrain/terrain_generator.h"
#include "render/view/scene_view.h"
#include "widgets/widget/ui_manager.h"

namespace hm {

namespace {

// The flare stands this far from the eye along the sun direction, and the blocking sweep uses the
// same length.
constexpr float sun_distance = 500.0f;
constexpr float listener_step_forward = 0.4f;
// Per-second easing rates: a screen-tested intensity moves at most 10·t towards its target, and a
// swept one moves 3.5·t up or down.
constexpr float screen_test_rate = 10.0f;
constexpr float sweep_rate = 3.5f;
// The module's system that rain starts at the eye, and what it emits (at
// its table's own rate).
constexpr std::int32_t weather_kind_rain = 1;
constexpr int rain_at_camera_system = 8;
constexpr int rain_at_camera_particles = 3;

// Maps 0..1 to a byte with rounding: 0.5 gives 128, and anything above 1 saturates at 255.
std::uint32_t pack_channel(float v) {
  return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Where the sunlight comes from, reversed: the scene's sun for the hour of
// the module's sky, else the scene's first directional light.
bool towards_sun(const mission& m, vec3& out) {
  // The sky's sun is used only with a loaded game and a valid sky index, with the hour taken from
  // the campaign clock against the game's start stamp. A zero-length direction makes the function
  // return false, and then no flare is drawn.
  if (g_game && m.weather.sky >= 0 && static_cast<std::size_t>(m.weather.sky) < g_skyboxes.size()) {
    const skybox& sky = g_skyboxes[static_cast<std::size_t>(m.weather.sky)];
    skybox_lighting lighting;
    lighting.flags = sky.flags;
    lighting.latitude = sky.latitude;
    const int hour = time_of_day_hour(clock_ticks(clock_campaign), g_game->start_time_stamp);
    out = -get_sun_direction(lighting, hour);
    return out.normalize() > 0.0f;
  }
  // Null entries and fill lights are skipped; only the first directional light found is used.
  for (const auto& l : m.scene->lights) {
    if (!l || l->type != light_type_directional || (l->flags & light_flag_fill) != 0) continue;
    out = -l->direction;
    return out.normalize() > 0.0f;
  }
  return false;
}

// The sound heard from just in front of the eye, facing where it looks.
void place_listener(const frame& eye) {
  // The listener's forward is the eye's −u, which is the view direction, and its up is the eye's
  // f.
  frame listener = frame::identity();
  const vec3 forward = -eye.rot.u;
  listener.origin = eye.origin + forward * listener_step_forward;
  listener.rot.s = eye.rot.s;
  listener.rot.f = forward;
  listener.rot.u = eye.rot.f;
  g_sound_manager.set_listener(listener);
}

// The sky follows the eye's position and heading but stays upright.
void place_sky(entity& sky, const frame& eye) {
  frame f = frame::identity();
  f.origin = eye.origin;
  const vec3 up(0.0f, 0.0f, 1.0f);
  vec3 forward = eye.rot.u;
  vec3 side = cross_product(forward, up);
  // When eye.rot.u is vertical the cross product vanishes, so a fixed side axis is used instead.
  if (side.normalize() <= 0.0f) side = vec3(1.0f, 0.0f, 0.0f);
  forward = cross_product(up, side);
  f.rot.s = side;
  f.rot.f = forward;
  f.rot.u = up;
  sky.set_frame(f);
}

// The flare's entity, made once the scene has a sun to flare and the
// resources have the flare's mesh.
entity* flare_entity(mission& m) {
  view_effects_state& v = m.view_effects;
  if (v.flare_entity) return v.flare_entity;
  // Nothing is created while the flare mesh is missing, so the check repeats each frame. The new
  // entity also becomes the mission's sun entity when none was set.
  if (!g_resource_manager.find_mesh<const mesh>(ruv_string("sample_flare"))) return nullptr;
  entity* e = m.scene->create_entity(strategic_entity_type);
  v.flare_entity = e;
  if (!m.sun_entity) m.sun_entity = e;
  return e;
}

void update_flare(mission& m, const frame& eye, const vec3& sun, float t, bool pixel_shaders, float detail_base) {
  entity* flare = flare_entity(m);
  if (!flare) return;
  view_effects_state& v = m.view_effects;
  frame placed = frame::identity();
  placed.origin = eye.origin + sun * sun_distance;
  placed.rot.f = sun;
  placed.rot.u = vec3(0.0f, 0.0f, 1.0f);
  placed.orthonormalize();
  flare->set_frame(placed);
  // Seen from as far as it stands, as any far object of the scene is.
  if (flare->get_type_id() == strategic_entity_type)
    static_cast<strategic_entity*>(flare)->set_visibility(
        agent_visibility_weight(detail_base, (placed.origin - eye.origin).length(), false));

  g_render_pass_state.set_depth_probe(placed.origin);
  float fraction = 1.0f;
  // The screen test needs pixel shaders and can itself fail; only then does the capsule sweep run,
  // and a sweep result of 0 counts as the sun being blocked.
  const bool screen_tested = pixel_shaders && test_sun_visibility(g_render_pass_state, placed.origin, fraction);
  bool blocked = false;
  if (!screen_tested) {
    const body_part* blocker = nullptr;
    blocked = sweep_capsule_against_scene(*m.scene, m.ground_grid, eye.origin, placed.origin, sun_distance, &blocker) == 0;
  }
  v.flare_intensity =
      next_flare_intensity(v.flare_intensity, screen_tested, fraction, is_daylight(m.weather.time_of_day), blocked, t);

  // A fresh copy of the mesh is made each frame and replaces the entity's meshes, so colour and
  // scale never accumulate.
  const mesh* source = g_resource_manager.find_mesh<const mesh>(ruv_string("sample_flare"));
  if (!source) return;
  auto drawn = source->create_copy();
  drawn->set_material(g_resource_manager.get_material(ruv_string("flare")));
  // The ground spec's scale serves as flare strength; an out-of-range index uses 1.
  const float strength = v.ground_spec >= 0 && v.ground_spec < static_cast<int>(g_ground_specs.size())
                             ? g_ground_specs[static_cast<std::size_t>(v.ground_spec)].scale
                             : 1.0f;
  const float a = flare_alignment(sun, -eye.rot.u);
  const float bright = flare_brightness(v.flare_fade_distance, strength, v.flare_intensity, a);
  // Opaque colour with red at 1.1 and blue at 0.8 of the brightness, each clamped. Brightness 0.5
  // packs to red 140, green 128 and blue 102.
  drawn->color = 0xFF000000u | (pack_channel(1.1f * bright) << 16) | (pack_channel(bright) << 8) |
                 pack_channel(0.8f * bright);
  // Size grows with alignment: at strength 1, looking straight at the sun (a = 1) gives (5+2)·50 =
  // 350, and looking away gives 100.
  const float size = (a * a * 5.0f + 2.0f) * strength * 50.0f;
  drawn->scale(size, size, size);
  flare->meshes.clear();
  flare->add_mesh(std::move(drawn));
}

// In rain, once a mission: the module's system of the rain at the eye, three
// particles strong.
void start_rain_at_camera(mission& m, const frame& eye) {
  view_effects_state& v = m.view_effects;
  // Starts only once, because a stored index of 0 or more means the system already runs; other
  // weather kinds start nothing.
  if (v.weather_particles >= 0 || v.weather_kind != weather_kind_rain) return;
  v.weather_particles = start_scene_particle_system(*m.scene, rain_at_camera_system, eye, rain_at_camera_particles);
}

}  // namespace

float agent_detail_base(const view_effects_inputs& in, float zoom) {
  // The full-detail keys give a fixed base of 1000, far above the computed one.
  if (in.full_detail_keys) return 1000.0f;
  // Example: a 1920×1080 screen, detail option 1 and zoom 1 give 1500/1150 × 1.25 ≈ 1.63.
  return (in.screen_width + in.screen_height) * 0.5f / 1150.0f * (0.75f + 0.5f * in.detail_option) * zoom;
}

// Distances under 1 count as 1, so the factor never exceeds the base.
float agent_level_of_detail(float base, float d) { return base / std::max(d, 1.0f); }

float agent_visibility_weight(float base, float d, bool players_own) {
  if (players_own) return 1.0f;
  // Falls as base/d up to a distance of 3.5 and as 3.5·base/d² beyond it. With base 1.63 and d =
  // 10 the weight is 0.163 × 0.35 ≈ 0.057.
  return base / std::max(d, 1.0f) * 3.5f / std::max(d, 3.5f);
}

float flare_alignment(const vec3& towards_sun, const vec3& view_direction) {
  // Zero at a dot product of 0.3 or less, rising to 1 when view and sun coincide. Squaring softens
  // the onset: a dot of 0.65 gives 0.5, then 0.25.
  const float a = std::clamp((dot_product(towards_sun, view_direction) - 0.3f) * (1.0f / 0.7f), 0.0f, 1.0f);
  return a * a;
}

float next_flare_intensity(float intensity, bool screen_tested, float visible_fraction, bool daylight,
                           bool sun_blocked, float t) {
  float next = intensity;
  // The target is twice the visible fraction by day, so a half-visible sun already aims for full
  // intensity after the final clamp to 0..1.
  if (screen_tested) {
    // A sun hidden behind a wall gives no flare, by day or not.
    const float target = daylight ? 2.0f * std::clamp(visible_fraction, 0.0f, 1.0f) : 0.0f;
    const float step = screen_test_rate * t;
    next += std::clamp(target - intensity, -step, step);
  } else {
    next += sun_blocked ? -sweep_rate * t : sweep_rate * t;
  }
  return std::clamp(next, 0.0f, 1.0f);
}

float flare_brightness(float fade_distance, float strength, float intensity, float alignment) {
  // The fade is zero up to a fade distance of 150 and rises towards 1 beyond it, so 300 gives 0.5.
  // A distance of zero or less gives no flare.
  const float fade = fade_distance > 0.0f ? std::clamp(1.0f - 150.0f / fade_distance, 0.0f, 1.0f) : 0.0f;
  return fade * strength * intensity * alignment;
}

view_effects_inputs current_view_effects(float application_frame_time, bool full_detail_keys) {
  view_effects_inputs v;
  v.screen_width = static_cast<float>(g_ui_manager.screen_width);
  v.screen_height = static_cast<float>(g_ui_manager.screen_height);
  v.detail_option = g_game_options.character_detail;
  v.application_frame_time = application_frame_time;
  v.full_detail_keys = full_detail_keys;
  v.pixel_shaders = g_scene_view.pixel_shaders;
  return v;
}

// Hours from 4 up to, but not including, 20 count as day.
bool is_daylight(float hours) { return hours >= 4.0f && hours < 20.0f; }

void update_agent_detail(mission& m, const vec3& origin, float zoom, const view_effects_inputs& in) {
  const float base = agent_detail_base(in, zoom);
  const agent* player = m.player_agent >= 0 ? m.get_agent(m.player_agent) : nullptr;
  // The player's horse keeps full visibility weight, like the player.
  const int players_horse = player != nullptr ? player->mount : -1;
  for_each_live_agent(m.agents, [&](agent& a) {
    skeleton_entity* e = a.agent_entity;
    if (!e) return;
    const float d = (e->frame.origin - origin).length();
    e->set_lod_factor(agent_level_of_detail(base, d));
    // The weight fades his character shadow from the detailed silhouette
    // near the eye to a soft blob and then to nothing far away.
    const bool players_own = a.index == m.player_agent || (players_horse >= 0 && a.index == players_horse);
    e->set_visibility(agent_visibility_weight(base, d, players_own));
  });
}

void update_lens_flare(mission& m, const frame& camera_frame, float zoom, const view_effects_inputs& in) {
  m.view_effects.camera_frame = camera_frame;
  update_agent_detail(m, camera_frame.origin, zoom, in);
  m.view_camera_position = camera_frame.origin;
  place_listener(camera_frame);
  // Agent detail and the listener are updated even without a scene; everything after this needs
  // one.
  if (!m.scene) return;
  m.scene->camera_position = camera_frame.origin;
  m.scene->camera_direction = -camera_frame.rot.u;
  // Rain at the camera starts only when the scene has a sky entity.
  if (m.scene->sky_entity) {
    place_sky(*m.scene->sky_entity, camera_frame);
    start_rain_at_camera(m, camera_frame);
  }
  vec3 sun;
  if (towards_sun(m, sun))
    update_flare(m, camera_frame, sun, in.application_frame_time, in.pixel_shaders, agent_detail_base(in, zoom));
  // A scene whose terrain the generator built keeps its grass in cells that
  // are built and shown around the camera.
  if (g_terrain_generator.scene == m.scene.get()) g_terrain_generator.update_flora_visibility(camera_frame);
}

}  // namespace hm
