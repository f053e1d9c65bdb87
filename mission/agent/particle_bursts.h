#pragma once
// Short bursts of the module's particle systems in a mission's scene: the dust
// and splashes of a step and the blood of a hit. Each takes an emitter from the
// scene's pool, which gives it back once its particles are gone.
#include <array>

#include "engine/core/math.h"

namespace hm {

class entity;
class mission;
class particle_system_instance;

// Where a particle system the mission starts at `where` begins: a system
// flagged to start at the eye (psys_flag_at_eye) is carried from there to
// the scene's camera position plus 0.3 times its view direction, the two
// vectors the camera leaves in the scene each frame; any other starts where
// it was asked for. A system outside the table starts where asked.
frame particle_start_frame(const mission& m, int system, const frame& where);

// `count` particles of the module's particle system `system` from the frame
// (its forward axis is the emitter's), the system's emission rate scaled by
// `rate_factor`. Nothing without a scene, with the particle option off, for
// a system outside the table or a count below 1. Returns the pool's emitter,
// or null where nothing bursts.
particle_system_instance* burst_particles(mission& m, int system, const frame& where, int count,
                                          float rate_factor = 1.0f);

// A burst of a system that an entity carries (a horse's trail or water): the
// pool's emitter takes the carried system's record and its colours, and
// starts, upright, where the system sits on the entity; on the water (its
// fixed height) when `on_water`. The carried system itself keeps emitting
// nothing, so that each step's burst runs its whole count beside the last.
void burst_carried_system(mission& m, const entity& carrier, const particle_system_instance* own, int count,
                          bool on_water);

// The same at a point, the emitter upright.
void burst_particles_at(mission& m, int system, const vec3& at, int count);

// The two particle systems a hit on a troop's men sprays: those its skin
// (the low four bits of the troop's flags) names, and the engine's two blood
// systems in place of a word of 0, of a skin outside the table or of no
// troop. -1 where the module has no such system.
std::array<int, 2> blood_particle_systems(int troop);

// A frame at `at` whose forward axis is `forward` (normalised; the world's y
// axis when it has no length) and whose up axis is as near the world's as it
// can be.
frame frame_facing(const vec3& at, const vec3& forward);

}  // namespace hm
