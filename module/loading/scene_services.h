#pragma once
// The module's tables as the scene layer reads them: the particle-system table
// behind the scene's table interface, a skybox as time-of-day lighting, and the
// engine particle codes that stand for the horse systems.
#include <vector>

#include "render/scene/scene_attachments.h"
#include "render/scene/scene_lighting.h"

namespace hm {

class scene_world;

struct particle_system_record;
struct particle_system_table;
struct skybox;

// The settings an emitter takes from one record of the module's table.
particle_system_settings to_particle_system_settings(const particle_system_record& r);

class module_particle_systems : public particle_system_table_view {
 public:
  // Copies the settings of every record of the table.
  explicit module_particle_systems(const particle_system_table& table);
  int count() const override { return static_cast<int>(settings_.size()); }
  const particle_system_settings& settings(int index) const override {
    return settings_[static_cast<std::size_t>(index)];
  }

 private:
  std::vector<particle_system_settings> settings_;
};

// Starts system `kind` of the module's table in the scene's pool of
// particle systems, placed at `where` with `stamp` particles to emit. Its
// slot in the pool, or -1 for a kind outside the table.
int start_scene_particle_system(scene_world& s, int kind, const frame& where, int stamp);

skybox_lighting to_skybox_lighting(const skybox& sky);

// The horse's trail systems are the hoof dust of the plain (terrain kind 0)
// and of mud (kind 1); its water systems the three water splashes.
void set_horse_particle_slots(const particle_system_table& table, horse_particle_setup& setup);

}  // namespace hm
