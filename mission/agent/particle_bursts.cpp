/*
 * Starts one-off bursts of the module's particle systems from the scene's pool of emitters, and
 * picks the systems and frames those bursts start from. burst_particles is the single entry point.
 * It checks the scene, the particle option, the system index and the count, takes an emitter,
 * initialises it through a table view that converts only the requested record, places it via
 * particle_start_frame, and restarts it with the count. The carried and point variants build an
 * upright frame and call it; the carried variant then copies the source emitter's colour keys and
 * fixed height onto the new emitter.
 */
#include "mission/agent/particle_bursts.h"

#include <cmath>

#include "engine/resource/particle_system.h"
#include "engine/settings/game_options.h"
#include "mission/records/mission.h"
#include "module/loading/game.h"
#include "module/media/skin.h"
#include "module/loading/scene_services.h"
#include "module/records/particle_system.h"
#include "module/troops/troop.h"
#include "render/entity/entity.h"
#include "render/scene/scene_attachments.h"
#include "render/scene/scene_world.h"

namespace hm {

namespace {

// The module's table as an emitter reads it, with only the record a burst
// takes converted: a hoof's dust is burst at every step of every horse, and
// the whole table's settings each time cost more than the burst.
class one_particle_system : public particle_system_table_view {
 public:
  // Keeps a reference to the table, so the view must not outlive it; here it lives only within one
  // burst_particles call.
  explicit one_particle_system(const particle_system_table& table) : table_(table) {}
  int count() const override { return table_.count(); }
  const particle_system_settings& settings(int index) const override {
    // A one-record cache: asking for the same index again returns the stored settings, while
    // another index is converted and replaces them. The index is not range-checked here;
    // burst_particles checks it first.
    if (index != converted_) {
      settings_ = to_particle_system_settings(table_.records[static_cast<std::size_t>(index)]);
      converted_ = index;
    }
    return settings_;
  }

 private:
  const particle_system_table& table_;
  // Starts at -1 so that the first call always converts.
  mutable int converted_ = -1;
  mutable particle_system_settings settings_;
};

}  // namespace

std::array<int, 2> blood_particle_systems(int troop_index) {
  // The engine's codes of the two blood systems.
  constexpr int code_blood = 2;
  constexpr int code_blood_2 = 3;
  // Both defaults are looked up by fixed code in the engine's code table before any troop is
  // checked.
  std::array<int, 2> systems = {g_particle_systems.codes[code_blood], g_particle_systems.codes[code_blood_2]};
  const troop* t = g_game != nullptr ? g_game->find_troop(troop_index) : nullptr;
  if (t == nullptr) return systems;
  const int skin_index = t->get_skin();
  if (skin_index >= g_skins.count()) return systems;
  const skin& s = g_skins.skins[static_cast<std::size_t>(skin_index)];
  // values[0] and values[1] override the first and second system separately, and a 0 keeps that
  // engine default. For example, a skin with values {0, 17} sprays the engine's first blood system
  // and system 17.
  for (std::size_t i = 0; i < systems.size(); ++i) {
    if (s.values[i] != 0) systems[i] = s.values[i];
  }
  return systems;
}

frame particle_start_frame(const mission& m, int system, const frame& where) {
  if (!m.scene || system < 0 || system >= g_particle_systems.count()) return where;
  const auto flags = static_cast<std::uint32_t>(g_particle_systems.records[static_cast<std::size_t>(system)].flags);
  if ((flags & psys_flag_at_eye) == 0) return where;
  frame at_eye = where;
  // Only the origin moves; the rotation of where is kept.
  at_eye.origin = m.scene->camera_position + m.scene->camera_direction * 0.3f;
  return at_eye;
}

particle_system_instance* burst_particles(mission& m, int system, const frame& where, int count, float rate_factor) {
  if (!m.scene || g_game_options.particle_systems == 0 || count < 1) return nullptr;
  if (system < 0 || system >= g_particle_systems.count()) return nullptr;
  // Built on the stack for this one call; init_particle_system_instance reads the settings through
  // it.
  const one_particle_system table(g_particle_systems);
  particle_system_instance* p = m.scene->take_particle_system_instance();
  init_particle_system_instance(table, *p, system, vec3());
  p->set_frame(particle_start_frame(m, system, where), p->emit_box, p->emit_velocity, p->emit_spread);
  // rate_factor multiplies the rate the record gave, so 1 keeps it and 0.5 halves it.
  p->emission_rate *= rate_factor;
  p->restart(count);
  return p;
}

void burst_carried_system(mission& m, const entity& carrier, const particle_system_instance* own, int count,
                          bool on_water) {
  if (own == nullptr) return;
  frame f = frame::identity();
  f.origin = carrier.frame.transform_point_to_global(own->local_frame.origin);
  // fixed_height is used as a world height and replaces only z of the placed origin.
  if (on_water) f.origin.z = own->fixed_height;
  particle_system_instance* p = burst_particles(m, own->psys_index, f, count);
  if (p == nullptr) return;
  // Four colour keys per channel are copied. fixed_height is copied afterwards, so the new emitter
  // keeps the carried emitter's water level.
  for (int i = 0; i < 4; ++i) {
    p->red_keys[i] = own->red_keys[i];
    p->green_keys[i] = own->green_keys[i];
    p->blue_keys[i] = own->blue_keys[i];
  }
  p->fixed_height = own->fixed_height;
}

void burst_particles_at(mission& m, int system, const vec3& at, int count) {
  frame f = frame::identity();
  f.origin = at;
  burst_particles(m, system, f, count);
}

frame frame_facing(const vec3& at, const vec3& forward) {
  frame f = frame::identity();
  f.origin = at;
  const float length = forward.length();
  // The negated test also returns the upright frame when the length is NaN.
  if (!(length > 1e-6f)) return f;
  f.rot.f = forward * (1.0f / length);
  vec3 side = cross_product(f.rot.f, vec3(0.0f, 0.0f, 1.0f));
  // Straight up or down: any side will do.
  if (side.length() < 1e-4f) side = vec3(1.0f, 0.0f, 0.0f);
  f.rot.s = side * (1.0f / side.length());
  // up = side × forward lies in the vertical plane of forward. For example, forward (1,0,0) gives
  // side (0,-1,0) and up (0,0,1).
  f.rot.u = cross_product(f.rot.s, f.rot.f);
  return f;
}

}  // namespace hm
