// data/inputs/village_lane_without_shaders.txt replayed by the running game
// in this process, the game started as the built game starts it for that
// file: the recording's settings (no vertex or pixel shaders) taken before
// the graphics device is made, so the device is made for the fixed-function
// drawing. A recording layer lies beneath the device and looks at every
// draw of the lane as the device receives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/recorded_input.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/records/shader_record.h"
#include "engine/settings/game_options.h"
#include "engine/settings/ruv_config.h"
#include "mission/records/mission.h"
#include "platform/gpu/null_device.h"
#include "render/support/recording_device.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "render/terrain/terrain_generator.h"
#include "render/view/scene_environment.h"
#include "render/view/scene_view.h"
#include "screens/mission/mission_screen_window.h"
#include "shell/support/recorded_outcome.h"
#include "widgets/windows/window_manager.h"

using namespace hm;

namespace {

namespace gpu = platform::gpu;

constexpr const char* recording = "village_lane_without_shaders.txt";

// One draw of the lane with the lights on, as the device had it.
struct lit_draw {
  vec3 origin;  // the world transform's origin
  bool enabled[gpu::max_lights] = {};
  gpu::pixel_program* pixel_program = nullptr;
};

// The states a lane draw was made with, beside the mesh drawn (found in the
// lane view's list by the draw's base vertex and first index).
struct material_draw {
  const mesh* m = nullptr;
  std::uint32_t z_func = 0, z_write = 0, alpha_test = 0, alpha_ref = 0, normalize = 0, specular = 0, fog = 0,
                lighting = 0, factor = 0, next_stage_op = 0;
  bool fogged_view = false;
};

// The lane's ground layers as their meshes were built without pixel shaders:
// every vertex coloured by its tint (white on layer 0, the ground's colour
// variation at the vertex on the others; the lane has no colour paint) times
// the light the programs give its terrain vertex shown through the display
// gamma: (ambient + sun x max(0, -(sun direction . normal)) x the vertex's
// sun visibility + fill x max(0, -(fill direction . normal)) + each point
// light in range by (0.9 n + 0.1) / distance^2)^(1 / 2.2), the ambient and
// the sun squared (the scene holds their roots on this path), packed as a
// colour; each channel within one step of it (the packing cuts). Counts the
// vertices looked at and those whose colour differs, and the ground meshes
// not marked as carrying their light (the device must not light them again).
void look_at_the_ground(int& vertices, int& wrong) {
  const terrain_generator& gen = g_terrain_generator;
  vertices = wrong = 0;
  for (std::int32_t block = 0; block < terrain_max_blocks * terrain_max_blocks; ++block) {
    for (std::int32_t layer = 0; layer < terrain_layer_count; ++layer) {
      const auto at = static_cast<std::size_t>(block * terrain_mesh_layers + layer);
      if (at >= gen.layer_meshes.size() || !gen.layer_meshes[at]) continue;
      const mesh& ground = *gen.layer_meshes[at];
      if (!ground.light_baked) ++wrong;
      for (const mesh_vertex& mv : ground.get_vertices()) {
        const vec3& p = ground.get_points()[static_cast<std::size_t>(mv.point)].position;
        const auto x = static_cast<std::int32_t>(std::lround(p.x / gen.cell_size));
        const auto y = static_cast<std::int32_t>(std::lround(p.y / gen.cell_size));
        const terrain_vertex& v = gen.vertex(x, y);
        const color tint = layer == 0 ? color{1.0f, 1.0f, 1.0f, 1.0f} : gen.vertex_color_variation(v.position);
        const vec3 n = get_normalized(v.normal);
        const color a = gen.scene->ambient_colour;
        vec3 light(a.r * a.r, a.g * a.g, a.b * a.b);
        bool sun = true;
        for (const auto& l : gen.scene->lights) {
          if (l->type == light_type_directional) {
            const float facing = std::max(0.0f, -dot_product(get_normalized(l->direction), n));
            if (l->flags & light_flag_fill) {
              light += vec3(l->colour.r, l->colour.g, l->colour.b) * facing;
            } else if (sun) {
              sun = false;
              light += vec3(l->colour.r * l->colour.r, l->colour.g * l->colour.g, l->colour.b * l->colour.b) *
                       (facing * v.sun_visibility);
            }
            continue;
          }
          const vec3 to = l->position - v.position;
          const float d = to.length();
          const float facing = dot_product(to, n) / d;
          if (d >= l->strength || facing <= 0.0f) continue;
          light += vec3(l->colour.r, l->colour.g, l->colour.b) * ((0.9f * facing + 0.1f) / (d * d));
        }
        const auto shown = [](float x) { return std::pow(x, 1.0f / 2.2f); };
        const color c{tint.r * shown(light.x), tint.g * shown(light.y), tint.b * shown(light.z), 1.0f};
        ++vertices;
        const std::uint32_t want = color_to_argb(c);
        for (int shift : {0, 8, 16}) {
          const int got_channel = static_cast<int>((mv.color >> shift) & 0xFFu);
          const int want_channel = static_cast<int>((want >> shift) & 0xFFu);
          if (std::abs(got_channel - want_channel) > 1) {
            ++wrong;
            break;
          }
        }
      }
    }
  }
}

// The lane's plants as their meshes were built without pixel shaders: each
// merged plant mesh the terrain drew its trees and bushes into is marked as
// carrying its light, which the device must not give it again. Counts the
// plant meshes looked at and those not so marked.
void look_at_the_plants(int& meshes, int& unmarked) {
  meshes = unmarked = 0;
  for (const std::unique_ptr<mesh>& m : g_terrain_generator.flora_meshes) {
    if (!m || m->get_vertices().empty()) continue;
    ++meshes;
    if (!m->light_baked) ++unmarked;
  }
}

class RecordedWithoutShaders : public test::recorded_outcome {
 protected:
  static void SetUpTestSuite() {
    kept_config = new ruv_config(g_ruv_config);
    // The built game takes the recording's settings before it makes its
    // device; so does this start.
    std::vector<recorded_input_event> events;
    std::vector<recorded_setting> settings;
    ASSERT_TRUE(read_recording(recording, events, settings));
    for (const recorded_setting& s : settings) ASSERT_TRUE(set_ruv_config_for_run(g_ruv_config, s.key, s.value));
    log = std::make_shared<test::device_log>();
    start_game(nullptr, {}, std::make_unique<test::recording_system>(log));
  }
  static void TearDownTestSuite() {
    recorded_outcome::TearDownTestSuite();
    log.reset();
    g_ruv_config = *kept_config;
    clear_ruv_config_run_settings();
    delete kept_config;
  }

  static inline ruv_config* kept_config = nullptr;
  static inline std::shared_ptr<test::device_log> log;
};

vec3 world_origin(const std::vector<float>& m) {
  return m.size() == 16 ? vec3(m[12], m[13], m[14]) : vec3();
}

// The lane drawn a second after the player starts up it: the lights the
// device was given for the lane's view, and the state of each draw with the
// lights on.
TEST_F(RecordedWithoutShaders, TheLaneIsLitByTheFixedLightsOfItsViewWithoutPixelPrograms) {
  ASSERT_FALSE(g_scene_view.pixel_shaders) << "no vertex shaders: the device draws without the shader path";
  const int frames_into_the_lane = 50;
  int lane_frames = 0;
  std::vector<mesh_light> view_lights;
  hm::color scene_colour{};
  std::map<std::uint32_t, gpu::light_desc> device_lights;  // as that frame set them
  std::vector<lit_draw> draws;
  int unlit_draws_with_program = 0;
  int draws_in_the_lane = 0;
  bool looking = false;
  int ground_vertices = 0;
  int ground_wrong = 0;
  int plant_meshes = 0;
  int plants_unmarked = 0;
  const render_view* lane = nullptr;
  std::vector<material_draw> material_draws;
  log->at_draw = [&](const gpu::device& d) {
    if (!looking) return;
    ++draws_in_the_lane;
    if (lane) {
      using rs = gpu::render_state;
      const std::int32_t base = log->draw_base_vertices.back();
      const auto first_index = static_cast<std::int32_t>(log->draw_starts.back());
      std::vector<const mesh*> found;
      for (const render_list_entry& e : lane->render_list) {
        const mesh& owner = e.m->owns_faces || !e.m->source ? *e.m : *e.m->source;
        if (e.m->buffers[0].start == base && owner.buffers[1].start == first_index) found.push_back(e.m);
      }
      if (found.size() == 1 && found[0]->mat) {
        material_draw md;
        md.m = found[0];
        md.z_func = d.get_render_state(rs::z_func);
        md.z_write = d.get_render_state(rs::z_write_enable);
        md.alpha_test = d.get_render_state(rs::alpha_test_enable);
        md.alpha_ref = d.get_render_state(rs::alpha_ref);
        md.normalize = d.get_render_state(rs::normalize_normals);
        md.specular = d.get_render_state(rs::specular_enable);
        md.fog = d.get_render_state(rs::fog_enable);
        md.lighting = d.get_render_state(rs::lighting);
        md.factor = d.get_render_state(rs::texture_factor);
        md.fogged_view = lane->fog && lane->fog->fog_enabled;
        const shader* s = md.m->mat->shader_ptr;
        const int count = s ? s->stage_count : 0;
        if (count >= 0 && count < 3)
          md.next_stage_op = d.get_texture_stage_state(static_cast<std::uint32_t>(count), gpu::texture_stage_state::color_op);
        material_draws.push_back(md);
      }
    }
    if (d.get_render_state(gpu::render_state::lighting) == 0) {
      if (log->pixel_program) ++unlit_draws_with_program;
      return;
    }
    lit_draw draw;
    draw.origin = world_origin(log->transforms[static_cast<int>(gpu::transform_kind::world)]);
    for (std::uint32_t i = 0; i < gpu::max_lights; ++i) draw.enabled[i] = d.light_enabled(i);
    draw.pixel_program = log->pixel_program;
    draws.push_back(draw);
  };
  const bool played = replay(recording, [&] {
    auto* screen = dynamic_cast<mission_screen_window*>(g_window_manager.top());
    looking = false;
    if (!screen || !current_mission) return;
    if (++lane_frames == 1) {
      look_at_the_ground(ground_vertices, ground_wrong);
      look_at_the_plants(plant_meshes, plants_unmarked);
    }
    lane = &screen->drawing.view;
    if (lane_frames == frames_into_the_lane - 1) {
      // The next frame's draws are looked at, with the view's lights as
      // that frame queued and drew them.
      log->light_slots.clear();
      looking = true;
    } else if (lane_frames == frames_into_the_lane) {
      for (const mesh_light* l : screen->drawing.view.lights) view_lights.push_back(*l);
      scene_colour = screen->drawing.view.scene_colour;
      device_lights = log->light_slots;
    }
  });
  log->at_draw = nullptr;
  ASSERT_TRUE(played);
  ASSERT_GE(lane_frames, frames_into_the_lane);
  EXPECT_EQ(log->technique_sets, 0) << "no effect technique is ever chosen";
  EXPECT_GT(draws_in_the_lane, 0);
  EXPECT_EQ(unlit_draws_with_program, 0);

  // Without pixel shaders the lane's ground carries the sun's light in its
  // vertex colours.
  EXPECT_GT(ground_vertices, 100);
  EXPECT_EQ(ground_wrong, 0);
  // Its plants carry their light once: the device does not light them again.
  EXPECT_GT(plant_meshes, 0);
  EXPECT_EQ(plants_unmarked, 0);

  // The view's lights go to the device in their order: the sun first, a
  // directional light along its own (unit) direction; every light in the
  // view's own colour, fully opaque.
  ASSERT_FALSE(view_lights.empty());
  EXPECT_EQ(view_lights[0].type, mesh_light::directional) << "the sun leads the view's lights";
  ASSERT_EQ(device_lights.size(), view_lights.size());
  // Worked from the sample: the lane's morning (hour 6) under a skybox at
  // latitude 45 puts the sun along (cos 45 sin 90, -cos 45 cos 90, -sin 45);
  // the player and the merchant each wear a padded tunic, whose light is
  // coloured (100, 80, 35) x 0.01 and reaches (1 + 0.8 + 0.35) x 10 = 21.5;
  // the brazier by the stall burns (100, 55, 20) x 0.01, reaching
  // (1 + 0.55 + 0.2) x 10 = 17.5.
  const gpu::light_desc& sun = device_lights[0];
  EXPECT_NEAR(sun.direction[0], 0.70710678f, 1e-5f);
  EXPECT_NEAR(sun.direction[1], 0.0f, 1e-5f);
  EXPECT_NEAR(sun.direction[2], -0.70710678f, 1e-5f);
  int tunic_lights = 0;
  int brazier_lights = 0;
  // The device is given each light in the display's colours: the step it
  // adds over what lights the surface before it, (base + c)^(1 / 2.2) -
  // base^(1 / 2.2), a point light's over the scene's ambient, a directional
  // light's over the ambient and the directional lights before it.
  const auto shown_step = [](float base, float c) {
    return std::pow(base + c, 1.0f / 2.2f) - std::pow(base, 1.0f / 2.2f);
  };
  for (const auto& [slot, l] : device_lights) {
    if (l.kind != gpu::light_kind::point) continue;
    EXPECT_NEAR(l.diffuse[0], shown_step(scene_colour.r, 1.0f), 1e-5f);
    if (std::abs(l.diffuse[1] - shown_step(scene_colour.g, 0.8f)) < 1e-4f) {
      ++tunic_lights;
      EXPECT_NEAR(l.diffuse[2], shown_step(scene_colour.b, 0.35f), 1e-5f);
      EXPECT_NEAR(l.range, 21.5f, 1e-4f);
    } else {
      ++brazier_lights;
      EXPECT_NEAR(l.diffuse[1], shown_step(scene_colour.g, 0.55f), 1e-5f);
      EXPECT_NEAR(l.diffuse[2], shown_step(scene_colour.b, 0.2f), 1e-5f);
      EXPECT_NEAR(l.range, 17.5f, 1e-4f);
    }
  }
  EXPECT_EQ(tunic_lights, 2);
  EXPECT_EQ(brazier_lights, 1);
  hm::color lit_before = scene_colour;
  for (std::size_t i = 0; i < view_lights.size(); ++i) {
    SCOPED_TRACE(i);
    const mesh_light& l = view_lights[i];
    const gpu::light_desc& got = device_lights[static_cast<std::uint32_t>(i)];
    const bool directional = l.type == mesh_light::directional;
    EXPECT_EQ(got.kind, directional ? gpu::light_kind::directional : gpu::light_kind::point);
    const hm::color& base = directional ? lit_before : scene_colour;
    EXPECT_NEAR(got.diffuse[0], shown_step(base.r, l.diffuse.r), 1e-5f);
    EXPECT_NEAR(got.diffuse[1], shown_step(base.g, l.diffuse.g), 1e-5f);
    EXPECT_NEAR(got.diffuse[2], shown_step(base.b, l.diffuse.b), 1e-5f);
    if (directional) {
      lit_before.r += l.diffuse.r;
      lit_before.g += l.diffuse.g;
      lit_before.b += l.diffuse.b;
    }
    EXPECT_FLOAT_EQ(got.diffuse[3], 1.0f);
    if (directional) {
      EXPECT_NEAR(std::sqrt(got.direction[0] * got.direction[0] + got.direction[1] * got.direction[1] +
                            got.direction[2] * got.direction[2]),
                  1.0f, 1e-5f);
      EXPECT_FLOAT_EQ(got.direction[2], l.direction.z);
    } else {
      EXPECT_FLOAT_EQ(got.position[0], l.world_position.x);
      EXPECT_FLOAT_EQ(got.position[1], l.world_position.y);
      EXPECT_FLOAT_EQ(got.position[2], l.world_position.z);
      EXPECT_FLOAT_EQ(got.range, l.radius);
    }
  }

  // Every draw with the lights on: no pixel program; each directional light
  // on; a point light on wherever its range reaches past the distance to
  // the drawn mesh's origin (a mesh's batch distance only widens that);
  // no light beyond the view's own ever on.
  ASSERT_FALSE(draws.empty()) << "the lane's ground and men are drawn lit";
  int point_lights_on = 0;
  int point_lights_off = 0;
  for (const lit_draw& draw : draws) {
    EXPECT_EQ(draw.pixel_program, nullptr);
    for (std::size_t i = 0; i < view_lights.size(); ++i) {
      const mesh_light& l = view_lights[i];
      if (l.type == mesh_light::directional) {
        EXPECT_TRUE(draw.enabled[i]) << "light " << i;
      } else if (l.radius > (l.world_position - draw.origin).length()) {
        EXPECT_TRUE(draw.enabled[i]) << "light " << i << " reaches the mesh at " << draw.origin.x << ", "
                                     << draw.origin.y;
        ++point_lights_on;
      } else if (!draw.enabled[i]) {
        ++point_lights_off;
      }
    }
    for (std::size_t i = view_lights.size(); i < gpu::max_lights; ++i) EXPECT_FALSE(draw.enabled[i]) << i;
  }
  EXPECT_GT(point_lights_on, 0) << "the men's own meshes are within their tunics' light";
  EXPECT_GT(point_lights_off, 0) << "the lane's far ground is beyond it";

  // Each lane mesh drawn with its material's states: depth ALWAYS with flag
  // 0x10, else LESSEQUAL; no depth writes with flag 0x8; the alpha test of
  // flag bits 12-13 (references 8, 0x88, 0xFB); normalised normals with bit
  // 11; specular with the shader's 0x20; fog where the view's fog is on and
  // the material lacks 0x1; the lights off for a shader with 0x80; the
  // mesh's colour as the texture factor; and the stage after the shader's
  // last turned off.
  ASSERT_GT(material_draws.size(), 10u) << "the lane's meshes are found beside their draws";
  static constexpr std::uint32_t references[4] = {0, 8, 0x88, 0xFB};
  for (const material_draw& md : material_draws) {
    const material& mat = *md.m->mat;
    const shader* s = mat.shader_ptr;
    SCOPED_TRACE(std::string(mat.name.c_str()));
    EXPECT_EQ(md.z_func, gpu::state_value((mat.flags & 0x10u) ? gpu::compare_func::always
                                                              : gpu::compare_func::less_equal));
    EXPECT_EQ(md.z_write, (mat.flags & 0x8u) ? 0u : 1u);
    const std::uint32_t alpha_mode = (mat.flags >> 12) & 3u;
    EXPECT_EQ(md.alpha_test, alpha_mode ? 1u : 0u);
    if (alpha_mode) {
      EXPECT_EQ(md.alpha_ref, references[alpha_mode]);
    }
    EXPECT_EQ(md.normalize, (mat.flags >> 11) & 1u);
    EXPECT_EQ(md.specular, s && (s->flags & 0x20u) ? 1u : 0u);
    if (md.fogged_view) {
      EXPECT_EQ(md.fog, (mat.flags & 0x1u) ? 0u : 1u);
    }
    if (s && (s->flags & 0x80u)) {
      EXPECT_EQ(md.lighting, 0u);
    }
    if (!s || !(s->flags & shader::flag_assembled_pixel_shader)) {
      EXPECT_EQ(md.factor, md.m->color);
    }
    if (s && s->stage_count < 3) {
      EXPECT_EQ(md.next_stage_op, gpu::state_value(gpu::texture_op::disable)) << s->stage_count;
    }
  }
}

}  // namespace
