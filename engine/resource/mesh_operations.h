#pragma once
// What the mesh edits need from the world around them: the ground a mesh is
// shaped to, and the scene's lights that lighting is baked from. The terrain
// and scene code implement these; tests use small fakes.
#include <cstdint>

#include "engine/core/math.h"

namespace hm {

class mesh_ground {
 public:
  virtual ~mesh_ground() = default;
  // The ground's surface point that belongs to a point (below or above it).
  virtual vec3 surface_point(const vec3& p) const = 0;
};

class mesh_light_context {
 public:
  virtual ~mesh_light_context() = default;
  // The light arriving at a world position on a surface with the given normal;
  // the flags select the kind of evaluation (bit 1: diffuse for vertex-colour
  // baking with pixel shaders, bit 2: the second, shader-side term).
  virtual color evaluate(const vec3& position, const vec3& normal, std::uint32_t flags) = 0;
  // The scene's ambient colour as the scene holds it (without pixel shaders
  // the square root of the light it stands for).
  virtual color ambient() = 0;
  // The light (not the display's colours) the programs would give the point:
  // the ambient, the directional lights by their incidence (the sun where
  // nothing stands before it), the point lights by the inverse square of
  // their distance. Baking without pixel shaders shows it through the
  // display gamma, so that a placed object looks as the programs light it.
  virtual color light_as_programs_give(const vec3& position, const vec3& normal) = 0;
};

// Turns both 2-D axes by the angle (radians): a' = cos a + sin b, b' = cos b - sin a.
void rotate_2d_axes(float a[2], float b[2], float angle);

}  // namespace hm
