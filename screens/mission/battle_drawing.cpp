#include "screens/mission/battle_drawing.h"

#include <algorithm>
#include <cmath>

#include "mission/records/agent.h"
#include "mission/records/mission.h"
#include "render/entity/camera.h"
#include "render/entity/entity.h"
#include "render/scene/scene_lighting.h"
#include "render/scene/scene_world.h"
#include "render/shadow/render_pass_state.h"
#include "render/view/interface_view.h"

namespace hm {

namespace {

// Skinned meshes stand on the skeleton, not in the entity's own box: an agent
// is culled as a sphere around its middle, a horse's reaching further.
constexpr float agent_cull_radius = 2.5f;
constexpr float agent_cull_lift = 1.0f;

}  // namespace

mission_scene_drawing::mission_scene_drawing() = default;
mission_scene_drawing::~mission_scene_drawing() { release(); }

void mission_scene_drawing::release() {
  view.lights.clear();
  view.destroy();
  lights_.clear();
}

bool mission_scene_drawing::queue(mission& m, const camera& eye, const view_rectangle& area) {
  if (!m.scene || area.width == 0 || area.height == 0) return false;
  scene_world& scene = *m.scene;

  view.clear_meshes();
  view.viewport = area;
  view.flags = view_flag_clear_colour | view_flag_clear_depth;
  view.fog = &scene.environment;
  view.clear_colour = scene.environment.fog_enabled ? (scene.environment.fog_colour | 0xFF000000u) : default_sky_colour;
  view.lights_enabled = 1;
  view.camera = eye;
  // The scene's fires and lamps light the men and whatever stands near them
  // as the view is drawn: a room without sky has no other light.
  put_scene_lights_in_view(scene, view, lights_, true);

  // What casts the sun's shadows this frame: every entity's own meshes and
  // the agents standing where they stand.
  g_render_pass_state.begin_shadow_bounds(scene);
  g_render_pass_state.extend_shadow_bounds_over_entities(scene);
  for_each_live_agent(m.agents, [](agent& a) {
    if (!a.agent_entity) return;
    const vec3 at = a.agent_entity->frame.origin;
    g_render_pass_state.extend_shadow_bounds(at - vec3(agent_cull_radius, agent_cull_radius, 0.0f));
    g_render_pass_state.extend_shadow_bounds(at + vec3(agent_cull_radius, agent_cull_radius, 2.0f * agent_cull_radius));
  });
  g_render_pass_state.finish_shadow_bounds();

  scene.submit_to_view(view, true);
  // The agents' bodies, heads and equipment hang on their skeletons' bones.
  for_each_live_agent(m.agents, [this](agent& a) {
    skeleton_entity* e = a.agent_entity;
    if (!e || !e->visible) return;
    const vec3 middle = e->frame.origin + vec3(0.0f, 0.0f, agent_cull_lift);
    if (!view.camera.sphere_visible(middle, agent_cull_radius)) return;
    e->submit_skinned_meshes(view);
  });
  // The mission's next frame draws the sun's shadows for these bounds.
  // The sun's flare asks next frame what this one's depth showed.
  g_render_pass_state.request_view_depth(view.camera, area);
  view.flags |= view_flag_read_depth;
  return true;
}

}  // namespace hm
