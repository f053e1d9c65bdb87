#pragma once
// The world map's scene: the terrain blocks as mesh entities (one per block,
// a mesh per non-empty layer plus the block's trees), the map's light, the
// track entity (all tracks drawn as one mesh), the marker and the compass.
#include <array>
#include <memory>
#include <vector>

#include "campaign/map/map_lighting.h"
#include "campaign/map/map_terrain.h"

namespace hm {

class entity;
class scene_world;
class light;
class mesh;

inline constexpr float track_entity_radius = 1000000.0f;

// The module settings' tree sets, each held to 64 (the held value is written
// back to the setting).
std::array<int, 4> clamp_map_tree_settings();

class map_scene {
 public:
  map_scene();
  ~map_scene();
  map_scene(const map_scene&) = delete;
  map_scene& operator=(const map_scene&) = delete;
  // The scene goes whole from one game's campaign to the next one's: its
  // entities and lights live on the heap, and the pointers to them stay good.
  map_scene& operator=(map_scene&&) noexcept;

  // Creates the scene over the map's extent (grid shifts 5, 5) and gives it
  // one collision face per map face, in the map's order, so that a body's
  // tag is its map face: the ground the map's pick ray meets.
  void create(const world_map& map);
  // build_map_scene's scene steps: on a rebuild the terrain blocks are kept
  // and every other entity deleted; the light, the track, marker and compass
  // entities; the terrain built once. Logs its steps.
  void build(const world_map& map);

  std::unique_ptr<scene_world> scene;
  // The lowest and highest heights of the map's ground.
  float ground_low = 0.0f;
  float ground_high = 0.0f;
  map_terrain terrain;
  std::vector<entity*> block_entities;
  entity* track_entity = nullptr;
  // The one mesh of every track shown, owned by the track entity.
  mesh* track_mesh = nullptr;
  entity* marker_entity = nullptr;
  entity* compass_entity = nullptr;
  // The map's sun light and the colours it and the scene's ambient have
  // eased to.
  light* sun_light = nullptr;
  map_light_colours lighting;
  // The light the map is drawn with where there are no pixel shaders: the
  // sun and the ambient summed into one colour (packed, so each channel
  // stops at 1), along the sun's direction. The shaders take the sun and
  // the ambient apart.
  std::unique_ptr<light> main_light;
  bool terrain_built = false;
  // The terrain's water meshes, owned by the block entities, by how their
  // texture flows: the open sea, the foam towards the shore and back, and
  // the rivers.
  enum water_flow { sea, foam, reverse_foam, river, water_flow_count };
  std::array<std::vector<mesh*>, water_flow_count> water_meshes;
  // Moves the water's textures on by a frame of real seconds.
  void scroll_water(float seconds);

  // What the terrain is built with: the module's settings, the map's sun
  // and the scene's ambient light, and whether the device has pixel shaders.
  map_terrain_settings terrain_settings() const;

 private:
  void build_terrain_entities(const world_map& map);
};

// Eases the scene's colours towards the targets by a (0 keeps them, 1 takes
// the targets) and hands them to the map's lights and scene: the sun colour
// to the sun light and the ambient to the scene, gamma-corrected without
// pixel shaders; their sum, packed, to the main light and (with pixel
// shaders) to every other light of the map's scene, and without pixel
// shaders the sum gamma-corrected before packing, to the main light only.
void update_map_lighting(map_scene& scene, const map_light_colours& targets, float a, bool pixel_shaders);

}  // namespace hm
