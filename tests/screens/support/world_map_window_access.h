#pragma once
// What the tests read of the world map window's figures: the meshes, the
// placement and the map entity a party is drawn with, its emitters, and the
// crossed swords of a battle.
#include <cstdint>

#include "screens/world_map/world_map_window.h"

namespace hm {

struct world_map_window_access {
  // The emitters drawn with a party, and those of them with particles alive.
  static int party_emitter_count(const world_map_window& w, std::int32_t party_id) {
    const auto it = w.icons_.find(party_id);
    return it == w.icons_.end() ? 0 : static_cast<int>(it->second.particles.size());
  }
  static int party_emitters_alive(const world_map_window& w, std::int32_t party_id) {
    const auto it = w.icons_.find(party_id);
    if (it == w.icons_.end()) return 0;
    int alive = 0;
    for (const auto& emitter : it->second.particles) alive += emitter->has_live_particles() ? 1 : 0;
    return alive;
  }
  // The meshes a party is drawn with (its icon's, or its second icon's);
  // null when it has none.
  static const mesh* party_figure(const world_map_window& w, std::int32_t party_id, bool second) {
    const auto it = w.icons_.find(party_id);
    if (it == w.icons_.end()) return nullptr;
    return second ? it->second.second_figure.get() : it->second.figure.get();
  }
  // Where and how a party's figures are drawn (turned to its heading); null
  // when it has none.
  static const frame* party_placement(const world_map_window& w, std::int32_t party_id) {
    const auto it = w.icons_.find(party_id);
    return it == w.icons_.end() ? nullptr : &it->second.placement;
  }
  // The entity that stands for a party on the map, with the visibility the
  // frame gave it; null when the party has none.
  static const strategic_entity* party_map_entity(const world_map_window& w, std::int32_t party_id) {
    const auto it = w.icons_.find(party_id);
    return it == w.icons_.end() ? nullptr : it->second.map_entity.get();
  }
  // The crossed swords a battle on the map is drawn with (by event slot);
  // null when it is not drawn.
  static const mesh* battle_figure(const world_map_window& w, std::int32_t slot) {
    const auto it = w.battle_icons_.find(slot);
    return it == w.battle_icons_.end() ? nullptr : it->second.figure.get();
  }
};

}  // namespace hm
