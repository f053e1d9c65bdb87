#include "campaign/map/map_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/collision/face.h"
#include "engine/core/log.h"
#include "engine/resource/material.h"
#include "engine/resource/mesh.h"
#include "engine/resource/resource_manager.h"
#include "module/base/module_settings.h"
#include "render/entity/entity.h"
#include "render/scene/light.h"
#include "render/scene/scene_world.h"
#include "render/view/scene_view.h"

namespace hm {

namespace {

color eased(const color& from, const color& to, float a) {
  return {(1.0f - a) * from.r + a * to.r, (1.0f - a) * from.g + a * to.g, (1.0f - a) * from.b + a * to.b, 1.0f};
}

color gamma(const color& c) {
  constexpr float k = 0.45454544f;
  return {std::pow(std::max(c.r, 0.0f), k), std::pow(std::max(c.g, 0.0f), k), std::pow(std::max(c.b, 0.0f), k), 1.0f};
}

}  // namespace

namespace {

constexpr std::uint32_t layer_visibility_mask = 0x17fff;
constexpr std::uint32_t tree_visibility_mask = 0x1ffff;

// The draw layer lives in bits 24 to 27 of the material's flags; a negative
// layer is stored as layer + 16. A material standing in for a missing one
// ("default") is shared by everything else and keeps its layer.
void set_draw_layer(material* m, const char* name, int layer) {
  if (m == nullptr || m->name.view() != name) return;
  const auto v = static_cast<std::uint32_t>(layer < 0 ? layer + 16 : layer) & 0xF;
  m->flags = (m->flags & ~0x0F000000u) | v << 24;
}

// A copy of a named mesh, scaled; null (with a line in the log) when the
// module has no such mesh.
std::unique_ptr<mesh> named_mesh_copy(const char* name, float scale) {
  mesh* source = g_resource_manager.find_mesh(ruv_string(name));
  if (source == nullptr) {
    log_line(std::string("WARNING: the world map has no mesh ") + name + "\n");
    return nullptr;
  }
  std::unique_ptr<mesh> m = source->create_copy();
  if (scale != 1.0f) m->scale_uniform(scale);
  return m;
}

entity* entity_with(scene_world& scene, int type, std::unique_ptr<mesh> m) {
  entity* e = scene.create_entity(type);
  if (e != nullptr && m) {
    e->add_mesh(std::move(m));
    e->compute_local_bounds();
  }
  return e;
}

}  // namespace

std::array<int, 4> clamp_map_tree_settings() {
  std::int32_t* settings[4] = {&g_module_settings.map_tree_types, &g_module_settings.map_snow_tree_types,
                               &g_module_settings.map_steppe_tree_types, &g_module_settings.map_desert_tree_types};
  std::array<int, 4> out{};
  for (int i = 0; i < 4; ++i) {
    *settings[i] = clamp_tree_count(*settings[i]);
    out[static_cast<std::size_t>(i)] = *settings[i];
  }
  return out;
}

map_scene::map_scene() = default;
map_scene::~map_scene() = default;
map_scene& map_scene::operator=(map_scene&&) noexcept = default;

void map_scene::create(const world_map& map) {
  float lo[2];
  float hi[2];
  map.extent(lo[0], lo[1], hi[0], hi[1]);
  scene = std::make_unique<scene_world>(vec3(lo[0] - 1.0f, lo[1] - 1.0f, -100.0f), vec3(hi[0] + 1.0f, hi[1] + 1.0f, 100.0f),
                                        5, 5, 0);
  ground_low = ground_high = 0.0f;
  bool first = true;
  for (const map_face& mf : map.faces) {
    auto body = std::make_unique<face>();
    for (int k = 0; k < std::clamp(mf.vertex_count, 0, map_face::max_vertices); ++k) {
      const std::int32_t v = mf.vertices[k];
      if (v < 0 || static_cast<std::size_t>(v) >= map.vertices.size()) continue;  // a broken index adds no corner
      const map_vertex& at = map.vertices[static_cast<std::size_t>(v)];
      body->local_vertices[body->vertex_count++] = vec3(at.x, at.y, at.z);
      ground_low = first ? at.z : std::min(ground_low, at.z);
      ground_high = first ? at.z : std::max(ground_high, at.z);
      first = false;
    }
    body->transform_to_frame(frame::identity());
    // Every face is added, a broken one too, so that the tags follow the map.
    scene->add_body(std::move(body));
  }
}

void map_scene::build(const world_map& map) {
  if (!scene) create(map);
  scene_world& s = *scene;
  // A rebuild keeps the terrain blocks and starts every other entity anew.
  std::vector<std::unique_ptr<entity>> kept;
  if (terrain_built) {
    for (entity* e : block_entities) {
      if (e != nullptr) kept.push_back(s.erase_active_entity(e));
    }
    s.delete_entities();
  }
  log_line("map mesh built.\n");
  log_line("get_ideal_sun_color.\n");
  log_line("get_ideal_fog_color.\n");
  light& sun = s.create_light();
  sun.type = light_type_directional;
  sun.colour = color{0.35f, 0.37f, 0.4f, 1.0f};
  // The light comes from high up towards (700, 200, 900) and travels down
  // onto the map: the terrain's vertex light takes the same sun.
  vec3 direction(-700.0f, -200.0f, -900.0f);
  direction.normalize();
  sun.direction = direction;
  sun_light = &sun;
  main_light = std::make_unique<light>();
  main_light->type = light_type_directional;
  main_light->direction = direction;
  // One entity draws every track (their merged mesh is rebuilt as they come
  // and go); the marker and the compass.
  // The tracks' mesh lies in world coordinates: the entity stays at the
  // origin and is never culled.
  auto tracks = std::make_unique<mesh>();
  tracks->set_material(g_resource_manager.get_material(ruv_string("map_track")));
  track_mesh = tracks.get();
  track_entity = entity_with(s, strategic_entity_type, std::move(tracks));
  if (track_entity != nullptr) track_entity->set_bounding_radius(track_entity_radius);
  else track_mesh = nullptr;
  marker_entity = entity_with(s, strategic_entity_type, named_mesh_copy("map_marker", 60.0f));
  compass_entity = entity_with(s, mesh_entity_type, named_mesh_copy("compass", 0.28f));
  if (!terrain_built) {
    build_terrain_entities(map);
    terrain_built = true;
  } else {
    block_entities.clear();
    for (std::unique_ptr<entity>& e : kept) block_entities.push_back(s.adopt_entity(std::move(e)));
  }
  s.update_entities(0.0f);
}

namespace {

// The water layers and how their texture flows (-1 for the land layers).
int water_flow_of_layer(int layer) {
  switch (map_layer_kind(layer)) {
    case 0:
      return map_scene::sea;
    case 22:
      return map_scene::foam;
    case 23:
      return map_scene::reverse_foam;
    case 8:
      return map_scene::river;
    default:
      return -1;
  }
}

// Offsets are kept within one repeat of the texture, which the repeating
// water textures draw alike, so that a long game loses no precision.
float wrapped(float v) { return v - std::floor(v); }

}  // namespace

void map_scene::scroll_water(float seconds) {
  const module_settings& m = g_module_settings;
  // Per flow: how far u and v move in a second.
  const float step[water_flow_count][2] = {
      {0.0f, -0.02f},
      {3.0f * m.map_sea_speed_x, 3.0f * m.map_sea_speed_y},
      {-2.0f * m.map_sea_speed_x, -2.0f * m.map_sea_speed_y},
      {m.map_river_speed_x, m.map_river_speed_y},
  };
  for (int flow = 0; flow < water_flow_count; ++flow) {
    for (mesh* w : water_meshes[static_cast<std::size_t>(flow)]) {
      w->texture_offset[0] = wrapped(w->texture_offset[0] + step[flow][0] * seconds);
      w->texture_offset[1] = wrapped(w->texture_offset[1] + step[flow][1] * seconds);
    }
  }
}

map_terrain_settings map_scene::terrain_settings() const {
  map_terrain_settings settings;
  settings.sea_direction = g_module_settings.map_sea_direction;
  settings.river_direction = g_module_settings.map_river_direction;
  settings.tree_counts = clamp_map_tree_settings();
  vec3 sun(700.0f, 200.0f, 900.0f);
  sun.normalize();
  settings.sun_direction = sun;
  settings.pixel_shaders = g_scene_view.pixel_shaders;
  return settings;
}

void map_scene::build_terrain_entities(const world_map& map) {
  const map_terrain_settings settings = terrain_settings();
  terrain = build_map_terrain(map, settings);
  block_entities.clear();
  for (std::vector<mesh*>& list : water_meshes) list.clear();
  material* layer_materials[map_terrain_layers];
  for (int layer = 0; layer < map_terrain_layers; ++layer) {
    layer_materials[layer] = g_resource_manager.get_material(ruv_string(get_map_terrain_material_name(map_layer_kind(layer))));
    set_draw_layer(layer_materials[layer], get_map_terrain_material_name(map_layer_kind(layer)), layer - 6);
  }
  material* trees = g_resource_manager.get_material(ruv_string("map_trees"));
  set_draw_layer(trees, "map_trees", 2);
  for (const map_terrain_block& block : terrain.blocks) {
    entity* e = scene->create_entity(mesh_entity_type);
    block_entities.push_back(e);
    if (e == nullptr) continue;
    frame at = frame::identity();
    at.origin = block.centre;
    e->set_frame(at);
    for (int layer = 0; layer < map_terrain_layers; ++layer) {
      const map_layer_mesh& source = block.layers[static_cast<std::size_t>(layer)];
      if (source.triangles.empty()) continue;
      auto m = std::make_unique<mesh>();
      m->set_material(layer_materials[layer]);
      m->visibility_mask = layer_visibility_mask;
      for (const map_layer_vertex& v : source.vertices) {
        const std::int32_t point = m->add_point(v.position);
        m->add_vertex(point, v.uv[0], v.uv[1], v.colour, vec3(0.0f, 0.0f, 1.0f));
      }
      for (std::size_t i = 0; i + 2 < source.triangles.size(); i += 3)
        m->add_face(source.triangles[i], source.triangles[i + 1], source.triangles[i + 2]);
      m->compute_normals();
      m->compute_bounding_box();
      if (const int flow = water_flow_of_layer(layer); flow >= 0)
        water_meshes[static_cast<std::size_t>(flow)].push_back(m.get());
      e->add_mesh(std::move(m));
    }
    if (block.trees.empty()) continue;
    auto merged = std::make_unique<mesh>();
    merged->set_material(trees);
    merged->visibility_mask = tree_visibility_mask;
    bool any = false;
    for (const map_tree& tree : block.trees) {
      const std::string name = std::string(map_tree_prefixes[tree.set]) + static_cast<char>('a' + tree.index);
      const mesh* source = g_resource_manager.find_mesh(ruv_string(name));
      if (source == nullptr) continue;
      frame f = frame::identity();
      f.rot.s = vec3(std::cos(tree.yaw), std::sin(tree.yaw), 0.0f);
      f.rot.f = vec3(-std::sin(tree.yaw), std::cos(tree.yaw), 0.0f);
      f.origin = tree.position;
      merged->append_mesh_whole(*source, f);
      any = true;
    }
    if (any) {
      merged->compute_bounding_box();
      e->add_mesh(std::move(merged));
    }
  }
  // The view keeps an entity whose bounding sphere meets it: a block's sphere
  // must hold every face it draws, which reach past its own rectangle (a face
  // belongs to the block of its first vertex). Without it the sphere is the
  // block's centre alone, and the block vanishes as soon as that point leaves
  // the view.
  for (entity* e : block_entities)
    if (e != nullptr) e->compute_local_bounds();
}

void update_map_lighting(map_scene& scene, const map_light_colours& targets, float a, bool pixel_shaders) {
  map_light_colours& c = scene.lighting;
  c.sun = eased(c.sun, targets.sun, a);
  c.second = eased(c.second, targets.second, a);
  c.ambient = eased(c.ambient, targets.ambient, a);
  if (scene.sun_light) scene.sun_light->colour = pixel_shaders ? c.sun : gamma(c.sun);
  if (scene.scene) scene.scene->ambient_colour = pixel_shaders ? c.ambient : gamma(c.ambient);
  const color sum{c.sun.r + c.ambient.r, c.sun.g + c.ambient.g, c.sun.b + c.ambient.b, 1.0f};
  const color packed = argb_to_color(color_to_argb(pixel_shaders ? sum : gamma(sum)));
  if (scene.main_light) scene.main_light->colour = packed;
  if (!pixel_shaders || !scene.scene) return;
  for (const auto& l : scene.scene->lights)
    if (l && l.get() != scene.sun_light) l->colour = packed;
}

}  // namespace hm
